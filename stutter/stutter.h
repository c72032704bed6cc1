// stutter: writes every byte but a line end `count` times, and flushes after
// each line end so that a pipeline gets every finished line at once.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "filter.h"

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

// Only the first argument counts; further ones are ignored.
inline int32_t repeat_count(int argc, char** argv) {
    return argc >= 2 ? parse_count(argv[1]) : default_count;
}

class Stutter final : public filter::Rule {
public:
    explicit Stutter(int32_t count) : count_(static_cast<size_t>(count)) {}

    filter::Step transform(std::span<const uint8_t> in, std::span<uint8_t> out) override {
        size_t i = 0, o = 0, flushed = 0;
        while (i < in.size() && o < out.size()) {
            const uint8_t c = in[i];
            if (filter::is_line_end(c)) {
                out[o++] = c;
                flushed = o;
                ++i;
                continue;
            }
            // A large count may need many output buffers for one byte.
            const size_t copies = std::min(count_ - repeated_, out.size() - o);
            std::memset(out.data() + o, c, copies);
            o += copies;
            repeated_ += copies;
            if (repeated_ == count_) {
                repeated_ = 0;
                ++i;
            }
        }
        return {i, o, flushed};
    }

private:
    size_t count_;
    size_t repeated_ = 0;  // copies of the current byte already produced
};

}  // namespace stutter
