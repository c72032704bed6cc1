// The Windows programs under wine, through real pipes. Their standard streams
// are in the runtime's text mode: a CR LF pair comes in as LF, and every LF
// goes out as CR LF, so the cases differ from the Linux ones just there.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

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

std::string from_environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

const std::string wine = from_environment("WINE");

std::string file_of(const Tested& program) {
    return programs::file(from_environment("FILTERS_BIN_DIR"), program, ".exe");
}

const std::string stutter = file_of(programs::named("stutter"));
const std::string minuscule = file_of(programs::named("minuscule"));
const std::string flatten = file_of(programs::named("flatten"));

// A program and its arguments, started the way a shell starts a .exe here.
std::vector<std::string> under_wine(std::vector<std::string> argv) {
    argv.insert(argv.begin(), wine);
    return argv;
}

std::string byte_range(int from, int to) {
    std::string s;
    for (int c = from; c <= to; ++c) s.push_back(static_cast<char>(c));
    return s;
}

// The runtime's text mode adds a CR before each LF on the way out.
std::string with_crs(std::string_view bytes) {
    std::string s;
    for (char c : bytes) {
        if (c == '\n') s.push_back('\r');
        s.push_back(c);
    }
    return s;
}

// Wine starts slowly; a program is known to be running once it has answered.
const milliseconds startup_limit(20000);

// Wine itself, under load, now and then fails to start a process: it exits
// with status 1 before the program runs, having written nothing but, where
// WINEDEBUG lets it through, its own complaint. Anything else is the
// program's.
bool wine_did_not_start(const process::Seen& child) {
    return child.ended && child.exit.exited && child.exit.code == 1 && child.out == 0 &&
           (child.err.empty() || child.err.find("failed to map the shared user data") != std::string::npos);
}

// Runs a case, once more where it failed because wine did not start one of
// its processes, and counts those runs; every other failure stands.
class Retries {
public:
    void run(const std::function<void()>& check) {
        testing::TestPartResultArray failures;
        process::watch();
        {
            testing::ScopedFakeTestPartResultReporter held(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
            try {
                check();
            } catch (const std::exception& e) {
                ADD_FAILURE() << "exception: " << e.what();
            }
        }
        bool failed = false;
        for (int k = 0; k < failures.size(); ++k) failed = failed || failures.GetTestPartResult(k).failed();
        if (!failed) return;
        for (const process::Seen& child : process::seen())
            if (wine_did_not_start(child)) {
                ++count;
                std::printf("wine did not start%s (status 1, no output%s): the case runs again\n",
                            pipe_checks::shown(child.argv).c_str(), child.err.empty() ? "" : ", its complaint");
                check();
                return;
            }
        for (int k = 0; k < failures.size(); ++k) {
            const testing::TestPartResult& r = failures.GetTestPartResult(k);
            if (r.failed())
                ADD_FAILURE_AT(r.file_name() ? r.file_name() : "unknown file", r.line_number()) << r.message();
        }
    }

    int count = 0;
};

Retries retries;

// The count, at the end of the run.
class RetriesReport : public testing::Environment {
    void TearDown() override {
        if (retries.count != 0)
            std::printf("wine did not start a process %d times; each case ran again\n", retries.count);
    }
};
testing::Environment* const retries_report = testing::AddGlobalTestEnvironment(new RetriesReport);

void run_case(const std::function<void()>& check) { retries.run(check); }

TEST(WineDriver, TellsWineNotStartingFromTheProgramFailing) {
    const std::string complaint =
        "0024:err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018\n";
    struct Case {
        size_t out;
        std::string err;
        process::Exit exit;
        bool wine;
    };
    for (const Case& c :
         {Case{0, "", {true, 1, 0}, true}, Case{0, complaint, {true, 1, 0}, true},
          Case{0, "stutter: write error: Broken pipe\r\n", {true, 1, 0}, false}, Case{2, "", {true, 1, 0}, false},
          Case{0, "", {true, 0, 0}, false}, Case{0, "", {true, 2, 0}, false}, Case{0, "", {false, -1, 9}, false}}) {
        const process::Seen child{{wine}, c.out, c.err, true, c.exit, -1};
        EXPECT_EQ(wine_did_not_start(child), c.wine)
            << c.out << " bytes out, \"" << c.err << "\", status " << c.exit.code << ", signal " << c.exit.signal;
    }
}

// How many failures `check` reports.
int failures_of(const std::function<void()>& check) {
    testing::TestPartResultArray failures;
    {
        testing::ScopedFakeTestPartResultReporter held(testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS,
                                                       &failures);
        check();
    }
    int failed = 0;
    for (int k = 0; k < failures.size(); ++k) failed += failures.GetTestPartResult(k).failed();
    return failed;
}

// Stand-ins for wine: one that fails to start a first time, as wine does,
// then copies its input; one that always fails so; one whose program is
// wrong.
TEST(WineDriver, RunsACaseAgainOnceWhereWineDidNotStart) {
    char folder[] = "/tmp/wine_driver.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string marker = std::string(folder) + "/started";
    auto fake = [&](const char* script) { return std::vector<std::string>{"/bin/sh", "-c", script, "sh", marker}; };
    Retries mine;
    const char* once =
        "if [ -e \"$1\" ]; then exec cat; fi; : > \"$1\"; "
        "echo 'wine: failed to map the shared user data: c0000018' >&2; exit 1";
    EXPECT_EQ(failures_of([&] { mine.run([&] { pipe_checks::expect_gives(fake(once), "ab\n", "ab\n"); }); }), 0);
    EXPECT_EQ(mine.count, 1);
    EXPECT_GT(failures_of([&] { mine.run([&] { pipe_checks::expect_gives(fake("exit 1"), "ab\n", "ab\n"); }); }), 0);
    EXPECT_EQ(mine.count, 2) << "run again more than once";
    EXPECT_GT(failures_of([&] { mine.run([&] { pipe_checks::expect_gives(fake("echo ba"), "ab\n", "ab\n"); }); }), 0);
    EXPECT_EQ(mine.count, 2) << "a case that failed otherwise was run again";
    unlink(marker.c_str());
    rmdir(folder);
}

// Each program's own cases that text mode leaves alone on the way in: no CR,
// which a CR LF would lose, and no Ctrl-Z, which ends the input.
TEST(WineBytes, TheCasesOfEachProgram) {
    for (const Tested& program : programs::all)
        for (const cases::Case& c : program.cases) {
            if (c.in.find_first_of("\r\x1a") != std::string_view::npos) continue;
            std::vector<std::string> argv = cases::words(c.arguments);
            argv.insert(argv.begin(), file_of(program));
            run_case([&] { pipe_checks::expect_gives(under_wine(argv), std::string(c.in), with_crs(c.out)); });
        }
}

TEST(WineBytes, TextModeOnBothEnds) {
    struct Case {
        std::vector<std::string> argv;
        std::string in, out;
    };
    const std::string high = byte_range(128, 255);
    std::string high_twice;
    for (char c : high) high_twice.append(2, c);
    const std::vector<Case> cases = {
        {{stutter}, "ab\r\ncd\n", "aabb\r\nccdd\r\n"},
        // A CR on its own is no pair and passes untranslated.
        {{stutter}, "a\rb", "aa\rbb"},
        {{stutter}, high, high_twice},
        {{minuscule}, "HeLLo, World 42!\r\n", "hello, world 42!\r\n"},
        {{minuscule, "-x", "ABC"}, high + std::string(1, '\0'), high + std::string(1, '\0')},
        {{flatten}, "one\r\ntwo\r\n", "one two "},
        {{flatten}, "a\n\nb\rc", "a  b c"},
        {{flatten}, high + std::string(1, '\0'), high + std::string(1, '\0')},
        // Text mode reads a Ctrl-Z as the end of the input.
        {{minuscule},
         "AB\x1a"
         "CD\n",
         "ab"},
    };
    for (const Case& c : cases) run_case([&] { pipe_checks::expect_gives(under_wine(c.argv), c.in, c.out); });
}

// The count crosses the Windows command line intact.
TEST(WineBytes, TheCountReadLikeAtoi) {
    for (const counts::Case& c : counts::cases)
        if (c.count <= 100)
            run_case([&] {
                pipe_checks::expect_gives(under_wine({stutter, c.text}), "a", std::string(size_t(c.count), 'a'));
            });
}

TEST(WineBytes, APipelineOfAllThree) {
    run_case([] {
        std::vector<process::Child> chain =
            process::spawn_pipeline({under_wine({minuscule}), under_wine({stutter, "3"}), under_wine({flatten})});
        // Each program's text mode undoes the last one's: the CR LF that
        // minuscule writes reaches stutter as LF.
        process::write_all(chain.front().in, "Hi\r\nYo\n");
        chain.front().close_input();
        EXPECT_EQ(process::read_all(chain.back().out), "hhhiii yyyooo ");
        for (process::Child& child : chain) {
            process::Exit exit = process::wait(child);
            EXPECT_TRUE(exit.exited && exit.code == 0);
            EXPECT_EQ(process::read_all(child.err), "");
            child.close_output();
            close(child.err);
        }
    });
}

// The answers to --help and --version are written as all output is, so
// every line leaves in CR LF; the help points at the files beside the
// programs, as there is no man here.
TEST(WineBytes, HelpAndVersionInTextMode) {
    for (const Tested& program : programs::all) {
        const std::string name = program.name;
        for (const char* option : {"--help", "--version"}) {
            SCOPED_TRACE(name + " " + option);
            run_case([&] {
                process::Transcript result = process::run(under_wine({file_of(program), option}), "");
                EXPECT_TRUE(result.exit.exited && result.exit.code == 0);
                EXPECT_EQ(result.err, "");
                std::vector<std::string> lines;
                size_t start = 0;
                for (size_t end; (end = result.out.find("\r\n", start)) != std::string::npos; start = end + 2)
                    lines.push_back(result.out.substr(start, end - start));
                ASSERT_FALSE(lines.empty());
                EXPECT_EQ(start, result.out.size()) << "the text does not end in CR LF";
                for (const std::string& line : lines) {
                    EXPECT_LE(line.size(), 80u) << line;
                    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "a bare line end in: " << line;
                }
                if (option == std::string("--help")) {
                    EXPECT_EQ(lines.back(),
                              "Full documentation: README.txt and " + name + ".txt, beside this program.");
                    EXPECT_EQ(result.out.find("man "), std::string::npos) << result.out;
                } else {
                    EXPECT_EQ(lines.front(), name + " (" + filter::about::package + ") " + filter::about::version)
                        << result.out;
                }
            });
        }
    }
}

// Text mode would join a CR to the LF after it, and hold a CR that came
// last until the next byte, and it ends the input at a Ctrl-Z: the pieces
// leave both out.
bool untranslated(uint8_t c) { return c != '\r' && c != 0x1a; }

// Whenever a program waits for input, its reader has exactly what the
// model's stream had written by then, with text mode's CRs.
TEST(WineFlushes, AtEachPauseTheReaderHasWhatTheModelWrote) {
    for (const Tested& program : programs::all) {
        std::vector<std::string> argv = under_wine({file_of(program)});
        if (program.model.counted) argv.push_back("3");
        run_case([&] {
            pipe_checks::check_pauses(argv, program.model, 3, pauses::pieces(program.model, 3, untranslated), with_crs,
                                      startup_limit);
        });
        // Each program past a fault would wait out the limit once more.
        if (HasFailure()) return;
    }
}

// The buffer counts bytes before their CRs are added, as msvcrt's does.
TEST(WineFlushes, AFullBufferWaitsForOneMoreByte) {
    for (const whole_buffers::Case& c : whole_buffers::cases(untranslated)) {
        pipe_checks::Held h = pipe_checks::whole_buffer(c, file_of(*c.program));
        h.argv = under_wine(h.argv);
        run_case([&] { pipe_checks::check_held(h, with_crs, startup_limit); });
        // Each case past a fault would wait out the limit once more, and the
        // test would run into its timeout rather than fail.
        if (HasFailure()) return;
    }
}

TEST(WineFailures, AFailedWriteIsReported) {
    struct Case {
        End output;
        std::string err;
    };
    int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    for (const Case& c : {Case{End::of(full), "stutter: write error: No space left on device\r\n"},
                          Case{End::none(), "stutter: write error: Bad file descriptor\r\n"}}) {
        run_case([&] {
            process::Child child = process::spawn(under_wine({stutter}), {End{}, c.output});
            process::write_all(child.in, "ab\n");
            child.close_input();
            EXPECT_EQ(process::read_all(child.err), c.err);
            EXPECT_EQ(process::wait(child).code, 1);
            close(child.err);
        });
    }
    close(full);
}

TEST(WineFailures, AFailedReadIsReported) {
    int directory = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(directory, 0);
    run_case([&] {
        process::Child child = process::spawn(under_wine({minuscule}), {End::of(directory), End{}});
        EXPECT_EQ(process::read_all(child.out), "");
        std::string err = process::read_all(child.err);
        // What the error is called is the runtime's affair; the line is ours,
        // and standard error is in text mode too.
        EXPECT_EQ(err.rfind("minuscule: read error: ", 0), 0u) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        EXPECT_EQ(err.find('\r'), err.size() - 2) << err;
        EXPECT_EQ(process::wait(child).code, 1);
        child.close_output();
        close(child.err);
    });
    close(directory);
}

TEST(WineFailures, AReaderGoneEndsTheProgramQuietly) {
    run_case([] {
        process::Child child = process::spawn(under_wine({stutter, "1000000"}));
        process::write_all(child.in, "\n");
        ASSERT_EQ(process::read_some(child.out, 2, startup_limit), "\r\n") << "running";
        child.close_output();
        process::write_all(child.in, "ab\n");
        EXPECT_EQ(process::read_all(child.err), "");
        EXPECT_EQ(process::wait(child).code, 1);
        child.close_input();
        close(child.err);
    });
}

}  // namespace
