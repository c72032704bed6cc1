// What every kernel of stutter's bulk is: a loop over input and output
// spaces that writes the copies of whole bytes with stores wider than the
// bytes they mean, the features it needs, the counts it can take and its
// reach, in one of three kinds by what it takes besides the two spaces. Each
// loop stops while its widest store still fits in the output space it is
// given, so the bytes past what it produced, and only those, may be
// scribbled on.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "line_end.h"
#include "rule.h"
#include "simd/paths.h"
#include "simd/tables.h"

namespace filter::simd {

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
    Features needs;
    Counts counts;
    Reach reach;
};

// A loop for any count in its range, which it is given.
struct SplatKernel {
    Step (*run)(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, size_t count);
    Features needs;
    Counts counts;
    Reach reach;
};

struct Shuffles;

// A loop of groups of `group` input bytes, each into one store of `store`
// bytes by a shuffle from the table built for the count and the group.
struct GroupKernel {
    Step (*run)(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, const Shuffles& table);
    Features needs;
    size_t group, store;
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

}  // namespace filter::simd
