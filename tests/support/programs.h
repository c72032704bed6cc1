// The programs under test, each once: its name, which is also its file's
// name in the folder of the built programs, and the model it is checked
// against. The unit, process and wine tests take the programs from here,
// and the shell tests read the names from these lines (helpers.sh).
#pragma once

#include <string>
#include <string_view>

#include "reference.h"

namespace programs {

using reference::Tool;

struct Program {
    const char* name;
    Tool model;
};

inline constexpr Program all[] = {
    {"stutter", Tool::stutter},
    {"minuscule", Tool::minuscule},
    {"flatten", Tool::flatten},
};

inline const char* name(Tool model) {
    for (const Program& program : all)
        if (program.model == model) return program.name;
    return "unknown";
}

// The program's file in the folder `bin`; `suffix` ".exe" for Windows'.
inline std::string file(std::string_view bin, Tool model, std::string_view suffix = "") {
    return std::string(bin) + "/" + name(model) + std::string(suffix);
}

}  // namespace programs
