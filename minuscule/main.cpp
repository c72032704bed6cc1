#include "minuscule.h"

namespace {

constexpr filter::Program program{"minuscule", R"(Usage: minuscule
       minuscule --help | --version
Copies standard input to standard output with the capitals A to Z folded to
a to z. Every other byte passes unchanged; arguments are ignored.
Output is flushed after each byte that passes unchanged.
Exit status: 0 when all input was read and all output written, 1 when a read
or a write failed.
Manual: man minuscule (minuscule.txt beside the Windows programs).
)"};

}  // namespace

int main(int argc, char** argv) {
    minuscule::Minuscule rule;
    return filter::run(program, argc, argv, rule);
}
