// stutter's count as the command line gives it and as the program reads
// it, written once for the unit, process and wine tests.
#pragma once

#include <cstdint>

namespace counts {

// Read as atoi reads it, but with the default for
// anything not positive and the largest count for anything larger.
struct Case {
    const char* text;
    int32_t count;
};

inline constexpr Case cases[] = {
    {"3", 3},
    {"1", 1},
    {"5x", 5},
    {"+3", 3},
    {" 7", 7},
    {"\t\n\v\f\r 8", 8},
    {"3.9", 3},
    {"0x10", 2},
    {"0", 2},
    {"-4", 2},
    {"x", 2},
    {"", 2},
    {"--3", 2},
    {"- 3", 2},
    {"007", 7},
    {"2147483647", INT32_MAX},
    {"2147483648", INT32_MAX},
    {"99999999999999999999999", INT32_MAX},
    {"-2147483649", 2},
    {"-99999999999999999999999", 2},
};

}  // namespace counts
