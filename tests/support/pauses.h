// Input in pieces, each written into a program's pipe while it waits for
// more, chosen from its model so that every program meets the same cases: a
// piece that ends right after a flush point, one that ends right before one,
// one with none, flush points alone, and pieces longer than a buffer. A
// program without flush points gets the same pieces without them.
#pragma once

#include <string>
#include <vector>

#include "front.h"
#include "support/reference.h"

namespace pauses {

inline std::vector<std::string> pieces(const reference::Model& model, size_t count,
                                       bool (*usable)(uint8_t) = reference::every_byte) {
    const reference::Sorted bytes = reference::sorted(model, count, usable);
    size_t next_held = 0, next_flushing = 0;
    // `size` of the bytes `from`, in turn, taking up where the last piece left off.
    auto take = [](const std::string& from, size_t& next, size_t size) {
        std::string s;
        for (size_t k = 0; !from.empty() && k < size; ++k) s.push_back(from[next++ % from.size()]);
        return s;
    };
    auto held = [&](size_t size) { return take(bytes.held, next_held, size); };
    auto flush = [&](size_t size) { return take(bytes.flushing, next_flushing, size); };
    std::vector<std::string> all;
    all.push_back(held(5) + flush(1));
    all.push_back(held(5));  // the next piece starts with a flush point
    all.push_back(flush(1) + held(3) + flush(1) + held(4));
    all.push_back(flush(3));
    // More than a read, and than an output buffer holds.
    all.push_back(held(filter::input_capacity + 100));
    all.push_back(held(filter::input_capacity + 100) + flush(1) + held(2));
    all.push_back(held(3));
    std::erase_if(all, [](const std::string& piece) { return piece.empty(); });
    return all;
}

}  // namespace pauses
