// The byte rules and the count, checked in-process through the real layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpu.h"
#include "flatten.h"
#include "minuscule.h"
#include "stutter.h"
#include "support/counts.h"
#include "support/memory_io.h"
#include "support/reference.h"

namespace {

std::string run_rule(filter::Rule& rule, const std::string& input) {
    static uint8_t in[4096], out[4096];
    memory_io::ScriptedSource source;
    source.pieces.push_back({input});
    memory_io::RecordingSink sink;
    filter::Result result = filter::pump(rule, source, sink, in, out);
    EXPECT_EQ(result.outcome, filter::Outcome::done);
    return sink.written;
}

// The paths of a rule that this processor has: each case runs on every one.
std::vector<filter::cpu::Isa> runnable(std::span<const filter::cpu::Isa> paths) {
    std::vector<filter::cpu::Isa> isas;
    for (filter::cpu::Isa isa : paths)
        if (filter::cpu::supports(isa)) isas.push_back(isa);
    return isas;
}

std::string every_byte() {
    std::string bytes;
    for (int c = 0; c < 256; ++c) bytes.push_back(static_cast<char>(c));
    return bytes;
}

TEST(Count, ReadLikeAtoiWithTheDefaultForAnythingNotPositive) {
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
    EXPECT_EQ(stutter::repeat_count(4, dashes_twice), 2);
}

TEST(Stutter, RepeatsAllButLineEnds) {
    struct Case {
        int32_t count;
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {2, "", ""},
        {2, "ab\n", "aabb\n"},
        {3, "ab\n", "aaabbb\n"},
        {1, "ab\r\ncd", "ab\r\ncd"},
        {2, "a\r\n\n", "aa\r\n\n"},
        {2, " \t\f\v", "  \t\t\f\f\v\v"},
        {3, std::string("\0\xff", 2), std::string("\0\0\0\xff\xff\xff", 6)},
        {2, "last line", "llaasstt  lliinnee"},
    };
    for (filter::cpu::Isa isa : runnable(stutter::Stutter::paths))
        for (const Case& c : cases) {
            stutter::Stutter rule(c.count, isa);
            EXPECT_EQ(run_rule(rule, c.in), c.out) << filter::cpu::name(isa) << ' ' << c.count << " \"" << c.in << '"';
        }
}

TEST(Minuscule, FoldsOnlyTheTwentySixCapitals) {
    std::string expected = every_byte();
    for (char& c : expected)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    for (filter::cpu::Isa isa : runnable(minuscule::Minuscule::paths)) {
        SCOPED_TRACE(filter::cpu::name(isa));
        minuscule::Minuscule rule(isa);
        EXPECT_EQ(run_rule(rule, "HeLLo, World 42!\n@[`{"), "hello, world 42!\n@[`{");
        minuscule::Minuscule all(isa);
        EXPECT_EQ(run_rule(all, every_byte()), expected);
    }
}

TEST(Flatten, TurnsEachLineEndIntoOneSpace) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {"one\ntwo\n", "one two "},
        {"a\n\nb", "a  b"},
        {"one\r\ntwo\r\n", "one  two  "},
        {"\t\f  x", "\t\f  x"},
    };
    std::string expected = every_byte();
    expected['\n'] = ' ';
    expected['\r'] = ' ';
    for (filter::cpu::Isa isa : runnable(flatten::Flatten::paths)) {
        SCOPED_TRACE(filter::cpu::name(isa));
        for (const Case& c : cases) {
            flatten::Flatten rule(isa);
            EXPECT_EQ(run_rule(rule, c.in), c.out) << '"' << c.in << '"';
        }
        flatten::Flatten all(isa);
        EXPECT_EQ(run_rule(all, every_byte()), expected);
    }
}

TEST(Stutter, EveryByteValueAgreesWithTheModel) {
    for (filter::cpu::Isa isa : runnable(stutter::Stutter::paths))
        for (int32_t count : {1, 2, 7}) {
            reference::Model model{reference::Tool::stutter, static_cast<size_t>(count)};
            model.feed(every_byte());
            stutter::Stutter rule(count, isa);
            EXPECT_EQ(run_rule(rule, every_byte()), model.output) << filter::cpu::name(isa) << ' ' << count;
        }
}

}  // namespace
