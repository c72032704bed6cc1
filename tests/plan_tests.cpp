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

std::string name_of(stutter::Blocks kernel) {
    using namespace stutter;
    return name_of<Blocks>(kernel, {
        {copy, "copy"},
#if FILTERS_X86
            {pairs_avx512, "pairs_avx512"}, {pairs_ssse3, "pairs_ssse3"},
#elif FILTERS_NEON
                                       {pairs_neon, "pairs_neon"},
#endif
    });
}

std::string name_of(stutter::Groups kernel) {
    using namespace stutter;
    using Run = decltype(Groups::run);
    return name_of<Run>(kernel.run, {
#if FILTERS_X86
        {copies_avx2_by<2>, "copies_avx2_by<2>"}, {copies_avx2_by<3>, "copies_avx2_by<3>"},
            {copies_avx2_by<4>, "copies_avx2_by<4>"}, {copies_avx2_by<5>, "copies_avx2_by<5>"},
            {copies_avx2_by<6>, "copies_avx2_by<6>"}, {copies_avx2_by<8>, "copies_avx2_by<8>"},
            {copies_ssse3_by<2>, "copies_ssse3_by<2>"}, {copies_ssse3_by<3>, "copies_ssse3_by<3>"},
            {copies_ssse3_by<4>, "copies_ssse3_by<4>"}, {copies_ssse3_by<5>, "copies_ssse3_by<5>"},
#elif FILTERS_NEON
                                        {copies_neon_by<2>, "copies_neon_by<2>"},
                                        {copies_neon_by<3>, "copies_neon_by<3>"},
                                        {copies_neon_by<4>, "copies_neon_by<4>"},
                                        {copies_neon_by<5>, "copies_neon_by<5>"},
#endif
    });
}

std::string name_of(stutter::Splats kernel) {
    using namespace stutter;
    return name_of<Splats>(kernel, {
        {splats_by<1>, "splats_by<1>"},
#if FILTERS_X86
            {splats_sse2, "splats_sse2"}, {splats_ssse3_by<1>, "splats_ssse3_by<1>"},
            {splats_ssse3_by<2>, "splats_ssse3_by<2>"}, {splats_ssse3_by<3>, "splats_ssse3_by<3>"},
            {splats_ssse3_by<4>, "splats_ssse3_by<4>"}, {splats_avx2_by<1>, "splats_avx2_by<1>"},
            {splats_avx2_by<2>, "splats_avx2_by<2>"},
#else
                                       {splats_by<2>, "splats_by<2>"},
                                       {splats_by<3>, "splats_by<3>"},
                                       {splats_by<4>, "splats_by<4>"},
                                       {splats_by<5>, "splats_by<5>"},
                                       {splats_by<6>, "splats_by<6>"},
                                       {splats_by<7>, "splats_by<7>"},
                                       {splats_by<8>, "splats_by<8>"},
#endif
    });
}

// A row's kernels in the order they run, and the group of its shuffles.
std::string kernels_of(const stutter::Row& row) {
    std::string names;
    auto add = [&names](const std::string& name) { names += (names.empty() ? "" : " ") + name; };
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
        {Isa::avx512, 9, 10, "copies_avx2_by<3> (group 3) splats_ssse3_by<1> splats_sse2"},
        {Isa::avx512, 11, 16, "copies_avx2_by<2> (group 2) splats_ssse3_by<1> splats_sse2"},
        {Isa::avx512, 17, 32, "splats_avx2_by<1> splats_ssse3_by<2> splats_sse2"},
        {Isa::avx512, 33, 48, "splats_avx2_by<2> splats_ssse3_by<3> splats_sse2"},
        {Isa::avx512, 49, 64, "splats_avx2_by<2> splats_ssse3_by<4> splats_sse2"},
        {Isa::avx512, 65, any, "byte by byte"},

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
        {Isa::avx2, 65, any, "byte by byte"},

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
        {Isa::neon, 65, any, "byte by byte"},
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
        {Isa::baseline, 65, any, "byte by byte"},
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

// A shuffle's copies of its group fit its store, 32 bytes with AVX2 and 16
// with SSSE3 or NEON, and a larger group's would not: the fewest shuffles.
TEST(Plans, EachShuffleTakesTheMostBytesWhoseCopiesFitItsStore) {
    for (const stutter::Row& row : stutter::plans) {
        if (row.groups.run == nullptr) continue;
#if FILTERS_X86
        const size_t store = row.path == Isa::avx2 || row.path == Isa::avx512 ? 32 : 16;
#else
        const size_t store = 16;
#endif
        for (size_t count = row.from; count <= row.to; ++count)
            EXPECT_EQ(row.groups.group, std::min<size_t>(store / count, stutter::Shuffles::most_group))
                << filter::cpu::name(row.path) << " count " << count;
    }
}

}  // namespace
