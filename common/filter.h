// The streaming layer shared by the three filters.
//
// A filter is a byte rule: it turns input bytes into output bytes and says
// where the output must be flushed. The layer owns everything else: reading
// standard input in chunks, a bounded output buffer, writing at the flush
// points, and turning every read or write failure into one message and an
// exit status.
//
// Output is held back exactly as a stdio stream of `output_capacity` bytes
// would hold it: at each flush point the buffer is emptied, and a full buffer
// is written whole only when the next byte does not fit, so the program holds
// up to a whole buffer of what came after its last flush point. Writes are
// made lazily, once per chunk, which a reader of the pipe cannot tell apart
// from a putc per byte: before the program waits for more input it has
// written exactly what the stream would have.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <span>

#include "cpu.h"
#include "sys.h"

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

protected:
    ~Rule() = default;
};

// One read or write, as the platform reports it.
using Transfer = sys::Transfer;

// The failure that asks to wait and try again, under either of its names.
inline bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

class Source {
public:
    virtual Transfer read(std::span<uint8_t> into) = 0;
    virtual void wait() = 0;  // blocks until a read would not fail with EAGAIN

protected:
    ~Source() = default;
};

class Sink {
public:
    virtual Transfer write(std::span<const uint8_t> from) = 0;
    // `first` then `second` in one write where the sink can gather them; a
    // sink that cannot takes `first` alone, which is a short write.
    virtual Transfer write_both(std::span<const uint8_t> first, std::span<const uint8_t> second) {
        (void)second;
        return write(first);
    }
    virtual void wait() = 0;  // blocks until a write would not fail with EAGAIN
    // A person watching a terminal sees each chunk's output as soon as it is
    // transformed, not only at the rule's flush points.
    virtual bool is_terminal() = 0;

protected:
    ~Sink() = default;
};

enum class Outcome {
    done,         // all input read, all output written
    read_failed,  // input failed; what was produced before has been written
    write_failed,
    reader_gone,  // EPIPE: nobody will read the rest
};

struct Result {
    Outcome outcome;
    int error;  // errno value behind a failure
};

// Writes all of `first`, then all of `second`, however the sink splits or
// delays them; 0, or the errno value that stopped it.
int write_all(Sink& sink, std::span<const uint8_t> first, std::span<const uint8_t> second = {});

// Runs `rule` over everything `source` gives. `input` is the read buffer;
// `output` is the output buffer, and its size is the stream buffer size that
// decides how much output may be held back.
Result pump(Rule& rule, Source& source, Sink& sink, std::span<uint8_t> input, std::span<uint8_t> output);

// Line feed and carriage return are both line ends, judged one at a time, so
// CR LF counts as two. A bitwise or, not ||: in the hot loops a branch here
// is mispredicted on text.
inline bool is_line_end(uint8_t c) { return (c == '\n') | (c == '\r'); }

inline constexpr size_t input_capacity = 128 * 1024;
inline constexpr size_t output_capacity = 128 * 1024;

// What a program says about itself when asked on its command line, and the
// instruction sets its rule has. The layer writes the rest of --help
// (options, environment, exit status, where the manual is) and all of
// --version but the name.
struct Program {
    const char* name;                                        // in messages and in the version line
    const char* synopsis;                                    // after the name in the usage line: " [COUNT]"
    const char* about;                                       // what it does and where it flushes, whole lines
    std::span<const cpu::Isa> paths;                         // the rule's, as cpu::best takes them
    const char* arguments = "other arguments are ignored.";  // after "Reads standard input only; "
};

// Makes the program's rule on the instruction set chosen for it, from the
// command line. The rule must outlive the run.
using Build = Rule& (*)(cpu::Isa isa, int argc, char** argv);

// Runs the program and returns its exit status, deciding in this order: an
// exact first argument --help or --version writes the help or the version
// to standard output, and nothing is read; else BYTE_FILTERS_ISA, read once,
// must name a path or be unset or empty; then the path is chosen, `build`
// makes the rule, and it runs from standard input to standard output. Any
// arguments but the first --help or --version are the rule's affair. A
// failure ends in one line on standard error, "name: what: why"; a reader
// that went away ends the program quietly.
int run(const Program& program, int argc, char** argv, Build build);

}  // namespace filter
