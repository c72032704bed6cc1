// Wider vector instructions for the few loops where they pay. The default
// build targets the baseline processor (x86-64, or i686 for 32-bit x86,
// which may lack SSE2); the program's front asks once at run time which of
// its rule's paths this processor has, and a test can force any of them. Each architecture names
// only the paths it can have: on AArch64, NEON and the portable loops.
// BYTE_FILTERS_ISA=NAME caps the choice, so that anyone can compare the paths
// on their own processor or step around a bad one; the front reads it.
#pragma once

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define FILTERS_X86 1
#else
#define FILTERS_X86 0
#endif

#if FILTERS_X86
// The instruction sets of each x86 path, written once: `first` and `then`
// are called with each of them, as the compilers' target attribute names it,
// as glibc's <sys/platform/x86.h> does, and as the macro the compiler defines
// when the build itself targets it. Each path has the sets of the one below,
// whose loops it runs too.
#define FILTERS_SETS_sse2(first, then) first(sse2, SSE2, __SSE2__)
#define FILTERS_SETS_ssse3(first, then) FILTERS_SETS_sse2(first, then) then(ssse3, SSSE3, __SSSE3__)
#define FILTERS_SETS_avx2(first, then) FILTERS_SETS_ssse3(first, then) then(avx2, AVX2, __AVX2__)
#define FILTERS_SETS_avx512(first, then)                                                                      \
    FILTERS_SETS_avx2(first, then) then(avx512f, AVX512F, __AVX512F__) then(avx512bw, AVX512BW, __AVX512BW__) \
        then(avx512vbmi, AVX512_VBMI, __AVX512VBMI__) then(avx512vbmi2, AVX512_VBMI2, __AVX512VBMI2__)        \
            then(bmi2, BMI2, __BMI2__) then(popcnt, POPCNT, __POPCNT__)

#define FILTERS_TARGET_FIRST(attribute, glibc, predefined) #attribute
#define FILTERS_TARGET_THEN(attribute, glibc, predefined) "," #attribute
// Compiles one function for the instruction set `isa` (sse2, ssse3, avx2 or
// avx512), wider than the build's.
#define FILTERS_TARGET(isa) __attribute__((target(FILTERS_SETS_##isa(FILTERS_TARGET_FIRST, FILTERS_TARGET_THEN))))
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
#include <string_view>

namespace filter::cpu {

// The instruction sets, the narrower first: the paths of the rules, and for
// the loops the sets they need.
enum class Isa {
    baseline,  // whatever the build targets
#if FILTERS_X86
    sse2,  // no path of its own: in the baseline of x86-64, below SSSE3 on 32-bit x86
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
        case Isa::sse2: return "sse2";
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
// last: the order in which the variable caps the choice.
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

// The widest rank that the variable's value `wanted` allows: 0 when it is
// unset or empty, past the end of `order` when it names no path of this
// architecture.
inline size_t cap_rank(const char* wanted) {
    if (wanted == nullptr || *wanted == '\0') return 0;
    size_t at = 0;
    while (at < std::size(order) && std::strcmp(name(order[at]), wanted) != 0) ++at;
    return at;
}

#if FILTERS_X86
#define FILTERS_STRING(text) #text
// A macro the compiler defines for an instruction set it targets reads "1".
#define FILTERS_BUILD_HAS(attribute, glibc, predefined) &&std::string_view(FILTERS_STRING(predefined)) == "1"
#if defined(FILTERS_GLIBC_CPU)
#define FILTERS_CPU_HAS(attribute, glibc, predefined) &&CPU_FEATURE_ACTIVE(glibc)
#else
// libgcc also checks that the operating system saves the wider registers.
#define FILTERS_CPU_HAS(attribute, glibc, predefined) &&__builtin_cpu_supports(#attribute)
#endif
#endif

// Whether the build itself targets all of `isa`, so that its baseline has it.
constexpr bool built_in(Isa isa) {
    switch (isa) {
        case Isa::baseline: return true;
#if FILTERS_X86
        case Isa::sse2: return true FILTERS_SETS_sse2(FILTERS_BUILD_HAS, FILTERS_BUILD_HAS);
        case Isa::ssse3: return true FILTERS_SETS_ssse3(FILTERS_BUILD_HAS, FILTERS_BUILD_HAS);
        case Isa::avx2: return true FILTERS_SETS_avx2(FILTERS_BUILD_HAS, FILTERS_BUILD_HAS);
        case Isa::avx512: return true FILTERS_SETS_avx512(FILTERS_BUILD_HAS, FILTERS_BUILD_HAS);
#elif FILTERS_NEON
        // Every AArch64 processor has it.
        case Isa::neon: return true;
#endif
    }
    return false;
}

// Whether a loop that needs `needed` may run on the path `path`, whatever
// processor the path was chosen on: each set has those before it, and every
// path has what the build targets.
constexpr bool runs_on(Isa needed, Isa path) {
    Isa built = Isa::baseline;  // the widest set the build targets
    for (int isa = 0; isa <= static_cast<int>(order[0]); ++isa)
        if (built_in(static_cast<Isa>(isa))) built = static_cast<Isa>(isa);
    return needed <= (path > built ? path : built);
}

inline bool supports([[maybe_unused]] Isa isa) {
#if FILTERS_X86
#if !defined(FILTERS_GLIBC_CPU)
    __builtin_cpu_init();  // in case a static constructor asks before libgcc's has run
#endif
    switch (isa) {
        case Isa::baseline: return true;
        case Isa::sse2: return true FILTERS_SETS_sse2(FILTERS_CPU_HAS, FILTERS_CPU_HAS);
        case Isa::ssse3: return true FILTERS_SETS_ssse3(FILTERS_CPU_HAS, FILTERS_CPU_HAS);
        case Isa::avx2: return true FILTERS_SETS_avx2(FILTERS_CPU_HAS, FILTERS_CPU_HAS);
        case Isa::avx512: return true FILTERS_SETS_avx512(FILTERS_CPU_HAS, FILTERS_CPU_HAS);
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
