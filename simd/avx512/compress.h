// Small counts, a group of 64 / count bytes at a time: one fixed permute
// writes each byte of the group `count` times, one compress drops every copy
// of a line end but its first, and one 64-byte store writes them, with no
// branch on a line end. The line ends of `count` groups are found at once,
// in 64 bytes. A loop for one count, fixed when it is compiled.
#pragma once

#include "simd/avx512/path.h"

namespace filter::simd::avx512 {

template <size_t count>
struct CompressReach {
    static constexpr size_t group = 64 / count, lanes = group * count;
    static constexpr size_t writes(size_t) { return (count - 1) * lanes + 64; }
};

template <size_t count>
FILTERS_TARGET(avx512)
Step compress_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
    using R = CompressReach<count>;
    constexpr size_t group = R::group, lanes = R::lanes;
    static constexpr auto spreads = [] {
        struct {
            alignas(64) uint8_t index[count][64];
        } table{};
        for (size_t g = 0; g < count; ++g)
            for (size_t j = 0; j < 64; ++j) table.index[g][j] = static_cast<uint8_t>(g * group + j / count);
        return table;
    }();
    constexpr uint64_t firsts = [] {  // the lanes of each byte's first copy
        uint64_t bits = 0;
        for (size_t j = 0; j < lanes; j += count) bits |= uint64_t{1} << j;
        return bits;
    }();
    constexpr uint64_t whole = lanes == 64 ? ~uint64_t{0} : (uint64_t{1} << lanes) - 1;
    constexpr uint64_t low = (uint64_t{1} << group) - 1;  // one group's bits of the line ends
    const size_t writes = R::writes(count);
    size_t i = 0, o = 0;
    for (; i + 64 <= in_size && o + writes <= out_size; i += count * group) {
        const __m512i bytes = _mm512_loadu_si512(in + i);
        const uint64_t ends = line_ends_64(bytes);
        for (size_t g = 0; g < count; ++g) {
            const __m512i copies = shuffle(bytes, _mm512_load_si512(spreads.index[g]));
            // A line end's copies after its first: its first lane times the
            // lanes 1 to count - 1, which stay inside its own copies.
            const uint64_t later = deposit(ends >> (g * group) & low, firsts) * ((uint64_t{1} << count) - 2);
            const uint64_t keep = whole & ~later;
            _mm512_storeu_si512(out + o, _mm512_maskz_compress_epi8(keep, copies));
            o += static_cast<size_t>(__builtin_popcountll(keep));
        }
    }
    return {i, o, 0};
}
template <size_t count>
inline constexpr FixedKernel compress{
    compress_loop<count>, features, {count, count}, {64, CompressReach<count>::writes}};

}  // namespace filter::simd::avx512
