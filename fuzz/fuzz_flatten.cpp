// flatten's rule through the real layer, under any cut of its input and any
// behaviour of its output.
#include "flatten.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::Case c = fuzzing::decode({data, size}, reference::Tool::flatten);
    auto rule = fuzzing::make_rule<flatten::Flatten>(c);
    if (!rule) return 0;  // a path this processor lacks
    fuzzing::check(*rule, reference::Tool::flatten, c);
    return 0;
}
