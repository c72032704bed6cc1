// The pump: a byte rule between a source and a sink, with the output buffer
// that decides when what it produced is written, and every read or write
// failure turned into one outcome.
//
// Output is held back exactly as a stdio stream with a buffer of the output's
// size would hold it: at each flush point the buffer is emptied, and a full
// buffer is written whole only when the next byte does not fit, so the
// program holds up to a whole buffer of what came after its last flush point.
// Writes are made lazily, once per chunk, which a reader of the pipe cannot
// tell apart from a putc per byte: before the program waits for more input it
// has written exactly what the stream would have. Between waits the writes
// may be cut anywhere, and the pump cuts them into whole buffers; into a
// regular file, into the file's own buffers: each ends on a multiple of the
// buffer size in the file, so that a short write at a wait leaves the later
// writes whole blocks of the file, not pieces of two. A rule
// that turns each byte into one in its place gets its input read straight
// into the output storage, so no chunk is copied from one buffer to another.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "rule.h"
#include "sys.h"

namespace filter {

// One read or write, as the platform reports it.
using Transfer = sys::Transfer;

// The failure that asks to wait and try again, under either of its names.
inline bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

class Source {
public:
    virtual Transfer read(std::span<uint8_t> into) = 0;
    virtual void wait() = 0;  // blocks until a read would not fail with EAGAIN

protected:
    ~Source() = default;
};

class Sink {
public:
    virtual Transfer write(std::span<const uint8_t> from) = 0;
    // `first` then `second` in one write where the sink can gather them; a
    // sink that cannot takes `first` alone, which is a short write, or
    // writes both in turn and reports a failure of `second` with the count
    // of `first`. What a failed write may have moved is never written again.
    virtual Transfer write_both(std::span<const uint8_t> first, std::span<const uint8_t> second) = 0;
    virtual void wait() = 0;  // blocks until a write would not fail with EAGAIN
    // A person watching a terminal sees each chunk's output as soon as it is
    // transformed, not only at the rule's flush points.
    virtual bool is_terminal() = 0;
    // Where in its file the sink's next byte lands, for a regular file;
    // none for a pipe, a terminal or anything else, where writes are cut by
    // the buffer alone. Only where the writes are cut depends on it, never
    // what has been written by each wait.
    virtual std::optional<uint64_t> file_position() = 0;

protected:
    ~Sink() = default;
};

enum class Outcome {
    done,         // all input read, all output written
    read_failed,  // input failed; what was produced before has been written
    write_failed,
    reader_gone,  // EPIPE: nobody will read the rest
};

struct Result {
    Outcome outcome;
    int error;  // errno value behind a failure
};

// Writes all of `first`, then all of `second`, however the sink splits or
// delays them; 0, or the errno value that stopped it.
int write_all(Sink& sink, std::span<const uint8_t> first, std::span<const uint8_t> second = {});

// The output storage for a stream buffer of `buffer` bytes: a chunk's output
// of up to a buffer fits behind a buffer of held bytes, so that each write but
// the last before a wait is a whole buffer.
constexpr size_t output_storage(size_t buffer) { return 2 * buffer; }

// Runs `rule` over everything `source` gives. `input` is the read buffer;
// `output` holds the output not yet written, and `buffer`, at most its size,
// is the stream buffer size that decides how much of it may be held back.
Result pump(Rule& rule, Source& source, Sink& sink, std::span<uint8_t> input, std::span<uint8_t> output, size_t buffer);

}  // namespace filter
