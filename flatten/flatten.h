// flatten: turns every line end into a space, so the input comes out as one
// line. It never flushes: output leaves when the buffer fills or at the end.
#pragma once

#include <algorithm>
#include <cstdint>

#include "line_end.h"
#include "rule.h"
#include "simd/bytewise.h"
#include "simd/paths.h"

namespace flatten {

// CR and LF each become a space, so CR LF gives two and an empty line one more.
inline uint8_t join(uint8_t c) { return filter::is_line_end(c) ? uint8_t{' '} : c; }

class Flatten final : public filter::Rule {
public:
    static constexpr auto& paths = filter::simd::bytewise_paths;

    explicit Flatten(filter::simd::Path on)
        : join_(filter::simd::pick<paths>(on, []<filter::simd::Path path>() { return &join_on<path>; })) {}

    filter::Step transform(std::span<const uint8_t> in, std::span<uint8_t> out) override {
        const size_t n = std::min(in.size(), out.size());
        join_(in.data(), out.data(), n);
        return {n, n, 0};
    }

private:
    template <filter::simd::Path path>
    static void join_on(const uint8_t* in, uint8_t* out, size_t n) {
        filter::simd::map_bytes<path>(in, out, n, [](uint8_t c) { return join(c); });
    }

    void (*join_)(const uint8_t* in, uint8_t* out, size_t n);
};

// Made once the front has chosen its instruction set.
inline filter::Rule& build(const filter::cpu::Choice& path, int, char**) {
    return filter::remake<Flatten>(filter::simd::path_of(path));
}

inline constexpr filter::Program program{
    .name = "flatten",
    .synopsis = "",
    .about = R"(Copies standard input to standard output with each line end (LF or CR)
turned into a space, so the whole input comes out as one line.
Output is never flushed: it leaves a full buffer at a time, and the rest at
the end.
)",
    .paths = filter::simd::paths_of<Flatten::paths>,
    .build = build,
};

}  // namespace flatten
