// Counts 33 to 128 by aligned output lines: every output line from the first
// aligned one is one permute of the input from the byte it starts in, and
// one aligned store, so that no store splits a cache line. The line's
// permute is the table's row for its phase, the copy of that byte it starts
// at; the next line's phase is `64 % count` further on, the table walked by
// an offset that wraps, with no division a line. The lines before the next
// line end need no test; the line that holds it goes lane by lane.
#pragma once

#include <algorithm>

#include "simd/avx512/path.h"

namespace filter::simd::avx512 {

// Where an output line ends: on copy `phase` of input byte `at`.
struct LinePlace {
    size_t at, phase;
};

// One output line lane by lane, from lane `from`, its first copy that of
// byte `at` after `phase` of them: for a line that holds a line end, and the
// first, which starts before the space. Its store writes only its lanes from
// `from`. Out of line, so that the loop of whole lines keeps its registers.
FILTERS_TARGET(avx512)
__attribute__((noinline)) inline LinePlace line_by_lanes(const uint8_t* in, LinePlace place, size_t count,
                                                         uint8_t* line, size_t from) {
    // Each byte's copies stored 64 at a time, the next byte's over the rest.
    alignas(64) uint8_t which[128] = {};
    const size_t first = place.at;
    for (size_t j = from; j < 64;) {
        const auto mine = static_cast<uint8_t>(place.at - first);
        if (is_line_end(in[place.at])) {
            which[j++] = mine;
            ++place.at;
            continue;
        }
        const size_t copies = count - place.phase < 64 - j ? count - place.phase : 64 - j;
        _mm512_storeu_si512(which + j, _mm512_set1_epi8(static_cast<char>(mine)));
        j += copies;
        place.phase += copies;
        if (place.phase == count) {
            place.phase = 0;
            ++place.at;
        }
    }
    const __m512i copies = shuffle(_mm512_loadu_si512(in + first), _mm512_load_si512(which));
    _mm512_mask_storeu_epi8(line, ~uint64_t{0} << from, copies);
    return place;
}

FILTERS_TARGET(avx512)
inline Step lines_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, const LineRows& table) {
    const size_t count = table.count, step = 64 % count * 64, whole = 64 / count, past_rows = count * 64;
    assert(count > 32);
    const uint8_t* const rows = table.index;
    uint8_t* const end = out + out_size;
    uint8_t* line = aligned_after<64>(out) - 64;
    if (line + 64 > end || in_size < 64) return {0, 0, 0};
    LinePlace place = line_by_lanes(in, {0, 0}, count, line, static_cast<size_t>(out - line));
    size_t i = place.at, row = place.phase * 64;  // row: the offset of the phase's row
    line += 64;
    // Each round takes the bytes up to the next line end: the whole lines of
    // their copies go without a test, then the line with the line end.
    while (i + 80 <= in_size && line + 64 <= end) {
        const uint64_t ends = line_ends_64(_mm512_loadu_si512(in + i));
        const size_t run = ends != 0 ? static_cast<size_t>(__builtin_ctzll(ends)) : 64;
        // The run's copies from this line's first lane (row / 64 of them are
        // before it), in whole lines.
        size_t lines = std::min((run * count - row / 64) / 64, static_cast<size_t>(end - line) / 64);
        for (; lines > 0; --lines, line += 64) {
            const __m512i bytes = _mm512_zextsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
            _mm512_store_si512(line, shuffle(bytes, _mm512_load_si512(rows + row)));
            const size_t next = row + step, onto = i + whole;
            const bool wraps = next >= past_rows;
            row = wraps ? next - past_rows : next;
            i = wraps ? onto + 1 : onto;
        }
        // The line with the line end reads 64 bytes from its first.
        if (run == 64 || line + 64 > end || i + 64 > in_size) continue;
        place = line_by_lanes(in, {i, row / 64}, count, line, 0);
        i = place.at;
        row = place.phase * 64;
        line += 64;
    }
    // Byte i has row / 64 copies before the line.
    return {i, static_cast<size_t>(line - out) - row / 64, 0};
}
// It stops with less than a line of space beyond the copies of the byte it
// has begun.
inline constexpr LinesKernel lines{
    lines_loop, features, {33, LineRows::most_count}, {80, [](size_t count) { return count + 63; }}};

}  // namespace filter::simd::avx512
