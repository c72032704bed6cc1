// The program front: what every program's main calls.
#pragma once

#include <cstddef>

#include "about.h"
#include "rule.h"

namespace filter {

inline constexpr size_t input_capacity = about::buffer_size;
inline constexpr size_t output_capacity = about::buffer_size;
// What the programs grow their pipes to: two buffers' worth lets the
// neighbours run on while this program reads or writes a whole buffer.
inline constexpr size_t pipe_capacity = 2 * about::buffer_size;

// Runs the program and returns its exit status, deciding in this order: an
// exact first argument --help or --version writes the help or the version
// to standard output, and nothing is read; else BYTE_FILTERS_ISA, read once,
// must name a path or be unset or empty; then the path is chosen, the
// program builds its rule, and it runs from standard input to standard output. Any
// arguments but the first --help or --version are the rule's affair. A
// failure ends in one line on standard error, "name: what: why"; a reader
// that went away ends the program quietly.
int run(const Program& program, int argc, char** argv);

}  // namespace filter
