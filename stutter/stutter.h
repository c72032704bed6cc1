// stutter: writes every byte but a line end `count` times, and flushes after
// each line end so that a pipeline gets every finished line at once.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "cpu.h"
#include "filter.h"
#include "repeat.h"
#include "scan.h"

namespace stutter {

inline constexpr int32_t default_count = 2;

// The count is read the way atoi reads it: leading white space, a sign, then
// decimal digits up to the first other character. strtol does the reading,
// because unlike atoi it is defined on overflow: a count too large for 32
// bits becomes the largest one, and anything not positive the default.
inline int32_t parse_count(const char* text) {
    long value = std::strtol(text, nullptr, 10);
    if (value <= 0) return default_count;
    return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

// Only the first argument counts; further ones are ignored. A first "--" is
// the usual end of options, so the count is the argument after it.
inline int32_t repeat_count(int argc, char** argv) {
    const int first = argc >= 2 && std::strcmp(argv[1], "--") == 0 ? 2 : 1;
    return argc > first ? parse_count(argv[first]) : default_count;
}

// The kernels for each path and count, in the order they run: each takes
// whole bytes, all copies of each, while its widest store still fits, and the
// next goes on where it stopped; what they leave at the end of the output
// space goes byte by byte. The first row for the path whose counts hold the
// count gives the plan; a path without one takes the next narrower path's.
// A kernel of a wider path has a row only where the whole program, measured,
// is faster with it than with the narrower path's.
//
// - The count 1 is a copy.
// - The count 2, the default, doubles 16 bytes at a time with one shuffle per
//   half on every path with SSSE3; AVX-512 doubles 32 at a time with one
//   permute and squeezes out the second copies of line ends with one compress.
//   NEON zips a block of 16 with itself, or shuffles it as SSSE3 does when it
//   holds a line end.
// - Counts up to 16 on AVX2 and 8 on SSSE3 and NEON write the copies of a
//   group of 2 to 8 bytes with one shuffle from a table built for the count
//   (`width`).
// - Larger counts up to `most_splat` spread each byte over a vector and store
//   it once or a few times; beyond, a byte is a memset of its own.
// - The baseline, and NEON from the count 9, stores 8 copies of a byte at a
//   time, up to `most_splat`; with SSE2 (all of x86-64) 16 from the count 9.
struct Row {
    filter::cpu::Isa path;
    size_t from, to;  // counts
    size_t width;     // of the shuffles' table; 0 for none
    Kernel kernels[4];
};

inline constexpr Row plans[] = {
    {filter::cpu::Isa::baseline, 1, 1, 0, {copy}},
#if FILTERS_X86
    {filter::cpu::Isa::avx512, 2, 2, 0, {pairs_avx512, pairs_ssse3, splats}},
    {filter::cpu::Isa::avx2, 3, 8, 32, {copies_avx2, splats}},
    {filter::cpu::Isa::avx2, 9, 16, 32, {copies_avx2, splats_ssse3, splats_sse2}},
    {filter::cpu::Isa::avx2, 17, most_splat, 0, {splats_avx2, splats_ssse3, splats_sse2}},
    {filter::cpu::Isa::ssse3, 2, 2, 0, {pairs_ssse3, splats}},
    {filter::cpu::Isa::ssse3, 3, 8, 16, {copies_ssse3, splats}},
    {filter::cpu::Isa::ssse3, 9, most_splat, 0, {splats_ssse3, splats_sse2}},
#elif FILTERS_NEON
    {filter::cpu::Isa::neon, 2, 2, 0, {pairs_neon, splats}},
    {filter::cpu::Isa::neon, 3, 8, 16, {copies_neon, splats}},
#endif
#if defined(__SSE2__)
    {filter::cpu::Isa::baseline, 2, 8, 0, {splats}},
    {filter::cpu::Isa::baseline, 9, most_splat, 0, {splats_sse2}},
#else
    {filter::cpu::Isa::baseline, 2, most_splat, 0, {splats}},
#endif
};

// The row for `path` and `count`; none past the largest splat.
inline const Row* plan_for(filter::cpu::Isa path, size_t count) {
    for (filter::cpu::Isa at = path;; at = filter::cpu::below(at)) {
        for (const Row& row : plans)
            if (row.path == at && count >= row.from && count <= row.to) return &row;
        if (at == filter::cpu::Isa::baseline) return nullptr;
    }
}

class Stutter final : public filter::Rule {
public:
    // stutter runs on every path the architecture has.
    static constexpr auto& paths = filter::cpu::order;

    explicit Stutter(int32_t count, filter::cpu::Isa isa = filter::cpu::best(paths))
        : count_(static_cast<size_t>(count)), plan_(plan_for(isa, count_)), table_(table_for(plan_, count_)) {}

    filter::Step transform(std::span<const uint8_t> in, std::span<uint8_t> out) override {
        filter::Step at{0, 0, 0};
        // A byte whose copies did not all fit into the last output space.
        if (repeated_ != 0 && !in.empty() && !out.empty()) repeat_one(in, out, at);
        if (repeated_ == 0 && plan_ != nullptr) {
            const size_t start = at.consumed;
            for (Kernel kernel : plan_->kernels) {
                if (kernel == nullptr) break;
                const filter::Step more = kernel(in.data() + at.consumed, in.size() - at.consumed,
                                                 out.data() + at.produced, out.size() - at.produced, table_);
                at.consumed += more.consumed;
                at.produced += more.produced;
            }
            // The last line end is the flush point, and every byte after it
            // was written `count` times.
            const size_t bulk = at.consumed - start;
            if (size_t p = filter::through_last(in.data() + start, bulk, filter::is_line_end))
                at.flushed = at.produced - (bulk - p) * count_;
        }
        // What is left when the wide stores run out of room, byte by byte.
        while (at.consumed < in.size() && at.produced < out.size()) repeat_one(in, out, at);
        return at;
    }

private:
    static Shuffles table_for(const Row* row, size_t count) {
        return row != nullptr && row->width != 0 ? Shuffles(count, row->width) : Shuffles(count);
    }

    // As many copies of the next byte as fit.
    void repeat_one(std::span<const uint8_t> in, std::span<uint8_t> out, filter::Step& at) {
        const uint8_t c = in[at.consumed];
        if (filter::is_line_end(c)) {
            out[at.produced++] = c;
            at.flushed = at.produced;
            ++at.consumed;
            return;
        }
        // A large count may need many output buffers for one byte.
        const size_t copies = std::min(count_ - repeated_, out.size() - at.produced);
        std::memset(out.data() + at.produced, c, copies);
        at.produced += copies;
        repeated_ += copies;
        if (repeated_ == count_) {
            repeated_ = 0;
            ++at.consumed;
        }
    }

    size_t count_;
    const Row* plan_;
    Shuffles table_;
    size_t repeated_ = 0;  // copies of the current byte already produced
};

}  // namespace stutter
