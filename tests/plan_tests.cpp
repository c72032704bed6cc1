// Which kernels stutter runs for each path and count. The output is the same
// whichever run, only slower or faster, so only this test notices when a
// plan loses a kernel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cpu.h"
#include "front.h"
#include "stutter.h"

namespace {

using filter::cpu::Isa;
using stutter::any;

// Each kernel by the name the plans give it.
template <class Kernel>
std::string name_of(Kernel kernel, std::initializer_list<std::pair<Kernel, const char*>> names) {
    for (const auto& [known, name] : names)
        if (known == kernel) return name;
    return "unnamed kernel";
}

// clang-format off
#define NAMED(kernel) {kernel, #kernel}

std::string name_of(stutter::Blocks kernel) {
    using namespace stutter;
    return name_of<Blocks>(kernel, {
        NAMED(copy),
#if FILTERS_X86
        NAMED(pairs_avx512), NAMED(pairs_ssse3),
#elif FILTERS_NEON
        NAMED(pairs_neon),
#endif
    });
}

std::string name_of(stutter::Groups kernel) {
    using namespace stutter;
    return name_of<decltype(Groups::run)>(kernel.run, {
#if FILTERS_X86
        NAMED(copies_avx2_by<2>), NAMED(copies_avx2_by<3>), NAMED(copies_avx2_by<4>),
        NAMED(copies_avx2_by<5>), NAMED(copies_avx2_by<6>), NAMED(copies_avx2_by<8>),
        NAMED(copies_avx512_by<2>), NAMED(copies_avx512_by<3>), NAMED(copies_avx512_by<4>),
        NAMED(copies_avx512_by<5>), NAMED(copies_avx512_by<6>), NAMED(copies_avx512_by<7>),
        NAMED(copies_ssse3_by<2>), NAMED(copies_ssse3_by<3>), NAMED(copies_ssse3_by<4>), NAMED(copies_ssse3_by<5>),
#elif FILTERS_NEON
        NAMED(copies_neon_by<2>), NAMED(copies_neon_by<3>), NAMED(copies_neon_by<4>), NAMED(copies_neon_by<5>),
#endif
    });
}

std::string name_of(stutter::Splats kernel) {
    using namespace stutter;
    return name_of<Splats>(kernel, {
        NAMED(splats_by<1>),
#if FILTERS_X86
        NAMED(splats_sse2), NAMED(splats_ssse3_by<1>), NAMED(splats_ssse3_by<2>), NAMED(splats_ssse3_by<3>),
        NAMED(splats_ssse3_by<4>), NAMED(splats_avx2_by<1>), NAMED(splats_avx2_by<2>), NAMED(splats_avx2_by<3>),
        NAMED(splats_avx2_by<4>),
        NAMED(long_splats_avx2), NAMED(long_splats_avx512),
#else
        NAMED(splats_by<2>), NAMED(splats_by<3>), NAMED(splats_by<4>), NAMED(splats_by<5>),
        NAMED(splats_by<6>), NAMED(splats_by<7>), NAMED(splats_by<8>), NAMED(long_splats),
#if FILTERS_NEON
        NAMED(long_splats_neon),
#endif
#endif
    });
}
#undef NAMED
// clang-format on

// A row's kernels in the order they run, and the group of its shuffles.
std::string kernels_of(const stutter::Row& row) {
    std::string names;
    auto add = [&names](const std::string& name) {
        if (!names.empty()) names += ' ';
        names += name;
    };
    for (stutter::Blocks kernel : row.blocks)
        if (kernel != nullptr) add(name_of(kernel));
    if (row.groups.run != nullptr) add(name_of(row.groups) + " (group " + std::to_string(row.groups.group) + ")");
    for (stutter::Splats kernel : row.splats)
        if (kernel != nullptr) add(name_of(kernel));
    return names.empty() ? "byte by byte" : names;
}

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

// The kernels each path runs for each band of counts, as the plans read.
TEST(Plans, EachPathAndCountRunsTheseKernels) {
    struct Band {
        Isa isa;
        size_t from, to;
        const char* kernels;
    };
    const Band bands[] = {
#if FILTERS_X86
        {Isa::avx512, 1, 1, "copy"},
        {Isa::avx512, 2, 2, "pairs_avx512 pairs_ssse3 splats_by<1>"},
        {Isa::avx512, 3, 4, "copies_avx2_by<8> (group 8) splats_by<1>"},
        {Isa::avx512, 5, 5, "copies_avx2_by<6> (group 6) splats_by<1>"},
        {Isa::avx512, 6, 6, "copies_avx2_by<5> (group 5) splats_by<1>"},
        {Isa::avx512, 7, 8, "copies_avx2_by<4> (group 4) splats_by<1>"},
        {Isa::avx512, 9, 9, "copies_avx512_by<7> (group 7) splats_ssse3_by<1> splats_sse2"},
        {Isa::avx512, 10, 10, "copies_avx512_by<6> (group 6) splats_ssse3_by<1> splats_sse2"},
        {Isa::avx512, 11, 12, "copies_avx512_by<5> (group 5) splats_ssse3_by<1> splats_sse2"},
        {Isa::avx512, 13, 16, "copies_avx512_by<4> (group 4) splats_ssse3_by<1> splats_sse2"},
        {Isa::avx512, 17, 21, "copies_avx512_by<3> (group 3) splats_avx2_by<1> splats_ssse3_by<2> splats_sse2"},
        {Isa::avx512, 22, 32, "copies_avx512_by<2> (group 2) splats_avx2_by<1> splats_ssse3_by<2> splats_sse2"},
        {Isa::avx512, 33, 48, "splats_avx2_by<2> splats_ssse3_by<3> splats_sse2"},
        {Isa::avx512, 49, 64, "splats_avx2_by<2> splats_ssse3_by<4> splats_sse2"},
        {Isa::avx512, 65, 96, "splats_avx2_by<3> splats_sse2"},
        {Isa::avx512, 97, 128, "splats_avx2_by<4> splats_sse2"},
        {Isa::avx512, 129, 999, "long_splats_avx2 splats_sse2"},
        {Isa::avx512, 1000, any, "long_splats_avx512 splats_sse2"},

        {Isa::avx2, 1, 1, "copy"},
        {Isa::avx2, 2, 2, "pairs_ssse3 splats_by<1>"},
        {Isa::avx2, 3, 4, "copies_avx2_by<8> (group 8) splats_by<1>"},
        {Isa::avx2, 5, 5, "copies_avx2_by<6> (group 6) splats_by<1>"},
        {Isa::avx2, 6, 6, "copies_avx2_by<5> (group 5) splats_by<1>"},
        {Isa::avx2, 7, 8, "copies_avx2_by<4> (group 4) splats_by<1>"},
        {Isa::avx2, 9, 10, "copies_avx2_by<3> (group 3) splats_ssse3_by<1> splats_sse2"},
        {Isa::avx2, 11, 16, "copies_avx2_by<2> (group 2) splats_ssse3_by<1> splats_sse2"},
        {Isa::avx2, 17, 32, "splats_avx2_by<1> splats_ssse3_by<2> splats_sse2"},
        {Isa::avx2, 33, 48, "splats_avx2_by<2> splats_ssse3_by<3> splats_sse2"},
        {Isa::avx2, 49, 64, "splats_avx2_by<2> splats_ssse3_by<4> splats_sse2"},
        {Isa::avx2, 65, 96, "splats_avx2_by<3> splats_sse2"},
        {Isa::avx2, 97, 128, "splats_avx2_by<4> splats_sse2"},
        {Isa::avx2, 129, any, "long_splats_avx2 splats_sse2"},

        {Isa::ssse3, 1, 1, "copy"},
        {Isa::ssse3, 2, 2, "pairs_ssse3 splats_by<1>"},
        {Isa::ssse3, 3, 3, "copies_ssse3_by<5> (group 5) splats_by<1>"},
        {Isa::ssse3, 4, 4, "copies_ssse3_by<4> (group 4) splats_by<1>"},
        {Isa::ssse3, 5, 5, "copies_ssse3_by<3> (group 3) splats_by<1>"},
        {Isa::ssse3, 6, 8, "copies_ssse3_by<2> (group 2) splats_by<1>"},
        {Isa::ssse3, 9, 16, "splats_ssse3_by<1> splats_sse2"},
        {Isa::ssse3, 17, 32, "splats_ssse3_by<2> splats_sse2"},
        {Isa::ssse3, 33, 48, "splats_ssse3_by<3> splats_sse2"},
        {Isa::ssse3, 49, 64, "splats_ssse3_by<4> splats_sse2"},
        {Isa::ssse3, 65, any, "byte by byte"},

        {Isa::baseline, 1, 1, "copy"},
        {Isa::baseline, 2, 8, "splats_by<1>"},
        {Isa::baseline, 9, 64, "splats_sse2"},
        {Isa::baseline, 65, any, "byte by byte"},
#else
#if FILTERS_NEON
        {Isa::neon, 1, 1, "copy"},
        {Isa::neon, 2, 2, "pairs_neon splats_by<1>"},
        {Isa::neon, 3, 3, "copies_neon_by<5> (group 5) splats_by<1>"},
        {Isa::neon, 4, 4, "copies_neon_by<4> (group 4) splats_by<1>"},
        {Isa::neon, 5, 5, "copies_neon_by<3> (group 3) splats_by<1>"},
        {Isa::neon, 6, 8, "copies_neon_by<2> (group 2) splats_by<1>"},
        {Isa::neon, 9, 16, "splats_by<2>"},
        {Isa::neon, 17, 24, "splats_by<3>"},
        {Isa::neon, 25, 32, "splats_by<4>"},
        {Isa::neon, 33, 40, "splats_by<5>"},
        {Isa::neon, 41, 48, "splats_by<6>"},
        {Isa::neon, 49, 56, "splats_by<7>"},
        {Isa::neon, 57, 64, "splats_by<8>"},
        {Isa::neon, 65, any, "long_splats_neon"},
#endif
        {Isa::baseline, 1, 1, "copy"},
        {Isa::baseline, 2, 8, "splats_by<1>"},
        {Isa::baseline, 9, 16, "splats_by<2>"},
        {Isa::baseline, 17, 24, "splats_by<3>"},
        {Isa::baseline, 25, 32, "splats_by<4>"},
        {Isa::baseline, 33, 40, "splats_by<5>"},
        {Isa::baseline, 41, 48, "splats_by<6>"},
        {Isa::baseline, 49, 56, "splats_by<7>"},
        {Isa::baseline, 57, 64, "splats_by<8>"},
        {Isa::baseline, 65, any, "long_splats"},
#endif
    };
    for (const Band& band : bands) {
        // Every count of a band up to a few hundred past its start, its end,
        // and for the last band counts too large for one output buffer.
        std::vector<size_t> counts;
        for (size_t count = band.from; count <= band.to && count < band.from + 300; ++count) counts.push_back(count);
        if (band.to == any)
            counts.insert(counts.end(), {size_t{1} << 17, size_t{1} << 20, size_t{INT32_MAX}});
        else
            counts.push_back(band.to);
        for (size_t count : counts)
            EXPECT_EQ(kernels_of(stutter::plan_for(band.isa, count)), band.kernels)
                << filter::cpu::name(band.isa) << " count " << count;
    }
    // And the bands cover every path from the count 1.
    for (Isa isa : filter::cpu::order)
        EXPECT_TRUE(std::any_of(std::begin(bands), std::end(bands), [isa](const Band& b) { return b.isa == isa; }))
            << filter::cpu::name(isa);
}

// A shuffle's copies of its group fit its store, 64 bytes with AVX-512's
// permutes, 32 with AVX2's shuffles and 16 with SSSE3 or NEON, and a larger
// group's would not: the fewest shuffles.
TEST(Plans, EachShuffleTakesTheMostBytesWhoseCopiesFitItsStore) {
    for (const stutter::Row& row : stutter::plans) {
        if (row.groups.run == nullptr) continue;
#if FILTERS_X86
        const size_t store = name_of(row.groups).starts_with("copies_avx512")   ? 64
                             : row.path == Isa::avx2 || row.path == Isa::avx512 ? 32
                                                                                : 16;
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
