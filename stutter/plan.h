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

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "cpu.h"
#include "line_end.h"
#include "simd/avx512/path.h"
#include "simd/baseline/path.h"
#include "simd/kernel.h"
#include "simd/neon/path.h"
#include "simd/ssse3/path.h"

namespace stutter {

using namespace filter::simd;
using filter::cpu::Isa;

// The paths stutter runs on, the most preferred first.
#if FILTERS_X86
inline constexpr Isa paths[] = {Isa::avx512, Isa::avx2, Isa::ssse3, Isa::baseline};
#elif FILTERS_NEON
inline constexpr Isa paths[] = {Isa::neon, Isa::baseline};
#else
inline constexpr Isa paths[] = {Isa::baseline};
#endif

struct Row {
    Isa path;
    size_t from, to;  // counts
    FixedKernel fixed[2];
    GroupKernel shuffles;
    LinesKernel lines;
    SplatKernel splats[3];
};

// A byte splat kernel of 16-byte stores, as many as the count needs.
inline constexpr Stores as_needed{0};

// clang-format off
inline constexpr Row plans[] = {
#if FILTERS_X86
    {Isa::avx512, 1, 1, {baseline::copy}, {}, {}, {}},
    {Isa::avx512, 2, 2, {avx512::pairs, ssse3::pairs}, {}, {}, {baseline::byte_splats<Stores{1}>}},
    {Isa::avx512, 3, 3, {avx512::compress<3>}, {}, {}, {baseline::byte_splats<Stores{1}>}},
    {Isa::avx512, 4, 4, {}, avx2::shuffles<Group{8}>, {}, {baseline::byte_splats<Stores{1}>}},
    {Isa::avx512, 5, 5, {}, avx2::shuffles<Group{6}>, {}, {baseline::byte_splats<Stores{1}>}},
    {Isa::avx512, 6, 6, {}, avx2::shuffles<Group{5}>, {}, {baseline::byte_splats<Stores{1}>}},
    {Isa::avx512, 7, 7, {avx512::compress<7>}, {}, {}, {baseline::byte_splats<Stores{1}>}},
    {Isa::avx512, 8, 8, {}, avx2::shuffles<Group{4}>, {}, {baseline::byte_splats<Stores{1}>}},
    {Isa::avx512, 9, 9, {}, avx512::shuffles<Group{7}>, {}, {ssse3::splats<Stores{1}>, sse2::byte_splats<as_needed>}},
    {Isa::avx512, 10, 10, {}, avx512::shuffles<Group{6}>, {}, {ssse3::splats<Stores{1}>, sse2::byte_splats<as_needed>}},
    {Isa::avx512, 11, 12, {}, avx512::shuffles<Group{5}>, {}, {ssse3::splats<Stores{1}>, sse2::byte_splats<as_needed>}},
    {Isa::avx512, 13, 16, {}, avx512::shuffles<Group{4}>, {}, {ssse3::splats<Stores{1}>, sse2::byte_splats<as_needed>}},
    {Isa::avx512, 17, 21, {}, avx512::shuffles<Group{3}>, {}, {avx2::splats<Stores{1}>, sse2::byte_splats<as_needed>}},
    {Isa::avx512, 22, 32, {}, avx512::shuffles<Group{2}>, {}, {avx2::splats<Stores{1}>, sse2::byte_splats<as_needed>}},
    {Isa::avx512, 33, 48, {}, {}, {}, {avx2::splats<Stores{2}>, ssse3::splats<Stores{3}>, sse2::byte_splats<as_needed>}},
    {Isa::avx512, 49, 64, {}, {}, {}, {avx2::splats<Stores{2}>, sse2::byte_splats<as_needed>}},
    {Isa::avx512, 65, 70, {}, {}, avx512::lines, {avx2::splats<Stores{3}>, sse2::byte_splats<as_needed>}},
    {Isa::avx512, 71, 96, {}, {}, {}, {avx2::splats<Stores{3}>, sse2::byte_splats<as_needed>}},
    {Isa::avx512, 97, 112, {}, {}, avx512::lines, {avx2::splats<Stores{4}>, sse2::byte_splats<as_needed>}},
    {Isa::avx512, 113, 128, {}, {}, {}, {avx2::splats<Stores{4}>, sse2::byte_splats<as_needed>}},
    {Isa::avx512, 129, 999, {}, {}, {}, {avx2::long_splats, sse2::byte_splats<as_needed>}},
    {Isa::avx512, 1000, any, {}, {}, {}, {avx512::long_splats, sse2::byte_splats<as_needed>}},

    {Isa::avx2, 1, 1, {baseline::copy}, {}, {}, {}},
    {Isa::avx2, 2, 2, {ssse3::pairs}, {}, {}, {baseline::byte_splats<Stores{1}>}},
    {Isa::avx2, 3, 4, {}, avx2::shuffles<Group{8}>, {}, {baseline::byte_splats<Stores{1}>}},
    {Isa::avx2, 5, 5, {}, avx2::shuffles<Group{6}>, {}, {baseline::byte_splats<Stores{1}>}},
    {Isa::avx2, 6, 6, {}, avx2::shuffles<Group{5}>, {}, {baseline::byte_splats<Stores{1}>}},
    {Isa::avx2, 7, 8, {}, avx2::shuffles<Group{4}>, {}, {baseline::byte_splats<Stores{1}>}},
    {Isa::avx2, 9, 10, {}, avx2::shuffles<Group{3}>, {}, {ssse3::splats<Stores{1}>, sse2::byte_splats<as_needed>}},
    {Isa::avx2, 11, 16, {}, avx2::shuffles<Group{2}>, {}, {ssse3::splats<Stores{1}>, sse2::byte_splats<as_needed>}},
    {Isa::avx2, 17, 32, {}, {}, {}, {avx2::splats<Stores{1}>, sse2::byte_splats<as_needed>}},
    {Isa::avx2, 33, 48, {}, {}, {}, {avx2::splats<Stores{2}>, ssse3::splats<Stores{3}>, sse2::byte_splats<as_needed>}},
    {Isa::avx2, 49, 64, {}, {}, {}, {avx2::splats<Stores{2}>, sse2::byte_splats<as_needed>}},
    {Isa::avx2, 65, 96, {}, {}, {}, {avx2::splats<Stores{3}>, sse2::byte_splats<as_needed>}},
    {Isa::avx2, 97, 128, {}, {}, {}, {avx2::splats<Stores{4}>, sse2::byte_splats<as_needed>}},
    {Isa::avx2, 129, any, {}, {}, {}, {avx2::long_splats, sse2::byte_splats<as_needed>}},

    {Isa::ssse3, 1, 1, {baseline::copy}, {}, {}, {}},
    {Isa::ssse3, 2, 2, {ssse3::pairs}, {}, {}, {baseline::byte_splats<Stores{1}>}},
    {Isa::ssse3, 3, 3, {}, ssse3::shuffles<Group{5}>, {}, {baseline::byte_splats<Stores{1}>}},
    {Isa::ssse3, 4, 4, {}, ssse3::shuffles<Group{4}>, {}, {baseline::byte_splats<Stores{1}>}},
    {Isa::ssse3, 5, 5, {}, ssse3::shuffles<Group{3}>, {}, {baseline::byte_splats<Stores{1}>}},
    {Isa::ssse3, 6, 8, {}, ssse3::shuffles<Group{2}>, {}, {baseline::byte_splats<Stores{1}>}},
    {Isa::ssse3, 9, 16, {}, {}, {}, {ssse3::splats<Stores{1}>, sse2::byte_splats<as_needed>}},
    {Isa::ssse3, 17, 32, {}, {}, {}, {ssse3::splats<Stores{2}>, sse2::byte_splats<as_needed>}},
    {Isa::ssse3, 33, 48, {}, {}, {}, {ssse3::splats<Stores{3}>, sse2::byte_splats<as_needed>}},
    {Isa::ssse3, 49, 64, {}, {}, {}, {ssse3::splats<Stores{4}>, sse2::byte_splats<as_needed>}},
    {Isa::ssse3, 65, any, {}, {}, {}, {}},
#elif FILTERS_NEON
    {Isa::neon, 1, 1, {baseline::copy}, {}, {}, {}},
    {Isa::neon, 2, 2, {neon::pairs}, {}, {}, {baseline::byte_splats<Stores{1}>}},
    {Isa::neon, 3, 3, {}, neon::shuffles<Group{5}>, {}, {baseline::byte_splats<Stores{1}>}},
    {Isa::neon, 4, 4, {}, neon::shuffles<Group{4}>, {}, {baseline::byte_splats<Stores{1}>}},
    {Isa::neon, 5, 5, {}, neon::shuffles<Group{3}>, {}, {baseline::byte_splats<Stores{1}>}},
    {Isa::neon, 6, 8, {}, neon::shuffles<Group{2}>, {}, {baseline::byte_splats<Stores{1}>}},
    {Isa::neon, 9, 16, {}, {}, {}, {baseline::byte_splats<Stores{2}>}},
    {Isa::neon, 17, 24, {}, {}, {}, {baseline::byte_splats<Stores{3}>}},
    {Isa::neon, 25, 32, {}, {}, {}, {baseline::byte_splats<Stores{4}>}},
    {Isa::neon, 33, 40, {}, {}, {}, {baseline::byte_splats<Stores{5}>}},
    {Isa::neon, 41, 48, {}, {}, {}, {baseline::byte_splats<Stores{6}>}},
    {Isa::neon, 49, 56, {}, {}, {}, {baseline::byte_splats<Stores{7}>}},
    {Isa::neon, 57, 64, {}, {}, {}, {baseline::byte_splats<Stores{8}>}},
    {Isa::neon, 65, any, {}, {}, {}, {neon::long_byte_splats}},
#endif
#if FILTERS_X86 && defined(__SSE2__)
    // A build that targets SSE2, as every one for x86-64 does.
    {Isa::baseline, 1, 1, {baseline::copy}, {}, {}, {}},
    {Isa::baseline, 2, 8, {}, {}, {}, {baseline::byte_splats<Stores{1}>}},
    {Isa::baseline, 9, 64, {}, {}, {}, {sse2::byte_splats<as_needed>}},
    {Isa::baseline, 65, any, {}, {}, {}, {}},
#else
    {Isa::baseline, 1, 1, {baseline::copy}, {}, {}, {}},
    {Isa::baseline, 2, 8, {}, {}, {}, {baseline::byte_splats<Stores{1}>}},
    {Isa::baseline, 9, 16, {}, {}, {}, {baseline::byte_splats<Stores{2}>}},
    {Isa::baseline, 17, 24, {}, {}, {}, {baseline::byte_splats<Stores{3}>}},
    {Isa::baseline, 25, 32, {}, {}, {}, {baseline::byte_splats<Stores{4}>}},
    {Isa::baseline, 33, 40, {}, {}, {}, {baseline::byte_splats<Stores{5}>}},
    {Isa::baseline, 41, 48, {}, {}, {}, {baseline::byte_splats<Stores{6}>}},
    {Isa::baseline, 49, 56, {}, {}, {}, {baseline::byte_splats<Stores{7}>}},
    {Isa::baseline, 57, 64, {}, {}, {}, {baseline::byte_splats<Stores{8}>}},
#if FILTERS_X86
    // A build for 32-bit x86, whose processor may lack SSE2.
    {Isa::baseline, 65, 112, {}, {}, {}, {baseline::long_byte_splats}},
    {Isa::baseline, 113, any, {}, {}, {}, {}},
#else
    {Isa::baseline, 65, any, {}, {}, {}, {baseline::long_byte_splats}},
#endif
#endif
};
// clang-format on

// The scan back for the chunk's last line end, on each path: the loops of
// the path named second, which the compiler vectorises for it.
template <Isa on>
size_t through_last_line_end(const uint8_t* bytes, size_t size) {
    return through_last(tag<on>{}, bytes, size, [](uint8_t c) { return filter::is_line_end(c); });
}
struct Scan {
    Isa path, on;
    size_t (*run)(const uint8_t* bytes, size_t size);
};
inline constexpr Scan scans[] = {
#if FILTERS_X86
    {Isa::avx512, Isa::avx2, through_last_line_end<Isa::avx2>},
    {Isa::avx2, Isa::avx2, through_last_line_end<Isa::avx2>},
    {Isa::ssse3, Isa::baseline, through_last_line_end<Isa::baseline>},
#elif FILTERS_NEON
    {Isa::neon, Isa::baseline, through_last_line_end<Isa::baseline>},
#endif
    {Isa::baseline, Isa::baseline, through_last_line_end<Isa::baseline>},
};

// The row for `path` and `count`; the checks below ensure there is one.
constexpr const Row& plan_for(Isa path, size_t count) {
    for (const Row& row : plans)
        if (row.path == path && count >= row.from && count <= row.to) return row;
    return plans[0];
}

constexpr const Scan& scan_for(Isa path) {
    for (const Scan& scan : scans)
        if (scan.path == path) return scan;
    return scans[0];
}

// The checks. Each returns the index of the first row that breaks its rule,
// or `none`, and fails the build through a template that names the index.
namespace check {

inline constexpr size_t none = SIZE_MAX;

// What the checks need to know of a kernel, in the order the row runs them.
struct Facts {
    Isa needs;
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
    add(row.lines);
    for (const SplatKernel& kernel : row.splats) add(kernel);
    return all;
}

// Every path's rows, in the order of stutter's paths, each band of counts from
// the one after the band before: no count without a row, none with two.
constexpr size_t misplaced_band() {
    size_t at = 0;
    for (Isa path : paths) {
        size_t next = 1;
        for (; at < std::size(plans) && plans[at].path == path; ++at) {
            if (plans[at].from != next || plans[at].to < plans[at].from) return at;
            next = plans[at].to == any ? any : plans[at].to + 1;
        }
        if (next != any) return at;
    }
    return at == std::size(plans) ? none : at;
}

// Every kernel of a row, and its path's scan, needs no more than the path
// has, on this architecture and for what this build targets: so a 32-bit
// x86 baseline without SSE2 runs no SSE2 kernel.
constexpr size_t kernel_beyond_its_path() {
    for (size_t at = 0; at < std::size(plans); ++at) {
        const RowFacts row = facts(plans[at]);
        for (size_t k = 0; k < row.size; ++k)
            if (!filter::cpu::runs_on(row.kernels[k].needs, plans[at].path)) return at;
        const Scan& scan = scan_for(plans[at].path);
        if (scan.path != plans[at].path || !filter::cpu::runs_on(scan.on, plans[at].path)) return at;
    }
    return none;
}

// Every kernel has a loop for every count of its row's band; a shuffle's
// group is the most bytes whose copies fit its store, at every count of the
// band: the fewest shuffles.
constexpr size_t kernel_without_the_count() {
    for (size_t at = 0; at < std::size(plans); ++at) {
        const Row& row = plans[at];
        const RowFacts all = facts(row);
        for (size_t k = 0; k < all.size; ++k)
            if (row.from < all.kernels[k].counts.from || row.to > all.kernels[k].counts.to) return at;
        if (!in_use(row.shuffles.reach)) continue;
        if (row.to == any) return at;
        for (size_t count = row.from; count <= row.to; ++count) {
            const size_t fit = row.shuffles.store / count;
            if (row.shuffles.group != (fit < Shuffles::most_group ? fit : Shuffles::most_group)) return at;
        }
    }
    return none;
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
constexpr size_t kernel_that_takes_nothing() {
    for (size_t at = 0; at < std::size(plans); ++at) {
        const Row& row = plans[at];
        const RowFacts all = facts(row);
        const size_t last = row.to != any ? row.to : size_t{1} << 20;
        for (size_t k = 1; k < all.size; ++k)
            if (!takes_after(all, k, row.from) && !takes_after(all, k, last)) return at;
    }
    return none;
}

// A failed check names the row, as this template's argument.
template <size_t row>
constexpr bool bands_in_order() {
    static_assert(row == none, "stutter's plans: this row's band is out of order, leaves a gap or overlaps");
    return true;
}
template <size_t row>
constexpr bool kernels_on_their_paths() {
    static_assert(row == none, "stutter's plans: a kernel of this row needs more than the row's path has");
    return true;
}
template <size_t row>
constexpr bool kernels_for_their_counts() {
    static_assert(row == none,
                  "stutter's plans: a kernel of this row has no loop for a count of its band, or a shuffle's "
                  "group is not the most bytes whose copies fit its store");
    return true;
}
template <size_t row>
constexpr bool every_kernel_takes_bytes() {
    static_assert(row == none,
                  "stutter's plans: a kernel of this row can never take a byte, as the kernels before it "
                  "take all it could");
    return true;
}
static_assert(bands_in_order<misplaced_band()>());
static_assert(kernels_on_their_paths<kernel_beyond_its_path()>());
static_assert(kernels_for_their_counts<kernel_without_the_count()>());
static_assert(every_kernel_takes_bytes<kernel_that_takes_nothing()>());

}  // namespace check

}  // namespace stutter
