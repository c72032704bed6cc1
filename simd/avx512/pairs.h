// The count 2, 64 bytes a round: each half of them doubled into 64 by one
// permute, then the second copy of each line end squeezed out by one
// compress. Two halves a round cost less a byte than one (the numbers are in
// docs/performance.md).
#pragma once

#include "simd/avx512/path.h"

namespace filter::simd::avx512 {

FILTERS_TARGET(avx512)
inline Step pairs_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
    static constexpr auto twice = [] {
        struct {
            alignas(64) uint8_t index[2][64];
        } table{};
        for (uint8_t j = 0; j < 64; ++j) {
            table.index[0][j] = j / 2;
            table.index[1][j] = 32 + j / 2;
        }
        return table;
    }();
    const __m512i low_twice = _mm512_load_si512(twice.index[0]), high_twice = _mm512_load_si512(twice.index[1]);
    constexpr uint64_t firsts = 0x5555555555555555u, seconds = ~firsts;
    size_t i = 0, o = 0;
    for (; i + 64 <= in_size && o + 128 <= out_size; i += 64) {
        const __m512i bytes = _mm512_loadu_si512(in + i);
        const uint64_t ends = line_ends_64(bytes);
        const auto low_ends = static_cast<uint32_t>(ends), high_ends = static_cast<uint32_t>(ends >> 32);
        // Every first copy stays; a second one only if its byte is no line end.
        const __m512i low = _mm512_maskz_compress_epi8(firsts | deposit(~low_ends, seconds), shuffle(bytes, low_twice));
        const __m512i high =
            _mm512_maskz_compress_epi8(firsts | deposit(~high_ends, seconds), shuffle(bytes, high_twice));
        const size_t middle = o + 64 - static_cast<size_t>(_mm_popcnt_u32(low_ends));
        _mm512_storeu_si512(out + o, low);
        _mm512_storeu_si512(out + middle, high);
        o = middle + 64 - static_cast<size_t>(_mm_popcnt_u32(high_ends));
    }
    return {i, o, 0};
}
inline constexpr FixedKernel pairs{pairs_loop, features, {2, 2}, {64, [](size_t) { return size_t{128}; }}};

}  // namespace filter::simd::avx512
