// The registry of instruction-set paths, written once: each path's name,
// the processor features it needs, and so its compiler target and its
// run-time check. The list is also the order of preference: a rule runs on
// the first of its paths, in this order, that the processor has and the cap
// allows, and --help and the messages name them in it. A wider path comes
// first only where it measured faster (docs/performance.md). Each path's
// folder, simd/NAME/, holds its operations and says which loops it has.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <span>

#include "cpu.h"

// The paths, the most preferred first: `each` is called with each one's name.
#if FILTERS_X86
#define FILTERS_PATHS(each) each(avx512) each(avx2) each(ssse3) each(baseline)
#elif FILTERS_NEON
#define FILTERS_PATHS(each) each(neon) each(baseline)
#else
#define FILTERS_PATHS(each) each(baseline)
#endif

// Each path's features, a set of its own: `first` is called with the first
// of them and `then` with each other. A path may need less than the one
// before it. sse2 is no path (x86-64's baseline has it, and no 32-bit path
// stops there) but the features of a few loops that the wider paths share.
#define FILTERS_FEATURES_baseline(first, then)
#define FILTERS_FEATURES_sse2(first, then) first(sse2)
#define FILTERS_FEATURES_ssse3(first, then) first(sse2) then(ssse3)
#define FILTERS_FEATURES_avx2(first, then) first(sse2) then(ssse3) then(avx2)
// With byte compress (VBMI2): Ice Lake, Zen 4 and later.
#define FILTERS_FEATURES_avx512(first, then)                                                                      \
    first(sse2) then(ssse3) then(avx2) then(avx512f) then(avx512bw) then(avx512vbmi) then(avx512vbmi2) then(bmi2) \
        then(popcnt)
// Every AArch64 processor has it.
#define FILTERS_FEATURES_neon(first, then) first(neon)

#define FILTERS_FEATURE_BIT(feature) | ::filter::cpu::bit(::filter::cpu::Feature::feature)
// The features of `path` (or of sse2), as a set.
#define FILTERS_FEATURES(path) \
    (::filter::cpu::Features{0} FILTERS_FEATURES_##path(FILTERS_FEATURE_BIT, FILTERS_FEATURE_BIT))

#if FILTERS_X86
#define FILTERS_TARGET_FIRST(feature) #feature
#define FILTERS_TARGET_THEN(feature) "," #feature
// Compiles one function for the path `path`, wider than the build's.
#define FILTERS_TARGET(path) __attribute__((target(FILTERS_FEATURES_##path(FILTERS_TARGET_FIRST, FILTERS_TARGET_THEN))))
#else
#define FILTERS_TARGET(path)
#endif

namespace filter::simd {

using cpu::Features;

// The paths, by name, in the registry's order.
enum class Path {
#define FILTERS_PATH_NAME(name) name,
    FILTERS_PATHS(FILTERS_PATH_NAME)
#undef FILTERS_PATH_NAME
};

// The registry: each path's row, at its own number.
inline constexpr cpu::Choice registry[] = {
#define FILTERS_PATH_ROW(name) {#name, FILTERS_FEATURES(name), static_cast<unsigned>(Path::name)},
    FILTERS_PATHS(FILTERS_PATH_ROW)
#undef FILTERS_PATH_ROW
};
static_assert(registry[std::size(registry) - 1].needs == 0, "the last path is the baseline, which needs nothing");

constexpr const cpu::Choice& row(Path path) { return registry[static_cast<size_t>(path)]; }
constexpr const char* name(Path path) { return row(path).name; }
constexpr Features needs(Path path) { return row(path).needs; }
constexpr size_t order(Path path) { return static_cast<size_t>(path); }

// Whether a loop that needs `needed` may run on the path `on`, whatever
// processor the path was chosen on: every path has what the build targets.
constexpr bool runs_on(Features needed, Path on) { return (needed & ~(needs(on) | cpu::built)) == 0; }

inline bool supports(Path path) { return cpu::supports(row(path)); }

// A rule's list of paths, `list`, as the front takes it. It is in the
// registry's order, each path once, and ends with the baseline, so the
// front always finds one the processor has: else the build fails here.
template <const auto& list>
constexpr bool in_order() {
    for (size_t at = 1; at < std::size(list); ++at)
        if (order(list[at - 1]) >= order(list[at])) return false;
    return std::size(list) > 0 && needs(list[std::size(list) - 1]) == 0;
}
template <const auto& list>
struct Rows {
    static_assert(in_order<list>(),
                  "a rule's paths: in the registry's order (simd/paths.h), each once, the baseline last");
    static constexpr auto rows = [] {
        struct {
            cpu::Choice at[std::size(list)];
        } all{};
        for (size_t k = 0; k < std::size(list); ++k) all.at[k] = row(list[k]);
        return all;
    }();
};
template <const auto& list>
inline constexpr cpu::Paths paths_of{Rows<list>::rows.at, registry};

// The path of a row the front chose.
constexpr Path path_of(const cpu::Choice& chosen) { return static_cast<Path>(chosen.path); }

// What `make` gives for `path`, one of `list`: make.template
// operator()<path>(), compiled for each path of the list. The front only
// ever chooses one of a rule's own paths, so a path not in the list is a
// fault of the caller: the program ends.
template <const auto& list, size_t at = 0, class Make>
auto pick(Path path, Make make) {
    if constexpr (at + 1 < std::size(list)) {
        if (path != list[at]) return pick<list, at + 1>(path, make);
    } else if (path != list[at]) {
        std::abort();
    }
    return make.template operator()<list[at]>();
}

// The plain loops of generic/scan.h on a path: the type, given by a path
// that has them (`Loops<Path::NAME>`, in its path.h), by which a call finds
// them. A call for a path without them does not compile.
template <Path path>
struct Loops;
template <Path path>
using loops = typename Loops<path>::type;

}  // namespace filter::simd
