#include <optional>

#include "front.h"
#include "stutter.h"

namespace {

constexpr filter::Program program{
    .name = "stutter",
    .synopsis = " [COUNT]",
    .about = R"(Copies standard input to standard output, writing every byte but a line end
(LF or CR) COUNT times in a row. COUNT is read like atoi; when it is missing,
0, negative or not a number, it is 2. A first argument -- is skipped.
Output is flushed after each line end.
)",
    .paths = stutter::Stutter::paths,
    .arguments = "only the first argument, the count, is used.",
};

// Made once the front has chosen its instruction set.
std::optional<stutter::Stutter> rule;

filter::Rule& build(filter::cpu::Isa isa, int argc, char** argv) {
    return rule.emplace(stutter::repeat_count(argc, argv), isa);
}

}  // namespace

int main(int argc, char** argv) { return filter::run(program, argc, argv, build); }
