// The count 2, 32 bytes at a time: all 32 doubled into 64 by one permute,
// then the second copy of each line end squeezed out by one compress.
#pragma once

#include "simd/avx512/path.h"

namespace filter::simd::avx512 {

FILTERS_TARGET(avx512)
inline Step pairs_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
    static constexpr auto twice = [] {
        struct {
            alignas(64) uint8_t index[64];
        } table{};
        for (uint8_t j = 0; j < 64; ++j) table.index[j] = j / 2;
        return table;
    }();
    const __m512i each_twice = _mm512_load_si512(twice.index);
    size_t i = 0, o = 0;
    for (; i + 32 <= in_size && o + 64 <= out_size; i += 32) {
        // 32 bytes and 32 zeros: the masked forms leave nothing undefined.
        const __m512i bytes = _mm512_maskz_loadu_epi8(0xFFFFFFFF, in + i);
        const auto ends = static_cast<uint32_t>(line_ends_64(bytes));
        const __m512i doubled = shuffle(bytes, each_twice);
        // Every first copy stays; a second one only if its byte is no line end.
        // In 32-bit halves, which a 32-bit build can do too.
        const uint64_t seconds = _pdep_u32(~ends & 0xFFFF, 0xAAAAAAAA) | uint64_t{_pdep_u32(~ends >> 16, 0xAAAAAAAA)}
                                                                             << 32;
        _mm512_storeu_si512(out + o, _mm512_maskz_compress_epi8(0x5555555555555555u | seconds, doubled));
        o += 64 - static_cast<size_t>(_mm_popcnt_u32(ends));
    }
    return {i, o, 0};
}
inline constexpr FixedKernel pairs{pairs_loop, path_isa, {2, 2}, {32, [](size_t) { return size_t{64}; }}};

}  // namespace filter::simd::avx512
