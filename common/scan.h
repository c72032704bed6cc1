// Finding a chunk's last flush point by scanning back from its end. It is
// usually a few bytes back; when it is far or missing, blocks of bytes are
// tested at once, a loop the compiler vectorises, once for the build's
// baseline and on x86 once more for AVX2, which scans twice as fast.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cpu.h"

namespace filter {

// The length of the prefix of `bytes` that ends with the last byte for which
// `is_point` holds, or 0 if it holds for none. The blocks are long, so that
// the test of whether a block holds a point, which joins its vector lanes,
// is rare: on input without a point, a chunk is read once more at about the
// speed of the cache.
template <class Predicate>
FILTERS_INLINE size_t through_last(const uint8_t* bytes, size_t size, Predicate is_point) {
    constexpr size_t near = 64, block = 256;
    size_t end = size;
    for (const size_t head = size > near ? size - near : 0; end > head; --end)
        if (is_point(bytes[end - 1])) return end;
    for (; end >= block; end -= block) {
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

#if FILTERS_X86
template <class Predicate>
FILTERS_TARGET(avx2)
size_t through_last_avx2(const uint8_t* bytes, size_t size, Predicate is_point) {
    return through_last(bytes, size, is_point);
}
#endif

// through_last with the widest vectors that the path `isa` has.
template <class Predicate>
size_t through_last_on([[maybe_unused]] cpu::Isa isa, const uint8_t* bytes, size_t size, Predicate is_point) {
#if FILTERS_X86
    if (cpu::rank(isa) <= cpu::rank(cpu::Isa::avx2)) return through_last_avx2(bytes, size, is_point);
#endif
    return through_last(bytes, size, is_point);
}

}  // namespace filter
