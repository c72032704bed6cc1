// What the fuzz targets, one a program, share: turning fuzz input into a run
// of the streaming layer, and checking that run against the program's
// byte-at-a-time model.
//
// Layout of an input (bytes past the end read as 0):
//
//   byte 0      read buffer size - 1                        (1 to 256)
//   byte 1      output buffer size - 1                      (1 to 256)
//   byte 2      bit 0: standard output is a terminal
//               bits 1-3: the rule's instruction set: 0 what the program
//               would pick here, k the rule's path k - 1 in its own list,
//               modulo the list's length; a run on a path this processor
//               lacks is skipped, not run on another path under its name
//               bit 4: the output buffer is 64 times the size in byte 1
//               (64 bytes to 16 KiB), room for the widest loops of large
//               counts
//               bits 5-7: k > 0: standard output is a regular file whose
//               first byte lands at (k - 1) * 1001, so that writes are
//               cut on its buffers; 0: a pipe
//   bytes 3, 4  count - 1, little-endian, which only a program with a
//               count reads                               (1 to 65536)
//   then        n, and n read steps
//   then        m, and m write answers
//   the rest    the data
//
// A read step below 0xF0 hands out that many bytes plus one; 0xF0 and above
// is a failed read, with errno from the low three bits: EINTR, EAGAIN, EIO,
// EISDIR, EWOULDBLOCK, EINTR, EAGAIN, EBADF. The steps run once as written;
// whatever data is left is then cut by their lengths again and again.
//
// A write answer below 0xE0 accepts at most that many bytes plus one, up to
// 0xEE the whole write, 0xEF none (without an error, which the layer must
// take as a full device); 0xF0 and above fails with EINTR, EAGAIN, ENOSPC, EIO,
// EPIPE, EWOULDBLOCK, EINTR, EAGAIN. Once the answers are used up every
// write is taken whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>

#include "cpu.h"
#include "pump.h"
#include "support/memory_io.h"
#include "support/programs.h"

namespace fuzzing {

struct Case {
    size_t count = 2;  // for a program with a count
    size_t input_size = 1;
    size_t output_size = 1;
    bool terminal = false;
    std::optional<uint64_t> position;  // in the file standard output is, if it is one
    // Every vector path of a rule is checked, not only the one this
    // processor would pick.
    unsigned path = 0;                                // 0: the program's own choice
    const filter::cpu::Choice* path_taken = nullptr;  // once the rule is made
    std::string data;
    std::deque<memory_io::Piece> reads;
    std::deque<memory_io::Answer> answers;
};

Case decode(std::span<const uint8_t> bytes);

// Runs the program's rule, on the case's path or on the one the program
// picks, over `c` through the real `filter::pump`, and aborts with a message
// on the first difference from the model. A path this processor lacks is
// skipped.
void check(const programs::Tested& program, Case& c);

}  // namespace fuzzing
