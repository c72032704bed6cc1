// flatten: turns every line end into a space, so the input comes out as one
// line. It never flushes: output leaves when the buffer fills or at the end.
#pragma once

#include <algorithm>
#include <cstdint>

#include "bytewise.h"
#include "cpu.h"
#include "line_end.h"
#include "rule.h"

namespace flatten {

// CR and LF each become a space, so CR LF gives two and an empty line one more.
inline uint8_t join(uint8_t c) { return filter::is_line_end(c) ? uint8_t{' '} : c; }

class Flatten final : public filter::Rule {
public:
    static constexpr auto& paths = filter::bytewise_paths;

    explicit Flatten(filter::cpu::Isa isa)
        : join_(filter::for_path<paths>(isa, []<filter::cpu::Isa path>() { return &join_on<path>; })) {}

    filter::Step transform(std::span<const uint8_t> in, std::span<uint8_t> out) override {
        const size_t n = std::min(in.size(), out.size());
        join_(in.data(), out.data(), n);
        return {n, n, 0};
    }

private:
    template <filter::cpu::Isa path>
    static void join_on(const uint8_t* in, uint8_t* out, size_t n) {
        filter::map_bytes<path>(in, out, n, [](uint8_t c) { return join(c); });
    }

    void (*join_)(const uint8_t* in, uint8_t* out, size_t n);
};

// Made once the front has chosen its instruction set.
inline filter::Rule& build(filter::cpu::Isa isa, int, char**) { return filter::remake<Flatten>(isa); }

inline constexpr filter::Program program{
    .name = "flatten",
    .synopsis = "",
    .about = R"(Copies standard input to standard output with each line end (LF or CR)
turned into a space, so the whole input comes out as one line.
Output is never flushed: it leaves a full buffer at a time, and the rest at
the end.
)",
    .paths = Flatten::paths,
    .build = build,
};

}  // namespace flatten
