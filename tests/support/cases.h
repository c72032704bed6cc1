// Each program's own cases: the arguments of a command line, an input and the
// exact output. The rule runs them in-process on every path it has, and the
// program through real pipes, here and under wine.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace cases {

using namespace std::string_view_literals;

struct Case {
    std::string_view arguments;  // separated by spaces
    std::string_view in, out;
};

// The arguments one by one.
inline std::vector<std::string> words(std::string_view arguments) {
    std::vector<std::string> all;
    for (size_t at = 0; at < arguments.size();) {
        const size_t end = std::min(arguments.find(' ', at), arguments.size());
        all.emplace_back(arguments.substr(at, end - at));
        at = end + 1;
    }
    return all;
}

// The cases, one table a program, under the program's name.
inline constexpr Case stutter[] = {
    {"", "", ""},
    {"", "ab\n", "aabb\n"},
    {"3", "ab\n", "aaabbb\n"},
    {"1", "ab\r\n\tz", "ab\r\n\tz"},
    {"3 9", "a", "aaa"},
    {"", "a\r\n\n", "aa\r\n\n"},
    {"", "a\r\nb", "aa\r\nbb"},
    {"", " \t\f\v", "  \t\t\f\f\v\v"},
    {"", "last line", "llaasstt  lliinnee"},
    {"3", "\0\xff"sv, "\0\0\0\xff\xff\xff"sv},
    {"4", "\0"sv, "\0\0\0\0"sv},
    {"", "\x80\xC0\xC9\xDE\xFF", "\x80\x80\xC0\xC0\xC9\xC9\xDE\xDE\xFF\xFF"},
};

inline constexpr Case minuscule[] = {
    {"", "", ""},
    {"", "HeLLo, World 42!\n", "hello, world 42!\n"},
    {"", "@AZ[`az{", "@az[`az{"},
    {"-x ABC", "ABC\r\n", "abc\r\n"},
    {"", "\x80\xC0\xC9\xDE\xFF\0"sv, "\x80\xC0\xC9\xDE\xFF\0"sv},
};

inline constexpr Case flatten[] = {
    {"", "", ""},
    {"", "one\ntwo\n", "one two "},
    {"", "a\n\nb", "a  b"},
    {"", "one\r\ntwo\r\n", "one  two  "},
    {"-n x", "\t\f  x\n", "\t\f  x "},
    {"", "\x80\xC0\xC9\xDE\xFF\0"sv, "\x80\xC0\xC9\xDE\xFF\0"sv},
};

}  // namespace cases
