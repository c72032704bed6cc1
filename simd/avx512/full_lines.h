// Counts from 64, 64 bytes at a time, each byte spread over a vector by one
// permute, with only aligned stores that each write a whole 64-byte line
// once, as memset writes: the line being filled is held in a register, each
// byte's copies go into it, and it is stored when full; the lines a byte's
// copies fill whole are those copies. Until a byte that is no line end, the
// bytes go as the long splats go, so that the line being filled holds only
// this loop's copies. (Not the generic long splats: those store each byte's
// copies on their own, over whatever lines they span.)
#pragma once

#include "simd/avx512/path.h"

namespace filter::simd::avx512 {

FILTERS_TARGET(avx512)
inline Step full_lines_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, size_t count) {
    assert(count >= 64);
    const __m512i one = _mm512_set1_epi8(1);
    size_t i = 0, o = 0;
    bool started = false;
    for (; i < in_size && !started && o + count + 64 <= out_size; ++i) {
        const uint8_t c = in[i];
        const __m512i copies = _mm512_set1_epi8(static_cast<char>(c));
        uint8_t* const end = out + o + count;
        _mm512_storeu_si512(out + o, copies);
        for (uint8_t* at = aligned_after<64>(out + o); at + 64 < end; at += 64) _mm512_store_si512(at, copies);
        _mm512_storeu_si512(end - 64, copies);
        started = !is_line_end(c);
        o += advance(!started, count);
    }
    if (!started) return {i, o, 0};
    // The line that holds out[o], and which of its bytes are filled.
    uint8_t* line = aligned_after<64>(out + o) - 64;
    __m512i filled = _mm512_set1_epi8(static_cast<char>(in[i - 1]));
    for (; i + 64 <= in_size; i += 64) {
        const __m512i bytes = _mm512_loadu_si512(in + i);
        const uint64_t ends = line_ends_64(bytes);
        __m512i which = _mm512_setzero_si512();
        for (size_t j = 0; j < 64; ++j, which = _mm512_add_epi8(which, one)) {
            if (o + count + 64 > out_size) {
                _mm512_store_si512(line, filled);
                return {i + j, o, 0};
            }
            const __m512i copies = shuffle(bytes, which);
            const size_t from = static_cast<size_t>(out + o - line);
            filled = _mm512_mask_mov_epi8(filled, ~uint64_t{0} << from, copies);
            o += advance((ends >> j & 1) != 0, count);
            uint8_t* const end = out + o;
            if (end - line >= 64) {
                _mm512_store_si512(line, filled);
                for (line += 64; line + 64 <= end; line += 64) _mm512_store_si512(line, copies);
                filled = copies;
            }
        }
    }
    _mm512_store_si512(line, filled);
    return {i, o, 0};
}
inline constexpr SplatKernel full_lines{
    full_lines_loop, features, {64, any}, {64, [](size_t count) { return count + 64; }}};

}  // namespace filter::simd::avx512
