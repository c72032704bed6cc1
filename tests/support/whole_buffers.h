// Output since the last flush point of exactly one or two whole buffers, or a
// byte more: what the reader of a pipe has while the program waits for input.
// The counts are what a C stdio stream with a buffer of the same size writes
// (glibc's putc and msvcrt's alike): a full buffer goes out only when the next
// byte does not fit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "front.h"
#include "support/programs.h"

namespace whole_buffers {

struct Case {
    const programs::Tested* program;
    int32_t count;  // for a program with a count
    std::string input;
    size_t released;  // bytes of output written before the input ends
};

// `head`, then `size` times `c`.
inline std::string run_of(std::string_view head, size_t size, char c) {
    std::string s(head);
    s.append(size, c);
    return s;
}

inline std::vector<Case> cases() {
    const programs::Tested* stutter = &programs::named("stutter");
    const programs::Tested* minuscule = &programs::named("minuscule");
    const programs::Tested* flatten = &programs::named("flatten");
    constexpr size_t n = filter::output_capacity;
    constexpr int32_t whole = static_cast<int32_t>(n);
    return {
        {flatten, 2, run_of("", n, 'z'), 0},
        {flatten, 2, run_of("", n + 1, 'z'), n},
        {flatten, 2, run_of("", 2 * n, 'z'), n},
        {minuscule, 2, run_of("", n, 'Q'), 0},
        {minuscule, 2, run_of(".", n, 'Q'), 1},
        {minuscule, 2, run_of(".", n + 3, 'Q'), 1 + n},
        {minuscule, 2, run_of(".", 2 * n, 'Q'), 1 + n},
        {stutter, 2, run_of("", n / 2, 'z'), 0},
        {stutter, 2, run_of("", n, 'z'), n},
        {stutter, 4, run_of("\n", n / 4, 'z'), 1},
        {stutter, 4, run_of("\n", n / 2, 'z'), 1 + n},
        {stutter, 1, run_of("\n", n + 5, 'z'), 1 + n},
        // One byte's copies fill the buffer, or overflow it.
        {stutter, whole, "z", 0},
        {stutter, whole + 1, "z", n},
        {stutter, 2 * whole, "z", n},
    };
}

}  // namespace whole_buffers
