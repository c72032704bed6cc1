// The instruction-set paths, written once: each path's name, the processor
// features it needs, the compiler target that compiles its loops and the
// run-time check that it may run. The default build targets the baseline
// processor (x86-64, or i686 for 32-bit x86, which may lack SSE2); the
// program's front asks once at run time which of its rule's paths this
// processor has. BYTE_FILTERS_ISA=NAME caps the choice to the paths that
// need no feature NAME lacks, so that anyone can compare the paths on their
// own processor or step around a bad one; the front reads it.
#pragma once

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define FILTERS_X86 1
#else
#define FILTERS_X86 0
#endif

// Every AArch64 processor has NEON, so its loops need no run-time check.
#if defined(__aarch64__)
#define FILTERS_NEON 1
#else
#define FILTERS_NEON 0
#endif

#if FILTERS_X86
// The features a path may need: `each` is called with the name the
// compilers' target attribute gives it, the one glibc's <sys/platform/x86.h>
// gives it, and the macro the compiler defines when the build targets it.
#define FILTERS_X86_FEATURES(each)                                                                         \
    each(sse2, SSE2, __SSE2__) each(ssse3, SSSE3, __SSSE3__) each(avx2, AVX2, __AVX2__)                    \
        each(avx512f, AVX512F, __AVX512F__) each(avx512bw, AVX512BW, __AVX512BW__)                         \
            each(avx512vbmi, AVX512_VBMI, __AVX512VBMI__) each(avx512vbmi2, AVX512_VBMI2, __AVX512VBMI2__) \
                each(bmi2, BMI2, __BMI2__) each(popcnt, POPCNT, __POPCNT__)

// Each path's features, a set of its own: `first` is called with the first
// of them and `then` with each other. sse2 is no path a user picks (x86-64's
// baseline has it, and no 32-bit path stops there) but what a few loops that
// the wider paths share need.
#define FILTERS_FEATURES_sse2(first, then) first(sse2)
#define FILTERS_FEATURES_ssse3(first, then) first(sse2) then(ssse3)
#define FILTERS_FEATURES_avx2(first, then) first(sse2) then(ssse3) then(avx2)
// With byte compress (VBMI2): Ice Lake, Zen 4 and later.
#define FILTERS_FEATURES_avx512(first, then)                                                                      \
    first(sse2) then(ssse3) then(avx2) then(avx512f) then(avx512bw) then(avx512vbmi) then(avx512vbmi2) then(bmi2) \
        then(popcnt)

#define FILTERS_TARGET_FIRST(feature) #feature
#define FILTERS_TARGET_THEN(feature) "," #feature
// Compiles one function for the path `path`, wider than the build's.
#define FILTERS_TARGET(path) __attribute__((target(FILTERS_FEATURES_##path(FILTERS_TARGET_FIRST, FILTERS_TARGET_THEN))))
#else
#define FILTERS_TARGET(path)
#endif

#if defined(__GNUC__) || defined(__clang__)
// A loop body shared by functions of several paths must be inlined into
// each, so that each is compiled for its own instruction set.
#define FILTERS_INLINE inline __attribute__((always_inline))
#else
#define FILTERS_INLINE inline
#endif

// glibc from 2.33 tells what it found at start, whether the operating system
// saves the wider registers included: no second round of CPUID, which traps
// to the hypervisor on a virtual machine. Elsewhere libgcc asks.
#if FILTERS_X86 && defined(__has_include)
#if __has_include(<sys/platform/x86.h>)
// The header is C: its functions return _Bool, which clang's C++ lacks.
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool
#define FILTERS_GLIBC_CPU 1
#endif
#endif

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <string_view>

namespace filter::cpu {

// A set of features, one bit each.
using Features = uint32_t;

#if FILTERS_X86
enum class Feature {
#define FILTERS_FEATURE_NAME(attribute, glibc, predefined) attribute,
    FILTERS_X86_FEATURES(FILTERS_FEATURE_NAME)
#undef FILTERS_FEATURE_NAME
};
#elif FILTERS_NEON
enum class Feature { neon };
#else
enum class Feature {};
#endif
constexpr Features bit(Feature feature) { return Features{1} << static_cast<int>(feature); }

#if FILTERS_X86
#define FILTERS_FEATURE_BIT(feature) | bit(Feature::feature)
#define FILTERS_FEATURES(path) (Features{0} FILTERS_FEATURES_##path(FILTERS_FEATURE_BIT, FILTERS_FEATURE_BIT))

#define FILTERS_STRING(text) #text
// What the build itself targets: a macro the compiler defines for a feature
// it targets reads "1".
inline constexpr Features built = Features{0}
#define FILTERS_BUILT(attribute, glibc, predefined) \
    | (std::string_view(FILTERS_STRING(predefined)) == "1" ? bit(Feature::attribute) : 0)
FILTERS_X86_FEATURES(FILTERS_BUILT);
#undef FILTERS_BUILT
#elif FILTERS_NEON
// Every AArch64 build targets it.
inline constexpr Features built = bit(Feature::neon);
#else
inline constexpr Features built = 0;
#endif

// The paths: each names a set of features, and the loops compiled for it.
enum class Isa {
    baseline,  // whatever the build targets
#if FILTERS_X86
    sse2,
    ssse3,
    avx2,
    avx512,
#elif FILTERS_NEON
    neon,
#endif
};

struct Path {
    Isa isa;
    const char* name;  // as BYTE_FILTERS_ISA takes it
    Features needs;
    bool chosen;  // whether a program may run on it, and a user may name it
};

// The registry, the widest first: the order of --help and of the messages.
inline constexpr Path registry[] = {
#if FILTERS_X86
    {Isa::avx512, "avx512", FILTERS_FEATURES(avx512), true},
    {Isa::avx2, "avx2", FILTERS_FEATURES(avx2), true},
    {Isa::ssse3, "ssse3", FILTERS_FEATURES(ssse3), true},
    {Isa::sse2, "sse2", FILTERS_FEATURES(sse2), false},
#elif FILTERS_NEON
    {Isa::neon, "neon", bit(Feature::neon), true},
#endif
    {Isa::baseline, "baseline", 0, true},
};

constexpr const Path& path(Isa isa) {
    for (const Path& entry : registry)
        if (entry.isa == isa) return entry;
    return registry[std::size(registry) - 1];
}

constexpr const char* name(Isa isa) { return path(isa).name; }

// Whether a loop compiled for `needed` may run on the path `on`, whatever
// processor the path was chosen on: every path has what the build targets.
constexpr bool runs_on(Isa needed, Isa on) { return (path(needed).needs & ~(path(on).needs | built)) == 0; }

// The paths a program may run on, in the registry's order.
inline constexpr size_t chosen_paths = [] {
    size_t n = 0;
    for (const Path& entry : registry) n += entry.chosen ? 1 : 0;
    return n;
}();
inline constexpr auto order = [] {
    std::array<Isa, chosen_paths> chosen{};
    size_t at = 0;
    for (const Path& entry : registry)
        if (entry.chosen) chosen[at++] = entry.isa;
    return chosen;
}();

inline constexpr char cap_variable[] = "BYTE_FILTERS_ISA";

// The cap that the variable's value `wanted` names: the features a path may
// need. Every path when it is unset or empty; false when it names no path.
struct Cap {
    bool known;
    Features allows;
};
inline Cap cap(const char* wanted) {
    if (wanted == nullptr || *wanted == '\0') return {true, ~Features{0}};
    for (const Path& entry : registry)
        if (entry.chosen && std::strcmp(entry.name, wanted) == 0) return {true, entry.needs};
    return {false, 0};
}

#if FILTERS_X86
#if defined(FILTERS_GLIBC_CPU)
#define FILTERS_CPU_ACTIVE(glibc) CPU_FEATURE_ACTIVE(glibc)
#define FILTERS_CPU_HAS(attribute, glibc, predefined) | (FILTERS_CPU_ACTIVE(glibc) ? bit(Feature::attribute) : 0)
#else
// libgcc also checks that the operating system saves the wider registers.
#define FILTERS_CPU_HAS(attribute, glibc, predefined) \
    | (__builtin_cpu_supports(#attribute) ? bit(Feature::attribute) : 0)
#endif
#endif

// The features this processor has.
inline Features found() {
#if FILTERS_X86
#if !defined(FILTERS_GLIBC_CPU)
    __builtin_cpu_init();  // in case a static constructor asks before libgcc's has run
#endif
    return Features{0} FILTERS_X86_FEATURES(FILTERS_CPU_HAS);
#else
    // Elsewhere a path needs only what every processor of the architecture has.
    return built;
#endif
}

inline bool supports(Isa isa) { return (path(isa).needs & ~found()) == 0; }

// Each rule lists its paths once, the most preferred first and the baseline
// last; the rule starts on the first that this processor has and the cap
// allows.
inline Isa best(std::span<const Isa> paths, Cap limit = {true, ~Features{0}}) {
    for (Isa isa : paths)
        if ((path(isa).needs & ~limit.allows) == 0 && supports(isa)) return isa;
    return Isa::baseline;
}

}  // namespace filter::cpu
