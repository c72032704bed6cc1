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
    // AVX-512 spreads up to 64 bytes of output at a time for counts 2 to 32;
    // for the count 2, the default, SSSE3 doubles 16 bytes at a time.
    static constexpr filter::cpu::Isa paths[] = {filter::cpu::Isa::avx512, filter::cpu::Isa::ssse3,
                                                 filter::cpu::Isa::baseline};

    explicit Stutter(int32_t count, filter::cpu::Isa isa = filter::cpu::best(paths))
        : count_(static_cast<size_t>(count)), isa_(isa) {}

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

    // Whole bytes, all copies of each, while there is room for wide stores.
    // Beyond 32 copies, or 16 without AVX-512, a byte is a memset of its own.
    Run repeat_whole(std::span<const uint8_t> in, std::span<uint8_t> out) const {
        if (count_ == 1) {
            const size_t n = std::min(in.size(), out.size());
            std::memcpy(out.data(), in.data(), n);
            return {n, n};
        }
        Run done{0, 0};
#if FILTER_X86
        if (isa_ == filter::cpu::Isa::avx512) {
            if (count_ == 2)
                done = pairs_avx512(in.data(), in.size(), out.data(), out.size());
            else if (count_ <= 32)
                done = copies_avx512(in.data(), in.size(), out.data(), out.size(), count_);
        }
        // What AVX-512 leaves, SSSE3 does too: its blocks are smaller.
        if (count_ == 2 && (isa_ == filter::cpu::Isa::ssse3 || isa_ == filter::cpu::Isa::avx512)) {
            const Run more = pairs_ssse3(in.data() + done.consumed, in.size() - done.consumed,
                                         out.data() + done.produced, out.size() - done.produced);
            done = {done.consumed + more.consumed, done.produced + more.produced};
        }
#endif
        Run rest{0, 0};
        const auto from = in.subspan(done.consumed);
        const auto into = out.subspan(done.produced);
        if (count_ <= 8)
            rest = splats<8>(from.data(), from.size(), into.data(), into.size(), count_);
        else if (count_ <= 16)
            rest = splats<16>(from.data(), from.size(), into.data(), into.size(), count_);
        return {done.consumed + rest.consumed, done.produced + rest.produced};
    }

    size_t count_;
    filter::cpu::Isa isa_;
    size_t repeated_ = 0;  // copies of the current byte already produced
};

}  // namespace stutter
