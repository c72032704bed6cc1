// Rules that map every byte on its own, one output byte per input byte: a
// loop the compiler turns into vector code, once for each path that has the
// plain loops of generic/scan.h, with that path's instruction set. On x86
// AVX2 handles twice the bytes per instruction of the baseline; on AArch64
// the baseline loop is already NEON.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "simd/avx2/path.h"
#include "simd/avx512/path.h"
#include "simd/baseline/path.h"
#include "simd/neon/path.h"
#include "simd/paths.h"
#include "simd/ssse3/path.h"

namespace filter::simd {

// Whether `path` has the plain loops: its path.h gives their Loops.
template <Path path>
concept has_loops = requires {
    typename Loops<path>::type;
};

// The paths of such a rule: each path of the registry that has the loops,
// in its order.
inline constexpr auto bytewise_paths = [] {
    constexpr auto has = []<size_t... at>(std::index_sequence<at...>) {
        return std::array<bool, sizeof...(at)>{has_loops<static_cast<Path>(at)>...};
    }
    (std::make_index_sequence<std::size(registry)>());
    constexpr size_t n = [&] {
        size_t k = 0;
        for (bool h : has) k += h ? 1 : 0;
        return k;
    }();
    std::array<Path, n> list{};
    size_t k = 0;
    for (size_t at = 0; at < has.size(); ++at)
        if (has[at]) list[k++] = static_cast<Path>(at);
    return list;
}();

// The map loop of `path`. A rule's `map`, and its `is_point` below, are
// lambdas, which are inlined into the loops, where function pointers would
// be called.
template <Path path, class Map>
void map_bytes(const uint8_t* in, uint8_t* out, size_t n, Map map) {
    map_each(loops<path>{}, in, out, n, map);
}

// map_bytes with the output in the input's place.
template <Path path, class Map>
void map_bytes_in_place(uint8_t* bytes, size_t n, Map map) {
    map_each_in_place(loops<path>{}, bytes, n, map);
}

// The length of the prefix of `bytes` that ends with the last byte for which
// `is_point` holds, or 0.
template <Path path, class Point>
size_t through_last_point(const uint8_t* bytes, size_t n, Point is_point) {
    return through_last(loops<path>{}, bytes, n, is_point);
}

// map_bytes, which also returns the length of the prefix that ends with the
// last byte for which `is_point` holds, or 0.
template <Path path, class Map, class Point>
size_t map_bytes_through_last(const uint8_t* in, uint8_t* out, size_t n, Map map, Point is_point) {
    return map_each_through_last(loops<path>{}, in, out, n, map, is_point);
}

}  // namespace filter::simd
