#include "minuscule.h"

namespace {

constexpr filter::Program program{
    .name = "minuscule",
    .synopsis = "",
    .about = R"(Copies standard input to standard output with the capitals A to Z folded to
a to z; every other byte passes unchanged.
Output is flushed after each byte that passes unchanged.
)",
};

}  // namespace

int main(int argc, char** argv) {
    minuscule::Minuscule rule;
    return filter::run(program, argc, argv, rule);
}
