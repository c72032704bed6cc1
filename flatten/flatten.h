// flatten: turns every line end into a space, so the input comes out as one
// line. It never flushes: output leaves when the buffer fills or at the end.
#pragma once

#include <algorithm>
#include <cstdint>

#include "cpu.h"
#include "filter.h"

namespace flatten {

// CR and LF each become a space, so CR LF gives two and an empty line one more.
// A loop the compiler turns into vector code: once for the build's baseline,
// once for AVX2, which handles twice the bytes per instruction.
FILTER_INLINE void join(const uint8_t* in, uint8_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = filter::is_line_end(in[i]) ? ' ' : in[i];
}
#if FILTER_X86
FILTER_TARGET("avx2") inline void join_avx2(const uint8_t* in, uint8_t* out, size_t n) { join(in, out, n); }
#endif

class Flatten final : public filter::Rule {
public:
    Flatten() : Flatten(filter::cpu::best({filter::cpu::Isa::avx2})) {}
    explicit Flatten(filter::cpu::Isa isa) : avx2_(isa == filter::cpu::Isa::avx2) {}

    filter::Step transform(std::span<const uint8_t> in, std::span<uint8_t> out) override {
        const size_t n = std::min(in.size(), out.size());
#if FILTER_X86
        if (avx2_)
            join_avx2(in.data(), out.data(), n);
        else
#endif
            join(in.data(), out.data(), n);
        return {n, n, 0};
    }

private:
    bool avx2_;
};

}  // namespace flatten
