#include "filter.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include "cpu.h"
#include "sys.h"

namespace filter {
namespace {

bool would_block(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// Writes all of `data`, however the sink splits or delays it. A write that
// moves nothing and reports nothing would be retried for ever: it is taken,
// as careful tools take it, for a full device.
int write_all(Sink& sink, const uint8_t* data, size_t size) {
    while (size > 0) {
        Transfer sent = sink.write({data, size});
        if (sent.error == 0) {
            if (sent.count == 0) return ENOSPC;
            data += sent.count;
            size -= sent.count;
        } else if (would_block(sent.error)) {
            sink.wait();
        } else if (sent.error != EINTR) {
            return sent.error;
        }
    }
    return 0;
}

// The output buffer. `held_` is what a stdio stream with a buffer of the same
// size would still hold now: the bytes since the last flush point, or since
// the buffer was last written whole. Everything before it is due.
class Output {
public:
    Output(Sink& sink, std::span<uint8_t> storage) : sink_(sink), storage_(storage) {}

    std::span<uint8_t> space() const { return storage_.subspan(used_); }

    // A step fits in the space, so the held bytes never outgrow the buffer:
    // a full one stays held until a byte does not fit.
    void add(const Step& step) {
        used_ += step.produced;
        held_ = step.flushed != 0 ? step.produced - step.flushed : held_ + step.produced;
    }

    // Writes what is due, before the program waits for input.
    int settle() { return emit(used_ - held_); }

    // Makes room for the rule's next byte. A buffer full of held bytes is
    // then written whole, as putc writes a full buffer.
    int make_room() {
        if (held_ == used_) held_ = 0;
        return emit(used_ - held_);
    }

    int flush_all() {
        held_ = 0;
        return emit(used_);
    }

private:
    int emit(size_t size) {
        if (size == 0) return 0;
        if (int error = write_all(sink_, storage_.data(), size)) return error;
        std::memmove(storage_.data(), storage_.data() + size, used_ - size);
        used_ -= size;
        return 0;
    }

    Sink& sink_;
    std::span<uint8_t> storage_;
    size_t used_ = 0;
    size_t held_ = 0;
};

Result write_failure(int error) { return {error == EPIPE ? Outcome::reader_gone : Outcome::write_failed, error}; }

class StandardInput final : public Source {
public:
    Transfer read(std::span<uint8_t> into) override { return sys::read(sys::standard_input, into.data(), into.size()); }
    void wait() override { sys::wait_readable(sys::standard_input); }
};

class StandardOutput final : public Sink {
public:
    Transfer write(std::span<const uint8_t> from) override {
        return sys::write(sys::standard_output, from.data(), from.size());
    }
    void wait() override { sys::wait_writable(sys::standard_output); }
    bool is_terminal() override { return sys::is_terminal(sys::standard_output); }
};

// A line of at most `Size` bytes made of `parts`, cut short if need be but
// always ending in a line end.
template <size_t Size>
struct Line {
    Line() = default;
    explicit Line(std::initializer_list<const char*> parts) {
        for (const char* part : parts) add(part);
        end();
    }
    void add(const char* part) {
        size_t n = std::strlen(part);
        if (n > Size - 1 - length) n = Size - 1 - length;
        std::memcpy(text + length, part, n);
        length += n;
    }
    void end() {
        if (text[length - 1] != '\n') text[length++] = '\n';
    }
    const uint8_t* data() const { return reinterpret_cast<const uint8_t*>(text); }

    char text[Size];
    size_t length = 0;
};

void report(const char* name, const char* what, int error) {
    Line<512> line({name, ": ", what, ": ", sys::describe(error), "\n"});
    // One write, so the message is not interleaved with other programs' output;
    // if standard error is gone too there is nobody left to tell.
    (void)sys::write(sys::standard_error, line.data(), line.length);
}

// The answer to --help or --version, written as all output is.
int answer(const char* name, const uint8_t* text, size_t size) {
    StandardOutput sink;
    int error = write_all(sink, text, size);
    if (error == 0) return 0;
    if (error != EPIPE) report(name, "write error", error);
    return 1;
}

}  // namespace

Result pump(Rule& rule, Source& source, Sink& sink, std::span<uint8_t> input, std::span<uint8_t> output) {
    Output out(sink, output);
    const bool terminal = sink.is_terminal();
    for (;;) {
        Transfer got = source.read(input);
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
        // About to wait for input: whatever is due must be out by now.
        if (int error = terminal ? out.flush_all() : out.settle()) return write_failure(error);
    }
    if (int error = out.flush_all()) return write_failure(error);
    return {Outcome::done, 0};
}

namespace {

int run_rule(const char* name, Rule& rule) {
    // A cap on the instruction sets that names none of them is a mistake the
    // user should hear of, not a silent choice of some path.
    if (const char* wanted = cpu::unknown_cap()) {
        Line<512> line;
        for (const char* part : {name, ": ", cpu::cap_variable, ": unknown instruction set \"", wanted, "\" ("})
            line.add(part);
        const char* separator = "";
        for (cpu::Isa isa : cpu::order) {
            line.add(separator);
            line.add(cpu::name(isa));
            separator = ", ";
        }
        line.add(")");
        line.end();
        (void)sys::write(sys::standard_error, line.data(), line.length);
        return 1;
    }
    // The output buffer starts half a page after the input's page offset: a
    // copy between addresses a multiple of 4 KiB apart stalls its loads behind
    // its stores.
    constexpr size_t stagger = 2048;
    alignas(4096) static uint8_t buffers[input_capacity + stagger + output_capacity];
    const std::span<uint8_t> input(buffers, input_capacity);
    const std::span<uint8_t> output(buffers + input_capacity + stagger, output_capacity);
    // Pipes that hold two buffers' worth let the neighbours run on while
    // this program reads or writes a whole buffer.
    sys::reserve_pipe(sys::standard_input, 2 * input_capacity);
    sys::reserve_pipe(sys::standard_output, 2 * output_capacity);
    StandardInput source;
    StandardOutput sink;
    Result result = pump(rule, source, sink, input, output);
    switch (result.outcome) {
        case Outcome::done: return 0;
        case Outcome::reader_gone: return 1;
        case Outcome::read_failed: report(name, "read error", result.error); return 1;
        case Outcome::write_failed: report(name, "write error", result.error); return 1;
    }
    return 1;
}

}  // namespace

int run(const Program& program, int argc, char** argv, Rule& rule) {
    // Only the exact first argument asks; "--helpx" or a later "--help" is
    // left to the rule, as it always was.
    if (argc >= 2 && std::strcmp(argv[1], "--help") == 0)
        return answer(program.name, reinterpret_cast<const uint8_t*>(program.usage), std::strlen(program.usage));
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        Line<256> line({program.name, " (", FILTERS_PACKAGE, ") ", FILTERS_VERSION, "\n"});
        return answer(program.name, line.data(), line.length);
    }
    return run_rule(program.name, rule);
}

}  // namespace filter
