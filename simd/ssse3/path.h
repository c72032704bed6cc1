// SSSE3: 16-byte vectors and the byte shuffle, pshufb.
#pragma once

#include "simd/paths.h"

#if FILTERS_X86
#include <immintrin.h>

#include "simd/kernel.h"
#include "simd/sse2/path.h"

namespace filter::simd::ssse3 {

inline constexpr Features features = FILTERS_FEATURES(ssse3);
inline constexpr size_t store_bytes = 16;
using Vector = __m128i;
using Block = __m128i;  // 16 input bytes

using sse2::line_ends_16;

FILTERS_TARGET(ssse3) FILTERS_INLINE Block load_16(const uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
// Which of the 32 bytes at `at` are line ends, one bit each.
FILTERS_TARGET(ssse3) FILTERS_INLINE uint32_t line_ends_32(const uint8_t* at) {
    // The second block's mask moves to bits 16 to 31: a line end at at[18] is bit 2 there, then
    // bit 18.
    return line_ends_16(load_16(at)) | line_ends_16(load_16(at + 16)) << 16;
}
FILTERS_TARGET(ssse3) FILTERS_INLINE Vector group_bytes(const uint8_t* at) { return load_16(at); }
FILTERS_TARGET(ssse3) FILTERS_INLINE Vector load_row(const uint8_t* row) { return load_16(row); }
FILTERS_TARGET(ssse3) FILTERS_INLINE Vector shuffle(Vector bytes, Vector index) {
    // An index byte with its top bit set gives zero; otherwise its low four bits choose, so 18
    // picks byte 2.
    return _mm_shuffle_epi8(bytes, index);
}
FILTERS_TARGET(ssse3) FILTERS_INLINE void store(uint8_t* at, Vector v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
}
FILTERS_TARGET(ssse3) FILTERS_INLINE Vector spread_16(Block block) { return block; }
FILTERS_TARGET(ssse3) FILTERS_INLINE Vector bytes_of(char c) { return _mm_set1_epi8(c); }
FILTERS_TARGET(ssse3) FILTERS_INLINE Vector add_bytes(Vector a, Vector b) { return _mm_add_epi8(a, b); }

// For the pairs: the pair shuffles' rows are aligned.
FILTERS_TARGET(ssse3) FILTERS_INLINE Block load_row_16(const uint8_t* row) {
    // This load faults unless `row` is a multiple of 16, which `load_row` accepts.
    return _mm_load_si128(reinterpret_cast<const __m128i*>(row));
}
FILTERS_TARGET(ssse3) FILTERS_INLINE Block shuffle_16(Block bytes, Block index) { return shuffle(bytes, index); }
// Brings bytes 8 to 15 down to where indexes 0 to 7 reach them.
FILTERS_TARGET(ssse3) FILTERS_INLINE Block upper_half(Block bytes) { return _mm_unpackhi_epi64(bytes, bytes); }
FILTERS_TARGET(ssse3) FILTERS_INLINE void store_16(uint8_t* at, Block v) { store(at, v); }
// Stores nothing, even for a zero mask.
FILTERS_TARGET(ssse3) FILTERS_INLINE bool store_plain_pairs(uint8_t*, Block, uint32_t) { return false; }

#define FILTERS_KERNEL FILTERS_TARGET(ssse3)
#include "simd/generic/groups.h"
#include "simd/generic/pairs.h"
#include "simd/generic/splats.h"
#undef FILTERS_KERNEL

}  // namespace filter::simd::ssse3
#endif
