// The byte rules and the count, checked in-process through the real layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu.h"
#include "stutter.h"
#include "support/counts.h"
#include "support/memory_io.h"
#include "support/programs.h"
#include "support/reference.h"

namespace {

std::string run_rule(filter::Rule& rule, std::string_view input) {
    static uint8_t in[4096], out[4096];
    memory_io::ScriptedSource source;
    source.pieces.push_back({std::string(input)});
    memory_io::RecordingSink sink;
    filter::Result result = memory_io::pump(rule, source, sink, in, out);
    EXPECT_EQ(result.outcome, filter::Outcome::done);
    return sink.written;
}

std::string every_byte() {
    std::string bytes;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
    for (int c = 0; c < 256; ++c) bytes.push_back(static_cast<char>(c));
    return bytes;
}

TEST(Count, ReadLikeAtoiWithTheDefaultForAnythingNotPositive) {
    // "0x10" stops at the x with 0, which is not positive, so it gives 2; "2147483648" is one too
    // large and gives INT32_MAX.
    for (const counts::Case& c : counts::cases)
        EXPECT_EQ(stutter::parse_count(c.text), c.count) << '"' << c.text << '"';
}

TEST(Count, OnlyTheFirstArgumentCounts) {
    char name[] = "stutter", three[] = "3", nine[] = "9";
    char* with_two[] = {name, three, nine, nullptr};
    char* with_none[] = {name, nullptr};
    EXPECT_EQ(stutter::repeat_count(3, with_two), 3);
    EXPECT_EQ(stutter::repeat_count(1, with_none), 2);
    // A first "--" ends the options; only the first one does.
    char dashes[] = "--";
    char* after_dashes[] = {name, dashes, three, nullptr};
    char* only_dashes[] = {name, dashes, nullptr};
    char* dashes_twice[] = {name, dashes, dashes, nine, nullptr};
    EXPECT_EQ(stutter::repeat_count(3, after_dashes), 3);
    EXPECT_EQ(stutter::repeat_count(2, only_dashes), 2);
    // The second "--" is itself taken as the count and has no digits, so the default comes back
    // and the 9 after it is not used.
    EXPECT_EQ(stutter::repeat_count(4, dashes_twice), 2);
}

// Each program's cases, on every path of its rule this processor has.
TEST(Rules, GiveTheirCasesOnEveryPath) {
    for (const programs::Tested& program : programs::all)
        for (const filter::cpu::Choice& path : program.paths) {
            if (!filter::cpu::supports(path)) continue;
            for (const cases::Case& c : program.cases) {
                filter::Rule& rule = programs::build(program, path, cases::words(c.arguments));
                EXPECT_EQ(run_rule(rule, c.in), c.out)
                    << program.name << " on " << path.name << " [" << c.arguments << "] \"" << c.in << '"';
            }
        }
}

TEST(Rules, EveryByteValueAgreesWithTheModel) {
    for (const programs::Tested& program : programs::all)
        for (const filter::cpu::Choice& path : program.paths) {
            if (!filter::cpu::supports(path)) continue;
            for (int32_t count : program.model.counted ? std::vector<int32_t>{1, 2, 7} : std::vector<int32_t>{2}) {
                reference::Stdio model(program.model, static_cast<size_t>(count));
                model.feed(every_byte());
                filter::Rule& rule = programs::build(program, path, {std::to_string(count)});
                EXPECT_EQ(run_rule(rule, every_byte()), model.output)
                    << program.name << " on " << path.name << " count " << count;
            }
        }
}

}  // namespace
