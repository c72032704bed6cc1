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

// The runtime turns some of the system's errors into EINVAL, a pipe whose
// reader has gone among them, and knows others by no errno value at all; the
// system's own error says what happened. None of these is EINTR or EAGAIN,
// so the layer never writes again what a failed write may have put out.
int errno_of(unsigned long os_error, int runtime_error) {
    switch (os_error) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
        case ERROR_PIPE_NOT_CONNECTED: return EPIPE;
        case ERROR_LOCK_VIOLATION:
        case ERROR_SHARING_VIOLATION: return EACCES;
        case ERROR_INVALID_HANDLE: return EBADF;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        case ERROR_WRITE_PROTECT: return EROFS;
        case ERROR_NOT_READY:
        case ERROR_CRC:
        case ERROR_SEEK:
        case ERROR_SECTOR_NOT_FOUND:
        case ERROR_WRITE_FAULT:
        case ERROR_READ_FAULT:
        case ERROR_GEN_FAILURE:
        case ERROR_IO_DEVICE:
        case ERROR_NETNAME_DELETED:
        case ERROR_UNEXP_NET_ERR: return EIO;
    }
    return runtime_error;
}

// The runtime's failed read or write on `fd`, as an errno value: from its
// _doserrno where it had the error from the system, else from the system's
// last error, which both start cleared.
enum class Direction { in, out };
template <typename Call>
Transfer transfer(Direction direction, int fd, Call call) {
    _doserrno = 0;
    ::SetLastError(ERROR_SUCCESS);
    const int n = call();
    if (n >= 0) return {static_cast<size_t>(n), 0};
    const unsigned long os_error = _doserrno != 0 ? _doserrno : ::GetLastError();
    // A write to a file that the system took only in part, as a full disk
    // does, it reports as a success; the runtime then fails it with EINVAL
    // of its own. Nothing else cuts a write to a disk file short.
    if (direction == Direction::out && os_error == ERROR_SUCCESS && errno == EINVAL &&
        ::GetFileType(reinterpret_cast<HANDLE>(::_get_osfhandle(fd))) == FILE_TYPE_DISK)
        return {0, ENOSPC};
    return {0, errno_of(os_error, errno)};
}

}  // namespace

Transfer read(int fd, uint8_t* into, size_t size) {
    return transfer(Direction::in, fd, [&] { return ::_read(fd, into, clamp(size)); });
}

Transfer write(int fd, const uint8_t* from, size_t size) {
    return transfer(Direction::out, fd, [&] { return ::_write(fd, from, clamp(size)); });
}

// The runtime has no gathered write: two, the second only once the first
// went whole. A failure of the second comes back at once with the first's
// count: it may have written part of its bytes, which must not go out twice.
Transfer write_both(int fd, const uint8_t* first, size_t first_size, const uint8_t* second, size_t second_size) {
    Transfer sent = write(fd, first, first_size);
    if (sent.error != 0 || sent.count < first_size || second_size == 0) return sent;
    Transfer more = write(fd, second, second_size);
    return {first_size + more.count, more.error};
}

// Standard handles here block; nothing reports "would block", so a wait is
// only reached on an odd handle, and a short sleep keeps that from spinning.
void wait_readable(int) { ::Sleep(1); }
void wait_writable(int) { ::Sleep(1); }

bool is_terminal(int fd) { return ::_isatty(fd) != 0; }

// Text mode turns each LF written into CR LF, so the count of bytes written
// says nothing of where in the file the next one lands: writes are cut as
// everywhere else.
int64_t file_position(int) { return -1; }

// A pipe's size is its creator's choice here.
void reserve_pipe(int, size_t) {}

}  // namespace sys
