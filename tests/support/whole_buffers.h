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
#include "reference.h"

namespace whole_buffers {

struct Case {
    reference::Tool program;
    int32_t count;  // stutter only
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
    using reference::Tool;
    constexpr size_t n = filter::output_capacity;
    constexpr int32_t whole = static_cast<int32_t>(n);
    return {
        {Tool::flatten, 2, run_of("", n, 'z'), 0},
        {Tool::flatten, 2, run_of("", n + 1, 'z'), n},
        {Tool::flatten, 2, run_of("", 2 * n, 'z'), n},
        {Tool::minuscule, 2, run_of("", n, 'Q'), 0},
        {Tool::minuscule, 2, run_of(".", n, 'Q'), 1},
        {Tool::minuscule, 2, run_of(".", n + 3, 'Q'), 1 + n},
        {Tool::minuscule, 2, run_of(".", 2 * n, 'Q'), 1 + n},
        {Tool::stutter, 2, run_of("", n / 2, 'z'), 0},
        {Tool::stutter, 2, run_of("", n, 'z'), n},
        {Tool::stutter, 4, run_of("\n", n / 4, 'z'), 1},
        {Tool::stutter, 4, run_of("\n", n / 2, 'z'), 1 + n},
        {Tool::stutter, 1, run_of("\n", n + 5, 'z'), 1 + n},
        // One byte's copies fill the buffer, or overflow it.
        {Tool::stutter, whole, "z", 0},
        {Tool::stutter, whole + 1, "z", n},
        {Tool::stutter, 2 * whole, "z", n},
    };
}

}  // namespace whole_buffers
