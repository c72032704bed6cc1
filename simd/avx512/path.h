// AVX-512 with VBMI and VBMI2: 64-byte vectors, a byte permute across the
// whole vector, masked stores and byte compress. The shuffle kernel's
// groups here, and the kernels no other path has, each in a file of its own.
#pragma once

#include "simd/paths.h"

#if FILTERS_X86
#include <immintrin.h>

#include "simd/avx2/path.h"
#include "simd/kernel.h"

namespace filter::simd::avx512 {

inline constexpr Features features = FILTERS_FEATURES(avx512);
inline constexpr size_t store_bytes = 64;
using Vector = __m512i;

using avx2::line_ends_32;

// Which of the 64 `bytes` are line ends, one bit each.
FILTERS_TARGET(avx512) FILTERS_INLINE uint64_t line_ends_64(Vector bytes) {
    return _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\n')) |
           _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('\r'));
}
// The 16 bytes at `at` in the low lanes, zeros above: the masked forms leave
// nothing undefined.
FILTERS_TARGET(avx512) FILTERS_INLINE Vector group_bytes(const uint8_t* at) {
    return _mm512_zextsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
}
FILTERS_TARGET(avx512) FILTERS_INLINE Vector load_row(const uint8_t* row) { return _mm512_load_si512(row); }
// Lane j of the result is the byte of `bytes` that lane j of `index` names.
FILTERS_TARGET(avx512) FILTERS_INLINE Vector shuffle(Vector bytes, Vector index) {
    return _mm512_maskz_permutexvar_epi8(~uint64_t{0}, index, bytes);
}
FILTERS_TARGET(avx512) FILTERS_INLINE void store(uint8_t* at, Vector v) { _mm512_storeu_si512(at, v); }

// The bits of `bits`, lowest first, moved to where `mask` has its bits, as
// pdep does; a 32-bit build has it only for 32 bits, so it takes two.
FILTERS_TARGET(avx512) FILTERS_INLINE uint64_t deposit(uint64_t bits, uint64_t mask) {
#if defined(__x86_64__)
    return _pdep_u64(bits, mask);
#else
    const auto low = static_cast<uint32_t>(mask), high = static_cast<uint32_t>(mask >> 32);
    return _pdep_u32(static_cast<uint32_t>(bits), low) |
           uint64_t{_pdep_u32(static_cast<uint32_t>(bits >> _mm_popcnt_u32(low)), high)} << 32;
#endif
}

#define FILTERS_KERNEL FILTERS_TARGET(avx512)
#include "simd/generic/groups.h"
#undef FILTERS_KERNEL

}  // namespace filter::simd::avx512

#include "simd/avx512/compress.h"
#include "simd/avx512/full_lines.h"
#include "simd/avx512/pairs.h"
#endif
