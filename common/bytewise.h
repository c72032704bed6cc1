// Rules that map every byte on its own, one output byte per input byte: a
// loop the compiler turns into vector code, once for the build's baseline and
// on x86 once more for AVX2, which handles twice the bytes per instruction.
// (On AArch64 the baseline loop is already NEON.)
#pragma once

#include <cstddef>
#include <cstdint>

#include "cpu.h"

namespace filter {

#if FILTERS_X86
inline constexpr cpu::Isa bytewise_paths[] = {cpu::Isa::avx2, cpu::Isa::baseline};
#else
inline constexpr cpu::Isa bytewise_paths[] = {cpu::Isa::baseline};
#endif

// The loop body must be inlined into each of the two functions below, so that
// each is vectorised for its own instruction set; `map` is a lambda for the
// same reason, since a function pointer would be called rather than inlined.
template <class Map>
FILTERS_INLINE void map_each(const uint8_t* in, uint8_t* out, size_t n, Map map) {
    for (size_t i = 0; i < n; ++i) out[i] = map(in[i]);
}

// As map_each, and finds the last byte of `in` for which `is_point` holds:
// returns the length of the prefix that ends with it, or 0. The point is
// usually a few bytes from the end, found by a short look back; else the
// bytes before are mapped and tested in the same pass, a block at a time,
// so that none is read twice however far back the point is.
template <class Map, class Point>
FILTERS_INLINE size_t map_each_through_last(const uint8_t* __restrict in, uint8_t* __restrict out, size_t n, Map map,
                                            Point is_point) {
    constexpr size_t near = 64, block = 512;
    const size_t head = n > near ? n - near : 0;
    for (size_t end = n; end > head; --end) {
        if (is_point(in[end - 1])) {
            map_each(in, out, n, map);
            return end;
        }
    }
    map_each(in + head, out + head, n - head, map);
    size_t last = 0;  // the end of the last block with a point
    size_t at = 0;
    for (; at + block <= head; at += block) {
        // A fixed count and a byte to collect in: the shape that vectorises.
        uint8_t any = 0;
        for (size_t j = at; j < at + block; ++j) {
            out[j] = map(in[j]);
            any |= is_point(in[j]);
        }
        last = any ? at + block : last;
    }
    size_t found = 0;
    for (; at < head; ++at) {
        out[at] = map(in[at]);
        if (is_point(in[at])) found = at + 1;
    }
    if (found != 0) return found;
    for (; last > 0; --last)
        if (is_point(in[last - 1])) return last;
    return 0;
}

#if FILTERS_X86
template <class Map>
FILTERS_TARGET(avx2)
void map_each_avx2(const uint8_t* in, uint8_t* out, size_t n, Map map) {
    map_each(in, out, n, map);
}

template <class Map, class Point>
FILTERS_TARGET(avx2)
size_t map_each_through_last_avx2(const uint8_t* in, uint8_t* out, size_t n, Map map, Point is_point) {
    return map_each_through_last(in, out, n, map, is_point);
}
#endif

template <class Map>
void map_bytes([[maybe_unused]] cpu::Isa isa, const uint8_t* in, uint8_t* out, size_t n, Map map) {
#if FILTERS_X86
    if (isa == cpu::Isa::avx2) return map_each_avx2(in, out, n, map);
#endif
    map_each(in, out, n, map);
}

// map_bytes, which also returns the prefix through the last point as
// map_each_through_last does.
template <class Map, class Point>
size_t map_bytes_through_last([[maybe_unused]] cpu::Isa isa, const uint8_t* in, uint8_t* out, size_t n, Map map,
                              Point is_point) {
#if FILTERS_X86
    if (isa == cpu::Isa::avx2) return map_each_through_last_avx2(in, out, n, map, is_point);
#endif
    return map_each_through_last(in, out, n, map, is_point);
}

}  // namespace filter
