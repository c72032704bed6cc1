// The real programs checked through pipes, on Linux and under wine alike:
// what comes out of a run to the end, and what the reader of a pipe, or of
// the file the program writes, has while a program still waits for input.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "process.h"
#include "reference.h"
#include "whole_buffers.h"

namespace pipe_checks {

// A command line as a test's trace shows it, the programs without their folders.
inline std::string shown(const std::vector<std::string>& argv) {
    std::string s;
    for (const std::string& a : argv) s += " [" + a.substr(a.rfind('/') + 1) + "]";
    return s;
}

// Runs `argv` to the end on `in`: exactly `out`, nothing on standard error, success.
inline void expect_gives(const std::vector<std::string>& argv, const std::string& in, const std::string& out) {
    SCOPED_TRACE(shown(argv));
    process::Transcript result = process::run(argv, in);
    EXPECT_EQ(result.out, out);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(result.exit.exited && result.exit.code == 0);
}

// Bytes as a trace shows them, those that are not printable escaped.
inline std::string escaped(std::string_view bytes) {
    std::string s;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= ' ' && b < 127 && b != '\\') {
            s.push_back(c);
        } else {
            char code[5];
            std::snprintf(code, sizeof code, "\\x%02x", b);
            s += code;
        }
    }
    return s;
}

// `got` is `wanted`; if not, their sizes and where they part.
inline void expect_same(std::string_view got, std::string_view wanted, const char* what) {
    if (got == wanted) return;
    const size_t at =
        static_cast<size_t>(std::mismatch(got.begin(), got.end(), wanted.begin(), wanted.end()).first - got.begin());
    ADD_FAILURE() << what << ": " << got.size() << " bytes, not " << wanted.size() << "; from byte " << at << " \""
                  << escaped(got.substr(at, 20)) << "\", not \"" << escaped(wanted.substr(at, 20)) << "\"";
}

// Writes `bytes` into a child's input from a thread of the test's; a child
// gone before it read them shows in what it wrote, not as an exception that
// would end the test program.
inline void feed(int fd, const std::string& bytes) {
    try {
        process::write_all(fd, bytes);
    } catch (const std::exception&) {
    }
}

struct Held {
    std::vector<std::string> argv;
    std::string in;
    std::string released;  // arrives at once
    std::string rest;      // arrives only at the end
};

// The bytes a program writes as its reader gets them: unchanged here, with
// CRs added by the Windows runtime's text mode.
using Expected = std::function<std::string(std::string_view)>;
inline std::string as_written(std::string_view bytes) { return std::string(bytes); }

// A whole-buffer case, run by the program in the file `program`.
inline Held whole_buffer(const whole_buffers::Case& c, const std::string& program) {
    std::vector<std::string> argv = {program};
    if (c.program->model.counted) argv.push_back(std::to_string(c.count));
    reference::Stdio stdio(c.program->model, static_cast<size_t>(c.count));
    stdio.feed(c.input);
    return {argv, c.input, stdio.output.substr(0, c.released), stdio.output.substr(c.released)};
}

// `limit` is how long the program may take to write what it releases, and to
// read all it is given.
inline void check_held(const Held& c, const Expected& expected = as_written,
                       std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    SCOPED_TRACE(shown(c.argv) + " on " + std::to_string(c.in.size()) + " bytes \"" + escaped(c.in.substr(0, 20)) +
                 "\"");
    const std::string released = expected(c.released);
    process::Child child = process::spawn(c.argv);
    // From a thread, so that a program writing early cannot block the test.
    std::thread feeder([&] { feed(child.in, c.in); });
    // Whole buffers of output would drown the report: only where they differ.
    expect_same(process::read_some(child.out, released.size(), limit), released, "released at once");
    feeder.join();
    // Nothing more comes once the program has read all and waits for more.
    EXPECT_TRUE(process::drained(child.in, limit));
    EXPECT_TRUE(process::stays_quiet(child.out));
    child.close_input();
    expect_same(process::read_all(child.out), expected(c.rest), "at the end");
    process::Exit exit = process::wait(child);
    EXPECT_TRUE(exit.exited && exit.code == 0);
    child.close_output();
    close(child.err);
}

// Writes `pieces` one by one into the standard input of `argv`, which runs
// the program of `model`. Once the program has read each piece and waits for
// more, the reader of its output must have exactly what the model's stream
// had written by then; at the end, all the rest. `limit` is how long the
// program may take to read a piece and write what it releases.
inline void check_pauses(const std::vector<std::string>& argv, const reference::Model& model, size_t count,
                         const std::vector<std::string>& pieces, const Expected& expected = as_written,
                         std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    SCOPED_TRACE(shown(argv));
    reference::Stdio stdio(model, count);
    process::Child child = process::spawn(argv);
    size_t arrived = 0;  // of what the reader gets
    bool failed = false;
    for (size_t k = 0; k < pieces.size() && !failed; ++k) {
        const std::string& piece = pieces[k];
        SCOPED_TRACE("piece " + std::to_string(k) + " of " + std::to_string(piece.size()) + " bytes");
        stdio.feed(piece);
        const std::string due = expected(std::string_view(stdio.output).substr(0, stdio.written));
        // From a thread, so that a program writing early cannot block the test.
        std::thread feeder([&] { feed(child.in, piece); });
        const std::string got = process::read_some(child.out, due.size() - arrived, limit);
        feeder.join();
        const bool same = got == std::string_view(due).substr(arrived);
        expect_same(got, std::string_view(due).substr(arrived), "released");
        const bool read = process::drained(child.in, limit), quiet = process::stays_quiet(child.out);
        EXPECT_TRUE(read) << "the piece was not read";
        EXPECT_TRUE(quiet) << "more came than the model wrote";
        // Past a fault the rest would only repeat it.
        failed = !(same && read && quiet);
        arrived = due.size();
    }
    child.close_input();
    const std::string rest = process::read_all(child.out);
    if (!failed) expect_same(rest, std::string_view(expected(stdio.output)).substr(arrived), "at the end");
    process::Exit exit = process::wait(child);
    EXPECT_TRUE(exit.exited && exit.code == 0);
    child.close_output();
    close(child.err);
}

// How a program's standard output is a regular file: what the file holds
// before, and whether it is open for appending, as `>>` opens it, with the
// descriptor's own offset left at 0; else the offset is at its end.
struct File {
    std::string before;
    bool append;
};
// As a test's parameter: how many bytes came before, and how.
inline void PrintTo(const File& file, std::ostream* out) {
    *out << file.before.size() << " bytes before" << (file.append ? ", appended to" : "");
}

// The size of the file open on `fd`.
inline size_t size_of(int fd) {
    struct stat file;
    return fstat(fd, &file) == 0 ? static_cast<size_t>(file.st_size) : 0;
}

// Waits until the file on `fd` holds `size` bytes, or `limit` has passed;
// false if it has not grown that far.
inline bool grows_to(int fd, size_t size, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (size_of(fd) < size)
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
}

// True when the file on `fd` is still `size` bytes after `quiet`.
inline bool stays_at(int fd, size_t size, std::chrono::milliseconds quiet = std::chrono::milliseconds(300)) {
    std::this_thread::sleep_for(quiet);
    return size_of(fd) == size;
}

// What the file on `fd` holds from `from` to its end.
inline std::string contents(int fd, size_t from) {
    std::string all;
    char buf[65536];
    for (ssize_t n; (n = pread(fd, buf, sizeof buf, static_cast<off_t>(from + all.size()))) > 0;)
        all.append(buf, static_cast<size_t>(n));
    return all;
}

// check_pauses with standard output a regular file, read by the test as the
// program writes it: whenever the program waits for input, the file holds
// exactly what the model's stream had written by then behind what it held
// before; at the end, all of it.
inline void check_pauses_into_file(const std::vector<std::string>& argv, const reference::Model& model, size_t count,
                                   const std::vector<std::string>& pieces, const File& file,
                                   std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    SCOPED_TRACE(shown(argv) + " into a file of " + std::to_string(file.before.size()) + " bytes" +
                 (file.append ? ", appending" : ""));
    std::string name = testing::TempDir() + "flush_points_XXXXXX";
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    ASSERT_GE(fd, 0) << name;
    unlink(name.c_str());
    process::write_all(fd, file.before);
    if (file.append) {
        ASSERT_EQ(fcntl(fd, F_SETFL, O_APPEND), 0);
        ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
    }
    const size_t start = file.before.size();
    reference::Stdio stdio(model, count);
    process::Child child = process::spawn(argv, {process::End{}, process::End::of(fd)});
    size_t checked = 0;  // of what the file has
    bool failed = false;
    for (size_t k = 0; k < pieces.size() && !failed; ++k) {
        SCOPED_TRACE("piece " + std::to_string(k) + " of " + std::to_string(pieces[k].size()) + " bytes");
        stdio.feed(pieces[k]);
        const size_t due = stdio.written;
        std::thread feeder([&] { feed(child.in, pieces[k]); });
        const bool grew = grows_to(fd, start + due, limit);
        feeder.join();
        const bool read = process::drained(child.in, limit), quiet = stays_at(fd, start + due);
        EXPECT_TRUE(grew) << "the file holds " << size_of(fd) - start << " bytes, not " << due;
        EXPECT_TRUE(read) << "the piece was not read";
        EXPECT_TRUE(quiet) << "more came than the model wrote";
        const std::string got = contents(fd, start + checked);
        const bool same = got == std::string_view(stdio.output).substr(checked, due - checked);
        expect_same(got, std::string_view(stdio.output).substr(checked, due - checked), "released");
        failed = !(grew && read && quiet && same);
        checked = due;
    }
    child.close_input();
    process::Exit exit = process::wait(child);
    EXPECT_TRUE(exit.exited && exit.code == 0);
    if (!failed)
        expect_same(contents(fd, start + checked), std::string_view(stdio.output).substr(checked), "at the end");
    expect_same(contents(fd, 0).substr(0, start), file.before, "what the file held before");
    close(fd);
    close(child.err);
}

}  // namespace pipe_checks
