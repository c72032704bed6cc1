// NEON: 16-byte vectors and the table lookup TBL, whose out-of-range
// indexes give zeros as pshufb's do, so it takes the same shuffles.
#pragma once

#include "simd/paths.h"

#if FILTERS_NEON
#include <arm_neon.h>

#include "simd/kernel.h"

namespace filter::simd::neon {

inline constexpr Features features = FILTERS_FEATURES(neon);
inline constexpr size_t store_bytes = 16;
using Vector = uint8x16_t;
using Block = uint8x16_t;  // 16 input bytes

FILTERS_INLINE Block load_16(const uint8_t* at) { return vld1q_u8(at); }
// Which of the 16 `bytes` are line ends, one bit each. NEON has no movemask:
// each lane keeps its own bit, then each half adds its lanes up.
FILTERS_INLINE uint32_t line_ends_16(Block bytes) {
    static constexpr uint8_t bit[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t ends = vorrq_u8(vceqq_u8(bytes, vdupq_n_u8('\n')), vceqq_u8(bytes, vdupq_n_u8('\r')));
    const uint8x16_t bits = vandq_u8(ends, vld1q_u8(bit));
    return uint32_t{vaddv_u8(vget_low_u8(bits))} | uint32_t{vaddv_u8(vget_high_u8(bits))} << 8;
}
FILTERS_INLINE uint32_t line_ends_32(const uint8_t* at) {
    return line_ends_16(load_16(at)) | line_ends_16(load_16(at + 16)) << 16;
}
FILTERS_INLINE Vector group_bytes(const uint8_t* at) { return load_16(at); }
FILTERS_INLINE Vector load_row(const uint8_t* row) { return vld1q_u8(row); }
FILTERS_INLINE Vector shuffle(Vector bytes, Vector index) { return vqtbl1q_u8(bytes, index); }
FILTERS_INLINE void store(uint8_t* at, Vector v) { vst1q_u8(at, v); }
FILTERS_INLINE Vector copies_of(uint8_t c) { return vdupq_n_u8(c); }

// For the pairs. A block without a line end is each byte beside itself, two
// zips.
FILTERS_INLINE Block load_row_16(const uint8_t* row) { return vld1q_u8(row); }
FILTERS_INLINE Block shuffle_16(Block bytes, Block index) { return shuffle(bytes, index); }
FILTERS_INLINE Block upper_half(Block bytes) { return vextq_u8(bytes, bytes, 8); }
FILTERS_INLINE void store_16(uint8_t* at, Block v) { vst1q_u8(at, v); }
FILTERS_INLINE bool store_plain_pairs(uint8_t* at, Block bytes, uint32_t ends) {
    if (ends != 0) return false;
    vst1q_u8(at, vzip1q_u8(bytes, bytes));
    vst1q_u8(at + 16, vzip2q_u8(bytes, bytes));
    return true;
}

#define FILTERS_KERNEL
#include "simd/generic/groups.h"
#include "simd/generic/long_byte_splats.h"
#include "simd/generic/pairs.h"
#undef FILTERS_KERNEL

}  // namespace filter::simd::neon
#endif
