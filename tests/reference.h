// Byte-at-a-time models of the three rules, and of what a reader of the
// output may have seen, to check the chunked implementation against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace reference {

enum class Program { stutter, minuscule, flatten };

// Output so far and where it was last flushed, as if every byte were read,
// written and flushed on its own.
struct Model {
    Model(Program of, size_t repeat = 2) : program(of), count(repeat) {}

    Program program;
    size_t count;  // stutter only
    std::string output;
    size_t flushed = 0;

    void feed(uint8_t c) {
        const bool line_end = c == '\n' || c == '\r';
        switch (program) {
            case Program::stutter:
                output.append(line_end ? 1 : count, static_cast<char>(c));
                if (line_end) flushed = output.size();
                break;
            case Program::minuscule:
                if (c >= 'A' && c <= 'Z') {
                    output.push_back(static_cast<char>(c + 32));
                } else {
                    output.push_back(static_cast<char>(c));
                    flushed = output.size();
                }
                break;
            case Program::flatten: output.push_back(line_end ? ' ' : static_cast<char>(c)); break;
        }
    }
    void feed(std::string_view bytes) {
        for (char c : bytes) feed(static_cast<uint8_t>(c));
    }

    // How much a stdio stream with a `buffer`-byte buffer has written by now:
    // everything up to the last flush, then only whole buffers.
    size_t due(size_t buffer) const { return output.size() - (output.size() - flushed) % buffer; }
};

}  // namespace reference
