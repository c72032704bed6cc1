// What a program gives the streaming layer: its byte rule, and what it says
// about itself. A rule turns input bytes into output bytes and says where the
// output must be flushed; the layer does all the reading and writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "cpu.h"

namespace filter {

// What one call of a byte rule did.
struct Step {
    size_t consumed;  // input bytes fully handled
    size_t produced;  // bytes placed at the start of the output space
    size_t flushed;   // produced bytes up to and including the last flush point; 0 if none
};

class Rule {
public:
    // Transforms a prefix of `in` into `out`. Whenever both are non-empty it
    // produces at least one byte: the layer writes out a full buffer of held
    // bytes to give it room. A rule may keep state between calls (a byte half
    // repeated), but consumes a byte only once all its output is produced.
    // The rest of `out`, past what it produced, is the rule's scratch space.
    virtual Step transform(std::span<const uint8_t> in, std::span<uint8_t> out) = 0;

    // Whether each input byte becomes exactly one output byte, which can
    // then take its place: the layer reads such a rule's input straight
    // into the output storage and saves a pass over every chunk. A rule
    // says so only where that measured faster or smaller than the copy.
    virtual bool turns_in_place() const { return false; }
    // Called only for a rule that turns in place: turns all of `bytes` where
    // they lie and returns how many of them lead up to and include the last
    // flush point, or 0.
    virtual size_t transform_in_place(std::span<uint8_t>) { return 0; }

protected:
    ~Rule() = default;
};

// Makes the program's rule on the path chosen for it, one of its own, from
// the command line. The rule lives until the same program's rule is built
// again.
using Build = Rule& (*)(const cpu::Choice& path, int argc, char** argv);

// The one rule of type R, made again from `arguments`: a program builds its
// rule once, the tests many times.
template <class R, class... Arguments>
R& remake(const Arguments&... arguments) {
    static std::optional<R> rule;
    return rule.emplace(arguments...);
}

// A program, as its rule's header describes it once for its main, the tests,
// the fuzz targets and the benchmarks: what it says about itself when asked
// on its command line, the paths its rule has, and how the rule is made.
// The layer writes the rest of --help (options, environment, exit status,
// where the manual is) and all of --version but the name.
struct Program {
    const char* name;                                        // its file's, in messages and in the version line
    const char* synopsis;                                    // after the name in the usage line: " [COUNT]"
    const char* about;                                       // what it does and where it flushes, whole lines
    cpu::Paths paths;                                        // the rule's and the registry's, simd::paths_of
    Build build;                                             // the rule, from the command line
    const char* arguments = "other arguments are ignored.";  // after "Reads standard input only; "
    // Whether the rule made from this command line turns each byte into
    // one in its place (Rule::turns_in_place); none: never.
    bool (*turns_in_place)(int argc, char** argv) = nullptr;
};

}  // namespace filter
