// stutter: writes every byte but a line end `count` times, and flushes after
// each line end so that a pipeline gets every finished line at once.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "cpu.h"
#include "line_end.h"
#include "repeat.h"
#include "rule.h"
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

// What runs for each path and count: every path's rows cover every count,
// in order, so each row says all that runs. The kernels run in the order of
// the row: each takes whole bytes, all copies of each, while its widest store
// still fits, and the next goes on where it stopped; what they leave at the
// end of the output space goes byte by byte, a memset for a byte's copies.
// Every kernel of a row needs no more than its path has. A wide kernel takes
// a count only where the whole program, measured, is faster with it than
// with the narrower path's; the group of a shuffle kernel is the most bytes
// whose copies fit its store. On x86 without AVX2 the counts from 65 go byte
// by byte (from 113 on a 32-bit baseline without SSE2): memset, which the C
// library runs with the widest stores the processor has, measured faster
// than 16-byte splats, and from 113 than the portable long splats.
struct Row {
    Isa path;
    size_t from, to;  // counts
    BlockKernel blocks[2];
    GroupKernel groups;
    SplatKernel splats[3];
};

inline constexpr size_t any = SIZE_MAX;

// clang-format off
inline constexpr Row plans[] = {
#if FILTERS_X86
    {Isa::avx512, 1, 1, {copy}, {}, {}},
    {Isa::avx512, 2, 2, {pairs_avx512, pairs_ssse3}, {}, {splats<1>}},
    {Isa::avx512, 3, 3, {}, {}, {compress_avx512, splats<1>}},
    {Isa::avx512, 4, 4, {}, copies_avx2<8>, {splats<1>}},
    {Isa::avx512, 5, 5, {}, copies_avx2<6>, {splats<1>}},
    {Isa::avx512, 6, 6, {}, copies_avx2<5>, {splats<1>}},
    {Isa::avx512, 7, 7, {}, {}, {compress_avx512, splats<1>}},
    {Isa::avx512, 8, 8, {}, copies_avx2<4>, {splats<1>}},
    {Isa::avx512, 9, 9, {}, copies_avx512<7>, {splats_ssse3<1>, splats_sse2}},
    {Isa::avx512, 10, 10, {}, copies_avx512<6>, {splats_ssse3<1>, splats_sse2}},
    {Isa::avx512, 11, 12, {}, copies_avx512<5>, {splats_ssse3<1>, splats_sse2}},
    {Isa::avx512, 13, 16, {}, copies_avx512<4>, {splats_ssse3<1>, splats_sse2}},
    {Isa::avx512, 17, 21, {}, copies_avx512<3>, {splats_avx2<1>, splats_ssse3<2>, splats_sse2}},
    {Isa::avx512, 22, 32, {}, copies_avx512<2>, {splats_avx2<1>, splats_ssse3<2>, splats_sse2}},
    {Isa::avx512, 33, 48, {}, {}, {splats_avx2<2>, splats_ssse3<3>, splats_sse2}},
    {Isa::avx512, 49, 64, {}, {}, {splats_avx2<2>, splats_ssse3<4>, splats_sse2}},
    {Isa::avx512, 65, 70, {}, lines_avx512, {splats_avx2<3>, splats_sse2}},
    {Isa::avx512, 71, 96, {}, {}, {splats_avx2<3>, splats_sse2}},
    {Isa::avx512, 97, 112, {}, lines_avx512, {splats_avx2<4>, splats_sse2}},
    {Isa::avx512, 113, 128, {}, {}, {splats_avx2<4>, splats_sse2}},
    {Isa::avx512, 129, 999, {}, {}, {long_splats_avx2, splats_sse2}},
    {Isa::avx512, 1000, any, {}, {}, {long_splats_avx512, splats_sse2}},

    {Isa::avx2, 1, 1, {copy}, {}, {}},
    {Isa::avx2, 2, 2, {pairs_ssse3}, {}, {splats<1>}},
    {Isa::avx2, 3, 4, {}, copies_avx2<8>, {splats<1>}},
    {Isa::avx2, 5, 5, {}, copies_avx2<6>, {splats<1>}},
    {Isa::avx2, 6, 6, {}, copies_avx2<5>, {splats<1>}},
    {Isa::avx2, 7, 8, {}, copies_avx2<4>, {splats<1>}},
    {Isa::avx2, 9, 10, {}, copies_avx2<3>, {splats_ssse3<1>, splats_sse2}},
    {Isa::avx2, 11, 16, {}, copies_avx2<2>, {splats_ssse3<1>, splats_sse2}},
    {Isa::avx2, 17, 32, {}, {}, {splats_avx2<1>, splats_ssse3<2>, splats_sse2}},
    {Isa::avx2, 33, 48, {}, {}, {splats_avx2<2>, splats_ssse3<3>, splats_sse2}},
    {Isa::avx2, 49, 64, {}, {}, {splats_avx2<2>, splats_ssse3<4>, splats_sse2}},
    {Isa::avx2, 65, 96, {}, {}, {splats_avx2<3>, splats_sse2}},
    {Isa::avx2, 97, 128, {}, {}, {splats_avx2<4>, splats_sse2}},
    {Isa::avx2, 129, any, {}, {}, {long_splats_avx2, splats_sse2}},

    {Isa::ssse3, 1, 1, {copy}, {}, {}},
    {Isa::ssse3, 2, 2, {pairs_ssse3}, {}, {splats<1>}},
    {Isa::ssse3, 3, 3, {}, copies_ssse3<5>, {splats<1>}},
    {Isa::ssse3, 4, 4, {}, copies_ssse3<4>, {splats<1>}},
    {Isa::ssse3, 5, 5, {}, copies_ssse3<3>, {splats<1>}},
    {Isa::ssse3, 6, 8, {}, copies_ssse3<2>, {splats<1>}},
    {Isa::ssse3, 9, 16, {}, {}, {splats_ssse3<1>, splats_sse2}},
    {Isa::ssse3, 17, 32, {}, {}, {splats_ssse3<2>, splats_sse2}},
    {Isa::ssse3, 33, 48, {}, {}, {splats_ssse3<3>, splats_sse2}},
    {Isa::ssse3, 49, 64, {}, {}, {splats_ssse3<4>, splats_sse2}},
    {Isa::ssse3, 65, any, {}, {}, {}},
#elif FILTERS_NEON
    {Isa::neon, 1, 1, {copy}, {}, {}},
    {Isa::neon, 2, 2, {pairs_neon}, {}, {splats<1>}},
    {Isa::neon, 3, 3, {}, copies_neon<5>, {splats<1>}},
    {Isa::neon, 4, 4, {}, copies_neon<4>, {splats<1>}},
    {Isa::neon, 5, 5, {}, copies_neon<3>, {splats<1>}},
    {Isa::neon, 6, 8, {}, copies_neon<2>, {splats<1>}},
    {Isa::neon, 9, 16, {}, {}, {splats<2>}},
    {Isa::neon, 17, 24, {}, {}, {splats<3>}},
    {Isa::neon, 25, 32, {}, {}, {splats<4>}},
    {Isa::neon, 33, 40, {}, {}, {splats<5>}},
    {Isa::neon, 41, 48, {}, {}, {splats<6>}},
    {Isa::neon, 49, 56, {}, {}, {splats<7>}},
    {Isa::neon, 57, 64, {}, {}, {splats<8>}},
    {Isa::neon, 65, any, {}, {}, {long_splats_neon}},
#endif
#if FILTERS_X86 && defined(__SSE2__)
    // A build that targets SSE2, as every one for x86-64 does.
    {Isa::baseline, 1, 1, {copy}, {}, {}},
    {Isa::baseline, 2, 8, {}, {}, {splats<1>}},
    {Isa::baseline, 9, 64, {}, {}, {splats_sse2}},
    {Isa::baseline, 65, any, {}, {}, {}},
#else
    {Isa::baseline, 1, 1, {copy}, {}, {}},
    {Isa::baseline, 2, 8, {}, {}, {splats<1>}},
    {Isa::baseline, 9, 16, {}, {}, {splats<2>}},
    {Isa::baseline, 17, 24, {}, {}, {splats<3>}},
    {Isa::baseline, 25, 32, {}, {}, {splats<4>}},
    {Isa::baseline, 33, 40, {}, {}, {splats<5>}},
    {Isa::baseline, 41, 48, {}, {}, {splats<6>}},
    {Isa::baseline, 49, 56, {}, {}, {splats<7>}},
    {Isa::baseline, 57, 64, {}, {}, {splats<8>}},
#if FILTERS_X86
    // A build for 32-bit x86, whose processor may lack SSE2.
    {Isa::baseline, 65, 112, {}, {}, {long_splats}},
    {Isa::baseline, 113, any, {}, {}, {}},
#else
    {Isa::baseline, 65, any, {}, {}, {long_splats}},
#endif
#endif
};
// clang-format on

// The row for `path` and `count`. A path without one (which the tests rule
// out) goes byte by byte.
inline const Row& plan_for(filter::cpu::Isa path, size_t count) {
    static constexpr Row none{};
    for (const Row& row : plans)
        if (row.path == path && count >= row.from && count <= row.to) return row;
    return none;
}

class Stutter final : public filter::Rule {
public:
    // stutter runs on every path the architecture has.
    static constexpr auto& paths = filter::cpu::order;

    Stutter(int32_t count, filter::cpu::Isa isa)
        : count_(static_cast<size_t>(count)),
          plan_(plan_for(isa, count_)),
          table_(plan_.groups.run != nullptr ? Shuffles(count_, plan_.groups.group) : Shuffles()) {}

    filter::Step transform(std::span<const uint8_t> in, std::span<uint8_t> out) override {
        filter::Step at{0, 0, 0};
        // A byte whose copies did not all fit into the last output space.
        if (repeated_ != 0 && !in.empty() && !out.empty()) repeat_one(in, out, at);
        if (repeated_ == 0) {
            const size_t start = at.consumed;
            // Each kernel goes on where the one before stopped.
            auto run = [&](auto kernel, const auto&... needs) {
                const filter::Step more = kernel(in.data() + at.consumed, in.size() - at.consumed,
                                                 out.data() + at.produced, out.size() - at.produced, needs...);
                at.consumed += more.consumed;
                at.produced += more.produced;
            };
            for (const BlockKernel& kernel : plan_.blocks)
                if (kernel.run != nullptr) run(kernel.run);
            if (plan_.groups.run != nullptr) run(plan_.groups.run, table_);
            for (const SplatKernel& kernel : plan_.splats)
                if (kernel.run != nullptr) run(kernel.run, count_);
            // The last line end is the flush point, and every byte after it
            // was written `count` times.
            const size_t bulk = at.consumed - start;
            const auto is_line_end = [](uint8_t c) { return filter::is_line_end(c); };
            if (size_t p = filter::through_last_on(plan_.path, in.data() + start, bulk, is_line_end))
                at.flushed = at.produced - (bulk - p) * count_;
        }
        // What is left when the wide stores run out of room, byte by byte.
        while (at.consumed < in.size() && at.produced < out.size()) repeat_one(in, out, at);
        return at;
    }

private:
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
    Row plan_;
    Shuffles table_;
    size_t repeated_ = 0;  // copies of the current byte already produced
};

// Made once the front has chosen its instruction set.
inline filter::Rule& build(filter::cpu::Isa isa, int argc, char** argv) {
    static std::optional<Stutter> rule;
    return rule.emplace(repeat_count(argc, argv), isa);
}

inline constexpr filter::Program program{
    .name = "stutter",
    .synopsis = " [COUNT]",
    .about = R"(Copies standard input to standard output, writing every byte but a line end
(LF or CR) COUNT times in a row. COUNT is read like atoi; when it is missing,
0, negative or not a number, it is 2.
Output is flushed after each line end.
)",
    .paths = Stutter::paths,
    .build = build,
    .arguments =
        "COUNT is the first argument, or the second when the\n"
        "first is --; any other argument is ignored.",
};

}  // namespace stutter
