// A program's rule through the real layer, under any cut of its input and any
// behaviour of its output: the target of the program FILTERS_FUZZ_PROGRAM.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr const programs::Tested& program = programs::named(FILTERS_FUZZ_PROGRAM);
    fuzzing::Case c = fuzzing::decode({data, size});
    fuzzing::check(program, c);
    return 0;
}
