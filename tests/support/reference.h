// Byte-at-a-time models of the three rules, and of what a reader of the
// output may have seen, to check the chunked implementation against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "front.h"

namespace reference {

// Which program's rule a model follows.
enum class Tool { stutter, minuscule, flatten };

// Each byte's output goes through a simulated C stdio stream with a buffer of
// `buffer` bytes, one putc at a time: a byte that does not fit writes the
// whole buffer first, and a flush point writes what the buffer holds.
struct Model {
    Model(Tool of, size_t repeat = 2, size_t buffer_size = filter::output_capacity)
        : program(of), count(repeat), buffer(buffer_size) {}

    Tool program;
    size_t count;  // stutter only
    size_t buffer;
    std::string output;  // everything produced
    size_t written = 0;  // how much of `output` the stream has written; the rest is in its buffer

    void feed(uint8_t c) {
        const bool line_end = c == '\n' || c == '\r';
        switch (program) {
            case Tool::stutter:
                for (size_t k = 0; k < (line_end ? 1 : count); ++k) put(c);
                if (line_end) flush();
                break;
            case Tool::minuscule:
                if (c >= 'A' && c <= 'Z') {
                    put(static_cast<uint8_t>(c + 32));
                } else {
                    put(c);
                    flush();
                }
                break;
            case Tool::flatten: put(line_end ? ' ' : c); break;
        }
    }
    void feed(std::string_view bytes) {
        for (char c : bytes) feed(static_cast<uint8_t>(c));
    }

private:
    void put(uint8_t c) {
        if (output.size() - written == buffer) flush();
        output.push_back(static_cast<char>(c));
    }
    void flush() { written = output.size(); }
};

// A run followed read by read: each time the program reads, the model takes
// the input handed out so far and tells what the reader of the output must
// hold by then, which is what the stream has written, or all of it on a
// terminal.
class ReadByRead {
public:
    ReadByRead(Tool tool, size_t count, size_t buffer, bool terminal, std::string_view input)
        : model(tool, count, buffer), terminal_(terminal), input_(input) {}

    // Feeds the model up to the first `delivered` bytes of the input.
    void feed_to(size_t delivered) {
        model.feed(input_.substr(fed_, delivered - fed_));
        fed_ = delivered;
    }
    std::string_view due() const {
        return std::string_view(model.output).substr(0, terminal_ ? model.output.size() : model.written);
    }
    size_t fed() const { return fed_; }

    Model model;

private:
    bool terminal_;
    std::string_view input_;
    size_t fed_ = 0;
};

}  // namespace reference
