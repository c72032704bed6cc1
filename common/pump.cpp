// The pump: the rule between a source and a sink, with the output buffer
// that decides when what it produced is written.
#include "pump.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace filter {

int write_all(Sink& sink, std::span<const uint8_t> first, std::span<const uint8_t> second) {
    if (first.empty()) std::swap(first, second);
    while (!first.empty()) {
        Transfer sent = second.empty() ? sink.write(first) : sink.write_both(first, second);
        // What went out never goes again, even where the write then failed.
        if (sent.count < first.size()) {
            first = first.subspan(sent.count);
        } else {
            first = second.subspan(sent.count - first.size());
            second = {};
        }
        if (sent.error == 0) {
            // A write that moves nothing and reports nothing would be retried
            // for ever: it is taken, as careful tools take it, for a full device.
            if (sent.count == 0) return ENOSPC;
        } else if (would_block(sent.error)) {
            sink.wait();
        } else if (sent.error != EINTR) {
            return sent.error;
        }
    }
    return 0;
}

namespace {

// The output storage, a ring: what is not yet written starts at `start_` and
// runs on, past the end to the front, for `used_` bytes, so that writing a
// part of it moves nothing. Its last `held_` bytes are what a stdio stream
// with a buffer of `buffer_` bytes would still hold now: the bytes since the
// last flush point, less the whole buffers the stream would have written of
// them. Everything before them is due.
//
// The storage may be larger than the stream's buffer, and then a chunk's
// output fits behind the held bytes: the due bytes leave together at the
// wait, and a full storage writes one buffer's worth, so no tiny remainder
// of a chunk goes out on its own and wakes the reader for it. No write is
// much larger than a buffer either, so that a pipe of two buffers holds one
// while its reader takes the other.
//
// A write that leaves only a few held bytes, or none, moves them to the
// front: the free space is then one piece, which the rule fills in one call
// at its widest, and what is due next leaves in one plain write. The next
// write takes those bytes, so none is moved twice. Many held bytes stay where
// they are, as moving them would cost more than the wrap.
//
// Into a regular file, each write but the last before a wait ends where one
// of the file's buffers does, counted from where the sink says the first
// byte lands: the write after a short one takes only what reaches the next
// boundary. Into ext4 such writes took as little as 0.73 of the time of the
// same bytes cut as on a pipe (docs/performance.md, "Into a file on the
// disk"). A wrong start costs speed, not a byte.
class Output {
public:
    Output(Sink& sink, std::span<uint8_t> storage, size_t buffer, std::optional<uint64_t> file_position)
        : sink_(sink),
          storage_(storage),
          buffer_(buffer),
          in_file_(file_position.has_value()),
          phase_(in_file_ ? static_cast<size_t>(*file_position % buffer) : 0) {}

    // After the last byte, up to the end of the storage or to the first
    // byte, whichever comes first.
    std::span<uint8_t> space() const {
        const size_t size = storage_.size();
        if (used_ == size) return {};
        const size_t end = start_ + used_;
        return end < size ? storage_.subspan(end) : storage_.subspan(end - size, size - used_);
    }

    // A full buffer stays held until a byte comes that does not fit; then
    // the stream writes it whole and starts the next one with that byte.
    void add(const Step& step) {
        used_ += step.produced;
        const size_t since = step.flushed != 0 ? step.produced - step.flushed : held_ + step.produced;
        held_ = since <= buffer_ ? since : (since - 1) % buffer_ + 1;
    }

    // Writes what is due, before the program waits for input: a buffer at a
    // time, the first only up to a boundary, while an eighth of one or more
    // would be left after it.
    int settle() {
        for (size_t due = used_ - held_, cut; due >= (cut = to_boundary()) + buffer_ / small_rest_divisor; due -= cut)
            if (int error = emit(cut)) return error;
        return emit(used_ - held_);
    }

    // Makes room for the rule's next byte: one buffer's worth of what is
    // due, or a storage full of held bytes, which is then one whole buffer
    // that the next byte makes the stream write.
    int make_room() {
        if (held_ == used_) held_ = 0;
        return emit(std::min(used_ - held_, to_boundary()));
    }

    int flush_all() {
        held_ = 0;
        return settle();
    }

private:
    // What the next write may take to end on a buffer's boundary in the
    // file: a whole buffer anywhere but in a file after a short write.
    size_t to_boundary() const { return buffer_ - phase_; }

    // Writes the first `size` bytes, in one piece or two where they wrap.
    int emit(size_t size) {
        if (size == 0) return 0;
        const size_t first = std::min(size, storage_.size() - start_);
        if (int error = write_all(sink_, storage_.subspan(start_, first), storage_.first(size - first))) return error;
        used_ -= size;
        if (in_file_) phase_ = (phase_ + size) % buffer_;
        start_ += size;
        if (start_ >= storage_.size()) start_ -= storage_.size();
        if (start_ != 0 && used_ <= buffer_ / few_held_divisor) move_to_front();
        return 0;
    }

    // The part past the end goes first, behind where the rest will land; the
    // two never meet while the held bytes are at most half the storage.
    void move_to_front() {
        uint8_t* const front = storage_.data();
        const size_t before_end = std::min(used_, storage_.size() - start_);
        std::memmove(front + before_end, front, used_ - before_end);
        std::memmove(front, front + start_, before_end);
        start_ = 0;
    }

    static constexpr size_t few_held_divisor = 16;
    static_assert(few_held_divisor >= 2);
    static constexpr size_t small_rest_divisor = 8;

    Sink& sink_;
    std::span<uint8_t> storage_;
    size_t buffer_;
    bool in_file_;
    size_t phase_;  // where the next write starts in a buffer of the file; 0 outside a file
    size_t start_ = 0;
    size_t used_ = 0;
    size_t held_ = 0;
};

Result write_failure(int error) { return {error == EPIPE ? Outcome::reader_gone : Outcome::write_failed, error}; }

}  // namespace

Result pump(Rule& rule, Source& source, Sink& sink, std::span<uint8_t> input, std::span<uint8_t> output,
            size_t buffer) {
    Output out(sink, output, buffer, sink.file_position());
    const bool terminal = sink.is_terminal();
    const bool turns_in_place = rule.turns_in_place();
    for (;;) {
        // Such a rule's input is read straight to where its output goes,
        // when a whole input buffer fits there.
        const std::span<uint8_t> room = out.space();
        const bool in_place = turns_in_place && room.size() >= input.size();
        const std::span<uint8_t> into = in_place ? room.first(input.size()) : input;
        Transfer got = source.read(into);
        if (got.error != 0) {
            if (got.error == EINTR) continue;
            if (would_block(got.error)) {
                source.wait();
                continue;
            }
            // What was produced before the failure is still good output.
            if (int error = out.flush_all()) return write_failure(error);
            return {Outcome::read_failed, got.error};
        }
        if (got.count == 0) break;

        if (in_place) {
            out.add({got.count, got.count, rule.transform_in_place(into.first(got.count))});
        } else {
            for (auto chunk = input.first(got.count); !chunk.empty();) {
                auto space = out.space();
                if (space.empty()) {
                    if (int error = out.make_room()) return write_failure(error);
                    continue;
                }
                Step step = rule.transform(chunk, space);
                out.add(step);
                chunk = chunk.subspan(step.consumed);
            }
        }
        // About to wait for input: whatever is due must be out by now.
        if (int error = terminal ? out.flush_all() : out.settle()) return write_failure(error);
    }
    if (int error = out.flush_all()) return write_failure(error);
    return {Outcome::done, 0};
}

}  // namespace filter
