#include <cerrno>
#include <cstring>

#include <poll.h>
#include <unistd.h>

#include "sys.h"

namespace sys {

filter::Transfer read(int fd, uint8_t* into, size_t size) {
    ssize_t n = ::read(fd, into, size);
    if (n < 0) return {0, errno};
    return {static_cast<size_t>(n), 0};
}

filter::Transfer write(int fd, const uint8_t* from, size_t size) {
    ssize_t n = ::write(fd, from, size);
    if (n < 0) return {0, errno};
    return {static_cast<size_t>(n), 0};
}

static void wait_for(int fd, short events) {
    pollfd p{fd, events, 0};
    // Any outcome, readiness, hang-up, error or a signal, is settled by the
    // next read or write, so the result here does not matter.
    (void)::poll(&p, 1, -1);
}

void wait_readable(int fd) { wait_for(fd, POLLIN); }
void wait_writable(int fd) { wait_for(fd, POLLOUT); }

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

const char* describe(int error) { return std::strerror(error); }

}  // namespace sys
