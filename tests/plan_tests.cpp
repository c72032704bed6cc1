// What stutter's kernels must do for the checks of the plans, which run
// when the plans are compiled, to hold: each kernel takes a byte whenever
// its reach is left, stops only when less is left, and writes the copies of
// the bytes it takes exactly, and nothing outside its space. The output is
// the same whichever kernels run, only slower or faster, so only these tests
// and those checks notice a kernel that takes less than its row expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cpu.h"
#include "front.h"
#include "line_end.h"
#include "stutter.h"

namespace {

using filter::simd::Path;
using stutter::any;

using Loop = std::function<filter::Step(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size)>;
struct Kernel {
    const char* kind;
    Loop run;
    stutter::Reach reach;
};

// A row's kernels at one count, each with what it takes besides the spaces.
std::vector<Kernel> kernels_of(const stutter::Row& row, size_t count, const stutter::Shuffles& shuffles) {
    std::vector<Kernel> all;
    for (const stutter::FixedKernel& kernel : row.fixed)
        if (kernel.run != nullptr) all.push_back({"a fixed kernel", kernel.run, kernel.reach});
    if (row.shuffles.run != nullptr)
        all.push_back({"the shuffles",
                       [&, run = row.shuffles.run](const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
                           return run(in, in_size, out, out_size, shuffles);
                       },
                       row.shuffles.reach});
    for (const stutter::SplatKernel& kernel : row.splats)
        if (kernel.run != nullptr)
            all.push_back({"a splat kernel",
                           [count, run = kernel.run](const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
                               return run(in, in_size, out, out_size, count);
                           },
                           kernel.reach});
    return all;
}

// Each kernel of each row this processor has, at the first counts of the
// band and its last, on input with and without line ends, from input sizes
// and output spaces just below its reach to a few vectors beyond, the space
// starting at every offset of a 64-byte line.
TEST(Kernels, TakeAByteWhenTheirReachIsLeftAndStopOnlyWhenLessIs) {
    constexpr size_t guard = 64;
    const std::string text = "Some text\nwith line ends\r\nat odd places, and\n\na few in a row.\r";
    std::string with_ends;
    while (with_ends.size() < 600) with_ends += text;
    const std::string inputs[] = {with_ends, std::string(600, 'x')};
    for (const stutter::Row& row : stutter::plans) {
        if (!filter::simd::supports(row.path)) continue;
        std::vector<size_t> counts;
        for (size_t count = row.from; count <= row.to && count < row.from + 40; ++count) counts.push_back(count);
        if (row.to != any && row.to >= row.from + 40) counts.push_back(row.to);
        for (size_t count : counts) {
            const stutter::Shuffles shuffles =
                row.shuffles.run != nullptr ? stutter::Shuffles(count, row.shuffles.group) : stutter::Shuffles();
            for (const Kernel& kernel : kernels_of(row, count, shuffles)) {
                const size_t reads = kernel.reach.reads, writes = kernel.reach.writes(count);
                std::vector<uint8_t> out(writes + 130 + 2 * guard + 64);
                for (const std::string& input : inputs) {
                    std::string expected;
                    for (char c : input) expected.append(filter::is_line_end(static_cast<uint8_t>(c)) ? 1 : count, c);
                    for (size_t in_size : {reads - 1, reads, reads + 1, reads + 200}) {
                        if (in_size > input.size()) continue;
                        // The input in a buffer of its own size, so that the
                        // sanitizers see a read past it; an empty one still has
                        // an address, as the pump's chunks have.
                        std::vector<uint8_t> in(std::max<size_t>(in_size, 1));
                        std::copy_n(input.begin(), in_size, in.begin());
                        for (size_t space = writes - 1; space <= writes + 130; ++space) {
                            std::fill(out.begin(), out.end(), uint8_t{0xA5});
                            const size_t offset = space % 64;
                            uint8_t* const at =
                                out.data() + (64 - reinterpret_cast<uintptr_t>(out.data()) % 64) + offset;
                            const filter::Step step = kernel.run(in.data(), in_size, at, space);
                            SCOPED_TRACE(testing::Message()
                                         << filter::simd::name(row.path) << " count " << count << ": " << kernel.kind
                                         << ", input " << in_size << ", space " << space);
                            ASSERT_LE(step.consumed, in_size);
                            size_t produced = 0;
                            for (size_t i = 0; i < step.consumed; ++i)
                                produced += filter::is_line_end(in[i]) ? 1 : count;
                            ASSERT_EQ(step.produced, produced);
                            ASSERT_TRUE(std::equal(at, at + produced, expected.begin(),
                                                   [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));
                            ASSERT_TRUE(
                                std::all_of(out.data(), at, [](uint8_t b) { return b == 0xA5; }) &&
                                std::all_of(at + space, at + space + guard, [](uint8_t b) { return b == 0xA5; }))
                                << "outside the space";
                            if (in_size >= reads && space >= writes) {
                                ASSERT_GT(step.consumed, 0u) << "took nothing with its reach left";
                            }
                            ASSERT_TRUE(in_size - step.consumed < reads || space - step.produced < writes)
                                << "stopped with its reach left";
                        }
                    }
                }
            }
        }
    }
}

// The long splats store whole vectors up to a byte's last copy, for counts
// up to and beyond an output buffer: every path writes exactly the copies,
// all of them when one byte's span several spaces, and nothing outside the
// space it is given.
TEST(Plans, LongSplatsWriteEveryCopyAndNothingOutsideTheSpace) {
    constexpr size_t guard = 64;
    const std::string text = "ab\ncd\r\nefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ\n\n-+*/";
    for (Path path : stutter::Stutter::paths) {
        if (!filter::simd::supports(path)) continue;
        for (size_t count :
             std::initializer_list<size_t>{65, 96, 127, 128, 129, 200, 999, 1000, 1001, 4097, 70000, 140000}) {
            // Long enough for the widest loops' blocks, short for the largest counts.
            std::string input;
            while (input.size() < (count > 10000 ? 80 : 300)) input += text;
            std::string expected;
            for (char c : input) expected.append(c == '\n' || c == '\r' ? 1 : count, c);
            for (size_t space : {size_t{64}, size_t{1000}, size_t{4096}, filter::output_capacity}) {
                stutter::Stutter rule(static_cast<int32_t>(count), path);
                std::vector<uint8_t> out(space + 2 * guard);
                std::string produced;
                std::span<const uint8_t> in(reinterpret_cast<const uint8_t*>(input.data()), input.size());
                while (!in.empty()) {
                    std::fill(out.begin(), out.end(), uint8_t{0xA5});
                    const filter::Step step = rule.transform(in, {out.data() + guard, space});
                    ASSERT_GT(step.produced, 0u);
                    ASSERT_LE(step.produced, space);
                    ASSERT_TRUE(std::all_of(out.begin(), out.begin() + guard, [](uint8_t b) { return b == 0xA5; }) &&
                                std::all_of(out.end() - guard, out.end(), [](uint8_t b) { return b == 0xA5; }))
                        << filter::simd::name(path) << " count " << count << " space " << space
                        << ": outside the space";
                    produced.append(reinterpret_cast<const char*>(out.data() + guard), step.produced);
                    in = in.subspan(step.consumed);
                }
                EXPECT_TRUE(produced == expected)
                    << filter::simd::name(path) << " count " << count << " space " << space;
            }
        }
    }
}

}  // namespace
