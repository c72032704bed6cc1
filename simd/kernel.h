// What every kernel of stutter's bulk is: a loop over input and output
// spaces that writes the copies of whole bytes with stores wider than the
// bytes they mean, the path whose features it needs, the counts it can take
// and its reach. Each loop stops while its widest store still fits in the
// output space it is given, so the bytes past what it produced, and only
// those, may be scribbled on. Also the tables the shuffle kernels read.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cpu.h"
#include "line_end.h"
#include "rule.h"

namespace filter::simd {

using cpu::Isa;

// The type that names a path's loops, so that a call on it finds them: each
// path that has the plain loops of scan.h gives it. A program that lists a
// path without them fails to build.
template <Isa path>
struct PathTag;
template <Isa path>
using tag = typename PathTag<path>::type;

// How much a kernel must have left to take a byte: it takes one whenever
// `reads` input bytes and `writes(count)` bytes of output space remain,
// and it stops only when fewer of either remain. The plan checks, when it
// is compiled, that each kernel of a row can take a byte the kernels before
// it leave, from these.
struct Reach {
    size_t reads;
    size_t (*writes)(size_t count);
};

// The counts a kernel has a loop for.
struct Counts {
    size_t from, to;
};
inline constexpr size_t any = SIZE_MAX;

// The kinds of kernel, by what they take besides the two spaces.

// A loop for one count or for any, which needs nothing more.
struct FixedKernel {
    Step (*run)(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size);
    Isa needs;
    Counts counts;
    Reach reach;
};

// A loop for any count in its range, which it is given.
struct SplatKernel {
    Step (*run)(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, size_t count);
    Isa needs;
    Counts counts;
    Reach reach;
};

struct Shuffles;

// A loop of groups of `group` input bytes, each into one store of `store`
// bytes by a shuffle from the table built for the count and the group.
struct GroupKernel {
    Step (*run)(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, const Shuffles& table);
    Isa needs;
    size_t group, store;
    Reach reach;
};

struct LineRows;

// A loop of aligned output lines, each one permute from the table of rows
// built for the count.
struct LinesKernel {
    Step (*run)(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, const LineRows& table);
    Isa needs;
    Counts counts;
    Reach reach;
};

// The template arguments of the kernels that take them, by name: the bytes
// of a shuffle's group, or the number of stores of a byte's copies.
struct Group {
    size_t bytes;
};
struct Stores {
    size_t n;
};

// How far the output moves for a byte: `count`, or 1 for a line end, chosen
// without a branch, which text would mispredict.
FILTERS_INLINE size_t advance(bool line_end, size_t count) {
    return count ^ ((count ^ 1) & (size_t{0} - size_t{line_end}));
}

// The first address past `at` that is a multiple of `width`: stores from
// there on split no cache line.
template <size_t width>
FILTERS_INLINE uint8_t* aligned_after(uint8_t* at) {
    return at + (width - reinterpret_cast<uintptr_t>(at) % width);
}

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

// The aligned lines' table: one row for each phase of a 64-byte output
// line, the copy of its first byte that the line starts at; lane j of the
// row names the byte (phase + j) / count after that first one.
struct LineRows {
    static constexpr size_t most_count = 128;

    constexpr LineRows() = default;
    explicit constexpr LineRows(size_t copies) : count(copies) {
        assert(count > 32 && count <= most_count);
        // The rows past the count's stay zero.
        for (size_t at = 0; at < sizeof index; ++at)
            if (at / 64 < count) index[at] = static_cast<uint8_t>((at / 64 + at % 64) / count);
    }

    size_t count = 0;
    alignas(64) uint8_t index[most_count * 64]{};
    static_assert(sizeof index <= 8 * 1024);
};

// The shuffle kernels take the line ends of 32 bytes at a time as a mask,
// then as many whole groups as those 32 bytes hold. A group's shuffle reads
// 16 input bytes from its first, and its store writes a whole vector from
// where its copies start: the loop runs while both stay inside the spaces.
template <size_t group, size_t width>
struct GroupReach {
    static constexpr size_t groups = 32 / group, per = groups * group;
    static constexpr size_t reads = (groups - 1) * group + 16 > 32 ? (groups - 1) * group + 16 : 32;
    static constexpr uint32_t low = (uint32_t{1} << group) - 1;  // one group's bits of the mask
    static constexpr size_t row = Shuffles::row_for(width);
    static constexpr size_t writes(size_t count) { return (groups - 1) * group * count + width; }
};

}  // namespace filter::simd
