// What runs for each path and count: every path's rows cover every count,
// in order, so each row says all that runs. The kernels run in the order of
// the row: each takes whole bytes, all copies of each, while its widest store
// still fits, and the next goes on where it stopped; what they leave at the
// end of the output space goes byte by byte, a memset for a byte's copies.
// A wide kernel takes a count only where the whole program, measured, is
// faster with it than with the narrower path's. On x86 without AVX2 the
// counts from 65 go byte by byte (from 113 on a 32-bit baseline without
// SSE2): memset, which the C library runs with the widest stores the
// processor has, measured faster than 16-byte splats, and from 113 than the
// portable long splats. What a row must hold is checked below, when the
// plan is compiled.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "line_end.h"
#include "simd/avx512/path.h"
#include "simd/baseline/path.h"
#include "simd/kernel.h"
#include "simd/neon/path.h"
#include "simd/paths.h"
#include "simd/ssse3/path.h"

namespace stutter {

using namespace filter::simd;

struct Row {
    Path path;
    size_t from, to;  // counts
    FixedKernel fixed[2];
    GroupKernel shuffles;
    SplatKernel splats[3];
};

// A byte splat kernel of 16-byte stores, as many as the count needs.
inline constexpr Stores as_needed{0};

// clang-format off
inline constexpr Row plans[] = {
#if FILTERS_X86
    {Path::avx512, 1, 1, {baseline::copy}, {}, {}},
    {Path::avx512, 2, 2, {avx512::pairs, ssse3::pairs}, {}, {baseline::byte_splats<Stores{1}>}},
    {Path::avx512, 3, 3, {avx512::compress<3>}, {}, {baseline::byte_splats<Stores{1}>}},
    {Path::avx512, 4, 4, {}, avx2::shuffles<Group{8}>, {baseline::byte_splats<Stores{1}>}},
    {Path::avx512, 5, 5, {}, avx2::shuffles<Group{6}>, {baseline::byte_splats<Stores{1}>}},
    {Path::avx512, 6, 6, {}, avx2::shuffles<Group{5}>, {baseline::byte_splats<Stores{1}>}},
    {Path::avx512, 7, 7, {avx512::compress<7>}, {}, {baseline::byte_splats<Stores{1}>}},
    {Path::avx512, 8, 8, {}, avx2::shuffles<Group{4}>, {baseline::byte_splats<Stores{1}>}},
    {Path::avx512, 9, 10, {}, avx2::shuffles<Group{3}>, {ssse3::splats<Stores{1}>, sse2::byte_splats<as_needed>}},
    {Path::avx512, 11, 12, {}, avx512::shuffles<Group{5}>, {ssse3::splats<Stores{1}>, sse2::byte_splats<as_needed>}},
    {Path::avx512, 13, 16, {}, avx512::shuffles<Group{4}>, {ssse3::splats<Stores{1}>, sse2::byte_splats<as_needed>}},
    {Path::avx512, 17, 21, {}, avx512::shuffles<Group{3}>, {avx2::splats<Stores{1}>, sse2::byte_splats<as_needed>}},
    {Path::avx512, 22, 32, {}, avx512::shuffles<Group{2}>, {avx2::splats<Stores{1}>, sse2::byte_splats<as_needed>}},
    {Path::avx512, 33, 48, {}, {}, {ssse3::splats<Stores{3}>, sse2::byte_splats<as_needed>}},
    {Path::avx512, 49, 64, {}, {}, {avx2::splats<Stores{2}>, sse2::byte_splats<as_needed>}},
    {Path::avx512, 65, 96, {}, {}, {avx2::splats<Stores{3}>, sse2::byte_splats<as_needed>}},
    {Path::avx512, 97, 128, {}, {}, {avx2::splats<Stores{4}>, sse2::byte_splats<as_needed>}},
    {Path::avx512, 129, 349, {}, {}, {avx2::long_splats, sse2::byte_splats<as_needed>}},
    {Path::avx512, 350, any, {}, {}, {avx512::full_lines, sse2::byte_splats<as_needed>}},

    {Path::avx2, 1, 1, {baseline::copy}, {}, {}},
    {Path::avx2, 2, 2, {ssse3::pairs}, {}, {baseline::byte_splats<Stores{1}>}},
    {Path::avx2, 3, 4, {}, avx2::shuffles<Group{8}>, {baseline::byte_splats<Stores{1}>}},
    {Path::avx2, 5, 5, {}, avx2::shuffles<Group{6}>, {baseline::byte_splats<Stores{1}>}},
    {Path::avx2, 6, 6, {}, avx2::shuffles<Group{5}>, {baseline::byte_splats<Stores{1}>}},
    {Path::avx2, 7, 8, {}, avx2::shuffles<Group{4}>, {baseline::byte_splats<Stores{1}>}},
    {Path::avx2, 9, 10, {}, avx2::shuffles<Group{3}>, {ssse3::splats<Stores{1}>, sse2::byte_splats<as_needed>}},
    {Path::avx2, 11, 16, {}, avx2::shuffles<Group{2}>, {ssse3::splats<Stores{1}>, sse2::byte_splats<as_needed>}},
    {Path::avx2, 17, 32, {}, {}, {avx2::splats<Stores{1}>, sse2::byte_splats<as_needed>}},
    {Path::avx2, 33, 48, {}, {}, {ssse3::splats<Stores{3}>, sse2::byte_splats<as_needed>}},
    {Path::avx2, 49, 64, {}, {}, {avx2::splats<Stores{2}>, sse2::byte_splats<as_needed>}},
    {Path::avx2, 65, 96, {}, {}, {avx2::splats<Stores{3}>, sse2::byte_splats<as_needed>}},
    {Path::avx2, 97, 128, {}, {}, {avx2::splats<Stores{4}>, sse2::byte_splats<as_needed>}},
    {Path::avx2, 129, any, {}, {}, {avx2::long_splats, sse2::byte_splats<as_needed>}},

    {Path::ssse3, 1, 1, {baseline::copy}, {}, {}},
    {Path::ssse3, 2, 2, {ssse3::pairs}, {}, {baseline::byte_splats<Stores{1}>}},
    {Path::ssse3, 3, 3, {}, ssse3::shuffles<Group{5}>, {baseline::byte_splats<Stores{1}>}},
    {Path::ssse3, 4, 4, {}, ssse3::shuffles<Group{4}>, {baseline::byte_splats<Stores{1}>}},
    {Path::ssse3, 5, 5, {}, ssse3::shuffles<Group{3}>, {baseline::byte_splats<Stores{1}>}},
    {Path::ssse3, 6, 8, {}, ssse3::shuffles<Group{2}>, {baseline::byte_splats<Stores{1}>}},
    {Path::ssse3, 9, 16, {}, {}, {ssse3::splats<Stores{1}>, sse2::byte_splats<as_needed>}},
    {Path::ssse3, 17, 32, {}, {}, {ssse3::splats<Stores{2}>, sse2::byte_splats<as_needed>}},
    {Path::ssse3, 33, 48, {}, {}, {ssse3::splats<Stores{3}>, sse2::byte_splats<as_needed>}},
    {Path::ssse3, 49, 64, {}, {}, {ssse3::splats<Stores{4}>, sse2::byte_splats<as_needed>}},
    {Path::ssse3, 65, any, {}, {}, {}},
#elif FILTERS_NEON
    {Path::neon, 1, 1, {baseline::copy}, {}, {}},
    {Path::neon, 2, 2, {neon::pairs}, {}, {baseline::byte_splats<Stores{1}>}},
    {Path::neon, 3, 3, {}, neon::shuffles<Group{5}>, {baseline::byte_splats<Stores{1}>}},
    {Path::neon, 4, 4, {}, neon::shuffles<Group{4}>, {baseline::byte_splats<Stores{1}>}},
    {Path::neon, 5, 5, {}, neon::shuffles<Group{3}>, {baseline::byte_splats<Stores{1}>}},
    {Path::neon, 6, 8, {}, neon::shuffles<Group{2}>, {baseline::byte_splats<Stores{1}>}},
    {Path::neon, 9, 16, {}, {}, {baseline::byte_splats<Stores{2}>}},
    {Path::neon, 17, 24, {}, {}, {baseline::byte_splats<Stores{3}>}},
    {Path::neon, 25, 32, {}, {}, {baseline::byte_splats<Stores{4}>}},
    {Path::neon, 33, 40, {}, {}, {baseline::byte_splats<Stores{5}>}},
    {Path::neon, 41, 48, {}, {}, {baseline::byte_splats<Stores{6}>}},
    {Path::neon, 49, 56, {}, {}, {baseline::byte_splats<Stores{7}>}},
    {Path::neon, 57, 64, {}, {}, {baseline::byte_splats<Stores{8}>}},
    {Path::neon, 65, any, {}, {}, {neon::long_byte_splats}},
#endif
#if FILTERS_X86 && defined(__SSE2__)
    // A build that targets SSE2, as every one for x86-64 does.
    {Path::baseline, 1, 1, {baseline::copy}, {}, {}},
    {Path::baseline, 2, 8, {}, {}, {baseline::byte_splats<Stores{1}>}},
    {Path::baseline, 9, 64, {}, {}, {sse2::byte_splats<as_needed>}},
    {Path::baseline, 65, any, {}, {}, {}},
#else
    {Path::baseline, 1, 1, {baseline::copy}, {}, {}},
    {Path::baseline, 2, 8, {}, {}, {baseline::byte_splats<Stores{1}>}},
    {Path::baseline, 9, 16, {}, {}, {baseline::byte_splats<Stores{2}>}},
    {Path::baseline, 17, 24, {}, {}, {baseline::byte_splats<Stores{3}>}},
    {Path::baseline, 25, 32, {}, {}, {baseline::byte_splats<Stores{4}>}},
    {Path::baseline, 33, 40, {}, {}, {baseline::byte_splats<Stores{5}>}},
    {Path::baseline, 41, 48, {}, {}, {baseline::byte_splats<Stores{6}>}},
    {Path::baseline, 49, 56, {}, {}, {baseline::byte_splats<Stores{7}>}},
    {Path::baseline, 57, 64, {}, {}, {baseline::byte_splats<Stores{8}>}},
#if FILTERS_X86
    // A build for 32-bit x86, whose processor may lack SSE2.
    {Path::baseline, 65, 112, {}, {}, {baseline::long_byte_splats}},
    {Path::baseline, 113, any, {}, {}, {}},
#else
    {Path::baseline, 65, any, {}, {}, {baseline::long_byte_splats}},
#endif
#endif
};
// clang-format on

// The scan back for the chunk's last line end, on each of stutter's paths:
// the plain loops of the path `on`, which the compiler vectorises for it.
// A scan is made from that one path, so its loops and the path it names
// cannot disagree.
template <Path on>
size_t through_last_line_end(const uint8_t* bytes, size_t size) {
    return through_last(loops<on>{}, bytes, size, [](uint8_t c) { return filter::is_line_end(c); });
}
struct Scan {
    Path on;
    size_t (*run)(const uint8_t* bytes, size_t size);
};
template <Path on>
inline constexpr Scan scan{on, through_last_line_end<on>};

// The paths stutter runs on, in the registry's order, each with the scan it
// runs.
struct PathScan {
    Path path;
    Scan scan;
};
inline constexpr PathScan scans[] = {
#if FILTERS_X86
    {Path::avx512, scan<Path::avx2>},
    {Path::avx2, scan<Path::avx2>},
    {Path::ssse3, scan<Path::baseline>},
#elif FILTERS_NEON
    {Path::neon, scan<Path::baseline>},
#endif
    {Path::baseline, scan<Path::baseline>},
};
inline constexpr auto paths = [] {
    std::array<Path, std::size(scans)> all{};
    for (size_t at = 0; at < all.size(); ++at) all[at] = scans[at].path;
    return all;
}();

// The scan of `path`: a path without one in `scans` fails the build, at
// the call of the function that is never defined.
void no_scan_for_this_path();
constexpr const Scan& find_scan(Path path) {
    for (const PathScan& entry : scans)
        if (entry.path == path) return entry.scan;
    no_scan_for_this_path();
    return scans[0].scan;
}
template <Path path>
inline constexpr const Scan& scan_of = find_scan(path);

// The row for `path` and `count`. The checks below leave no count of any of
// stutter's paths without one; a path not among them has none.
inline const Row& plan_for(Path path, size_t count) {
    for (const Row& row : plans)
        if (row.path == path && count >= row.from && count <= row.to) return row;
    std::fputs("stutter: no plan for this instruction set and count\n", stderr);
    std::abort();
}

// The checks. Each finds the first row that breaks its rule and fails the
// build through a template whose arguments name the path and the band of
// counts: `last` is the band's last count, or 0 for a band without an end.
namespace check {

struct Fault {
    bool found = false;
    Path path{};
    size_t from = 0, last = 0;
};
constexpr Fault fault(Path path, size_t from, size_t to) { return {true, path, from, to == any ? 0 : to}; }
constexpr Fault fault(const Row& row) { return fault(row.path, row.from, row.to); }

// What the checks need to know of a kernel, in the order the row runs them.
struct Facts {
    Features needs;
    Counts counts;
    Reach reach;
};
struct RowFacts {
    Facts kernels[7];
    size_t size = 0;
};
// A row's empty slots read nothing. (Whether a loop's address is null is no
// constant expression to g++ where the sanitizers instrument the code.)
constexpr bool in_use(const Reach& reach) { return reach.reads != 0; }
constexpr RowFacts facts(const Row& row) {
    RowFacts all{};
    auto add = [&](const auto& kernel) {
        if (in_use(kernel.reach)) all.kernels[all.size++] = {kernel.needs, kernel.counts, kernel.reach};
    };
    for (const FixedKernel& kernel : row.fixed) add(kernel);
    if (in_use(row.shuffles.reach))
        all.kernels[all.size++] = {
            row.shuffles.needs, {1, row.shuffles.store / row.shuffles.group}, row.shuffles.reach};
    for (const SplatKernel& kernel : row.splats) add(kernel);
    return all;
}

// Every path's rows together, in the order of stutter's paths, and no row of
// another path.
constexpr Fault row_out_of_place() {
    size_t at = 0;
    for (Path path : paths)
        while (at < std::size(plans) && plans[at].path == path) ++at;
    return at == std::size(plans) ? Fault{} : fault(plans[at]);
}

// Each band of counts from the one after the band before, from 1: a band
// that starts later leaves the counts between without a row.
constexpr Fault counts_without_a_row() {
    for (Path path : paths) {
        size_t next = 1;
        for (const Row& row : plans) {
            if (row.path != path) continue;
            if (row.from > next) return fault(path, next, row.from - 1);
            next = row.to == any || row.to < row.from ? any : std::max(next, row.to + 1);
        }
        if (next != any) return fault(path, next, any);
    }
    return {};
}

// A band that starts before the band before it ends, or ends before it starts.
constexpr Fault band_that_overlaps() {
    for (Path path : paths) {
        size_t next = 1;
        for (const Row& row : plans) {
            if (row.path != path) continue;
            if (row.from < next || row.to < row.from) return fault(row);
            next = row.to == any ? any : row.to + 1;
        }
    }
    return {};
}

// Every kernel of a row needs no more than the row's path has, on this
// architecture and for what this build targets: so a 32-bit x86 baseline
// without SSE2 runs no SSE2 kernel.
constexpr Fault kernel_beyond_its_path() {
    for (const Row& row : plans) {
        const RowFacts all = facts(row);
        for (size_t k = 0; k < all.size; ++k)
            if (!runs_on(all.kernels[k].needs, row.path)) return fault(row);
    }
    return {};
}

// Each path's scan runs on it.
constexpr Fault scan_beyond_its_path() {
    for (const PathScan& entry : scans)
        if (!runs_on(needs(entry.scan.on), entry.path)) return fault(entry.path, 1, any);
    return {};
}

// Every kernel has a loop for every count of its row's band.
constexpr Fault kernel_without_the_count() {
    for (const Row& row : plans) {
        const RowFacts all = facts(row);
        for (size_t k = 0; k < all.size; ++k)
            if (row.from < all.kernels[k].counts.from || row.to > all.kernels[k].counts.to) return fault(row);
    }
    return {};
}

// A shuffle's group is the most bytes whose copies fit its store, at every
// count of the band, as many as the table has shuffles for: the fewest
// shuffles.
constexpr Fault group_not_the_most_that_fit() {
    for (const Row& row : plans) {
        if (!in_use(row.shuffles.reach)) continue;
        if (row.to == any) return fault(row);
        for (size_t count = row.from; count <= row.to; ++count) {
            const size_t fit = row.shuffles.store / count;
            if (row.shuffles.group != (fit < Shuffles::most_group ? fit : Shuffles::most_group)) return fault(row);
        }
    }
    return {};
}

// The shuffle table holds 2^group rows as wide as the kernel's store.
constexpr Fault group_beyond_the_table() {
    for (const Row& row : plans) {
        if (!in_use(row.shuffles.reach)) continue;
        const size_t group = row.shuffles.group, width = Shuffles::row_for(row.shuffles.store);
        if (group < 2 || group > Shuffles::most_group || (width << group) > sizeof Shuffles::index) return fault(row);
    }
    return {};
}

// At every count of the band the table's rows are as wide as the kernel's
// store, which loads its shuffles at that width.
constexpr Fault rows_narrower_than_the_store() {
    for (const Row& row : plans) {
        if (!in_use(row.shuffles.reach) || row.to == any) continue;
        for (size_t count = row.from; count <= row.to; ++count)
            if (Shuffles::row_for(row.shuffles.group * count) != Shuffles::row_for(row.shuffles.store) ||
                row.shuffles.group * count > row.shuffles.store)
                return fault(row);
    }
    return {};
}

// Every kernel of a row can take a byte that the kernels before it leave:
// each of them stops only with less input than it reads or less output
// space than it writes, so a later one takes bytes only if it needs less of
// one of the two than each of them, at some count of the band. What its
// reach writes is a line in the count, so the ends of the band, and one far
// past them for a band without an end, show it.
constexpr bool takes_after(const RowFacts& row, size_t k, size_t count) {
    for (size_t before = 0; before < k; ++before) {
        const Reach& mine = row.kernels[k].reach;
        const Reach& theirs = row.kernels[before].reach;
        if (mine.reads >= theirs.reads && mine.writes(count) >= theirs.writes(count)) return false;
    }
    return true;
}
constexpr Fault kernel_that_takes_nothing() {
    for (const Row& row : plans) {
        const RowFacts all = facts(row);
        const size_t last = row.to != any ? row.to : size_t{1} << 20;
        for (size_t k = 1; k < all.size; ++k)
            if (!takes_after(all, k, row.from) && !takes_after(all, k, last)) return fault(row);
    }
    return {};
}

// A failed check names the path and the band, as its template's arguments.
#define STUTTER_PLAN_CHECK(name, finder, message)                                       \
    template <bool found, Path path, size_t from, size_t last>                          \
    constexpr bool name() {                                                             \
        static_assert(!found,                                                           \
                      "stutter's plans, at `path` and the counts `from` to `last` (0: " \
                      "no end): " message);                                             \
        return true;                                                                    \
    }                                                                                   \
    inline constexpr Fault name##_fault = finder();                                     \
    static_assert(name<name##_fault.found, name##_fault.path, name##_fault.from, name##_fault.last>());

STUTTER_PLAN_CHECK(rows_in_place, row_out_of_place,
                   "this row is not with the other rows of its path, or its path is not one of stutter's")
STUTTER_PLAN_CHECK(bands_cover_every_count, counts_without_a_row, "these counts have no row")
STUTTER_PLAN_CHECK(bands_apart, band_that_overlaps,
                   "this row's band overlaps the band before, or ends before it starts")
STUTTER_PLAN_CHECK(kernels_on_their_paths, kernel_beyond_its_path, "a kernel of this row needs more than the path has")
STUTTER_PLAN_CHECK(scans_on_their_paths, scan_beyond_its_path, "the path's scan needs more than the path has")
STUTTER_PLAN_CHECK(kernels_for_their_counts, kernel_without_the_count,
                   "a kernel of this row has no loop for some count of the band")
STUTTER_PLAN_CHECK(groups_the_most_that_fit, group_not_the_most_that_fit,
                   "the shuffles' group is not the most bytes whose copies fit its store, at some count of the band")
STUTTER_PLAN_CHECK(groups_the_table_holds, group_beyond_the_table,
                   "the shuffles' group needs more shuffles of its store's width than the table holds")
STUTTER_PLAN_CHECK(rows_as_wide_as_the_store, rows_narrower_than_the_store,
                   "the shuffle table's rows at some count of the band are not as wide as the kernel's store")
STUTTER_PLAN_CHECK(every_kernel_takes_bytes, kernel_that_takes_nothing,
                   "a kernel of this row can never take a byte, as the kernels before it take all it could")
#undef STUTTER_PLAN_CHECK

}  // namespace check

}  // namespace stutter
