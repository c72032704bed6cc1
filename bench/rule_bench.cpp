// Each rule's transform on one read buffer's worth of input, in bytes of input
// per second, with the output dropped as a write to /dev/null would drop it.
// Every rule runs on each instruction set this processor offers it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "cpu.h"
#include "flatten.h"
#include "front.h"
#include "minuscule.h"
#include "rule.h"
#include "stutter.h"

namespace {

using filter::cpu::Isa;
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

void stutter_bench(benchmark::State& state, Isa isa, int32_t count, const std::string& input) {
    stutter::Stutter rule(count, isa);
    run(state, rule, corpus(input));
}

void minuscule_bench(benchmark::State& state, Isa isa, const std::string& input) {
    minuscule::Minuscule rule(isa);
    run(state, rule, corpus(input));
}

void flatten_bench(benchmark::State& state, Isa isa, const std::string& input) {
    flatten::Flatten rule(isa);
    run(state, rule, corpus(input));
}

// The paths of `Rule` that this processor has; the rest are named as not run.
template <class Rule>
std::vector<Isa> runnable(const char* program) {
    std::vector<Isa> isas;
    for (Isa isa : Rule::paths) {
        if (filter::cpu::supports(isa))
            isas.push_back(isa);
        else
            std::fprintf(stderr, "%s/%s: not run, this processor lacks the instructions\n", program,
                         filter::cpu::name(isa));
    }
    return isas;
}

void register_all() {
    for (Isa isa : runnable<stutter::Stutter>("stutter")) {
        // All line ends: every byte a flush point.
        for (const char* input : {"text", "random", "line_ends"})
            for (int32_t count : {1, 2, 3, 8, 24, 1000}) {
                if (count == 1000 && std::string(input) != "text") continue;
                const std::string name =
                    std::string("stutter/") + filter::cpu::name(isa) + "/" + input + "/count:" + std::to_string(count);
                benchmark::RegisterBenchmark(name.c_str(), stutter_bench, isa, count, std::string(input));
            }
    }
    // All small letters: every byte a flush point.
    for (Isa isa : runnable<minuscule::Minuscule>("minuscule"))
        for (const char* input : {"text", "random", "small", "capitals"}) {
            const std::string name = std::string("minuscule/") + filter::cpu::name(isa) + "/" + input;
            benchmark::RegisterBenchmark(name.c_str(), minuscule_bench, isa, std::string(input));
        }
    for (Isa isa : runnable<flatten::Flatten>("flatten"))
        for (const char* input : {"text", "random", "line_ends"}) {
            const std::string name = std::string("flatten/") + filter::cpu::name(isa) + "/" + input;
            benchmark::RegisterBenchmark(name.c_str(), flatten_bench, isa, std::string(input));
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
