// Finding a chunk's last flush point by scanning back from its end. It is
// usually a few bytes back; when it is far or missing, blocks of bytes are
// tested at once, a loop the compiler vectorises.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cpu.h"

namespace filter {

// The length of the prefix of `bytes` that ends with the last byte for which
// `is_point` holds, or 0 if it holds for none.
template <class Predicate>
FILTERS_INLINE size_t through_last(const uint8_t* bytes, size_t size, Predicate is_point) {
    constexpr size_t block = 32;
    size_t end = size;
    for (; end % block != 0; --end)
        if (is_point(bytes[end - 1])) return end;
    for (; end > 0; end -= block) {
        // A fixed count and a byte to collect in: the shape that vectorises.
        const uint8_t* from = bytes + end - block;
        uint8_t any = 0;
        for (size_t j = 0; j < block; ++j) any |= is_point(from[j]);
        if (any) break;
    }
    for (; end > 0; --end)
        if (is_point(bytes[end - 1])) return end;
    return 0;
}

}  // namespace filter
