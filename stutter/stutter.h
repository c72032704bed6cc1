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

class Stutter final : public filter::Rule {
public:
    // AVX-512 spreads up to 64 bytes of output at a time for counts 2 to 32.
    // AVX2 and SSSE3 write the copies of a group of bytes with one shuffle
    // for counts up to 16 and 8 (for the count 2, the default, SSSE3 doubles
    // 16 bytes at a time on both), and up to 64 copies of a byte with one or
    // a few 32- or 16-byte stores. NEON doubles 16 bytes at a time and
    // shuffles groups for counts up to 8 as SSSE3 does. The baseline writes
    // up to 64 copies of a byte with 8-byte stores, and with SSE2 (all of
    // x86-64) with 16-byte ones.
#if FILTER_X86
    static constexpr filter::cpu::Isa paths[] = {filter::cpu::Isa::avx512, filter::cpu::Isa::avx2,
                                                 filter::cpu::Isa::ssse3, filter::cpu::Isa::baseline};
#elif FILTER_NEON
    static constexpr filter::cpu::Isa paths[] = {filter::cpu::Isa::neon, filter::cpu::Isa::baseline};
#else
    static constexpr filter::cpu::Isa paths[] = {filter::cpu::Isa::baseline};
#endif

    explicit Stutter(int32_t count, filter::cpu::Isa isa = filter::cpu::best(paths))
        : count_(static_cast<size_t>(count)), isa_(isa), shuffles_(shuffles_for(count_, isa)) {}

    filter::Step transform(std::span<const uint8_t> in, std::span<uint8_t> out) override {
        Cursor at{};
        // A byte whose copies did not all fit into the last output space.
        if (repeated_ != 0 && !in.empty() && !out.empty()) repeat_one(in, out, at);
        if (repeated_ == 0) {
            const Run bulk = repeat_whole(in.subspan(at.i), out.subspan(at.o));
            const size_t start = at.i;
            at.i += bulk.consumed;
            at.o += bulk.produced;
            // The last line end is the flush point, and every byte after it
            // was written `count` times.
            if (size_t p = filter::through_last(in.data() + start, bulk.consumed, filter::is_line_end))
                at.flushed = at.o - (bulk.consumed - p) * count_;
        }
        // What is left when the wide stores run out of room, byte by byte.
        while (at.i < in.size() && at.o < out.size()) repeat_one(in, out, at);
        return {at.i, at.o, at.flushed};
    }

private:
    struct Cursor {
        size_t i, o, flushed;
    };

    // As many copies of the next byte as fit.
    void repeat_one(std::span<const uint8_t> in, std::span<uint8_t> out, Cursor& at) {
        const uint8_t c = in[at.i];
        if (filter::is_line_end(c)) {
            out[at.o++] = c;
            at.flushed = at.o;
            ++at.i;
            return;
        }
        // A large count may need many output buffers for one byte.
        const size_t copies = std::min(count_ - repeated_, out.size() - at.o);
        std::memset(out.data() + at.o, c, copies);
        at.o += copies;
        repeated_ += copies;
        if (repeated_ == count_) {
            repeated_ = 0;
            ++at.i;
        }
    }

    // The shuffles for counts 3 and up, on the paths that use them.
    static Shuffles shuffles_for(size_t count, [[maybe_unused]] filter::cpu::Isa isa) {
        if (count < 3) return {};
#if FILTER_X86
        if (isa == filter::cpu::Isa::avx2 && count <= 16) return {count, 32};
        if (isa == filter::cpu::Isa::ssse3 && count <= 8) return {count, 16};
#elif FILTER_NEON
        if (isa == filter::cpu::Isa::neon && count <= 8) return {count, 16};
#endif
        return {};
    }

    // Whole bytes, all copies of each, while there is room for wide stores:
    // the widest first, then narrower ones for what they leave. Past
    // `most_splat` copies a byte is a memset of its own.
    Run repeat_whole(std::span<const uint8_t> in, std::span<uint8_t> out) const {
        if (count_ == 1) {
            const size_t n = std::min(in.size(), out.size());
            std::memcpy(out.data(), in.data(), n);
            return {n, n};
        }
        Run done{0, 0};
        auto then = [&](auto kernel) {
            const Run more = kernel(in.data() + done.consumed, in.size() - done.consumed, out.data() + done.produced,
                                    out.size() - done.produced);
            done = {done.consumed + more.consumed, done.produced + more.produced};
        };
        const size_t count = count_;
#if FILTER_X86
        using filter::cpu::Isa;
        const Shuffles& table = shuffles_;
        if (isa_ == Isa::avx512) {
            if (count == 2)
                then(pairs_avx512);
            else if (count <= 32)
                then([count](auto... spans) { return copies_avx512(spans..., count); });
        }
        if (isa_ == Isa::avx512 || isa_ == Isa::avx2) {
            if (count > 16 && count <= most_splat)
                then([count](auto... spans) { return splats_avx2(spans..., count); });
            else if (table.width == 32)
                then([&table](auto... spans) { return copies_avx2(spans..., table); });
        }
        if (isa_ != Isa::baseline) {
            if (count == 2)
                then(pairs_ssse3);
            else if (table.width == 16)
                then([&table](auto... spans) { return copies_ssse3(spans..., table); });
            else if (count > 8 && count <= most_splat)
                then([count](auto... spans) { return splats_ssse3(spans..., count); });
        }
        // SSE2 is part of x86-64, and of every processor with SSSE3.
#if defined(__SSE2__)
        const bool sse2 = true;
#else
        const bool sse2 = isa_ != Isa::baseline;
#endif
        if (sse2 && count > 8 && count <= most_splat)
            then([count](auto... spans) { return splats_sse2(spans..., count); });
#elif FILTER_NEON
        if (isa_ == filter::cpu::Isa::neon) {
            if (count == 2)
                then(pairs_neon);
            else if (shuffles_.width == 16)
                then([this](auto... spans) { return copies_neon(spans..., shuffles_); });
        }
#endif
        if (count <= most_splat) then([count](auto... spans) { return splats(spans..., count); });
        return done;
    }

    size_t count_;
    filter::cpu::Isa isa_;
    Shuffles shuffles_;
    size_t repeated_ = 0;  // copies of the current byte already produced
};

}  // namespace stutter
