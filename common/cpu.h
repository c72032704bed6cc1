// Wider vector instructions for the few loops where they pay. The default
// build targets the baseline processor (x86-64, or i686 for Windows); a rule
// asks at run time whether this processor has more, and a test can force
// either choice. Each architecture names only the paths it can have.
#pragma once

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define FILTER_X86 1
// Compiles one function for a wider instruction set than the build's.
#define FILTER_TARGET(isa) __attribute__((target(isa)))
#else
#define FILTER_X86 0
#endif

// Every AArch64 processor has NEON, so its loops need no run-time check.
#if defined(__aarch64__)
#define FILTER_NEON 1
#else
#define FILTER_NEON 0
#endif

#if defined(__GNUC__) || defined(__clang__)
// A loop body shared by a baseline and a wide function must be inlined into
// each, so that each is vectorised for its own instruction set.
#define FILTER_INLINE inline __attribute__((always_inline))
#else
#define FILTER_INLINE inline
#endif

#include <span>

namespace filter::cpu {

enum class Isa {
    baseline,  // whatever the build targets
#if FILTER_X86
    ssse3,
    avx2,
    avx512,  // with byte compress (VBMI2): Ice Lake, Zen 4 and later
#elif FILTER_NEON
    neon,
#endif
};

// For test names and benchmark labels.
inline const char* name(Isa isa) {
    switch (isa) {
        case Isa::baseline: return "baseline";
#if FILTER_X86
        case Isa::ssse3: return "ssse3";
        case Isa::avx2: return "avx2";
        case Isa::avx512: return "avx512";
#elif FILTER_NEON
        case Isa::neon: return "neon";
#endif
    }
    return "unknown";
}

inline bool supports([[maybe_unused]] Isa isa) {
#if FILTER_X86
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
// last; the rule starts on the first this processor has.
inline Isa best(std::span<const Isa> paths) {
    for (Isa isa : paths)
        if (supports(isa)) return isa;
    return Isa::baseline;
}

}  // namespace filter::cpu
