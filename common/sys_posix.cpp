#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "sys.h"

namespace sys {

Transfer read(int fd, uint8_t* into, size_t size) {
    ssize_t n = ::read(fd, into, size);
    if (n < 0) return {0, errno};
    return {static_cast<size_t>(n), 0};
}

Transfer write(int fd, const uint8_t* from, size_t size) {
    ssize_t n = ::write(fd, from, size);
    if (n < 0) return {0, errno};
    return {static_cast<size_t>(n), 0};
}

Transfer write_both(int fd, const uint8_t* first, size_t first_size, const uint8_t* second, size_t second_size) {
    // iovec's pointers are not const, though writev only reads through them.
    iovec pieces[2] = {{const_cast<uint8_t*>(first), first_size}, {const_cast<uint8_t*>(second), second_size}};
    ssize_t n = ::writev(fd, pieces, 2);
    if (n < 0) return {0, errno};
    return {static_cast<size_t>(n), 0};
}

namespace {

void wait_for(int fd, short events) {
    pollfd p{fd, events, 0};
    // Any outcome, readiness, hang-up, error or a signal, is settled by the
    // next read or write, so the result here does not matter.
    (void)::poll(&p, 1, -1);
}

}  // namespace

void wait_readable(int fd) { wait_for(fd, POLLIN); }
void wait_writable(int fd) { wait_for(fd, POLLOUT); }

bool is_terminal(int fd) { return ::isatty(fd) == 1; }

int64_t file_position(int fd) {
    struct stat file;
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) return -1;
    // Opened for appending (`>>`), the offset stays where it was until the
    // first write moves it to the end, which is where every write lands.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_APPEND) != 0) return file.st_size;
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    return at < 0 ? -1 : static_cast<int64_t>(at);
}

void reserve_pipe(int fd, size_t size) {
#ifdef F_SETPIPE_SZ
    // Only ever larger. Not a pipe, or over the user's quota: nothing to do.
    const int now = ::fcntl(fd, F_GETPIPE_SZ);
    if (now >= 0 && static_cast<size_t>(now) < size) (void)::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(size));
#else
    (void)fd;
    (void)size;
#endif
}

}  // namespace sys
