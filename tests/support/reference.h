// Byte-at-a-time models of the programs' rules, and of what a reader of the
// output may have seen, to check the chunked implementation against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "front.h"

namespace reference {

// A C stdio stream with a buffer of `buffer` bytes, written to one putc at a
// time: a byte that does not fit writes the whole buffer first, and a flush
// writes what the buffer holds.
class Stream {
public:
    explicit Stream(size_t buffer) : buffer_(buffer) {}

    void put(uint8_t c) {
        if (output.size() - written == buffer_) flush();
        output.push_back(static_cast<char>(c));
    }
    void flush() { written = output.size(); }

    std::string output;  // everything put
    size_t written = 0;  // how much of `output` the stream has written; the rest is in its buffer

private:
    size_t buffer_;
};

// A program's rule one byte at a time: what it puts for the byte `c`, and
// where it flushes. `count` is the program's first argument, for a program
// that takes a count.
struct Model {
    void (*feed)(Stream& out, uint8_t c, size_t count);
    bool counted;
};

// What each program does with one byte.
inline void stutter_byte(Stream& out, uint8_t c, size_t count) {
    const bool line_end = c == '\n' || c == '\r';
    for (size_t k = 0; k < (line_end ? 1 : count); ++k) out.put(c);
    if (line_end) out.flush();
}

inline void minuscule_byte(Stream& out, uint8_t c, size_t) {
    if (c >= 'A' && c <= 'Z') {
        out.put(static_cast<uint8_t>(c + 32));
    } else {
        out.put(c);
        out.flush();
    }
}

inline void flatten_byte(Stream& out, uint8_t c, size_t) { out.put(c == '\n' || c == '\r' ? ' ' : c); }

// The models, one a program, under the program's name.
inline constexpr Model stutter{.feed = stutter_byte, .counted = true};
inline constexpr Model minuscule{.feed = minuscule_byte, .counted = false};
inline constexpr Model flatten{.feed = flatten_byte, .counted = false};

// A byte's part in a program's flush points: after a flushing byte the
// stream has written everything it was given; a held byte stays in its
// buffer. The model takes each byte on its own, so this holds wherever the
// byte comes.
struct Effect {
    std::string put;
    bool flushes;
};

inline Effect effect(const Model& model, uint8_t c, size_t count) {
    Stream out(SIZE_MAX);
    out.put(0);  // held, so that a flush shows even where the byte puts nothing
    model.feed(out, c, count);
    return {out.output.substr(1), out.written == out.output.size()};
}

inline bool every_byte(uint8_t) { return true; }

// The byte values that `usable` allows, in order, sorted by their effect.
struct Sorted {
    std::string held, flushing;
};

inline Sorted sorted(const Model& model, size_t count, bool (*usable)(uint8_t) = every_byte) {
    Sorted bytes;
    for (int value = 0; value < 256; ++value) {
        const auto c = static_cast<uint8_t>(value);
        if (usable(c)) (effect(model, c, count).flushes ? bytes.flushing : bytes.held).push_back(static_cast<char>(c));
    }
    return bytes;
}

// A model writing through a stdio stream, as the program writes through its
// output buffer.
struct Stdio : Stream {
    Stdio(const Model& of, size_t repeat = 2, size_t buffer_size = filter::output_capacity)
        : Stream(buffer_size), model(of), count(repeat) {}

    void feed(uint8_t c) { model.feed(*this, c, count); }
    void feed(std::string_view bytes) {
        for (char c : bytes) feed(static_cast<uint8_t>(c));
    }

    Model model;
    size_t count;  // for a program with a count
};

// A run followed read by read: each time the program reads, the model takes
// the input handed out so far and tells what the reader of the output must
// hold by then, which is what the stream has written, or all of it on a
// terminal.
class ReadByRead {
public:
    ReadByRead(const Model& model, size_t count, size_t buffer, bool terminal, std::string_view input)
        : stdio(model, count, buffer), terminal_(terminal), input_(input) {}

    // Feeds the model up to the first `delivered` bytes of the input.
    void feed_to(size_t delivered) {
        stdio.feed(input_.substr(fed_, delivered - fed_));
        fed_ = delivered;
    }
    std::string_view due() const {
        return std::string_view(stdio.output).substr(0, terminal_ ? stdio.output.size() : stdio.written);
    }
    size_t fed() const { return fed_; }

    Stdio stdio;

private:
    bool terminal_;
    std::string_view input_;
    size_t fed_ = 0;
};

}  // namespace reference
