// AVX2: 32-byte vectors, whose byte shuffle works within each 16-byte half.
#pragma once

#include "simd/paths.h"

#if FILTERS_X86
#include <immintrin.h>

#include "simd/kernel.h"
#include "simd/sse2/path.h"

namespace filter::simd::avx2 {

inline constexpr Features features = FILTERS_FEATURES(avx2);
inline constexpr size_t store_bytes = 32;
using Vector = __m256i;
using Block = __m128i;  // 16 input bytes

using sse2::line_ends_16;

FILTERS_TARGET(avx2) FILTERS_INLINE Block load_16(const uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
// Which of the 32 bytes at `at` are line ends, one bit each.
FILTERS_TARGET(avx2) FILTERS_INLINE uint32_t line_ends_32(const uint8_t* at) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i ends = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n')),
                                         _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r')));
    return static_cast<uint32_t>(_mm256_movemask_epi8(ends));
}
// The 16 bytes in both halves, as the shuffle works within each.
FILTERS_TARGET(avx2) FILTERS_INLINE Vector spread_16(Block block) { return _mm256_broadcastsi128_si256(block); }
FILTERS_TARGET(avx2) FILTERS_INLINE Vector group_bytes(const uint8_t* at) { return spread_16(load_16(at)); }
FILTERS_TARGET(avx2) FILTERS_INLINE Vector load_row(const uint8_t* row) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
}
FILTERS_TARGET(avx2) FILTERS_INLINE Vector shuffle(Vector bytes, Vector index) {
    return _mm256_shuffle_epi8(bytes, index);
}
FILTERS_TARGET(avx2) FILTERS_INLINE void store(uint8_t* at, Vector v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v);
}
FILTERS_TARGET(avx2) FILTERS_INLINE void store_aligned(uint8_t* at, Vector v) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), v);
}
FILTERS_TARGET(avx2) FILTERS_INLINE Vector bytes_of(char c) { return _mm256_set1_epi8(c); }
FILTERS_TARGET(avx2) FILTERS_INLINE Vector add_bytes(Vector a, Vector b) { return _mm256_add_epi8(a, b); }

#define FILTERS_KERNEL FILTERS_TARGET(avx2)
#include "simd/generic/groups.h"
#include "simd/generic/long_splats.h"
#include "simd/generic/scan.h"
#include "simd/generic/splats.h"
#undef FILTERS_KERNEL

}  // namespace filter::simd::avx2

namespace filter::simd {
template <>
struct Loops<Path::avx2> {
    using type = avx2::Tag;
};
}  // namespace filter::simd
#endif
