// The little the filters need from the operating system, behind one seam so
// that each platform's own runtime does the work (POSIX calls here, the C
// runtime's descriptor I/O on Windows, which keeps its text-mode translation).
#pragma once

#include <cstddef>
#include <cstdint>

namespace sys {

// Result of a single read or write: `count` bytes moved, and `error` (an
// errno value) set if it failed; a failed write may have moved part of its
// bytes beyond `count`. A read of 0 bytes without error is end of input.
struct Transfer {
    size_t count;
    int error;
};

inline constexpr int standard_input = 0;
inline constexpr int standard_output = 1;
inline constexpr int standard_error = 2;

Transfer read(int fd, uint8_t* into, size_t size);
Transfer write(int fd, const uint8_t* from, size_t size);
// `first` then `second` in one call where the system gathers writes; where
// it cannot, a failure of `second` comes with the whole of `first` counted.
Transfer write_both(int fd, const uint8_t* first, size_t first_size, const uint8_t* second, size_t second_size);
// Blocks until `fd` is ready, for a descriptor its parent left non-blocking.
void wait_readable(int fd);
void wait_writable(int fd);
bool is_terminal(int fd);
// Where the next write to `fd` lands in its file, where `fd` is a regular
// file; -1 for anything else (a pipe, a terminal, a socket, a device) and
// wherever the system cannot tell.
int64_t file_position(int fd);
// Gives a pipe on `fd` room for at least `size` bytes where the system lets a
// program resize its pipes, and does nothing anywhere else. A pipe smaller
// than the writes through it makes both ends wait on each other per write.
void reserve_pipe(int fd, size_t size);

}  // namespace sys
