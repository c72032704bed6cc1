// The loops behind stutter's bulk: they write the copies of whole bytes with
// stores wider than the bytes they mean. Each stops while its widest store
// still fits in the output space it is given, so the bytes past what it
// produced, and only those, may be scribbled on.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cpu.h"
#include "line_end.h"
#include "rule.h"

#if FILTERS_X86
#include <immintrin.h>
#elif FILTERS_NEON
#include <arm_neon.h>
#endif

namespace stutter {

using filter::Step;

using filter::cpu::Isa;

struct Shuffles;

// A kernel: a loop, and the instruction set it is compiled for, which the
// path that runs it must have. Every loop takes input and output spaces, and
// says how much of each it used; besides them, each kind takes what it
// needs. A loop of whole blocks needs nothing more; a splat loop needs the
// count.
using BlockLoop = Step (*)(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size);
using SplatLoop = Step (*)(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, size_t count);

struct BlockKernel {
    BlockLoop run;
    Isa isa;
};

struct SplatKernel {
    SplatLoop run;
    Isa isa;
};

// A loop of groups needs the table of shuffles built for the count and its
// group, the number of bytes each of its shuffles takes.
struct GroupKernel {
    Step (*run)(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, const Shuffles& table);
    size_t group;
    Isa isa;
};

// How far the output moves for a byte: `count`, or 1 for a line end, chosen
// without a branch, which text would mispredict.
FILTERS_INLINE size_t advance(bool line_end, size_t count) {
    return count ^ ((count ^ 1) & (size_t{0} - size_t{line_end}));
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
        if (group == lines_group) {
            build_lines();
            return;
        }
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

    // The group of the aligned lines' table: one row for each phase of a
    // 64-byte output line, the copy of its first byte that the line starts
    // at; lane j of the row names the byte (phase + j) / count after that
    // first one.
    static constexpr size_t index_bytes = (size_t{1} << most_group) * 32;
    static constexpr size_t lines_group = 0, most_lines_count = index_bytes / 64;
    constexpr void build_lines() {
        assert(count > 32 && count <= most_lines_count);
        row = 64;
        for (size_t phase = 0; phase < std::min(count, most_lines_count); ++phase)
            for (size_t j = 0; j < 64; ++j) index[phase * 64 + j] = static_cast<uint8_t>((phase + j) / count);
    }

    size_t count = 0, group = 0, row = 32;  // row: the bytes of a shuffle
    alignas(64) uint8_t index[index_bytes]{};
    uint8_t length[size_t{1} << most_group]{};
    static_assert(sizeof index <= 8 * 1024);
};

// Any count up to 8 * `stores`, on any processor: each byte is `stores`
// 8-byte stores of its copies, of which the next byte keeps `count` (a line
// end keeps one).
template <size_t stores>
Step splats_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, size_t count) {
    size_t i = 0, o = 0;
    for (; i < in_size && o + stores * 8 <= out_size; ++i) {
        const uint8_t c = in[i];
        const uint64_t copies = c * uint64_t{0x0101010101010101};
        for (size_t s = 0; s < stores; ++s) std::memcpy(out + o + s * 8, &copies, 8);
        o += advance(filter::is_line_end(c), count);
    }
    return {i, o, 0};
}
template <size_t stores>
inline constexpr SplatKernel splats{splats_loop<stores>, Isa::baseline};

// The long splats write exactly a byte's `count` copies, however many: whole
// stores from where they start (the vector ones aligned after the first, so
// that they split no cache line), then one that ends where they end, over the
// last of them. A byte is taken while its copies fit, so a count larger than
// the output space leaves every byte to the byte-by-byte code.

// The first address past `at` that is a multiple of `width`: stores from
// there on split no cache line.
template <size_t width>
FILTERS_INLINE uint8_t* aligned_after(uint8_t* at) {
    return at + (width - reinterpret_cast<uintptr_t>(at) % width);
}

// Counts from 8 on any processor.
inline Step long_splats_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, size_t count) {
    assert(count >= 8);
    size_t i = 0, o = 0;
    for (; i < in_size && o + count <= out_size; ++i) {
        const uint8_t c = in[i];
        const uint64_t copies = c * uint64_t{0x0101010101010101};
        for (size_t s = 8; s < count; s += 8) std::memcpy(out + o + s - 8, &copies, 8);
        std::memcpy(out + o + count - 8, &copies, 8);
        o += advance(filter::is_line_end(c), count);
    }
    return {i, o, 0};
}
inline constexpr SplatKernel long_splats{long_splats_loop, Isa::baseline};

// The count 2, 16 bytes at a time: each half of a block becomes up to 16
// bytes by one shuffle, the same for every processor with SSSE3 or NEON, so built
// once when the program is compiled.
inline constexpr Shuffles pair_shuffles{2, 8};

// The shuffles' loops take the line ends of 32 bytes at a time as a mask,
// then as many whole groups as those 32 bytes hold. A group's shuffle reads
// 16 input bytes from its first, and its store writes a whole vector from
// where its copies start: the loop runs while both stay inside the spaces.
template <size_t group, size_t width>
struct Reach {
    static constexpr size_t groups = 32 / group, per = groups * group;
    static constexpr size_t reads = (groups - 1) * group + 16 > 32 ? (groups - 1) * group + 16 : 32;
    static constexpr uint32_t low = (uint32_t{1} << group) - 1;  // one group's bits of the mask
    static constexpr size_t row = Shuffles::row_for(width);
    static size_t writes(size_t count) { return (groups - 1) * group * count + width; }
};

// The count 1: the bytes themselves.
inline Step copy_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
    const size_t n = in_size < out_size ? in_size : out_size;
    std::memcpy(out, in, n);
    return {n, n, 0};
}
inline constexpr BlockKernel copy{copy_loop, Isa::baseline};

#if FILTERS_X86
// Which of the 16 `bytes` are line ends, one bit each.
FILTERS_TARGET(sse2) inline uint32_t line_ends_of(__m128i bytes) {
    const __m128i ends =
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r')));
    return static_cast<uint32_t>(_mm_movemask_epi8(ends));
}

// The low 8 of `half`, each twice but the line ends marked in `ends`.
FILTERS_TARGET(ssse3) inline __m128i doubled(__m128i half, uint32_t ends) {
    const auto* index = reinterpret_cast<const __m128i*>(pair_shuffles.index + ends * pair_shuffles.row);
    return _mm_shuffle_epi8(half, _mm_load_si128(index));
}

FILTERS_TARGET(ssse3)
inline Step pairs_ssse3_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
    size_t i = 0, o = 0;
    for (; i + 16 <= in_size && o + 32 <= out_size; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const uint32_t mask = line_ends_of(bytes), low = mask & 0xff, high = mask >> 8;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), doubled(bytes, low));
        o += pair_shuffles.length[low];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), doubled(_mm_unpackhi_epi64(bytes, bytes), high));
        o += pair_shuffles.length[high];
    }
    return {i, o, 0};
}
inline constexpr BlockKernel pairs_ssse3{pairs_ssse3_loop, Isa::ssse3};

// Which of the 32 bytes at `at` are line ends, one bit each.
FILTERS_TARGET(ssse3) inline uint32_t line_ends_ssse3(const uint8_t* at) {
    return line_ends_of(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))) |
           line_ends_of(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16))) << 16;
}

FILTERS_TARGET(avx2) inline uint32_t line_ends_avx2(const uint8_t* at) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i ends = _mm256_or_si256(_mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\n')),
                                         _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8('\r')));
    return static_cast<uint32_t>(_mm256_movemask_epi8(ends));
}

// Counts 3 to 8, each group into one 16-byte store.
template <size_t group>
FILTERS_TARGET(ssse3)
Step copies_ssse3_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, const Shuffles& table) {
    using R = Reach<group, 16>;
    assert(table.group == group && group * table.count <= 16 && table.row == R::row);
    const size_t writes = R::writes(table.count);
    size_t i = 0, o = 0;
    for (; i + R::reads <= in_size && o + writes <= out_size; i += R::per) {
        const uint32_t ends = line_ends_ssse3(in + i);
        for (size_t j = 0; j < R::groups; ++j) {
            const uint32_t mine = ends >> (j * group) & R::low;
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + j * group));
            const __m128i index = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.index + mine * R::row));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), _mm_shuffle_epi8(bytes, index));
            o += table.length[mine];
        }
    }
    return {i, o, 0};
}
template <size_t group>
inline constexpr GroupKernel copies_ssse3{copies_ssse3_loop<group>, group, Isa::ssse3};

// Counts 3 to 16, each group into one 32-byte store: the group's 16 bytes in
// both halves, as the shuffle works within each.
template <size_t group>
FILTERS_TARGET(avx2)
Step copies_avx2_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, const Shuffles& table) {
    using R = Reach<group, 32>;
    assert(table.group == group && group * table.count <= 32 && table.row == R::row);
    const size_t writes = R::writes(table.count);
    size_t i = 0, o = 0;
    for (; i + R::reads <= in_size && o + writes <= out_size; i += R::per) {
        const uint32_t ends = line_ends_avx2(in + i);
        for (size_t j = 0; j < R::groups; ++j) {
            const uint32_t mine = ends >> (j * group) & R::low;
            const __m256i bytes =
                _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + j * group)));
            const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(table.index + mine * R::row));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + o), _mm256_shuffle_epi8(bytes, index));
            o += table.length[mine];
        }
    }
    return {i, o, 0};
}
template <size_t group>
inline constexpr GroupKernel copies_avx2{copies_avx2_loop<group>, group, Isa::avx2};

// Counts too large for a group's copies to fit one store: 16 bytes at a
// time, each byte spread over a whole vector by one shuffle and stored
// `stores` times from where its copies start.
template <size_t stores>
FILTERS_TARGET(ssse3)
Step splats_ssse3_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, size_t count) {
    const size_t writes = 15 * count + stores * 16;
    const __m128i one = _mm_set1_epi8(1);
    size_t i = 0, o = 0;
    for (; i + 16 <= in_size && o + writes <= out_size; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const uint32_t ends = line_ends_of(bytes);
        __m128i which = _mm_setzero_si128();
        for (size_t j = 0; j < 16; ++j, which = _mm_add_epi8(which, one)) {
            const __m128i copies = _mm_shuffle_epi8(bytes, which);
            for (size_t s = 0; s < stores; ++s) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o + s * 16), copies);
            o += advance((ends >> j & 1) != 0, count);
        }
    }
    return {i, o, 0};
}
template <size_t stores>
inline constexpr SplatKernel splats_ssse3{splats_ssse3_loop<stores>, Isa::ssse3};

// The same with 32-byte stores, for counts from 17.
template <size_t stores>
FILTERS_TARGET(avx2)
Step splats_avx2_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, size_t count) {
    const size_t writes = 15 * count + stores * 32;
    const __m256i one = _mm256_set1_epi8(1);
    size_t i = 0, o = 0;
    for (; i + 16 <= in_size && o + writes <= out_size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const uint32_t ends = line_ends_of(block);
        const __m256i bytes = _mm256_broadcastsi128_si256(block);
        __m256i which = _mm256_setzero_si256();
        for (size_t j = 0; j < 16; ++j, which = _mm256_add_epi8(which, one)) {
            const __m256i copies = _mm256_shuffle_epi8(bytes, which);
            for (size_t s = 0; s < stores; ++s)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + o + s * 32), copies);
            o += advance((ends >> j & 1) != 0, count);
        }
    }
    return {i, o, 0};
}
template <size_t stores>
inline constexpr SplatKernel splats_avx2{splats_avx2_loop<stores>, Isa::avx2};

// Any count from 9 on a processor with SSE2 but perhaps no SSSE3, and what
// the wider loops leave: each byte is `stores` 16-byte stores of its copies.
FILTERS_TARGET(sse2)
inline Step splats_sse2_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, size_t count) {
    const size_t stores = (count + 15) / 16;
    size_t i = 0, o = 0;
    for (; i < in_size && o + stores * 16 <= out_size; ++i) {
        const uint8_t c = in[i];
        const __m128i copies = _mm_set1_epi8(static_cast<char>(c));
        for (size_t s = 0; s < stores; ++s) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o + s * 16), copies);
        o += advance(filter::is_line_end(c), count);
    }
    return {i, o, 0};
}
inline constexpr SplatKernel splats_sse2{splats_sse2_loop, Isa::sse2};

// Counts from 32, 16 bytes at a time, each byte spread over a vector by one
// shuffle: a load for 16 bytes rather than one for each.
FILTERS_TARGET(avx2)
inline Step long_splats_avx2_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, size_t count) {
    assert(count >= 32);
    const __m256i one = _mm256_set1_epi8(1);
    size_t i = 0, o = 0;
    for (; i + 16 <= in_size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const uint32_t ends = line_ends_of(block);
        const __m256i bytes = _mm256_broadcastsi128_si256(block);
        __m256i which = _mm256_setzero_si256();
        for (size_t j = 0; j < 16; ++j, which = _mm256_add_epi8(which, one)) {
            if (o + count > out_size) return {i + j, o, 0};
            const __m256i copies = _mm256_shuffle_epi8(bytes, which);
            uint8_t* const end = out + o + count;
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + o), copies);
            for (uint8_t* at = aligned_after<32>(out + o); at + 32 < end; at += 32)
                _mm256_store_si256(reinterpret_cast<__m256i*>(at), copies);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(end - 32), copies);
            o += advance((ends >> j & 1) != 0, count);
        }
    }
    return {i, o, 0};
}
inline constexpr SplatKernel long_splats_avx2{long_splats_avx2_loop, Isa::avx2};

// The count 2, 32 bytes at a time: all 32 doubled into 64 by one permute,
// then the second copy of each line end squeezed out by one compress.
FILTERS_TARGET(avx512)
inline Step pairs_avx512_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
    static constexpr auto twice = [] {
        struct {
            alignas(64) uint8_t index[64];
        } table{};
        for (uint8_t j = 0; j < 64; ++j) table.index[j] = j / 2;
        return table;
    }();
    const __m512i each_twice = _mm512_load_si512(twice.index);
    const __m512i lf = _mm512_set1_epi8('\n'), cr = _mm512_set1_epi8('\r');
    size_t i = 0, o = 0;
    for (; i + 32 <= in_size && o + 64 <= out_size; i += 32) {
        // 32 bytes and 32 zeros: the masked forms leave nothing undefined.
        const __m512i bytes = _mm512_maskz_loadu_epi8(0xFFFFFFFF, in + i);
        const auto ends = static_cast<uint32_t>(_mm512_cmpeq_epi8_mask(bytes, lf) | _mm512_cmpeq_epi8_mask(bytes, cr));
        const __m512i doubled = _mm512_maskz_permutexvar_epi8(~uint64_t{0}, each_twice, bytes);
        // Every first copy stays; a second one only if its byte is no line end.
        // In 32-bit halves, which a 32-bit build can do too.
        const uint64_t seconds = _pdep_u32(~ends & 0xFFFF, 0xAAAAAAAA) | uint64_t{_pdep_u32(~ends >> 16, 0xAAAAAAAA)}
                                                                             << 32;
        _mm512_storeu_si512(out + o, _mm512_maskz_compress_epi8(0x5555555555555555u | seconds, doubled));
        o += 64 - static_cast<size_t>(_mm_popcnt_u32(ends));
    }
    return {i, o, 0};
}
inline constexpr BlockKernel pairs_avx512{pairs_avx512_loop, Isa::avx512};

// Counts 9 to 32, each group into one 64-byte store: the group's bytes
// picked out of 16 by one permute.
template <size_t group>
FILTERS_TARGET(avx512)
Step copies_avx512_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, const Shuffles& table) {
    using R = Reach<group, 64>;
    assert(table.group == group && table.row == R::row);
    const size_t writes = R::writes(table.count);
    size_t i = 0, o = 0;
    for (; i + R::reads <= in_size && o + writes <= out_size; i += R::per) {
        const uint32_t ends = line_ends_avx2(in + i);
        for (size_t j = 0; j < R::groups; ++j) {
            const uint32_t mine = ends >> (j * group) & R::low;
            const __m512i bytes =
                _mm512_zextsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + j * group)));
            const __m512i index = _mm512_load_si512(table.index + mine * R::row);
            _mm512_storeu_si512(out + o, _mm512_maskz_permutexvar_epi8(~uint64_t{0}, index, bytes));
            o += table.length[mine];
        }
    }
    return {i, o, 0};
}
template <size_t group>
inline constexpr GroupKernel copies_avx512{copies_avx512_loop<group>, group, Isa::avx512};

// Counts from 64, 64 bytes at a time, each byte spread over a vector by one
// permute, with only aligned stores that each write a whole 64-byte line
// once, as memset writes: the line being filled is held in a register, each
// byte's copies go into it, and it is stored when full; the lines a byte's
// copies fill whole are those copies. Until a byte that is no line end, the
// bytes go as the long splats go, so that the line being filled holds only
// this loop's copies.
FILTERS_TARGET(avx512)
inline Step long_splats_avx512_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, size_t count) {
    assert(count >= 64);
    const __m512i one = _mm512_set1_epi8(1), lf = _mm512_set1_epi8('\n'), cr = _mm512_set1_epi8('\r');
    size_t i = 0, o = 0;
    bool started = false;
    for (; i < in_size && !started && o + count + 64 <= out_size; ++i) {
        const uint8_t c = in[i];
        const __m512i copies = _mm512_set1_epi8(static_cast<char>(c));
        uint8_t* const end = out + o + count;
        _mm512_storeu_si512(out + o, copies);
        for (uint8_t* at = aligned_after<64>(out + o); at + 64 < end; at += 64) _mm512_store_si512(at, copies);
        _mm512_storeu_si512(end - 64, copies);
        started = !filter::is_line_end(c);
        o += advance(!started, count);
    }
    if (!started) return {i, o, 0};
    // The line that holds out[o], and which of its bytes are filled.
    uint8_t* line = aligned_after<64>(out + o) - 64;
    __m512i filled = _mm512_set1_epi8(static_cast<char>(in[i - 1]));
    for (; i + 64 <= in_size; i += 64) {
        const __m512i bytes = _mm512_loadu_si512(in + i);
        const uint64_t ends = _mm512_cmpeq_epi8_mask(bytes, lf) | _mm512_cmpeq_epi8_mask(bytes, cr);
        __m512i which = _mm512_setzero_si512();
        for (size_t j = 0; j < 64; ++j, which = _mm512_add_epi8(which, one)) {
            if (o + count + 64 > out_size) {
                _mm512_store_si512(line, filled);
                return {i + j, o, 0};
            }
            const __m512i copies = _mm512_maskz_permutexvar_epi8(~uint64_t{0}, which, bytes);
            const size_t from = static_cast<size_t>(out + o - line);
            filled = _mm512_mask_mov_epi8(filled, ~uint64_t{0} << from, copies);
            o += advance((ends >> j & 1) != 0, count);
            uint8_t* const end = out + o;
            if (end - line >= 64) {
                _mm512_store_si512(line, filled);
                for (line += 64; line + 64 <= end; line += 64) _mm512_store_si512(line, copies);
                filled = copies;
            }
        }
    }
    _mm512_store_si512(line, filled);
    return {i, o, 0};
}
inline constexpr SplatKernel long_splats_avx512{long_splats_avx512_loop, Isa::avx512};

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
        if (filter::is_line_end(in[place.at])) {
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
    const __m512i copies =
        _mm512_maskz_permutexvar_epi8(~uint64_t{0}, _mm512_load_si512(which), _mm512_loadu_si512(in + first));
    _mm512_mask_storeu_epi8(line, ~uint64_t{0} << from, copies);
    return place;
}

// Counts 33 to 128: every output line from the first aligned one is one
// permute of the input from the byte it starts in, and one aligned store, so
// that no store splits a cache line. The line's permute is the table's row
// for its phase, the copy of that byte it starts at; the next line's phase is
// `64 % count` further on, the table walked by an offset that wraps, with no
// division a line. The lines before the next line end need no test; the
// line that holds it goes lane by lane. It measured faster than the 32-byte
// splats only where their stores hold the fewest copies, just above 64 and
// 96 (three stores of 96 bytes for 65, four of 128 for 97), and slower or
// level at 48, 64, 75, 80, 120 and 128, where each line end's pass lane by
// lane costs more than the splats' waste.
FILTERS_TARGET(avx512)
inline Step lines_avx512_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, const Shuffles& table) {
    const size_t count = table.count, step = 64 % count * 64, whole = 64 / count, past_rows = count * 64;
    assert(table.group == Shuffles::lines_group && count > 32);
    const uint8_t* const rows = table.index;
    const __m512i lf = _mm512_set1_epi8('\n'), cr = _mm512_set1_epi8('\r');
    uint8_t* const end = out + out_size;
    uint8_t* line = aligned_after<64>(out) - 64;
    if (line + 64 > end || in_size < 64) return {0, 0, 0};
    LinePlace place = line_by_lanes(in, {0, 0}, count, line, static_cast<size_t>(out - line));
    size_t i = place.at, row = place.phase * 64;  // row: the offset of the phase's row
    line += 64;
    // Each round takes the bytes up to the next line end: the whole lines of
    // their copies go without a test, then the line with the line end.
    while (i + 80 <= in_size && line + 64 <= end) {
        const __m512i block = _mm512_loadu_si512(in + i);
        const uint64_t ends = _mm512_cmpeq_epi8_mask(block, lf) | _mm512_cmpeq_epi8_mask(block, cr);
        const size_t run = ends != 0 ? static_cast<size_t>(__builtin_ctzll(ends)) : 64;
        // The run's copies from this line's first lane (row / 64 of them are
        // before it), in whole lines.
        size_t lines = std::min((run * count - row / 64) / 64, static_cast<size_t>(end - line) / 64);
        for (; lines > 0; --lines, line += 64) {
            const __m512i bytes = _mm512_zextsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)));
            _mm512_store_si512(line, _mm512_maskz_permutexvar_epi8(~uint64_t{0}, _mm512_load_si512(rows + row), bytes));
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
inline constexpr GroupKernel lines_avx512{lines_avx512_loop, Shuffles::lines_group, Isa::avx512};

// The bits of `bits`, lowest first, moved to where `mask` has its bits, as
// pdep does; a 32-bit build has it only for 32 bits, so it takes two.
FILTERS_TARGET(avx512) inline uint64_t deposit(uint64_t bits, uint64_t mask) {
#if defined(__x86_64__)
    return _pdep_u64(bits, mask);
#else
    const auto low = static_cast<uint32_t>(mask), high = static_cast<uint32_t>(mask >> 32);
    return _pdep_u32(static_cast<uint32_t>(bits), low) |
           uint64_t{_pdep_u32(static_cast<uint32_t>(bits >> _mm_popcnt_u32(low)), high)} << 32;
#endif
}

// Small counts, a group of 64 / count bytes at a time: one fixed permute
// writes each byte of the group `count` times, one compress drops every copy
// of a line end but its first, and one 64-byte store writes them, with no
// branch on a line end. The line ends of `count` groups are found at once,
// in 64 bytes. It measured faster than the AVX2 shuffles only where their
// 32-byte stores hold the fewest copies: at the counts 3 (24 bytes a store)
// and 7 (28), and not at 4, 5, 6 or 8.
template <size_t count>
FILTERS_TARGET(avx512)
Step compress_avx512_by(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
    constexpr size_t group = 64 / count, lanes = group * count;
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
    const __m512i lf = _mm512_set1_epi8('\n'), cr = _mm512_set1_epi8('\r');
    size_t i = 0, o = 0;
    for (; i + 64 <= in_size && o + (count - 1) * lanes + 64 <= out_size; i += count * group) {
        const __m512i bytes = _mm512_loadu_si512(in + i);
        const uint64_t ends = _mm512_cmpeq_epi8_mask(bytes, lf) | _mm512_cmpeq_epi8_mask(bytes, cr);
        for (size_t g = 0; g < count; ++g) {
            const __m512i copies =
                _mm512_maskz_permutexvar_epi8(~uint64_t{0}, _mm512_load_si512(spreads.index[g]), bytes);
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

// The compress loop for the count; none for a count that it was not
// measured faster at, which takes nothing.
FILTERS_TARGET(avx512)
inline Step compress_avx512_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, size_t count) {
    switch (count) {
        case 3: return compress_avx512_by<3>(in, in_size, out, out_size);
        case 7: return compress_avx512_by<7>(in, in_size, out, out_size);
        default: return {0, 0, 0};
    }
}
inline constexpr SplatKernel compress_avx512{compress_avx512_loop, Isa::avx512};

#endif

#if FILTERS_NEON
// Which of the 16 `bytes` are line ends, one bit each. NEON has no movemask:
// each lane keeps its own bit, then each half adds its lanes up.
inline uint32_t line_ends_of(uint8x16_t bytes) {
    static constexpr uint8_t bit[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t ends = vorrq_u8(vceqq_u8(bytes, vdupq_n_u8('\n')), vceqq_u8(bytes, vdupq_n_u8('\r')));
    const uint8x16_t bits = vandq_u8(ends, vld1q_u8(bit));
    return uint32_t{vaddv_u8(vget_low_u8(bits))} | uint32_t{vaddv_u8(vget_high_u8(bits))} << 8;
}

// The count 2, 16 bytes at a time. A block without a line end is each byte
// beside itself, two zips; one with line ends takes the pair shuffles, whose
// out-of-range indexes TBL turns into zeros as pshufb does.
inline Step pairs_neon_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
    size_t i = 0, o = 0;
    for (; i + 16 <= in_size && o + 32 <= out_size; i += 16) {
        const uint8x16_t bytes = vld1q_u8(in + i);
        const uint32_t mask = line_ends_of(bytes), low = mask & 0xff, high = mask >> 8;
        if (mask == 0) {
            vst1q_u8(out + o, vzip1q_u8(bytes, bytes));
            vst1q_u8(out + o + 16, vzip2q_u8(bytes, bytes));
            o += 32;
            continue;
        }
        vst1q_u8(out + o, vqtbl1q_u8(bytes, vld1q_u8(pair_shuffles.index + low * pair_shuffles.row)));
        o += pair_shuffles.length[low];
        vst1q_u8(out + o,
                 vqtbl1q_u8(vextq_u8(bytes, bytes, 8), vld1q_u8(pair_shuffles.index + high * pair_shuffles.row)));
        o += pair_shuffles.length[high];
    }
    return {i, o, 0};
}
inline constexpr BlockKernel pairs_neon{pairs_neon_loop, Isa::neon};

// Counts 3 to 8, each group into one 16-byte store by TBL, on the tables of
// the SSSE3 loop.
template <size_t group>
Step copies_neon_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, const Shuffles& table) {
    using R = Reach<group, 16>;
    assert(table.group == group && group * table.count <= 16 && table.row == R::row);
    const size_t writes = R::writes(table.count);
    size_t i = 0, o = 0;
    for (; i + R::reads <= in_size && o + writes <= out_size; i += R::per) {
        const uint32_t ends = line_ends_of(vld1q_u8(in + i)) | line_ends_of(vld1q_u8(in + i + 16)) << 16;
        for (size_t j = 0; j < R::groups; ++j) {
            const uint32_t mine = ends >> (j * group) & R::low;
            vst1q_u8(out + o, vqtbl1q_u8(vld1q_u8(in + i + j * group), vld1q_u8(table.index + mine * R::row)));
            o += table.length[mine];
        }
    }
    return {i, o, 0};
}
template <size_t group>
inline constexpr GroupKernel copies_neon{copies_neon_loop<group>, group, Isa::neon};

// Counts from 16, with 16-byte stores.
inline Step long_splats_neon_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, size_t count) {
    assert(count >= 16);
    size_t i = 0, o = 0;
    for (; i < in_size && o + count <= out_size; ++i) {
        const uint8_t c = in[i];
        const uint8x16_t copies = vdupq_n_u8(c);
        for (size_t s = 16; s < count; s += 16) vst1q_u8(out + o + s - 16, copies);
        vst1q_u8(out + o + count - 16, copies);
        o += advance(filter::is_line_end(c), count);
    }
    return {i, o, 0};
}
inline constexpr SplatKernel long_splats_neon{long_splats_neon_loop, Isa::neon};

#endif

}  // namespace stutter
