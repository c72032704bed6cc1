// minuscule's rule through the real layer, under any cut of its input and any
// behaviour of its output.
#include "harness.h"
#include "minuscule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::Case c = fuzzing::decode({data, size}, reference::Tool::minuscule);
    auto rule = fuzzing::make_rule<minuscule::Minuscule>(c);
    if (!rule) return 0;  // a path this processor lacks
    fuzzing::check(*rule, reference::Tool::minuscule, c);
    return 0;
}
