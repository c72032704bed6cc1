// Wider vector instructions for the few loops where they pay. The default
// build targets the baseline processor (x86-64, or i686 for Windows); the
// program's front asks once at run time which of its rule's paths this
// processor has, and a test can force any of them. Each architecture names
// only the paths it can have: on AArch64, NEON and the portable loops.
// BYTE_FILTERS_ISA=NAME caps the choice, so that anyone can compare the paths
// on their own processor or step around a bad one; the front reads it.
#pragma once

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define FILTERS_X86 1
// Compiles one function for a wider instruction set than the build's.
#define FILTERS_TARGET(isa) __attribute__((target(isa)))
#else
#define FILTERS_X86 0
#endif

// Every AArch64 processor has NEON, so its loops need no run-time check.
#if defined(__aarch64__)
#define FILTERS_NEON 1
#else
#define FILTERS_NEON 0
#endif

#if defined(__GNUC__) || defined(__clang__)
// A loop body shared by a baseline and a wide function must be inlined into
// each, so that each is vectorised for its own instruction set.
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

#include <cstring>
#include <span>

namespace filter::cpu {

enum class Isa {
    baseline,  // whatever the build targets
#if FILTERS_X86
    ssse3,
    avx2,
    avx512,  // with byte compress (VBMI2): Ice Lake, Zen 4 and later
#elif FILTERS_NEON
    neon,
#endif
};

// For BYTE_FILTERS_ISA, messages and test names.
inline const char* name(Isa isa) {
    switch (isa) {
        case Isa::baseline: return "baseline";
#if FILTERS_X86
        case Isa::ssse3: return "ssse3";
        case Isa::avx2: return "avx2";
        case Isa::avx512: return "avx512";
#elif FILTERS_NEON
        case Isa::neon: return "neon";
#endif
    }
    return "unknown";
}

// The paths this architecture can have, the widest first and the baseline
// last: the order in which the variable caps the choice, and in which a rule
// falls back to a narrower path's loops.
#if FILTERS_X86
inline constexpr Isa order[] = {Isa::avx512, Isa::avx2, Isa::ssse3, Isa::baseline};
#elif FILTERS_NEON
inline constexpr Isa order[] = {Isa::neon, Isa::baseline};
#else
inline constexpr Isa order[] = {Isa::baseline};
#endif

inline constexpr char cap_variable[] = "BYTE_FILTERS_ISA";

// Where `isa` stands in `order`; past its end if this architecture lacks it.
inline size_t rank(Isa isa) {
    size_t at = 0;
    while (at < std::size(order) && order[at] != isa) ++at;
    return at;
}

// The next narrower path, or the baseline itself.
inline Isa below(Isa isa) {
    const size_t at = rank(isa) + 1;
    return at < std::size(order) ? order[at] : Isa::baseline;
}

// The widest rank that the variable's value `wanted` allows: 0 when it is
// unset or empty, past the end of `order` when it names no path of this
// architecture.
inline size_t cap_rank(const char* wanted) {
    if (wanted == nullptr || *wanted == '\0') return 0;
    size_t at = 0;
    while (at < std::size(order) && std::strcmp(name(order[at]), wanted) != 0) ++at;
    return at;
}

inline bool supports([[maybe_unused]] Isa isa) {
#if FILTERS_X86 && defined(FILTERS_GLIBC_CPU)
    switch (isa) {
        case Isa::baseline: return true;
        case Isa::ssse3: return CPU_FEATURE_ACTIVE(SSSE3);
        case Isa::avx2: return CPU_FEATURE_ACTIVE(AVX2);
        case Isa::avx512:
            return CPU_FEATURE_ACTIVE(AVX512F) && CPU_FEATURE_ACTIVE(AVX512BW) && CPU_FEATURE_ACTIVE(AVX512_VBMI) &&
                   CPU_FEATURE_ACTIVE(AVX512_VBMI2) && CPU_FEATURE_ACTIVE(BMI2) && CPU_FEATURE_ACTIVE(POPCNT);
    }
    return false;
#elif FILTERS_X86
    __builtin_cpu_init();  // in case a static constructor asks before libgcc's has run
    switch (isa) {
        case Isa::baseline: return true;
        // libgcc also checks that the operating system saves the wider registers.
        case Isa::ssse3: return __builtin_cpu_supports("ssse3");
        case Isa::avx2: return __builtin_cpu_supports("avx2");
        case Isa::avx512:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2") &&
                   __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    }
    return false;
#else
    // Elsewhere the enumeration holds only what every processor has.
    return true;
#endif
}

// Each rule lists its paths once, the most preferred first and the baseline
// last; the rule starts on the first that this processor has at or below
// the rank `widest`.
inline Isa best(std::span<const Isa> paths, size_t widest = 0) {
    for (Isa isa : paths)
        if (rank(isa) >= widest && rank(isa) < std::size(order) && supports(isa)) return isa;
    return Isa::baseline;
}

}  // namespace filter::cpu
