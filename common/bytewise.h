// Rules that map every byte on its own, one output byte per input byte: a
// loop the compiler turns into vector code, once for each path of the list,
// with that path's instruction set. On x86 AVX2 handles twice the bytes per
// instruction of the baseline; on AArch64 the baseline loop is already NEON.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cpu.h"
#include "simd/avx2/path.h"
#include "simd/baseline/path.h"

namespace filter {

#if FILTERS_X86
inline constexpr cpu::Isa bytewise_paths[] = {cpu::Isa::avx2, cpu::Isa::baseline};
#else
inline constexpr cpu::Isa bytewise_paths[] = {cpu::Isa::baseline};
#endif

// The map loop of `path`. `map` and `is_point` are lambdas, which are
// inlined into it, where function pointers would be called.
template <cpu::Isa path, class Map>
void map_bytes(const uint8_t* in, uint8_t* out, size_t n, Map map) {
    map_each(simd::tag<path>{}, in, out, n, map);
}

// map_bytes with the output in the input's place.
template <cpu::Isa path, class Map>
void map_bytes_in_place(uint8_t* bytes, size_t n, Map map) {
    map_each_in_place(simd::tag<path>{}, bytes, n, map);
}

// The length of the prefix of `bytes` that ends with the last byte for which
// `is_point` holds, or 0.
template <cpu::Isa path, class Point>
size_t through_last_point(const uint8_t* bytes, size_t n, Point is_point) {
    return through_last(simd::tag<path>{}, bytes, n, is_point);
}

// map_bytes, which also returns the length of the prefix that ends with the
// last byte for which `is_point` holds, or 0.
template <cpu::Isa path, class Map, class Point>
size_t map_bytes_through_last(const uint8_t* in, uint8_t* out, size_t n, Map map, Point is_point) {
    return map_each_through_last(simd::tag<path>{}, in, out, n, map, is_point);
}

}  // namespace filter
