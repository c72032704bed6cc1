#include "process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace process {
namespace {

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// The test writes into children that may already be gone.
const bool sigpipe_ignored = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}();

void set_nonblocking(int fd) { check(fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) == 0, "fcntl"); }

// Waits up to `left` for `fd` to be readable; false when time ran out.
bool readable(int fd, std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) return false;
    pollfd p{fd, POLLIN, 0};
    int n;
    do n = poll(&p, 1, static_cast<int>(left.count()));
    while (n < 0 && errno == EINTR);
    return n > 0;
}

// The children since the last watch(), and which of them each descriptor
// of ours reads from (true: its standard error).
struct Record {
    bool on = false;
    std::mutex lock;
    std::vector<Seen> children;
    std::map<int, std::pair<size_t, bool>> reads;
};
Record& record() {
    static Record w;
    return w;
}

void watched(pid_t pid, const std::vector<std::string>& argv, int out, int err) {
    Record& w = record();
    std::lock_guard<std::mutex> hold(w.lock);
    if (!w.on) return;
    w.children.push_back({argv, 0, {}, false, {}, pid});
    if (out >= 0) w.reads[out] = {w.children.size() - 1, false};
    w.reads[err] = {w.children.size() - 1, true};
}

void unwatched(int fd) {
    Record& w = record();
    std::lock_guard<std::mutex> hold(w.lock);
    w.reads.erase(fd);
}

void arrived(int fd, const char* bytes, size_t n) {
    Record& w = record();
    std::lock_guard<std::mutex> hold(w.lock);
    auto at = w.reads.find(fd);
    if (at == w.reads.end()) return;
    Seen& child = w.children[at->second.first];
    if (!at->second.second) {
        child.out += n;
    } else if (child.err.size() < 4096) {
        child.err.append(bytes, std::min(n, 4096 - child.err.size()));
    }
}

void ended(pid_t pid, const Exit& exit) {
    Record& w = record();
    std::lock_guard<std::mutex> hold(w.lock);
    for (Seen& child : w.children)
        if (child.pid == pid) {
            child.ended = true;
            child.exit = exit;
        }
}

Exit status_of(int status) {
    if (WIFEXITED(status)) return {true, WEXITSTATUS(status), 0};
    return {false, -1, WTERMSIG(status)};
}

}  // namespace

void Child::close_input() {
    if (in >= 0) close(in);
    in = -1;
}

void Child::close_output() {
    if (out >= 0) {
        unwatched(out);
        close(out);
    }
    out = -1;
}

Child spawn(const std::vector<std::string>& argv, const Options& options) {
    (void)sigpipe_ignored;
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2];
    if (options.input.kind == End::pipe) check(pipe2(in, O_CLOEXEC) == 0, "pipe");
    if (options.output.kind == End::pipe) check(pipe2(out, O_CLOEXEC) == 0, "pipe");
    check(pipe2(err, O_CLOEXEC) == 0, "pipe");
    if (options.nonblocking) {
        if (in[0] >= 0) set_nonblocking(in[0]);
        if (out[1] >= 0) set_nonblocking(out[1]);
    }

    std::vector<char*> args;
#ifdef FILTERS_EMULATOR
    // A cross build's programs run under the emulator the build names.
    static const char* const emulator[] = {FILTERS_EMULATOR};
    for (const char* word : emulator) args.push_back(const_cast<char*>(word));
#endif
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = fork();
    check(pid >= 0, "fork");
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        auto connect = [](const End& end, int piped, int target) {
            if (end.kind == End::pipe) {
                dup2(piped, target);
            } else if (end.kind == End::fd) {
                dup2(end.descriptor, target);
            } else {
                close(target);
            }
        };
        dup2(err[1], 2);
        connect(options.input, in[0], 0);
        connect(options.output, out[1], 1);
        signal(SIGPIPE, options.ignore_sigpipe ? SIG_IGN : SIG_DFL);
        execv(args[0], args.data());
        _exit(127);
    }
    for (int fd : {in[0], out[1], err[1]})
        if (fd >= 0) close(fd);
    watched(pid, argv, out[0], err[0]);
    return {pid, in[1], out[0], err[0]};
}

std::vector<Child> spawn_pipeline(const std::vector<std::vector<std::string>>& commands) {
    std::vector<Child> children;
    End input;  // the first reads from a pipe of ours
    for (size_t k = 0; k < commands.size(); ++k) {
        int link[2] = {-1, -1};
        End output;  // the last writes into a pipe of ours
        if (k + 1 < commands.size()) {
            check(pipe2(link, O_CLOEXEC) == 0, "pipe");
            output = End::of(link[1]);
        }
        children.push_back(spawn(commands[k], {input, output}));
        if (input.kind == End::fd) close(input.descriptor);
        if (link[1] >= 0) close(link[1]);
        input = End::of(link[0]);
    }
    return children;
}

void write_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        check(n > 0, "write");
        done += static_cast<size_t>(n);
    }
}

std::string read_some(int fd, size_t size, milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    std::string got;
    char buf[65536];
    while (got.size() < size && readable(fd, deadline)) {
        ssize_t n = read(fd, buf, std::min(sizeof buf, size - got.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
        arrived(fd, buf, static_cast<size_t>(n));
    }
    return got;
}

std::string read_all(int fd, milliseconds limit) { return read_some(fd, SIZE_MAX, limit); }

bool drained(int fd, milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int left = 0;
        check(ioctl(fd, FIONREAD, &left) == 0, "ioctl");
        if (left == 0) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(milliseconds(2));
    }
}

bool stays_quiet(int fd, milliseconds quiet) { return !readable(fd, std::chrono::steady_clock::now() + quiet); }

Exit wait(Child& child, milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        pid_t r = waitpid(child.pid, &status, WNOHANG);
        if (r == child.pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, &status, 0);
            ended(child.pid, {});
            return {};
        }
        std::this_thread::sleep_for(milliseconds(5));
    }
    ended(child.pid, status_of(status));
    return status_of(status);
}

Transcript run(const std::vector<std::string>& argv, const std::string& input) {
    Child child = spawn(argv);
    // Feed from a thread so a large output cannot block the feeding.
    std::thread feeder([&] {
        try {
            write_all(child.in, input);
        } catch (const std::exception&) {
            // The child stopped reading; its exit status tells why.
        }
        child.close_input();
    });
    Transcript transcript;
    transcript.out = read_all(child.out);
    feeder.join();
    transcript.err = read_all(child.err);
    transcript.exit = wait(child);
    child.close_output();
    close(child.err);
    return transcript;
}

std::vector<Seen> seen() {
    Record& w = record();
    std::vector<pid_t> pids;
    {
        std::lock_guard<std::mutex> hold(w.lock);
        for (const Seen& child : w.children)
            if (!child.ended) pids.push_back(child.pid);
    }
    // A check that stopped early leaves its children unwaited: one that has
    // ended, or ends within the moment, says how; the others are killed, as
    // nothing is left to read them.
    auto deadline = std::chrono::steady_clock::now() + milliseconds(2000);
    for (pid_t pid : pids) {
        int status = 0;
        pid_t r;
        while ((r = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(5));
        if (r == pid) {
            ended(pid, status_of(status));
        } else if (r == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
    }
    std::lock_guard<std::mutex> hold(w.lock);
    return w.children;
}

void watch() {
    Record& w = record();
    std::lock_guard<std::mutex> hold(w.lock);
    w.on = true;
    w.children.clear();
    w.reads.clear();
}

}  // namespace process
