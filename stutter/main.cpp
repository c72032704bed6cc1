#include "stutter.h"

namespace {

constexpr filter::Program program{"stutter", R"(Usage: stutter [COUNT]
       stutter --help | --version
Copies standard input to standard output, writing every byte but a line end
(LF or CR) COUNT times in a row. COUNT is read like atoi; when it is missing,
0, negative or not a number, it is 2. A first argument -- is skipped.
Output is flushed after each line end.
Exit status: 0 when all input was read and all output written, 1 when a read
or a write failed.
Manual: man stutter (stutter.txt beside the Windows programs).
)"};

}  // namespace

int main(int argc, char** argv) {
    stutter::Stutter rule(stutter::repeat_count(argc, argv));
    return filter::run(program, argc, argv, rule);
}
