#include <optional>

#include "front.h"
#include "minuscule.h"

namespace {

constexpr filter::Program program{
    .name = "minuscule",
    .synopsis = "",
    .about = R"(Copies standard input to standard output with the capitals A to Z folded to
a to z; every other byte passes unchanged.
Output is flushed after each byte that passes unchanged.
)",
    .paths = minuscule::Minuscule::paths,
};

// Made once the front has chosen its instruction set.
std::optional<minuscule::Minuscule> rule;

filter::Rule& build(filter::cpu::Isa isa, int, char**) { return rule.emplace(isa); }

}  // namespace

int main(int argc, char** argv) { return filter::run(program, argc, argv, build); }
