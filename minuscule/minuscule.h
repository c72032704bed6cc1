// minuscule: folds the capitals A to Z to small letters and passes every other
// byte unchanged, flushing after each unchanged byte.
#pragma once

#include <algorithm>
#include <cstdint>

#include "filter.h"

namespace minuscule {

// A plain comparison of byte values: no locale or code page is consulted, so
// accented capitals and bytes 128 to 255 pass untouched.
inline bool is_capital(uint8_t c) { return static_cast<uint8_t>(c - 'A') < 26; }

class Minuscule final : public filter::Rule {
public:
    filter::Step transform(std::span<const uint8_t> in, std::span<uint8_t> out) override {
        const size_t n = std::min(in.size(), out.size());
        for (size_t i = 0; i < n; ++i) {
            const uint8_t c = in[i];
            out[i] = is_capital(c) ? static_cast<uint8_t>(c + ('a' - 'A')) : c;
        }
        // Every unchanged byte is a flush point; only the chunk's last one
        // matters, so look for it from the end.
        size_t flushed = n;
        while (flushed > 0 && is_capital(in[flushed - 1])) --flushed;
        return {n, n, flushed};
    }
};

}  // namespace minuscule
