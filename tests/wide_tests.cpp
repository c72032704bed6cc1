// Each rule lists its paths: the baseline, and wider ones for processors that
// have the instructions. Every path must agree with the byte-at-a-time model,
// whatever the buffer sizes, and none may write outside the space it is given.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "cpu.h"
#include "model_check.h"

namespace {

using filter::cpu::Isa;
using model_check::Program;

// Bytes that every rule treats specially, with their neighbours, so that each
// 8- or 16-byte block holds a different mix.
std::string dense_input(size_t size, unsigned seed) {
    static const char alphabet[] = {'a', 'z', 'A', 'Z', '@', '[', '\n', '\r', '\0', '\x80', '\xff', ' ', '\t', '\x0b'};
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = alphabet[random() % sizeof alphabet];
    // Runs of one kind too: long stretches of capitals and of line ends.
    for (size_t at = 0; at + 40 < size; at += 97 + random() % 50) bytes.replace(at, 40, 40, "AZ\n"[random() % 3]);
    return bytes;
}

// One test case per path of each rule, as the rule itself lists them.
struct Path {
    Program program;
    Isa isa;
};

const char* program_name(Program program) {
    switch (program) {
        case Program::stutter: return "stutter";
        case Program::minuscule: return "minuscule";
        case Program::flatten: break;
    }
    return "flatten";
}

// How CTest and the test output name a case.
void PrintTo(const Path& path, std::ostream* out) {
    *out << program_name(path.program) << ' ' << filter::cpu::name(path.isa);
}

std::vector<Path> every_path() {
    std::vector<Path> all;
    for (Isa isa : stutter::Stutter::paths) all.push_back({Program::stutter, isa});
    for (Isa isa : minuscule::Minuscule::paths) all.push_back({Program::minuscule, isa});
    for (Isa isa : flatten::Flatten::paths) all.push_back({Program::flatten, isa});
    return all;
}

class Paths : public testing::TestWithParam<Path> {
protected:
    void SetUp() override {
        if (!filter::cpu::supports(GetParam().isa))
            GTEST_SKIP() << "not run: this processor lacks the " << filter::cpu::name(GetParam().isa)
                         << " instructions";
    }
    Program program() const { return GetParam().program; }
    Isa isa() const { return GetParam().isa; }
};

// At every read the sink holds exactly what a stdio stream would have written.
TEST_P(Paths, AgreeWithTheModelForAnyBufferSizes) {
    struct Sizes {
        size_t piece, in, out;
    };
    const Sizes sizes[] = {{5000, 4096, 4096}, {1000, 16, 32}, {333, 17, 33},     {64, 64, 31},
                           {7, 100, 7},        {1, 1, 1},      {4096, 4096, 1000}};
    for (int32_t count : {1, 2, 3, 8, 9, 16, 17, 32, 33, 1000}) {
        if (program() != Program::stutter && count != 2) continue;
        for (const Sizes& s : sizes) {
            const std::string input = dense_input(count == 1000 ? 300 : 5000, static_cast<unsigned>(count));
            model_check::Rules rules(count, isa());
            model_check::expect_like_model(rules.of(program()), reference::Model(program(), static_cast<size_t>(count)),
                                           input, {s.piece, s.in, s.out});
        }
    }
}

// The wide stores write past what a step produces; never past the space.
TEST_P(Paths, NeverWriteOutsideTheOutputSpace) {
    const std::string input = dense_input(200, 7);
    const auto* bytes = reinterpret_cast<const uint8_t*>(input.data());
    for (int32_t count : {1, 2, 3, 9, 16, 32}) {
        if (program() != Program::stutter && count != 2) continue;
        for (size_t space = 0; space <= 70; ++space) {
            model_check::Rules rules(count, isa());
            std::vector<uint8_t> out(space + 64, 0xA5);
            const filter::Step step = rules.of(program()).transform({bytes, input.size()}, {out.data() + 32, space});
            EXPECT_LE(step.produced, space);
            for (size_t j = 0; j < 32; ++j) {
                ASSERT_EQ(out[j], 0xA5) << "before the space; count " << count << " space " << space;
                ASSERT_EQ(out[32 + space + j], 0xA5) << "after the space; count " << count << " space " << space;
            }
        }
    }
}

std::string path_name(const testing::TestParamInfo<Path>& info) {
    return std::string(program_name(info.param.program)) + "_" + filter::cpu::name(info.param.isa);
}

INSTANTIATE_TEST_SUITE_P(, Paths, testing::ValuesIn(every_path()), path_name);

}  // namespace
