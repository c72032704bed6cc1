// Each rule lists its paths: the baseline, and wider ones for processors that
// have the instructions. Every path must agree with the byte-at-a-time model,
// whatever the buffer sizes, and none may write outside the space it is given.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "cpu.h"
#include "support/model_check.h"

namespace {

using filter::simd::Path;
using programs::Tested;

// Bytes that every rule treats specially, with their neighbours, so that each
// 8- or 16-byte block holds a different mix.
std::string dense_input(size_t size, unsigned seed) {
    static const char alphabet[] = {'a', 'z', 'A', 'Z', '@', '[', '\n', '\r', '\0', '\x80', '\xff', ' ', '\t', '\x0b'};
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = alphabet[random() % sizeof alphabet];
    // Runs of one kind too: long stretches of capitals and of line ends.
    for (size_t at = 0; at + 40 < size; at += 97 + random() % 50) bytes.replace(at, 40, 40, "AZ\n"[random() % 3]);
    return bytes;
}

// One test case per path of each rule, as the rule itself lists them.
struct RuleOnPath {
    const Tested* program;
    const filter::cpu::Choice* path;
};

// How CTest and the test output name a case.
void PrintTo(const RuleOnPath& c, std::ostream* out) { *out << c.program->name << ' ' << c.path->name; }

std::vector<RuleOnPath> every_rule_on_every_path() {
    std::vector<RuleOnPath> all;
    for (const Tested& program : programs::all)
        for (const filter::cpu::Choice& path : program.paths) all.push_back({&program, &path});
    return all;
}

class EachPath : public testing::TestWithParam<RuleOnPath> {
protected:
    void SetUp() override {
        if (!filter::cpu::supports(*GetParam().path))
            GTEST_SKIP() << "not run: this processor lacks the " << GetParam().path->name << " instructions";
    }
    const Tested& program() const { return *GetParam().program; }
    const filter::cpu::Choice* path() const { return GetParam().path; }
};

// stutter's counts: every one whose copies the wide paths write with one
// shuffle or a few stores of one byte, and on both sides of the limits
// beyond which a byte is a memset; a rule without a count has only 2.
std::vector<int32_t> counts_of(const Tested& program) {
    if (!program.model.counted) return {2};
    std::vector<int32_t> counts;
    for (int32_t count = 1; count <= 40; ++count) counts.push_back(count);
    for (int32_t count : {63, 64, 65, 66, 70, 71, 96, 97, 100, 112, 113, 128, 255, 256, 257, 1000})
        counts.push_back(count);
    return counts;
}

// Input for a count, short enough for large counts to stay quick.
std::string input_for(int32_t count, size_t most) {
    return dense_input(std::min<size_t>(most, 300000 / static_cast<size_t>(count)), static_cast<unsigned>(count));
}

// Blocks of 64 bytes, the widest load, with a line end at each offset in
// turn, then a CR LF: whatever its group or line, a wide loop meets a line
// end at every place in it, and two in a row.
std::string line_ends_everywhere(int32_t count) {
    std::string bytes;
    for (const char* end : {"\n", "\r\n"})
        for (size_t at = 0; at < 64; ++at) bytes += std::string(at, 'a') + end + std::string(64 - at, 'b');
    return bytes.substr(0, std::min<size_t>(bytes.size(), 300000 / static_cast<size_t>(count)));
}

// At every read the sink holds exactly what a stdio stream would have written.
TEST_P(EachPath, AgreesWithTheModelForAnyBufferSizes) {
    struct Sizes {
        size_t piece, in, out;
    };
    // Tiny buffers leave the wide loops no room: the byte-at-a-time code
    // does it all, or the tail of every chunk. The programs' own sizes give
    // them all the room they can use.
    const Sizes sizes[] = {
        {5000, 4096, 4096}, {1000, 16, 32}, {333, 17, 33},      {64, 64, 31},
        {7, 100, 7},        {1, 1, 1},      {4096, 4096, 1000}, {5000, 5000, filter::output_capacity}};
    for (int32_t count : counts_of(program())) {
        for (const std::string& input : {input_for(count, 5000), line_ends_everywhere(count)}) {
            for (const Sizes& s : sizes) {
                filter::Rule& rule = model_check::build(program(), count, path());
                model_check::expect_like_model(rule, program(), count, input, {s.piece, s.in, s.out});
            }
        }
    }
}

// The wide stores write past what a step produces; never past the space.
// The spaces run up to where the widest loops have room for a few rounds,
// at odd steps so that their stores end everywhere against the limit.
TEST_P(EachPath, NeverWritesOutsideTheOutputSpace) {
    constexpr size_t guard = 64;
    std::vector<size_t> spaces;
    for (size_t space = 0; space <= 300; ++space) spaces.push_back(space);
    for (size_t space = 301; space <= 2400; space += 13) spaces.push_back(space);
    for (int32_t count : counts_of(program())) {
        if (count > 100) continue;
        const std::string input = input_for(count, 3000);
        const auto* bytes = reinterpret_cast<const uint8_t*>(input.data());
        for (size_t space : spaces) {
            filter::Rule& rule = model_check::build(program(), count, path());
            std::vector<uint8_t> out(space + 2 * guard, 0xA5);
            const filter::Step step = rule.transform({bytes, input.size()}, {out.data() + guard, space});
            EXPECT_LE(step.produced, space);
            for (size_t j = 0; j < guard; ++j) {
                ASSERT_EQ(out[j], 0xA5) << "before the space; count " << count << " space " << space;
                ASSERT_EQ(out[guard + space + j], 0xA5) << "after the space; count " << count << " space " << space;
            }
        }
    }
}

// The cap allows the paths that need no feature the named one lacks, and
// the rule takes the first of them in its list that the processor has: the
// first of `choices` that this one has.
TEST(Cap, TakesTheFirstPathThatNeedsNoMoreThanTheName) {
    struct Case {
        const char* cap;
        const char* program;
        std::vector<std::string> choices;
    };
    // Each architecture knows only its own names.
    const Case cases[] = {
#if FILTERS_X86
        {nullptr, "stutter", {"avx512", "avx2", "ssse3", "baseline"}},
        {"", "stutter", {"avx512", "avx2", "ssse3", "baseline"}},
        {"avx512", "minuscule", {"avx2", "baseline"}},
        {"avx2", "stutter", {"avx2", "ssse3", "baseline"}},
        {"ssse3", "stutter", {"ssse3", "baseline"}},
        // No path of its own at the name: the next one below.
        {"ssse3", "minuscule", {"baseline"}},
#elif FILTERS_NEON
        {nullptr, "stutter", {"neon"}},
        {"neon", "stutter", {"neon"}},
        // No path of its own at the name: the next one below.
        {"neon", "minuscule", {"baseline"}},
#else
        {nullptr, "stutter", {"baseline"}},
#endif
        {"baseline", "stutter", {"baseline"}},
    };
    for (const Case& c : cases) {
        const filter::cpu::Paths& paths = programs::named(c.program).paths;
        std::string expected = "baseline";
        for (auto at = c.choices.rbegin(); at != c.choices.rend(); ++at)
            for (const filter::cpu::Choice& path : paths)
                if (path.name == *at && filter::cpu::supports(path)) expected = *at;
        const filter::cpu::Cap cap = filter::cpu::cap(paths.known, c.cap);
        EXPECT_TRUE(cap.known) << c.cap;
        EXPECT_EQ(filter::cpu::best(paths, cap).name, expected) << (c.cap != nullptr ? c.cap : "unset");
    }
    // sse2 is a set of features some loops need, no path to name.
#if FILTERS_X86
    const char* const unknowns[] = {"foo", "AVX2", "avx2 ", "sse2", "neon"};
#else
    const char* const unknowns[] = {"foo", "NEON", "avx2", "sse2"};
#endif
    for (const char* unknown : unknowns)
        EXPECT_FALSE(filter::cpu::cap(filter::simd::registry, unknown).known) << unknown;
}

// minuscule's flush point is its last unchanged byte, near the end of a
// chunk or far back in a run of capitals, or none at all; the capitals
// around it are folded all the same, from one buffer to another or in place.
TEST(Minuscule, FindsTheLastUnchangedByteHoweverFarBack) {
    for (Path path : minuscule::Minuscule::paths) {
        if (!filter::simd::supports(path)) continue;
        minuscule::Minuscule rule(path);
        for (size_t size : {1u, 2u, 63u, 64u, 65u, 127u, 128u, 129u, 200u, 255u, 256u, 257u, 1000u, 4103u}) {
            for (size_t point = 0; point <= size; point += 1 + point / 4) {
                // A dot at `point`, if it is inside, among capitals.
                std::string in(size, 'Q'), folded(size, 'q');
                if (point < size) in[point] = folded[point] = '.';
                std::string out(size, '\0');
                const filter::Step step = rule.transform({reinterpret_cast<const uint8_t*>(in.data()), size},
                                                         {reinterpret_cast<uint8_t*>(out.data()), size});
                SCOPED_TRACE(testing::Message() << filter::simd::name(path) << " size " << size << " point " << point);
                EXPECT_EQ(step.consumed, size);
                EXPECT_EQ(step.flushed, point < size ? point + 1 : 0);
                EXPECT_EQ(out, folded);
                EXPECT_EQ(rule.transform_in_place({reinterpret_cast<uint8_t*>(in.data()), size}), step.flushed);
                EXPECT_EQ(in, folded);
            }
        }
    }
}

// stutter's flush point is just past its last line end, however far back it
// is in the chunk, and whichever kernels wrote the bytes around it: near
// the end, in the long blocks of the scan back or between them, or none;
// and so is it at the count 1 in place.
TEST(Stutter, FlushesAfterTheLastLineEndHoweverFarBack) {
    for (Path path : stutter::Stutter::paths) {
        if (!filter::simd::supports(path)) continue;
        for (int32_t count : {1, 3, 17, 100}) {
            stutter::Stutter rule(count, path);
            for (size_t size : {1u, 63u, 64u, 65u, 319u, 320u, 321u, 576u, 577u, 1000u, 4103u}) {
                std::vector<size_t> points;
                for (size_t point = 0; point < size; point += 1 + point / 4) points.push_back(point);
                points.push_back(size);  // none there
                for (size_t point : points) {
                    // A line end at `point`, if it is inside, and one before
                    // it, which is not the last.
                    std::string in(size, 'x');
                    if (point < size) in[point] = point % 2 != 0 ? '\r' : '\n';
                    if (point > 1) in[point / 2] = '\n';
                    size_t produced = 0, flushed = 0;
                    for (char c : in) {
                        produced += filter::is_line_end(static_cast<uint8_t>(c)) ? 1 : static_cast<size_t>(count);
                        if (filter::is_line_end(static_cast<uint8_t>(c))) flushed = produced;
                    }
                    std::vector<uint8_t> out(produced);
                    const filter::Step step =
                        rule.transform({reinterpret_cast<const uint8_t*>(in.data()), size}, {out.data(), out.size()});
                    SCOPED_TRACE(testing::Message() << filter::simd::name(path) << " count " << count << " size "
                                                    << size << " point " << point);
                    EXPECT_EQ(step.consumed, size);
                    EXPECT_EQ(step.produced, produced);
                    EXPECT_EQ(step.flushed, flushed);
                    if (rule.turns_in_place()) {
                        EXPECT_EQ(count, 1);
                        EXPECT_EQ(rule.transform_in_place({reinterpret_cast<uint8_t*>(in.data()), size}), flushed);
                    }
                }
            }
        }
    }
}

std::string case_name(const testing::TestParamInfo<RuleOnPath>& info) {
    return std::string(info.param.program->name) + "_" + info.param.path->name;
}

INSTANTIATE_TEST_SUITE_P(, EachPath, testing::ValuesIn(every_rule_on_every_path()), case_name);

}  // namespace
