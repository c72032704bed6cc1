// The line ends, which stutter leaves single and flushes after, and which
// flatten turns into spaces.
#pragma once

#include <cstdint>

namespace filter {

// Line feed and carriage return are both line ends, judged one at a time, so
// CR LF counts as two. A bitwise or, not ||: in the hot loops a branch here
// is mispredicted on text.
inline bool is_line_end(uint8_t c) { return (c == '\n') | (c == '\r'); }

}  // namespace filter
