// Each program's rule's transform on one read buffer's worth of input, in
// bytes of input per second, with the output dropped as a write to /dev/null
// would drop it. Every rule runs on each instruction set this processor
// offers it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "cpu.h"
#include "front.h"
#include "rule.h"
#include "support/programs.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Something like source text: words of small letters, some capitalised, some
// all capitals, punctuation, lines of 0 to 80 bytes, some of them indented.
Bytes text() {
    std::mt19937 engine(1);
    auto random = [&engine] { return static_cast<unsigned>(engine()); };
    Bytes bytes;
    size_t line_end = 0;
    while (bytes.size() < filter::input_capacity) {
        if (bytes.size() >= line_end) {
            bytes.push_back('\n');
            line_end = bytes.size() + random() % 81;
            for (unsigned indent = random() % 3 * 4; indent > 0; --indent) bytes.push_back(' ');
        }
        const unsigned kind = random() % 32, length = 1 + random() % 9;
        for (unsigned j = 0; j < length; ++j) {
            const auto small = static_cast<uint8_t>('a' + random() % 26);
            const bool capital = kind == 0 || (kind == 1 && j == 0);
            bytes.push_back(capital ? static_cast<uint8_t>(small - 32) : small);
        }
        bytes.push_back(kind < 4 ? static_cast<uint8_t>("(,;*"[kind]) : uint8_t{' '});
    }
    bytes.resize(filter::input_capacity);
    return bytes;
}

Bytes random_bytes() {
    std::mt19937 random(2);
    Bytes bytes(filter::input_capacity);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    return bytes;
}

Bytes all_of(uint8_t c) { return Bytes(filter::input_capacity, c); }

// Inputs by name, for the benchmarks' labels.
const Bytes& corpus(const std::string& name) {
    static const Bytes text_ = text(), random_ = random_bytes(), small_ = all_of('q'), capitals_ = all_of('Q'),
                       line_ends_ = all_of('\n');
    if (name == "text") return text_;
    if (name == "random") return random_;
    if (name == "small") return small_;
    if (name == "capitals") return capitals_;
    return line_ends_;
}

// What the pump does with one read, less the writes.
void run(benchmark::State& state, filter::Rule& rule, const Bytes& input) {
    static uint8_t output[filter::output_capacity];
    for (auto _ : state) {
        std::span<const uint8_t> in(input);
        while (!in.empty()) {
            const filter::Step step = rule.transform(in, output);
            in = in.subspan(step.consumed);
            benchmark::DoNotOptimize(step);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}

// The program's rule on `path`, with `count` for a program that takes one.
void rule_bench(benchmark::State& state, const programs::Tested* program, const filter::cpu::Choice* path,
                int32_t count, const std::string& input) {
    std::vector<std::string> arguments;
    if (program->model.counted) arguments.push_back(std::to_string(count));
    run(state, programs::build(*program, *path, arguments), corpus(input));
}

// Each program on each path this processor has, the rest named as not run,
// on each input: all small letters make every byte a flush point for
// minuscule, all line ends for stutter. A program with a count runs at a few,
// the largest on text alone.
void register_all() {
    for (const programs::Tested& program : programs::all)
        for (const filter::cpu::Choice& path : program.paths) {
            if (!filter::cpu::supports(path)) {
                std::fprintf(stderr, "%s/%s: not run, this processor lacks the instructions\n", program.name,
                             path.name);
                continue;
            }
            for (const char* input : {"text", "random", "small", "capitals", "line_ends"}) {
                const std::string name = std::string(program.name) + "/" + path.name + "/" + input;
                if (!program.model.counted) {
                    benchmark::RegisterBenchmark(name.c_str(), rule_bench, &program, &path, 2, std::string(input));
                    continue;
                }
                for (int32_t count : {1, 2, 3, 8, 24, 1000}) {
                    if (count == 1000 && std::string(input) != "text") continue;
                    benchmark::RegisterBenchmark((name + "/count:" + std::to_string(count)).c_str(), rule_bench,
                                                 &program, &path, count, std::string(input));
                }
            }
        }
}

}  // namespace

int main(int argc, char** argv) {
    register_all();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
