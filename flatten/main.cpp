#include "flatten.h"

namespace {

constexpr filter::Program program{"flatten", R"(Usage: flatten
       flatten --help | --version
Copies standard input to standard output with each line end (LF or CR)
turned into a space, so the whole input comes out as one line. Arguments are
ignored.
Output is never flushed: it leaves a full buffer at a time, and the rest at the end.
Exit status: 0 when all input was read and all output written, 1 when a read
or a write failed.
Manual: man flatten (flatten.txt beside the Windows programs).
)"};

}  // namespace

int main(int argc, char** argv) {
    flatten::Flatten rule;
    return filter::run(program, argc, argv, rule);
}
