// The programs as users meet them: real processes, real pipes, a terminal,
// and the ways standard input and output can fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include "front.h"
#include "support/counts.h"
#include "support/pauses.h"
#include "support/pipe_checks.h"
#include "support/process.h"
#include "support/programs.h"
#include "support/reference.h"
#include "support/whole_buffers.h"

namespace {

using process::End;
using programs::Tested;
using std::chrono::milliseconds;

std::string file_of(const Tested& program) { return programs::file(FILTERS_BIN_DIR, program); }

const std::string stutter = file_of(programs::named("stutter"));
const std::string minuscule = file_of(programs::named("minuscule"));
const std::string flatten = file_of(programs::named("flatten"));

// The program's command line: its file, then `arguments`.
std::vector<std::string> command(const Tested& program, std::string_view arguments) {
    std::vector<std::string> argv = cases::words(arguments);
    argv.insert(argv.begin(), file_of(program));
    return argv;
}

TEST(Programs, GiveExactlyTheBytesOfTheirCases) {
    for (const Tested& program : programs::all)
        for (const cases::Case& c : program.cases)
            pipe_checks::expect_gives(command(program, c.arguments), std::string(c.in), std::string(c.out));
}

// Only an exact first --help or --version asks for them; "--" ends the
// options.
TEST(Programs, TakeOnlyAnExactFirstHelpOrVersionAsOptions) {
    struct Case {
        std::vector<std::string> argv;
        std::string in, out;
    };
    const Case cases[] = {
        {{stutter, "--helpx"}, "a", "aa"},          {{stutter, "3", "--help"}, "a", "aaa"},
        {{stutter, "-", "--version"}, "a", "aa"},   {{stutter, "--", "3"}, "a", "aaa"},
        {{stutter, "--", "--help"}, "a", "aa"},     {{minuscule, "--Help"}, "A", "a"},
        {{flatten, "x", "--version"}, "a\n", "a "},
    };
    for (const Case& c : cases) pipe_checks::expect_gives(c.argv, c.in, c.out);
}

// The count reaches the program as the command line gives it.
TEST(Programs, ReadTheCountLikeAtoi) {
    for (const counts::Case& c : counts::cases)
        if (c.count <= 100)
            pipe_checks::expect_gives({stutter, c.text}, "a\n", std::string(size_t(c.count), 'a') + "\n");
}

// The lines of `text`, each without its line end; a text that does not end
// in one gets an empty last line, which no expectation below accepts.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    if (start < text.size() || text.empty()) lines.push_back(text.substr(start));
    return lines;
}

TEST(Programs, AnswerHelpAndVersionWithoutReading) {
    for (const Tested& program : programs::all) {
        const std::string name = program.name;
        // What the help says of the command line.
        const std::string arguments = std::string("Reads standard input only; ") + program.arguments;
        for (const char* option : {"--help", "--version"}) {
            SCOPED_TRACE(name + " " + option);
            // Standard input stays open and empty: a program that read it
            // would wait to the deadline.
            process::Child child = process::spawn({file_of(program), option});
            const std::string out = process::read_all(child.out, milliseconds(5000));
            process::Exit exit = process::wait(child, milliseconds(5000));
            EXPECT_TRUE(exit.exited && exit.code == 0);
            EXPECT_EQ(process::read_all(child.err), "");
            ASSERT_EQ(out.back(), '\n');
            const std::vector<std::string> lines = lines_of(out);
            for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
            if (option == std::string("--version")) {
                // What the build says of the package; the rest is prose.
                using namespace filter::about;
                EXPECT_EQ(lines.front(), name + " (" + package + ") " + version);
                for (const char* part : {copyright, license_url})
                    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                            [&](const std::string& line) { return line.find(part) != line.npos; }))
                        << part << " in\n"
                        << out;
            } else {
                EXPECT_EQ(lines.front().rfind("Usage: " + name, 0), 0u) << out;
                EXPECT_NE(out.find("flushed"), std::string::npos) << out;
                // The page it names in the build folder is there.
                ASSERT_GE(lines.size(), 2u);
                EXPECT_EQ(lines[lines.size() - 2],
                          "Full documentation: man " + name + ", once installed; before that, in the");
                EXPECT_EQ(lines.back(), "build folder: man -l man/" + name + ".1");
                EXPECT_TRUE(std::ifstream(std::string(FILTERS_BIN_DIR) + "/../man/" + name + ".1"))
                    << "no man/" << name << ".1";
                // Whole lines, in order.
                size_t at = 0;
                for (const std::string& line :
                     {arguments, std::string("  --help "), std::string("  --version "),
                      std::string("Environment: BYTE_FILTERS_ISA "), std::string("Exit status: ")}) {
                    at = out.find("\n" + line, at);
                    EXPECT_NE(at, std::string::npos) << line << " in\n" << out;
                }
                // Where bugs go, only from a build that was told.
                const std::string bugs = std::string("\nReport bugs at ") + filter::about::bug_reports + "\n";
                if (*filter::about::bug_reports != '\0')
                    EXPECT_NE(out.find(bugs, at), std::string::npos) << out;
                else
                    EXPECT_EQ(out.find("Report bugs"), std::string::npos) << out;
                EXPECT_EQ(out.find("example.org"), std::string::npos) << "a placeholder address in\n" << out;
                // Its exit status names the unknown instruction set too.
                const size_t status = out.find("\nExit status: ");
                const std::string status_text = out.substr(status, out.find("\n\n", status) - status);
                EXPECT_NE(status_text.find("BYTE_FILTERS_ISA"), std::string::npos) << status_text;
            }
            child.close_input();
            close(child.err);
        }
    }
}

TEST(Programs, ChainInAPipeline) {
    std::vector<process::Child> chain = process::spawn_pipeline({{minuscule}, {stutter, "3"}, {flatten}});
    process::write_all(chain.front().in, "Hi\n");
    chain.front().close_input();
    EXPECT_EQ(process::read_all(chain.back().out), "hhhiii ");
    for (process::Child& child : chain) {
        process::Exit exit = process::wait(child);
        EXPECT_TRUE(exit.exited && exit.code == 0);
    }
}

// Whenever a program waits for input, its reader has exactly what the
// model's stream had written by then.
TEST(FlushPoints, AtEachPauseTheReaderHasWhatTheModelWrote) {
    for (const Tested& program : programs::all) {
        // A count other than the default, for a program that takes one.
        std::vector<std::string> argv = {file_of(program)};
        if (program.model.counted) argv.push_back("3");
        pipe_checks::check_pauses(argv, program.model, 3, pauses::pieces(program.model, 3));
    }
}

// The same into a regular file, read as the program writes it: at the file's
// start, appended to by `>>` after 1000 bytes, and after 1001 bytes a shell
// wrote before it, where the writes are cut on the file's buffers. A test
// for each, as each takes seconds of pauses.
class IntoAFile : public testing::TestWithParam<pipe_checks::File> {};

TEST_P(IntoAFile, AtEachPauseTheFileHoldsWhatTheModelWrote) {
    for (const Tested& program : programs::all) {
        std::vector<std::string> argv = {file_of(program)};
        if (program.model.counted) argv.push_back("3");
        pipe_checks::check_pauses_into_file(argv, program.model, 3, pauses::pieces(program.model, 3), GetParam());
    }
}

INSTANTIATE_TEST_SUITE_P(FlushPoints, IntoAFile,
                         testing::Values(pipe_checks::File{"", false}, pipe_checks::File{std::string(1000, '<'), true},
                                         pipe_checks::File{std::string(1001, '<'), false}),
                         [](const testing::TestParamInfo<pipe_checks::File>& file) {
                             return file.param.before.empty() ? std::string("AtItsStart")
                                    : file.param.append ? "AppendedAfter" + std::to_string(file.param.before.size())
                                                        : "WrittenAfter" + std::to_string(file.param.before.size());
                         });

// The flush points as each program's own rules name them, written out by
// hand, so that a model that drifted from them is caught here too.
TEST(FlushPoints, OutputAfterTheLastOneWaitsForTheEnd) {
    const pipe_checks::Held cases[] = {
        {{stutter}, "ab\ncd", "aabb\n", "ccdd"},
        {{stutter}, "ab", "", "aabb"},
        {{stutter}, "x\r", "xx\r", ""},
        {{minuscule}, "aB", "a", "b"},
        {{minuscule}, "x\nABC", "x\n", "abc"},
        {{minuscule}, "AB.", "ab.", ""},
        {{flatten}, "one\ntwo\n", "", "one two "},
    };
    for (const pipe_checks::Held& c : cases) pipe_checks::check_held(c);
}

TEST(FlushPoints, AFullBufferWaitsForOneMoreByte) {
    for (const whole_buffers::Case& c : whole_buffers::cases())
        pipe_checks::check_held(pipe_checks::whole_buffer(c, file_of(*c.program)));
}

// A person typing sees what each program made of their input at once, even
// where a pipe would hold it back.
TEST(Terminal, ShowsEverythingBeforeWaiting) {
    // Text after the last line end, and capitals after the last small letter.
    // A CR, as the terminal would turn an LF written to it into CR LF.
    const std::string in = "one\rtwo aBC";
    for (const Tested& program : programs::all) {
        reference::Stdio model(program.model);
        model.feed(in);
        int master, slave;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        fcntl(master, F_SETFD, FD_CLOEXEC);
        process::Child child = process::spawn({file_of(program)}, {End{}, End::of(slave)});
        close(slave);
        process::write_all(child.in, in);
        EXPECT_EQ(process::read_some(master, model.output.size()), model.output) << program.name;
        child.close_input();
        EXPECT_TRUE(process::wait(child).exited);
        close(master);
        close(child.err);
    }
}

TEST(Errors, AFailedWriteIsReportedOnce) {
    for (const Tested& program : programs::all) {
        // The answers to --help and --version fail as any output does.
        for (const char* option : {"", "--help", "--version"}) {
            const std::string name = program.name;
            SCOPED_TRACE(name + " " + option);
            int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
            ASSERT_GE(full, 0);
            std::vector<std::string> argv = {file_of(program)};
            if (*option != '\0') argv.push_back(option);
            process::Child child = process::spawn(argv, {End{}, End::of(full)});
            close(full);
            if (*option == '\0') process::write_all(child.in, "Some text\n");
            child.close_input();
            EXPECT_EQ(process::read_all(child.err), name + ": write error: No space left on device\n");
            process::Exit exit = process::wait(child);
            EXPECT_TRUE(exit.exited && exit.code == 1);
            close(child.err);
        }
    }
}

TEST(Errors, EndsThatCannotBeUsed) {
    struct Case {
        process::Options options;
        std::string message;  // after the program's name
    };
    int directory = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    const Case cases[] = {
        {{End::of(directory), End{}}, ": read error: Is a directory\n"},
        {{End::none(), End{}}, ": read error: Bad file descriptor\n"},
        {{End{}, End::none()}, ": write error: Bad file descriptor\n"},
    };
    for (const Tested& program : programs::all) {
        for (const Case& c : cases) {
            const std::string message = program.name + c.message;
            process::Child child = process::spawn({file_of(program)}, c.options);
            if (child.in >= 0) {
                process::write_all(child.in, "x\n");
                child.close_input();
            }
            EXPECT_EQ(process::read_all(child.err), message);
            process::Exit exit = process::wait(child);
            EXPECT_TRUE(exit.exited && exit.code == 1) << message;
            if (child.out >= 0) {
                EXPECT_EQ(process::read_all(child.out), "");
            }
            child.close_output();
            close(child.err);
        }
    }
    close(directory);
}

// stutter 2000000000 would otherwise write for hours into a pipe nobody reads.
TEST(Errors, AReaderThatGoesAwayEndsTheProgram) {
    for (bool ignored : {false, true}) {
        process::Options options;
        options.ignore_sigpipe = ignored;
        process::Child child = process::spawn({stutter, "2000000000"}, options);
        process::write_all(child.in, "ab\n");
        EXPECT_EQ(process::read_some(child.out, 1000), std::string(1000, 'a'));
        child.close_output();
        process::Exit exit = process::wait(child);
        if (ignored) {
            EXPECT_TRUE(exit.exited && exit.code == 1);
        } else {
            EXPECT_FALSE(exit.exited);
            EXPECT_EQ(exit.signal, SIGPIPE);
        }
        EXPECT_EQ(process::read_all(child.err), "");
        child.close_input();
        close(child.err);
    }
}

TEST(Errors, NonBlockingEndsLoseNothing) {
    std::string input;
    for (int i = 0; input.size() < 3'000'000; ++i) input += "Line " + std::to_string(i) + " OF TEXT\r\n";
    for (const Tested& program : programs::all) {
        process::Options options;
        options.nonblocking = true;
        process::Child child = process::spawn({file_of(program), "3"}, options);
        // Feed in small bursts and read slowly, so both ends keep running dry and full.
        std::thread feeder([&] {
            for (size_t at = 0; at < input.size(); at += 100'000) {
                process::write_all(child.in, input.substr(at, 100'000));
                std::this_thread::sleep_for(milliseconds(2));
            }
            child.close_input();
        });
        std::string out;
        for (std::string got; !(got = process::read_some(child.out, 50'000)).empty();) {
            out += got;
            std::this_thread::sleep_for(milliseconds(1));
        }
        feeder.join();
        reference::Stdio model(program.model, 3);
        model.feed(input);
        EXPECT_TRUE(out == model.output) << program.name << ": " << out.size() << " bytes";
        EXPECT_EQ(process::read_all(child.err), "");
        process::Exit exit = process::wait(child);
        EXPECT_TRUE(exit.exited && exit.code == 0);
        child.close_output();
        close(child.err);
    }
}

// The names BYTE_FILTERS_ISA takes on this architecture, in the registry's
// order; the texts test holds what users are told to the same list.
const std::vector<std::string> path_names = [] {
    std::vector<std::string> names;
    for (const filter::cpu::Choice& path : programs::all[0].paths.known) names.emplace_back(path.name);
    return names;
}();

// BYTE_FILTERS_ISA for the children started while it is in scope.
class Capped {
public:
    explicit Capped(const std::string& name) { setenv("BYTE_FILTERS_ISA", name.c_str(), 1); }
    ~Capped() { unsetenv("BYTE_FILTERS_ISA"); }
    Capped(const Capped&) = delete;
    Capped& operator=(const Capped&) = delete;
};

// Every byte value, every capital and small letter, line ends alone and in
// pairs, in runs longer than a vector block and mixed, past a whole read
// buffer so that the wide loops meet their ends in the middle of chunks. All
// of it but the mix comes first, for the large counts' shorter input.
std::string every_kind_of_byte() {
    std::string text;
    for (int c = 0; c < 256; ++c) text.push_back(static_cast<char>(c));
    for (int c = 255; c >= 0; --c) text.push_back(static_cast<char>(c));
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ@[`{abcdefghijklmnopqrstuvwxyz";
    for (const char* end : {"\n", "\r", "\r\n", "\n\n"}) text += letters + end;
    for (char c : letters) text += std::string(70, c) + "\n";
    uint32_t state = 12345;
    while (text.size() < filter::input_capacity + 1000) {
        state = state * 1103515245 + 12345;
        const uint32_t pick = state >> 8;
        // Letters and line ends more often than the other bytes.
        char c = static_cast<char>(pick % 256);
        if (pick % 5 == 0) c = letters[(pick >> 8) % letters.size()];
        if (pick % 11 == 0) c = (pick >> 8) % 2 == 0 ? '\n' : '\r';
        text.append((state >> 4) % 9 == 0 ? 100 : 1, c);
    }
    return text;
}

// Every path this processor has, forced, gives the bytes of the model. A
// name for a path the processor lacks caps the choice at one below it, which
// then runs twice.
TEST(IsaVariable, EveryPathTheProcessorHasGivesTheSameBytes) {
    // The counts of a program with one; 0 runs a program without one.
    const std::vector<int> counts = {1, 2, 3, 4, 5, 8, 9, 13, 16, 17, 24, 32, 33, 64, 65, 100};
    const std::string text = every_kind_of_byte();
    for (const std::string& path : path_names) {
        const Capped cap(path);
        for (const Tested& program : programs::all) {
            for (int count : program.model.counted ? counts : std::vector<int>{0}) {
                SCOPED_TRACE(std::string(program.name) + " " + std::to_string(count) + " on " + path);
                std::vector<std::string> argv = {file_of(program)};
                if (count != 0) argv.push_back(std::to_string(count));
                // Large counts on a shorter input, to stay quick.
                const std::string in = text.substr(0, count > 16 ? 20000 : text.size());
                reference::Stdio model(program.model, count != 0 ? static_cast<size_t>(count) : 2);
                model.feed(in);
                process::Transcript result = process::run(argv, in);
                EXPECT_TRUE(result.out == model.output) << "output differs from the model";
                EXPECT_EQ(result.err, "");
                EXPECT_TRUE(result.exit.exited && result.exit.code == 0);
            }
        }
    }
}

// A name the programs do not know ends them at once, input unread, with one
// line that shows the name as a shell would write it, cut if long, and then
// every name they know; asking for help or the version still works.
TEST(IsaVariable, AnUnknownNameEndsTheProgramBeforeItReads) {
    std::string names;
    for (const std::string& path : path_names) names += (names.empty() ? "" : ", ") + path;
    struct Case {
        std::string wanted, shown;
    };
    const Case cases[] = {
        {"foo", "\"foo\""},
        {"AVX2", "\"AVX2\""},
        {"avx2 ", "\"avx2 \""},
        {"sse2", "\"sse2\""},
        {"avx2\n", "$'avx2\\n'"},
        {"\x1b[31mred", "$'\\E[31mred'"},
        {"it's \xc3\xa9", "$'it\\'s \\303\\251'"},
        {std::string(300, 'v'), "\"vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv\"..."},
    };
    for (const Case& c : cases) {
        const Capped cap(c.wanted);
        for (const Tested& program : programs::all) {
            const std::string name = program.name;
            SCOPED_TRACE(name + " with " + c.shown);
            // Standard input stays open and empty: a program that read it
            // would wait to the deadline.
            process::Child child = process::spawn({file_of(program)});
            const std::string err = process::read_all(child.err, milliseconds(5000));
            process::Exit exit = process::wait(child, milliseconds(5000));
            EXPECT_TRUE(exit.exited && exit.code == 1);
            EXPECT_EQ(err, name + ": BYTE_FILTERS_ISA: unknown instruction set " + c.shown + " (" + names + ")\n");
            EXPECT_EQ(std::count_if(err.begin(), err.end(), [](char b) { return static_cast<unsigned char>(b) < ' '; }),
                      1)
                << "one line, and no other control byte";
            EXPECT_EQ(process::read_all(child.out), "");
            child.close_input();
            child.close_output();
            close(child.err);

            process::Transcript help = process::run({file_of(program), "--help"}, "");
            EXPECT_TRUE(help.exit.exited && help.exit.code == 0);
        }
    }
}

}  // namespace
