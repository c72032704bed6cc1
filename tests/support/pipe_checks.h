// What the reader of a pipe has while a program still waits for input,
// checked on the real program, on Linux and under wine alike.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <unistd.h>

#include "process.h"
#include "reference.h"
#include "whole_buffers.h"

namespace held {

struct Case {
    std::vector<std::string> argv;
    std::string in;
    std::string released;  // arrives at once
    std::string rest;      // arrives only at the end
};

// The bytes a program writes as its reader gets them: unchanged here, with
// CRs added by the Windows runtime's text mode.
using Expected = std::function<std::string(std::string_view)>;
inline std::string as_written(std::string_view bytes) { return std::string(bytes); }

// A whole-buffer case, run by the program at `path`.
inline Case whole_buffer(const whole_buffers::Case& c, const std::string& path) {
    std::vector<std::string> argv = {path};
    if (c.program == reference::Tool::stutter) argv.push_back(std::to_string(c.count));
    reference::Model model(c.program, static_cast<size_t>(c.count));
    model.feed(c.input);
    return {argv, c.input, model.output.substr(0, c.released), model.output.substr(c.released)};
}

// `limit` is how long the program may take to write what it releases, and to
// read all it is given.
inline void check(const Case& c, const Expected& expected = as_written,
                  std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
    std::string shown;
    for (const std::string& a : c.argv) shown += " [" + a.substr(a.rfind('/') + 1) + "]";
    SCOPED_TRACE(shown + " on " + std::to_string(c.in.size()) + " bytes \"" + c.in.substr(0, 20) + "\"");
    const std::string released = expected(c.released);
    process::Child child = process::spawn(c.argv);
    // From a thread, so that a program writing early cannot block the test.
    std::thread feeder([&] { process::write_all(child.in, c.in); });
    EXPECT_EQ(process::read_some(child.out, released.size(), limit), released);
    feeder.join();
    // Nothing more comes once the program has read all and waits for more.
    EXPECT_TRUE(process::drained(child.in, limit));
    EXPECT_TRUE(process::stays_quiet(child.out));
    child.close_input();
    EXPECT_EQ(process::read_all(child.out), expected(c.rest));
    process::Exit exit = process::wait(child);
    EXPECT_TRUE(exit.exited && exit.code == 0);
    child.close_output();
    close(child.err);
}

}  // namespace held
