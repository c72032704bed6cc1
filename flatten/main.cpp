#include <optional>

#include "flatten.h"
#include "front.h"

namespace {

constexpr filter::Program program{
    .name = "flatten",
    .synopsis = "",
    .about = R"(Copies standard input to standard output with each line end (LF or CR)
turned into a space, so the whole input comes out as one line.
Output is never flushed: it leaves a full buffer at a time, and the rest at
the end.
)",
    .paths = flatten::Flatten::paths,
};

// Made once the front has chosen its instruction set.
std::optional<flatten::Flatten> rule;

filter::Rule& build(filter::cpu::Isa isa, int, char**) { return rule.emplace(isa); }

}  // namespace

int main(int argc, char** argv) { return filter::run(program, argc, argv, build); }
