// The Windows side: the C runtime's own descriptor I/O, so standard streams
// keep the runtime's default text mode (CR LF in becomes LF, LF out becomes
// CR LF, and the rest of what that mode does) exactly as the runtime does it.
#include <cerrno>
#include <climits>
#include <cstdlib>

#include <io.h>
#include <windows.h>

#include "sys.h"

namespace sys {

namespace {

// The runtime counts in unsigned int; the layer never asks for more than a
// buffer, but a short transfer is always allowed, so clamp rather than wrap.
unsigned int clamp(size_t size) { return size > INT_MAX ? INT_MAX : static_cast<unsigned int>(size); }

// A pipe whose reader has gone fails with one of these, which the runtime
// reports as EINVAL; the layer knows that case as EPIPE, as on POSIX.
bool reader_gone(unsigned long os_error) {
    return os_error == ERROR_BROKEN_PIPE || os_error == ERROR_NO_DATA || os_error == ERROR_PIPE_NOT_CONNECTED;
}

}  // namespace

Transfer read(int fd, uint8_t* into, size_t size) {
    int n = ::_read(fd, into, clamp(size));
    if (n < 0) return {0, errno};
    return {static_cast<size_t>(n), 0};
}

Transfer write(int fd, const uint8_t* from, size_t size) {
    int n = ::_write(fd, from, clamp(size));
    if (n < 0) return {0, reader_gone(_doserrno) ? EPIPE : errno};
    return {static_cast<size_t>(n), 0};
}

// The runtime has no gathered write: two, the second only once the first
// went whole. A failure of the second is told by the next write.
Transfer write_both(int fd, const uint8_t* first, size_t first_size, const uint8_t* second, size_t second_size) {
    Transfer sent = write(fd, first, first_size);
    if (sent.error != 0 || sent.count < first_size || second_size == 0) return sent;
    Transfer more = write(fd, second, second_size);
    return {first_size + (more.error == 0 ? more.count : 0), 0};
}

// Standard handles here block; nothing reports "would block", so a wait is
// only reached on an odd handle, and a short sleep keeps that from spinning.
void wait_readable(int) { ::Sleep(1); }
void wait_writable(int) { ::Sleep(1); }

bool is_terminal(int fd) { return ::_isatty(fd) != 0; }

// A pipe's size is its creator's choice here.
void reserve_pipe(int, size_t) {}

}  // namespace sys
