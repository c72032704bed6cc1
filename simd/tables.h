// The tables that stutter's table-driven kernels read, built for one count
// when the rule is made: the shuffles of the group kernels and the pairs.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

namespace filter::simd {

// Shuffles for the counts whose copies of 2 to 8 bytes fit one vector store
// of 16, 32 or 64 bytes: each group of `group` input bytes becomes its copies by
// one shuffle that names every byte `count` times, a line end once; the
// shuffle and the length are looked up by which of the group's bytes are
// line ends. Built for one count and group, so only 2^group shuffles are
// used: at most 8 KiB, which stays in the first-level cache. A row is 32
// bytes, or 64 for the copies that need more; a 16-byte shuffle is the first
// half of its row.
struct Shuffles {
    static constexpr size_t most_group = 8;

    // The row for copies of `bytes`, or for a store of `bytes`. A loop takes
    // its row from here when it is compiled, not from the table: it stores
    // through bytes, which may alias the table, so the table's row would be
    // loaded again after every store.
    static constexpr size_t row_for(size_t bytes) { return bytes <= 32 ? 32 : 64; }

    constexpr Shuffles() = default;
    constexpr Shuffles(size_t copies, size_t bytes) : count(copies), group(bytes), row(row_for(group * count)) {
        assert(group >= 2 && group <= most_group && group * count <= row && (row << group) <= sizeof index);
        for (size_t ends = 0; ends < size_t{1} << group; ++ends) {
            uint8_t* shuffle = index + ends * row;
            size_t o = 0;
            for (size_t j = 0; j < group; ++j)
                for (size_t n = (ends >> j & 1) != 0 ? 1 : count; n > 0; --n) shuffle[o++] = static_cast<uint8_t>(j);
            length[ends] = static_cast<uint8_t>(o);
            // The rest of the store is scratch space: zeros.
            for (; o < row; ++o) shuffle[o] = 0x80;
        }
    }

    size_t count = 0, group = 0, row = 32;  // row: the bytes of a shuffle
    alignas(64) uint8_t index[(size_t{1} << most_group) * 32]{};
    uint8_t length[size_t{1} << most_group]{};
    static_assert(sizeof index <= 8 * 1024);
};

// The count 2, 16 bytes at a time: each half of a block becomes up to 16
// bytes by one shuffle, the same for every path with a byte shuffle, so
// built once when the program is compiled.
inline constexpr Shuffles pair_shuffles{2, 8};

}  // namespace filter::simd
