// SSE2: 16-byte stores of one byte's copies, and the line ends of a block of
// 16 as a mask, which the wider x86 paths take from here.
#pragma once

#include "simd/paths.h"

#if FILTERS_X86
#include <immintrin.h>

#include "simd/kernel.h"

namespace filter::simd::sse2 {

// No path of its own: the loops the wider x86 paths share.
inline constexpr Features features = FILTERS_FEATURES(sse2);
inline constexpr size_t store_bytes = 16;
using Vector = __m128i;

FILTERS_TARGET(sse2) FILTERS_INLINE Vector copies_of(uint8_t c) { return _mm_set1_epi8(static_cast<char>(c)); }
FILTERS_TARGET(sse2) FILTERS_INLINE void store(uint8_t* at, Vector v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
}

// Which of the 16 `bytes` are line ends, one bit each.
FILTERS_TARGET(sse2) FILTERS_INLINE uint32_t line_ends_16(__m128i bytes) {
    const __m128i ends =
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
    return static_cast<uint32_t>(_mm_movemask_epi8(ends));
}

#define FILTERS_KERNEL FILTERS_TARGET(sse2)
#include "simd/generic/byte_splats.h"
#undef FILTERS_KERNEL

}  // namespace filter::simd::sse2
#endif
