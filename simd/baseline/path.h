// The baseline path: whatever the build targets, with no vector type of its
// own; a byte's copies go eight at a time in a 64-bit word.
#pragma once

#include <cstring>

#include "simd/kernel.h"

namespace filter::simd::baseline {

inline constexpr Features features = 0;  // whatever the build targets
inline constexpr size_t store_bytes = 8;
using Vector = uint64_t;

FILTERS_INLINE Vector copies_of(uint8_t c) { return c * uint64_t{0x0101010101010101}; }
FILTERS_INLINE void store(uint8_t* at, Vector copies) { std::memcpy(at, &copies, sizeof copies); }

#define FILTERS_KERNEL
#include "simd/generic/byte_splats.h"
#include "simd/generic/long_byte_splats.h"
#include "simd/generic/scan.h"
#undef FILTERS_KERNEL

// The count 1: the bytes themselves.
inline Step copy_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
    const size_t n = in_size < out_size ? in_size : out_size;
    std::memcpy(out, in, n);
    return {n, n, 0};
}
inline constexpr FixedKernel copy{copy_loop, features, {1, 1}, {1, [](size_t) { return size_t{1}; }}};

}  // namespace filter::simd::baseline

namespace filter::simd {
template <>
struct Loops<Path::baseline> {
    using type = baseline::Tag;
};
}  // namespace filter::simd
