// minuscule: folds the capitals A to Z to small letters and passes every other
// byte unchanged, flushing after each unchanged byte.
#pragma once

#include <algorithm>
#include <cstdint>

#include "cpu.h"
#include "filter.h"
#include "scan.h"

namespace minuscule {

// A plain comparison of byte values: no locale or code page is consulted, so
// accented capitals and bytes 128 to 255 pass untouched.
inline bool is_capital(uint8_t c) { return static_cast<uint8_t>(c - 'A') < 26; }

// A loop the compiler turns into vector code: once for the build's baseline,
// once for AVX2, which folds twice the bytes per instruction.
FILTER_INLINE void fold(const uint8_t* in, uint8_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = in[i];
        out[i] = is_capital(c) ? static_cast<uint8_t>(c + ('a' - 'A')) : c;
    }
}
#if FILTER_X86
FILTER_TARGET("avx2") inline void fold_avx2(const uint8_t* in, uint8_t* out, size_t n) { fold(in, out, n); }
#endif

class Minuscule final : public filter::Rule {
public:
    Minuscule() : Minuscule(filter::cpu::best({filter::cpu::Isa::avx2})) {}
    explicit Minuscule(filter::cpu::Isa isa) : avx2_(isa == filter::cpu::Isa::avx2) {}

    filter::Step transform(std::span<const uint8_t> in, std::span<uint8_t> out) override {
        const size_t n = std::min(in.size(), out.size());
#if FILTER_X86
        if (avx2_)
            fold_avx2(in.data(), out.data(), n);
        else
#endif
            fold(in.data(), out.data(), n);
        // Every unchanged byte is a flush point; only the chunk's last one
        // matters, so look for it from the end.
        const size_t flushed = filter::through_last(in.data(), n, [](uint8_t c) { return !is_capital(c); });
        return {n, n, flushed};
    }

private:
    bool avx2_;
};

}  // namespace minuscule
