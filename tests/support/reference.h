// Byte-at-a-time models of the three rules, and of what a reader of the
// output may have seen, to check the chunked implementation against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "filter.h"

namespace reference {

enum class Program { stutter, minuscule, flatten };

// Each byte's output goes through a simulated C stdio stream with a buffer of
// `buffer` bytes, one putc at a time: a byte that does not fit writes the
// whole buffer first, and a flush point writes what the buffer holds.
struct Model {
    Model(Program of, size_t repeat = 2, size_t buffer_size = filter::output_capacity)
        : program(of), count(repeat), buffer(buffer_size) {}

    Program program;
    size_t count;  // stutter only
    size_t buffer;
    std::string output;  // everything produced
    size_t written = 0;  // how much of `output` the stream has written; the rest is in its buffer

    void feed(uint8_t c) {
        const bool line_end = c == '\n' || c == '\r';
        switch (program) {
            case Program::stutter:
                for (size_t k = 0; k < (line_end ? 1 : count); ++k) put(c);
                if (line_end) flush();
                break;
            case Program::minuscule:
                if (c >= 'A' && c <= 'Z') {
                    put(static_cast<uint8_t>(c + 32));
                } else {
                    put(c);
                    flush();
                }
                break;
            case Program::flatten: put(line_end ? ' ' : c); break;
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

}  // namespace reference
