#include "harness.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace fuzzing {
namespace {

// Both tables are indexed by the low three bits of a script byte, so they need exactly eight
// entries. Their order is part of the input layout: moving an entry changes what stored inputs
// mean.
constexpr int read_errors[8] = {EINTR, EAGAIN, EIO, EISDIR, EWOULDBLOCK, EINTR, EAGAIN, EBADF};
constexpr int write_errors[8] = {EINTR, EAGAIN, ENOSPC, EIO, EPIPE, EWOULDBLOCK, EINTR, EAGAIN};

// Keeps the output of a program with a count small enough for many runs a
// second; a count above the output buffer's size already splits one byte's
// copies across writes.
constexpr size_t output_budget = 16 * 1024;

using filter::would_block;
// Errors that must end the run. EINTR is to be retried at once, and a would-block error after one
// wait.
bool is_hard(int error) { return error != 0 && error != EINTR && !would_block(error); }

// The run being checked, for the message when a check fails.
const Case* current = nullptr;
const programs::Tested* current_program = nullptr;

[[noreturn]] void fail(const char* format, ...) {
    std::fprintf(stderr,
                 "\nmismatch (%s, count %zu, read buffer %zu, output buffer %zu, %s, file at %lld, path %s, "
                 "%zu data bytes): ",
                 current_program->name, current->count, current->input_size, current->output_size,
                 current->terminal ? "terminal" : "not a terminal",
                 current->position ? static_cast<long long>(*current->position) : -1LL,
                 current->path_taken != nullptr ? current->path_taken->name : "the program's own",
                 current->data.size());
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    std::abort();
}

// Where `got` and `want` first differ, or npos.
size_t first_difference(std::string_view got, std::string_view want) {
    auto [g, w] = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    // When one text is a prefix of the other, this is the shorter one's length: "ab" against "abc"
    // gives 2. Callers that accept short output must therefore compare the result with its size.
    return g == got.end() && w == want.end() ? std::string_view::npos : static_cast<size_t>(g - got.begin());
}

// The tests run in this order so that neither subtraction goes below zero. With a 64-byte buffer
// and a size of 16, the last offset accepted is 48.
bool inside(const uint8_t* from, size_t size, std::span<const uint8_t> buffer) {
    return from >= buffer.data() && size <= buffer.size() &&
           static_cast<size_t>(from - buffer.data()) <= buffer.size() - size;
}

// The rule as the layer sees it, checking every step against the contract.
class Watched final : public filter::Rule {
public:
    // `written` is kept by reference, so `count` sees what the sink holds at that moment; the
    // string must outlive this object.
    Watched(filter::Rule& inner, const std::string& written, std::span<const uint8_t> output, size_t most)
        : inner_(inner), written_(written), output_(output), most_(most) {}

    // Consuming nothing is allowed, since one byte's copies may need several steps; producing
    // nothing is not.
    filter::Step transform(std::span<const uint8_t> in, std::span<uint8_t> out) override {
        if (in.empty() || out.empty())
            fail("the rule was called with %zu bytes in, %zu of room", in.size(), out.size());
        if (!inside(out.data(), out.size(), output_)) fail("the rule was given room outside the output buffer");
        filter::Step step = inner_.transform(in, out);
        if (step.consumed > in.size() || step.produced > out.size() || step.flushed > step.produced)
            fail("step out of bounds: consumed %zu of %zu, produced %zu of %zu, flushed %zu", step.consumed, in.size(),
                 step.produced, out.size(), step.flushed);
        // The layer writes a full buffer as soon as it needs room, which is
        // right only when the room is then used.
        if (step.produced == 0) fail("the rule produced nothing with %zu bytes of room", out.size());
        count(step.produced);
        return step;
    }

    bool turns_in_place() const override { return inner_.turns_in_place(); }

    size_t transform_in_place(std::span<uint8_t> bytes) override {
        if (!inner_.turns_in_place()) fail("a rule that does not turn in place was given its bytes in place");
        if (bytes.empty()) fail("the rule was given no bytes to turn in place");
        if (!inside(bytes.data(), bytes.size(), output_)) fail("the rule was given bytes outside the output buffer");
        const size_t flushed = inner_.transform_in_place(bytes);
        if (flushed > bytes.size()) fail("flushed %zu of %zu bytes turned in place", flushed, bytes.size());
        // In place, each byte becomes one byte, so the whole span counts as produced.
        count(bytes.size());
        return flushed;
    }

private:
    // Keeps the running total of output and takes the sink's total from it to find what the layer
    // still holds. With 300 bytes produced and 200 written, 100 are held, which a 64-byte buffer
    // could not do.
    void count(size_t produced) {
        produced_ += produced;
        // A rule that runs away would otherwise only show as memory running out.
        if (produced_ > most_) fail("%zu bytes produced, more than all the input can give", produced_);
        if (produced_ - written_.size() > output_.size())
            fail("%zu bytes held back, more than the buffer", produced_ - written_.size());
    }

    filter::Rule& inner_;
    const std::string& written_;
    std::span<const uint8_t> output_;
    size_t most_;
    size_t produced_ = 0;
};

// Past the end, `next` gives 0 and stays put, so an input of any length decodes. An empty one
// becomes one-byte buffers, a count of 1 and no data.
class Bytes {
public:
    explicit Bytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint8_t next() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
    std::span<const uint8_t> rest() const { return bytes_.subspan(std::min(at_, bytes_.size())); }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

}  // namespace

Case decode(std::span<const uint8_t> bytes) {
    Bytes in(bytes);
    Case c;
    c.input_size = size_t{in.next()} + 1;
    c.output_size = size_t{in.next()} + 1;
    const uint8_t flags = in.next();
    c.terminal = (flags & 1) != 0;
    if ((flags & 0x10) != 0) c.output_size *= 64;
    c.path = (flags >> 1) & 7u;
    if (const unsigned file = flags >> 5; file != 0) c.position = (file - 1) * uint64_t{1001};
    const size_t low = in.next(), high = in.next();
    c.count = (low | high << 8) + 1;
    std::vector<uint8_t> steps(in.next());
    for (uint8_t& step : steps) step = in.next();
    for (size_t m = in.next(); m > 0; --m) {
        const uint8_t answer = in.next();
        if (answer < 0xE0)
            c.answers.push_back({size_t{answer} + 1, 0});
        else if (answer < 0xEF)
            c.answers.push_back({});
        else if (answer == 0xEF)
            c.answers.push_back({0, 0});
        else
            c.answers.push_back({0, write_errors[answer & 7]});
    }
    const auto rest = in.rest();
    c.data.assign(reinterpret_cast<const char*>(rest.data()), rest.size());
    if (!c.data.empty()) c.count = std::max<size_t>(1, std::min(c.count, output_budget / c.data.size()));

    size_t at = 0;
    auto take = [&](size_t n) {
        n = std::min(n, c.data.size() - at);
        if (n > 0) c.reads.push_back({c.data.substr(at, n)});
        at += n;
    };
    bool cuts = false;
    for (uint8_t step : steps) {
        if (step >= 0xF0) {
            c.reads.push_back({"", read_errors[step & 7]});
        } else {
            take(size_t{step} + 1);
            cuts = true;
        }
    }
    if (!cuts) take(c.data.size());
    while (at < c.data.size())
        for (uint8_t step : steps)
            if (step < 0xF0) take(size_t{step} + 1);
    return c;
}

void check(const programs::Tested& program, Case& c) {
    if (c.path != 0) {
        c.path_taken = &program.paths[(c.path - 1) % program.paths.size()];
        if (!filter::cpu::supports(*c.path_taken)) return;
    }
    if (!program.model.counted) c.count = 2;
    std::vector<std::string> arguments;
    if (program.model.counted) arguments.push_back(std::to_string(c.count));
    filter::Rule& rule = programs::build(
        program, c.path_taken != nullptr ? *c.path_taken : filter::cpu::best(program.paths, filter::cpu::uncapped),
        arguments);
    current = &c;
    current_program = &program;

    memory_io::ScriptedSource source;
    source.pieces = c.reads;
    memory_io::RecordingSink sink;
    sink.answers = c.answers;
    sink.terminal = c.terminal;
    sink.position = c.position;
    std::vector<uint8_t> input(c.input_size), output(c.output_size);
    const size_t most = c.data.size() * (program.model.counted ? c.count : 1);
    Watched watched(rule, sink.written, output, most);

    reference::ReadByRead reads(program.model, c.count, c.output_size, c.terminal, c.data);
    const reference::Stdio& model = reads.stdio;

    int read_error = 0, write_error = 0;   // the failures handed out, once they are
    bool ended = false;                    // the source said end of input
    int source_waits = 0, sink_waits = 0;  // waits owed for EAGAIN
    size_t checked = 0;                    // bytes written that already matched

    source.on_read = [&] {
        if (write_error != 0) fail("read after a write failed with errno %d", write_error);
        if (read_error != 0) fail("read after a read failed with errno %d", read_error);
        if (source.waits != source_waits) fail("read again without waiting after EAGAIN");
        reads.feed_to(source.delivered);
        const std::string_view due = reads.due();
        if (sink.written.size() != due.size())
            fail("waiting for input after %zu bytes in: %zu bytes written, %zu due", reads.fed(), sink.written.size(),
                 due.size());
        const size_t at = first_difference(std::string_view(sink.written).substr(checked), due.substr(checked));
        if (at != std::string_view::npos) fail("output differs at byte %zu", checked + at);
        checked = due.size();

        if (source.pieces.empty()) {
            ended = true;
            return;
        }
        const int error = source.pieces.front().error;
        if (would_block(error)) ++source_waits;
        if (is_hard(error)) read_error = error;
    };
    sink.on_write = [&](std::span<const uint8_t> from) {
        if (write_error != 0) fail("write after a write failed with errno %d", write_error);
        if (sink.waits != sink_waits) fail("wrote again without waiting after EAGAIN");
        if (from.empty()) fail("an empty write");
        if (!inside(from.data(), from.size(), output)) fail("a write from outside the output buffer");

        if (sink.answers.empty()) return;
        const memory_io::Answer answer = sink.answers.front();
        if (would_block(answer.error)) ++sink_waits;
        if (is_hard(answer.error)) write_error = answer.error;
        // A write that moves nothing would be retried for ever.
        if (answer.error == 0 && answer.limit == 0) write_error = ENOSPC;
    };

    const filter::Result result = memory_io::pump(watched, source, sink, input, output);
    reads.feed_to(source.delivered);
    if (source.waits != source_waits || sink.waits != sink_waits)
        fail("%d waits for input and %d for output, want %d and %d", source.waits, sink.waits, source_waits,
             sink_waits);

    const size_t at = first_difference(sink.written, model.output);
    if (write_error != 0) {
        const auto outcome = write_error == EPIPE ? filter::Outcome::reader_gone : filter::Outcome::write_failed;
        if (result.outcome != outcome || result.error != write_error)
            fail("a write failed with errno %d, but pump gave outcome %d, errno %d", write_error, int(result.outcome),
                 result.error);
        // Only what was due may have gone out before the failure; at the end
        // of input, or after a failed read, all of it was.
        const bool all = ended || read_error != 0 || c.terminal;
        const size_t due = all ? model.output.size() : model.written;
        if (sink.written.size() > due) fail("%zu bytes written before the failure, %zu due", sink.written.size(), due);
        if (at != std::string_view::npos && at < sink.written.size()) fail("output differs at byte %zu", at);
        return;
    }
    if (read_error != 0) {
        if (result.outcome != filter::Outcome::read_failed || result.error != read_error)
            fail("a read failed with errno %d, but pump gave outcome %d, errno %d", read_error, int(result.outcome),
                 result.error);
    } else {
        if (result.outcome != filter::Outcome::done || result.error != 0)
            fail("pump gave outcome %d, errno %d, for a clean run", int(result.outcome), result.error);
        if (source.delivered != c.data.size()) fail("ended after %zu of %zu bytes in", source.delivered, c.data.size());
    }
    // Everything produced from what was read goes out, whether input ended or failed.
    if (at != std::string_view::npos)
        fail("output differs at byte %zu (%zu written, %zu expected)", at, sink.written.size(), model.output.size());
}

}  // namespace fuzzing
