// What stutter's plans must hold, whichever kernels a tuning puts in them.
// The output is the same whichever kernels run, only slower or faster, so
// only these tests notice a plan that loses a row, a kernel that needs more
// than its path has, or a shuffle that takes fewer bytes than it could.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cpu.h"
#include "front.h"
#include "line_end.h"
#include "stutter.h"

namespace {

using filter::cpu::Isa;
using stutter::any;

// Every path's rows, in the order of the paths, each band of counts from
// the one after the band before: no count without a row, none with two.
TEST(Plans, EveryPathHasOneRowForEveryCountInOrder) {
    const stutter::Row* row = std::begin(stutter::plans);
    for (Isa isa : filter::cpu::order) {
        size_t next = 1;
        for (; row != std::end(stutter::plans) && row->path == isa; ++row) {
            EXPECT_EQ(row->from, next) << filter::cpu::name(isa) << ": the row after the counts to " << next - 1;
            EXPECT_LE(row->from, row->to) << filter::cpu::name(isa) << " from " << row->from;
            next = row->to == any ? any : row->to + 1;
        }
        EXPECT_EQ(next, any) << filter::cpu::name(isa) << ": no row from the count " << next;
    }
    EXPECT_EQ(row, std::end(stutter::plans)) << "a row out of the order of the paths: " << filter::cpu::name(row->path);
}

// Every kernel of a row needs no more than its path has, on this
// architecture and for what this build targets: so a 32-bit x86 baseline
// without SSE2 runs no SSE2 kernel.
TEST(Plans, EveryKernelRunsOnWhatItsPathHas) {
    for (const stutter::Row& row : stutter::plans) {
        std::vector<std::pair<const char*, Isa>> kernels;
        for (const stutter::BlockKernel& kernel : row.blocks)
            if (kernel.run != nullptr) kernels.emplace_back("a block kernel", kernel.isa);
        if (row.groups.run != nullptr) kernels.emplace_back("the group kernel", row.groups.isa);
        for (const stutter::SplatKernel& kernel : row.splats)
            if (kernel.run != nullptr) kernels.emplace_back("a splat kernel", kernel.isa);
        for (const auto& [what, isa] : kernels)
            EXPECT_TRUE(filter::cpu::runs_on(isa, row.path))
                << filter::cpu::name(row.path) << " counts " << row.from << " to " << row.to << ": " << what
                << " needs " << filter::cpu::name(isa);
    }
}

// Every kernel of a row takes whole bytes at every count of its band, and
// writes their copies exactly: a kernel put at a count it has no loop for
// takes nothing, and leaves the work, unseen, to the narrower loops after it.
TEST(Plans, EveryKernelTakesBytesAtEveryCountOfItsBand) {
    const std::string text = "Some text\nwith line ends\r\nat odd places, and\n\na few in a row.\r";
    std::string input;
    while (input.size() < 400) input += text;
    const auto* bytes = reinterpret_cast<const uint8_t*>(input.data());
    for (const stutter::Row& row : stutter::plans) {
        if (!filter::cpu::supports(row.path)) continue;
        // The first counts of a band, and its last where it has one.
        std::vector<size_t> counts;
        for (size_t count = row.from; count <= row.to && count < row.from + 40; ++count) counts.push_back(count);
        if (row.to != any && row.to >= row.from + 40) counts.push_back(row.to);
        for (size_t count : counts) {
            std::string expected;
            for (char c : input) expected.append(filter::is_line_end(static_cast<uint8_t>(c)) ? 1 : count, c);
            std::vector<uint8_t> out(expected.size() + 64);
            const auto check = [&](const char* what, filter::Step step) {
                SCOPED_TRACE(testing::Message() << filter::cpu::name(row.path) << " count " << count << ": " << what);
                ASSERT_GT(step.consumed, 0u);
                size_t produced = 0;
                for (size_t i = 0; i < step.consumed; ++i) produced += filter::is_line_end(bytes[i]) ? 1 : count;
                ASSERT_EQ(step.produced, produced);
                EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(produced),
                                       expected.begin(),
                                       [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); }));
            };
            for (const stutter::BlockKernel& kernel : row.blocks)
                if (kernel.run != nullptr)
                    check("a block kernel", kernel.run(bytes, input.size(), out.data(), out.size()));
            if (row.groups.run != nullptr) {
                const stutter::Shuffles table(count, row.groups.group);
                check("the group kernel", row.groups.run(bytes, input.size(), out.data(), out.size(), table));
            }
            for (const stutter::SplatKernel& kernel : row.splats)
                if (kernel.run != nullptr)
                    check("a splat kernel", kernel.run(bytes, input.size(), out.data(), out.size(), count));
        }
    }
}

// A shuffle's copies of its group fit its store, 64 bytes with AVX-512's
// permutes, 32 with AVX2's shuffles and 16 with SSSE3 or NEON, and a larger
// group's would not: the fewest shuffles. The aligned lines' table instead
// has a row for each copy a line can start at, which it holds only for the
// counts from 33 to its most.
TEST(Plans, EachShuffleTakesTheMostBytesWhoseCopiesFitItsStore) {
    for (const stutter::Row& row : stutter::plans) {
        if (row.groups.run == nullptr) continue;
        if (row.groups.group == stutter::Shuffles::lines_group) {
            EXPECT_GT(row.from, 32u) << filter::cpu::name(row.path);
            EXPECT_LE(row.to, stutter::Shuffles::most_lines_count) << filter::cpu::name(row.path);
            continue;
        }
#if FILTERS_X86
        const size_t store = row.groups.isa == Isa::avx512 ? 64 : row.groups.isa == Isa::avx2 ? 32 : 16;
#else
        const size_t store = 16;
#endif
        for (size_t count = row.from; count <= row.to; ++count)
            EXPECT_EQ(row.groups.group, std::min<size_t>(store / count, stutter::Shuffles::most_group))
                << filter::cpu::name(row.path) << " count " << count;
    }
}

// The long splats store whole vectors up to a byte's last copy, for counts
// up to and beyond an output buffer: every path writes exactly the copies,
// all of them when one byte's span several spaces, and nothing outside the
// space it is given.
TEST(Plans, LongSplatsWriteEveryCopyAndNothingOutsideTheSpace) {
    constexpr size_t guard = 64;
    const std::string text = "ab\ncd\r\nefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ\n\n-+*/";
    for (Isa isa : stutter::Stutter::paths) {
        if (!filter::cpu::supports(isa)) continue;
        for (size_t count :
             std::initializer_list<size_t>{65, 96, 127, 128, 129, 200, 999, 1000, 1001, 4097, 70000, 140000}) {
            // Long enough for the widest loops' blocks, short for the largest counts.
            std::string input;
            while (input.size() < (count > 10000 ? 80 : 300)) input += text;
            std::string expected;
            for (char c : input) expected.append(c == '\n' || c == '\r' ? 1 : count, c);
            for (size_t space : {size_t{64}, size_t{1000}, size_t{4096}, filter::output_capacity}) {
                stutter::Stutter rule(static_cast<int32_t>(count), isa);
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
                        << filter::cpu::name(isa) << " count " << count << " space " << space << ": outside the space";
                    produced.append(reinterpret_cast<const char*>(out.data() + guard), step.produced);
                    in = in.subspan(step.consumed);
                }
                EXPECT_TRUE(produced == expected) << filter::cpu::name(isa) << " count " << count << " space " << space;
            }
        }
    }
}

}  // namespace
