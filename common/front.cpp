// The program front: the answers to --help and --version, the choice of the
// instruction set, and the pump between the standard streams, each failure
// told in one line.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "about.h"
#include "cpu.h"
#include "front.h"
#include "pump.h"
#include "sys.h"

namespace filter {
namespace {

// The ends the programs run between.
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
    Transfer write_both(std::span<const uint8_t> first, std::span<const uint8_t> second) override {
        return sys::write_both(sys::standard_output, first.data(), first.size(), second.data(), second.size());
    }
    void wait() override { sys::wait_writable(sys::standard_output); }
    bool is_terminal() override { return sys::is_terminal(sys::standard_output); }
    std::optional<uint64_t> file_position() override {
        const int64_t at = sys::file_position(sys::standard_output);
        if (at < 0) return std::nullopt;
        return static_cast<uint64_t>(at);
    }
};

// Text of at most `Size` bytes, cut short if need be.
template <size_t Size>
class Text {
public:
    Text(std::initializer_list<const char*> parts) { add(parts); }
    void add(std::initializer_list<const char*> parts) {
        for (const char* part : parts) add(part);
    }
    void add(const char* part) { add(part, std::strlen(part)); }
    void add(const char* part, size_t n) {
        if (n > Size - length_) n = Size - length_;
        std::memcpy(text_ + length_, part, n);
        length_ += n;
    }
    void add(char c) { add(&c, 1); }
    std::span<const uint8_t> bytes() const { return {reinterpret_cast<const uint8_t*>(text_), length_}; }
    const char* c_str() {
        text_[length_] = '\0';
        return text_;
    }

private:
    char text_[Size + 1];  // with room for the end of a C string
    size_t length_ = 0;
};

// One line on standard error, "name: what: why".
void report(const char* name, const char* what, const char* why) {
    Text<1024> line({name, ": ", what, ": ", why, "\n"});
    // One write, so the message is not interleaved with other programs' output;
    // if standard error is gone too there is nobody left to tell.
    auto bytes = line.bytes();
    (void)sys::write(sys::standard_error, bytes.data(), bytes.size());
}

// The answer to --help or --version, written as all output is.
int answer(const char* name, std::span<const uint8_t> text) {
    StandardOutput sink;
    int error = write_all(sink, text);
    if (error == 0) return 0;
    if (error != EPIPE) report(name, "write error", std::strerror(error));
    return 1;
}

// The names BYTE_FILTERS_ISA takes, as the registry lists them.
template <size_t Size>
void add_names(Text<Size>& text, const Program& program) {
    const char* separator = "";
    for (const cpu::Choice& path : program.paths.known) {
        text.add(separator);
        text.add(path.name);
        separator = ", ";
    }
}

int help(const Program& program) {
    Text<2048> text({"Usage: ", program.name, program.synopsis, "\n", program.about, "\nReads standard input only; ",
                     program.arguments,
                     "\n"
                     "\n"
                     "Options, as the first argument:\n"
                     "  --help     show this help and exit\n"
                     "  --version  show the version and the licence and exit\n"
                     "\n"
                     "Environment: ",
                     cpu::cap_variable, " names the widest instruction set to use, one of\n"});
    add_names(text, program);
    text.add(
        ".\n"
        "\n"
        "Exit status: 0 when all input was read and all output written; 1 when a read\n"
        "or a write failed, or when ");
    text.add(cpu::cap_variable);
    text.add(
        " names no instruction set above.\n"
        "\n");
    // Only a build told where bugs go says so.
    if (about::bug_reports[0] != '\0') text.add({"Report bugs at ", about::bug_reports, "\n"});
#ifdef _WIN32
    // The manual pages come as text files beside the programs.
    text.add("Full documentation: README.txt and ");
    text.add(program.name);
    text.add(".txt, beside this program.\n");
#else
    // man finds the page once it is installed; the build leaves it in man/.
    text.add({"Full documentation: man ", program.name, ", once installed; before that, in the\n",
              "build folder: man -l man/", program.name, ".1\n"});
#endif
    return answer(program.name, text.bytes());
}

int version(const Program& program) {
    Text<512> text({program.name, " (", about::package, ") ", about::version, "\nCopyright (C) ", about::copyright,
                    ".\nLicense: MIT <", about::license_url,
                    ">.\n"
                    "This is free software: you are free to change and redistribute it.\n"
                    "There is NO WARRANTY, to the extent permitted by law.\n"});
    return answer(program.name, text.bytes());
}

// How much of an unknown name the message shows; a longer one is cut, and
// the message still ends with the names it could have been.
constexpr size_t most_shown = 40;

// The letter after the backslash of $'...' that stands for `c`, if any.
char escaped(unsigned char c) {
    switch (c) {
        case '\a': return 'a';
        case '\b': return 'b';
        case 0x1b: return 'E';
        case '\f': return 'f';
        case '\n': return 'n';
        case '\r': return 'r';
        case '\t': return 't';
        case '\v': return 'v';
        case '\\': return '\\';
        case '\'': return '\'';
    }
    return 0;
}

// `value` as a shell would print it: "plain" when no byte in it is special
// there, else $'...' with every control byte, every byte past ASCII and the
// quote escaped, so that nothing in it reaches the terminal raw.
template <size_t Size>
void add_quoted(Text<Size>& text, const char* value) {
    const size_t length = std::strlen(value);
    const size_t shown = length < most_shown ? length : most_shown;
    const auto plain = [](unsigned char c) { return c >= ' ' && c <= '~' && std::strchr("\"\\$`!", c) == nullptr; };
    bool all_plain = true;
    for (size_t i = 0; i < shown; ++i) all_plain = all_plain && plain(static_cast<unsigned char>(value[i]));
    if (all_plain) {
        text.add('"');
        text.add(value, shown);
        text.add('"');
    } else {
        text.add("$'");
        for (size_t i = 0; i < shown; ++i) {
            const auto c = static_cast<unsigned char>(value[i]);
            if (const char named = escaped(c)) {
                text.add('\\');
                text.add(named);
            } else if (c >= ' ' && c <= '~') {
                text.add(static_cast<char>(c));
            } else {
                const char octal[] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + (c >> 3 & 7)),
                                      static_cast<char>('0' + (c & 7))};
                text.add(octal, sizeof octal);
            }
        }
        text.add('\'');
    }
    if (shown < length) text.add("...");
}

int run_rule(const char* name, Rule& rule) {
    // The output buffer starts half a page after the input's page offset: a
    // copy between addresses a multiple of 4 KiB apart stalls its loads behind
    // its stores.
    constexpr size_t stagger = 2048;
    constexpr size_t storage = output_storage(output_capacity);
    alignas(4096) static uint8_t buffers[input_capacity + stagger + storage];
    const std::span<uint8_t> input(buffers, input_capacity);
    const std::span<uint8_t> output(buffers + input_capacity + stagger, storage);
    sys::reserve_pipe(sys::standard_input, pipe_capacity);
    sys::reserve_pipe(sys::standard_output, pipe_capacity);
    StandardInput source;
    StandardOutput sink;
    Result result = pump(rule, source, sink, input, output, output_capacity);
    switch (result.outcome) {
        case Outcome::done: return 0;
        case Outcome::reader_gone: return 1;
        case Outcome::read_failed: report(name, "read error", std::strerror(result.error)); return 1;
        case Outcome::write_failed: report(name, "write error", std::strerror(result.error)); return 1;
    }
    return 1;
}

}  // namespace

int run(const Program& program, int argc, char** argv) {
    // Only the exact first argument asks; "--helpx" or a later "--help" is
    // left to the rule.
    if (argc >= 2 && std::strcmp(argv[1], "--help") == 0) return help(program);
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) return version(program);
    const char* wanted = std::getenv(cpu::cap_variable);
    const cpu::Cap cap = cpu::cap(program.paths.known, wanted);
    // A cap that names none of the paths is a mistake the user should hear
    // of, not a silent choice of some path.
    if (!cap.known) {
        Text<512> why({"unknown instruction set "});
        add_quoted(why, wanted);
        why.add(" (");
        add_names(why, program);
        why.add(")");
        report(program.name, cpu::cap_variable, why.c_str());
        return 1;
    }
    return run_rule(program.name, program.build(cpu::best(program.paths, cap), argc, argv));
}

}  // namespace filter
