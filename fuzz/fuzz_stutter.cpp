// stutter's rule through the real layer, under any cut of its input and any
// behaviour of its output.
#include "harness.h"
#include "stutter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::Case c = fuzzing::decode({data, size}, reference::Tool::stutter);
    auto rule = fuzzing::make_rule<stutter::Stutter>(c, static_cast<int32_t>(c.count));
    if (!rule) return 0;  // a path this processor lacks
    fuzzing::check(*rule, reference::Tool::stutter, c);
    return 0;
}
