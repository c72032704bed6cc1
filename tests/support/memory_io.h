// In-memory ends for the streaming layer: a source that hands out scripted
// chunks and failures, and a sink that records what it was given.
#pragma once

#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pump.h"

namespace memory_io {

// One read's worth: bytes (possibly cut further by the read buffer's size),
// or an errno value.
struct Piece {
    std::string bytes;
    int error = 0;
};

class ScriptedSource final : public filter::Source {
public:
    std::deque<Piece> pieces;
    // Called at every read: the moment the program waits for input.
    std::function<void()> on_read;
    int waits = 0;
    size_t delivered = 0;                      // bytes handed out so far
    std::vector<const uint8_t*> destinations;  // where each read was asked to put its bytes

    filter::Transfer read(std::span<uint8_t> into) override {
        if (on_read) on_read();
        destinations.push_back(into.data());
        if (pieces.empty()) return {0, 0};
        Piece& next = pieces.front();
        if (next.error != 0) {
            int error = next.error;
            pieces.pop_front();
            return {0, error};
        }
        size_t n = std::min(into.size(), next.bytes.size());
        std::memcpy(into.data(), next.bytes.data(), n);
        next.bytes.erase(0, n);
        if (next.bytes.empty()) pieces.pop_front();
        delivered += n;
        return {n, 0};
    }
    void wait() override { ++waits; }
};

// Answers for successive writes: accept at most `limit` bytes, or fail with
// `error`, having moved `uncounted` bytes all the same, as a runtime's write
// that fills the disk half-way may. Once the script is used up every write
// is taken whole.
struct Answer {
    size_t limit = SIZE_MAX;
    int error = 0;
    size_t uncounted = 0;
};

class RecordingSink final : public filter::Sink {
public:
    std::string written;
    std::deque<Answer> answers;
    // Called at every write, before it is answered.
    std::function<void(std::span<const uint8_t>)> on_write;
    bool terminal = false;
    // Where the first byte lands in the file the sink stands for; none for
    // a pipe.
    std::optional<uint64_t> position;
    // Takes both pieces of a two-piece write at once, as writev does; the
    // answer's limit then counts across them.
    bool gathers = false;
    // Writes the two pieces in turn, each with its own answer, as a system
    // without gathered writes must.
    bool in_turn = false;
    int waits = 0;
    size_t calls = 0;
    size_t gathered = 0;  // two-piece writes taken as one

    filter::Transfer write(std::span<const uint8_t> from) override {
        if (on_write) on_write(from);
        ++calls;
        Answer answer;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        if (answer.error != 0) {
            written.append(reinterpret_cast<const char*>(from.data()), std::min(from.size(), answer.uncounted));
            return {0, answer.error};
        }
        size_t n = std::min(from.size(), answer.limit);
        written.append(reinterpret_cast<const char*>(from.data()), n);
        return {n, 0};
    }
    filter::Transfer write_both(std::span<const uint8_t> first, std::span<const uint8_t> second) override {
        if (in_turn) {
            filter::Transfer sent = write(first);
            if (sent.error != 0 || sent.count < first.size()) return sent;
            filter::Transfer more = write(second);
            return {first.size() + more.count, more.error};
        }
        if (!gathers) return write(first);
        ++gathered;
        std::string both(reinterpret_cast<const char*>(first.data()), first.size());
        both.append(reinterpret_cast<const char*>(second.data()), second.size());
        return write({reinterpret_cast<const uint8_t*>(both.data()), both.size()});
    }
    void wait() override { ++waits; }
    bool is_terminal() override { return terminal; }
    std::optional<uint64_t> file_position() override { return position; }
};

// The pump with an output storage of exactly one stream buffer, the
// smallest that works, which most tests take.
inline filter::Result pump(filter::Rule& rule, filter::Source& source, filter::Sink& sink, std::span<uint8_t> input,
                           std::span<uint8_t> output) {
    return filter::pump(rule, source, sink, input, output, output.size());
}

}  // namespace memory_io
