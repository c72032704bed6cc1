// What the layer knows of the processor: the features a path may need,
// which of them the build targets and which this processor has, and how the
// front chooses among a rule's paths. The paths themselves, each with the
// features it needs, are the registry in simd/paths.h; a program hands the
// front its own paths and the registry's names (rule.h's Program). The
// default build targets the baseline processor (x86-64, or i686 for 32-bit
// x86, which may lack SSE2); the front asks once at run time which of its
// rule's paths this processor has. BYTE_FILTERS_ISA=NAME caps the choice to
// the paths that need no feature NAME lacks, so that anyone can compare the
// paths on their own processor or step around a bad one; the front reads it.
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

// The features of AArch64 a path may need: `each` is called with the name
// the code gives it and the flag /proc/cpuinfo shows.
#define FILTERS_ARM_FEATURES(each) each(neon, asimd)

#if FILTERS_X86
// The features a path may need, one a line: `each` is called with the name
// the compilers' target attribute gives it, the one glibc's
// <sys/platform/x86.h> gives it, the macro the compiler defines when the
// build targets it, and the flag /proc/cpuinfo shows (bench/compare.sh reads
// the first and the last).
// clang-format off
#define FILTERS_X86_FEATURES(each) \
    each(sse2, SSE2, __SSE2__, sse2) \
    each(ssse3, SSSE3, __SSSE3__, ssse3) \
    each(avx2, AVX2, __AVX2__, avx2) \
    each(avx512f, AVX512F, __AVX512F__, avx512f) \
    each(avx512bw, AVX512BW, __AVX512BW__, avx512bw) \
    each(avx512vbmi, AVX512_VBMI, __AVX512VBMI__, avx512vbmi) \
    each(avx512vbmi2, AVX512_VBMI2, __AVX512VBMI2__, avx512_vbmi2) \
    each(bmi2, BMI2, __BMI2__, bmi2) \
    each(popcnt, POPCNT, __POPCNT__, popcnt)
// clang-format on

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

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace filter::cpu {

// A set of features, one bit each.
using Features = uint32_t;

#if FILTERS_X86
enum class Feature {
#define FILTERS_FEATURE_NAME(attribute, glibc, predefined, cpuinfo) attribute,
    FILTERS_X86_FEATURES(FILTERS_FEATURE_NAME)
#undef FILTERS_FEATURE_NAME
};
#elif FILTERS_NEON
enum class Feature {
#define FILTERS_FEATURE_NAME(attribute, cpuinfo) attribute,
    FILTERS_ARM_FEATURES(FILTERS_FEATURE_NAME)
#undef FILTERS_FEATURE_NAME
};
#else
enum class Feature {};
#endif
constexpr Features bit(Feature feature) { return Features{1} << static_cast<int>(feature); }

#if FILTERS_X86
#define FILTERS_STRING(text) #text
// What the build itself targets: a macro the compiler defines for a feature
// it targets reads "1".
inline constexpr Features built = Features{0}
#define FILTERS_BUILT(attribute, glibc, predefined, cpuinfo) \
    | (std::string_view(FILTERS_STRING(predefined)) == "1" ? bit(Feature::attribute) : 0)
FILTERS_X86_FEATURES(FILTERS_BUILT);
#undef FILTERS_BUILT
#elif FILTERS_NEON
// Every AArch64 build targets it.
inline constexpr Features built = bit(Feature::neon);
#else
inline constexpr Features built = 0;
#endif

// A path as the front chooses among them: the name BYTE_FILTERS_ISA takes
// and the features it needs. `path` is the registry's own number for it,
// by which the rule finds its code (simd/paths.h).
struct Choice {
    const char* name;
    Features needs;
    unsigned path;
};

// A rule's paths, the most preferred first and the baseline last, and every
// path a user may name, the registry's: as simd::paths_of makes them.
struct Paths {
    std::span<const Choice> own;
    std::span<const Choice> known;

    const Choice* begin() const { return own.data(); }
    const Choice* end() const { return own.data() + own.size(); }
    size_t size() const { return own.size(); }
    const Choice& operator[](size_t at) const { return own[at]; }
};

inline constexpr char cap_variable[] = "BYTE_FILTERS_ISA";

// The cap that the variable's value `wanted` names: the features a path may
// need. Every path when it is unset or empty; false when it names no path.
struct Cap {
    bool known;
    Features allows;
};
inline constexpr Cap uncapped{true, ~Features{0}};
inline Cap cap(std::span<const Choice> known, const char* wanted) {
    if (wanted == nullptr || *wanted == '\0') return uncapped;
    for (const Choice& path : known)
        if (std::strcmp(path.name, wanted) == 0) return {true, path.needs};
    return {false, 0};
}

#if FILTERS_X86
#if defined(FILTERS_GLIBC_CPU)
#define FILTERS_CPU_ACTIVE(glibc) CPU_FEATURE_ACTIVE(glibc)
#define FILTERS_CPU_HAS(attribute, glibc, predefined, cpuinfo) \
    | (FILTERS_CPU_ACTIVE(glibc) ? bit(Feature::attribute) : 0)
#else
// libgcc also checks that the operating system saves the wider registers.
#define FILTERS_CPU_HAS(attribute, glibc, predefined, cpuinfo) \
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

inline bool supports(const Choice& path) { return (path.needs & ~found()) == 0; }

// The first of a rule's paths that this processor has and the cap allows.
// The list ends with the baseline, which needs nothing (simd::paths_of
// checks it), so there is always one.
inline const Choice& best(const Paths& paths, Cap limit) {
    for (const Choice& path : paths)
        if ((path.needs & ~limit.allows) == 0 && supports(path)) return path;
    return paths.own.back();
}

}  // namespace filter::cpu
