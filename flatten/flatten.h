// flatten: turns every line end into a space, so the input comes out as one
// line. It never flushes: output leaves when the buffer fills or at the end.
#pragma once

#include <algorithm>
#include <cstdint>

#include "filter.h"

namespace flatten {

// CR and LF each become a space, so CR LF gives two and an empty line one more.
class Flatten final : public filter::Rule {
public:
    filter::Step transform(std::span<const uint8_t> in, std::span<uint8_t> out) override {
        const size_t n = std::min(in.size(), out.size());
        for (size_t i = 0; i < n; ++i) out[i] = filter::is_line_end(in[i]) ? ' ' : in[i];
        return {n, n, 0};
    }
};

}  // namespace flatten
