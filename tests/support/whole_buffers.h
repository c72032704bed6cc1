// Output since the last flush point of exactly one or two whole buffers, or a
// byte more: what the reader of a pipe has while the program waits for input.
// Each program's cases come from its model: a run of held bytes, after a
// flush point where it has one, or one byte whose copies fill the buffer for
// a program with a count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "front.h"
#include "support/programs.h"
#include "support/reference.h"

namespace whole_buffers {

struct Case {
    const programs::Tested* program;
    int32_t count;  // for a program with a count
    std::string input;
    size_t released;  // bytes of output written before the input ends
};

// What a C stdio stream with a buffer of `buffer` bytes (glibc's putc and
// msvcrt's alike) has written of `held` bytes put after its last flush: a
// full buffer goes out only when the next byte does not fit. Worked out here
// apart from the model, which the unit tests check against it.
constexpr size_t written_of(size_t held, size_t buffer) { return held > buffer ? (held - 1) / buffer * buffer : 0; }

// `size` of the `held` bytes that put `each` bytes apiece, in turn.
inline std::string held_run(const reference::Model& model, size_t count, const std::string& held, size_t each,
                            size_t size) {
    std::string alike;
    for (char c : held)
        if (reference::effect(model, static_cast<uint8_t>(c), count).put.size() == each) alike.push_back(c);
    std::string run;
    for (size_t k = 0; k < size; ++k) run.push_back(alike[k % alike.size()]);
    return run;
}

// Bytes that text mode on Windows changes on the way in can be left out with
// `usable`.
inline std::vector<Case> cases(bool (*usable)(uint8_t) = reference::every_byte) {
    constexpr size_t n = filter::output_capacity;
    std::vector<Case> all;
    for (const programs::Tested& program : programs::all) {
        const reference::Model& model = program.model;
        for (int32_t count : model.counted ? std::vector<int32_t>{1, 2, 4} : std::vector<int32_t>{2}) {
            const auto copies = static_cast<size_t>(count);
            const reference::Sorted bytes = reference::sorted(model, copies, usable);
            if (bytes.held.empty()) continue;
            const size_t each = reference::effect(model, static_cast<uint8_t>(bytes.held[0]), copies).put.size();
            if (each == 0 || n % each != 0) continue;
            // Held bytes whose output fills one buffer.
            const size_t fill = n / each;
            all.push_back({&program, count, held_run(model, copies, bytes.held, each, fill), 0});
            // After a flush point, whose output goes at once.
            const std::string head = bytes.flushing.substr(0, 1);
            const size_t head_out =
                head.empty() ? 0 : reference::effect(model, static_cast<uint8_t>(head[0]), copies).put.size();
            for (size_t run : {fill, fill + 1, 2 * fill}) {
                if (head.empty() && run == fill) continue;
                all.push_back({&program, count, head + held_run(model, copies, bytes.held, each, run),
                               head_out + written_of(run * each, n)});
            }
        }
        // One byte's copies fill the buffer, or overflow it.
        if (model.counted) {
            const std::string held = reference::sorted(model, 2, usable).held;
            constexpr auto whole = static_cast<int32_t>(n);
            for (int32_t count : {whole, whole + 1, 2 * whole}) {
                if (held.empty()) break;
                const auto byte = static_cast<uint8_t>(held[0]);
                const size_t each = reference::effect(model, byte, static_cast<size_t>(count)).put.size();
                all.push_back({&program, count, std::string(1, held[0]), written_of(each, n)});
            }
        }
    }
    return all;
}

}  // namespace whole_buffers
