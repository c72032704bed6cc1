// Starting the real programs with real pipes, and watching what arrives.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

namespace process {

using std::chrono::milliseconds;

// How a child's standard input or output is connected.
struct End {
    enum Kind { pipe, fd, closed } kind = pipe;
    int descriptor = -1;  // for `fd`: given to the child as it is
    static End of(int descriptor) { return {fd, descriptor}; }
    static End none() { return {closed, -1}; }
};

struct Options {
    End input;
    End output;
    bool ignore_sigpipe = false;
    bool nonblocking = false;  // leave the child's pipe ends O_NONBLOCK
};

struct Child {
    pid_t pid = -1;
    int in = -1;   // our end of the child's standard input, when piped
    int out = -1;  // our end of the child's standard output, when piped
    int err = -1;  // our end of the child's standard error, always piped

    void close_input();
    void close_output();
};

struct Exit {
    bool exited = false;  // false: killed by `signal`, or still running at the deadline
    int code = -1;
    int signal = 0;
};

Child spawn(const std::vector<std::string>& argv, const Options& options = {});

// Starts the commands with each one's standard output on the next one's
// standard input; the first one's input and the last one's output are ours.
std::vector<Child> spawn_pipeline(const std::vector<std::vector<std::string>>& commands);

void write_all(int fd, const std::string& bytes);
// Reads until `size` bytes have come, the writer closes, or the time is up.
std::string read_some(int fd, size_t size, milliseconds limit = milliseconds(10000));
// Reads until end of file (or the time is up).
std::string read_all(int fd, milliseconds limit = milliseconds(20000));
// True once the reader of the pipe whose write end is `fd` has taken all that
// was written into it; false if it has not within `limit`.
bool drained(int fd, milliseconds limit = milliseconds(10000));
// True when nothing more arrives on `fd` within `quiet`.
bool stays_quiet(int fd, milliseconds quiet = milliseconds(300));
// Waits for the child to end; kills it if it outlives `limit`.
Exit wait(Child& child, milliseconds limit = milliseconds(20000));

// What a run to the end said, and how it ended.
struct Transcript {
    std::string out, err;
    Exit exit;
};
// Runs to the end with `input` on a pipe, collecting standard output and error.
Transcript run(const std::vector<std::string>& argv, const std::string& input);

// What the test saw of a child: how many bytes it read of the child's
// standard output, what of its standard error, and how it ended. The Windows
// tests' driver tells by it where wine failed to start a program.
struct Seen {
    std::vector<std::string> argv;
    size_t out = 0;
    std::string err;
    bool ended = false;  // whether `exit` is known
    Exit exit;
    pid_t pid = -1;
};
// Records the children started from now on, and forgets those before.
void watch();
// The children started since `watch`, those not yet waited for given a
// moment to end.
std::vector<Seen> seen();

}  // namespace process
