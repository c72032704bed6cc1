// Each rule has a baseline path and a wide one for processors that have the
// instructions; both must agree with the byte-at-a-time model, whatever the
// buffer sizes, and neither may write outside the space it is given.
#include <gtest/gtest.h>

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

// The paths each rule has; each test runs once per path, on the rules that
// have it, where this processor has the instructions.
bool has_path(Program program, Isa isa) {
    switch (isa) {
        case Isa::baseline: return true;
        case Isa::ssse3:
        case Isa::avx512: return program == Program::stutter;
        case Isa::avx2: return program != Program::stutter;
    }
    return false;
}

class Paths : public testing::TestWithParam<Isa> {
protected:
    void SetUp() override {
        if (!filter::cpu::supports(GetParam())) GTEST_SKIP() << "this processor lacks the instructions";
    }
    bool usable(Program program) const { return has_path(program, GetParam()); }
};

// At every read the sink holds exactly what a stdio stream would have written.
TEST_P(Paths, AgreeWithTheModelForAnyBufferSizes) {
    struct Sizes {
        size_t piece, in, out;
    };
    const Sizes sizes[] = {{5000, 4096, 4096}, {1000, 16, 32}, {333, 17, 33},     {64, 64, 31},
                           {7, 100, 7},        {1, 1, 1},      {4096, 4096, 1000}};
    for (Program program : {Program::stutter, Program::minuscule, Program::flatten}) {
        if (!usable(program)) continue;
        for (int32_t count : {1, 2, 3, 8, 9, 16, 17, 32, 33, 1000}) {
            if (program != Program::stutter && count != 2) continue;
            for (const Sizes& s : sizes) {
                const std::string input = dense_input(count == 1000 ? 300 : 5000, static_cast<unsigned>(count));
                model_check::Rules rules(count, GetParam());
                model_check::expect_like_model(rules.of(program), reference::Model(program, static_cast<size_t>(count)),
                                               input, {s.piece, s.in, s.out});
            }
        }
    }
}

// The wide stores write past what a step produces; never past the space.
TEST_P(Paths, NeverWriteOutsideTheOutputSpace) {
    const std::string input = dense_input(200, 7);
    const auto* bytes = reinterpret_cast<const uint8_t*>(input.data());
    for (Program program : {Program::stutter, Program::minuscule, Program::flatten}) {
        if (!usable(program)) continue;
        for (int32_t count : {1, 2, 3, 9, 16, 32}) {
            for (size_t space = 0; space <= 70; ++space) {
                model_check::Rules rules(count, GetParam());
                std::vector<uint8_t> out(space + 64, 0xA5);
                const filter::Step step = rules.of(program).transform({bytes, input.size()}, {out.data() + 32, space});
                EXPECT_LE(step.produced, space);
                for (size_t j = 0; j < 32; ++j) {
                    ASSERT_EQ(out[j], 0xA5) << "before the space; count " << count << " space " << space;
                    ASSERT_EQ(out[32 + space + j], 0xA5) << "after the space; count " << count << " space " << space;
                }
            }
        }
    }
}

std::string path_name(const testing::TestParamInfo<Isa>& info) {
    static const char* const names[] = {"Baseline", "SSSE3", "AVX2", "AVX512"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(, Paths, testing::Values(Isa::baseline, Isa::ssse3, Isa::avx2, Isa::avx512), path_name);

}  // namespace
