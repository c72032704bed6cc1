// Running a rule through the real layer and checking it, read by read,
// against the byte-at-a-time model.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cpu.h"
#include "memory_io.h"
#include "pump.h"
#include "reference.h"
#include "simd/paths.h"
#include "support/programs.h"

namespace model_check {

// In place of an instruction set: the path the program picks on this
// processor.
inline constexpr const filter::cpu::Choice* picked = nullptr;

// The path every processor has: the registry's last, the baseline.
inline constexpr filter::simd::Path plain =
    filter::simd::path_of(filter::simd::registry[std::size(filter::simd::registry) - 1]);

// The program's rule on `path`, or on the path it picks, with `count` for a
// program that takes one.
inline filter::Rule& build(const programs::Tested& program, int32_t count, const filter::cpu::Choice* path) {
    std::vector<std::string> arguments;
    if (program.model.counted) arguments.push_back(std::to_string(count));
    return programs::build(program, path != nullptr ? *path : filter::cpu::best(program.paths, filter::cpu::uncapped),
                           arguments);
}

struct Cut {
    size_t piece;     // bytes per read the source hands out
    size_t in_size;   // read buffer
    size_t out_size;  // output buffer
    bool terminal = false;
};

// The input handed out in `pieces`: at every read, the sink must hold exactly
// what a stdio stream with a buffer of `cut.out_size` bytes would have
// written (everything, for a terminal); at the end, all the model's output.
inline void expect_pieces_like_model(filter::Rule& rule, const programs::Tested& program, int32_t count,
                                     const std::vector<std::string>& pieces, Cut cut) {
    std::string input;
    for (const std::string& piece : pieces) input += piece;
    reference::ReadByRead reads(program.model, static_cast<size_t>(count), cut.out_size, cut.terminal, input);
    std::vector<uint8_t> in(cut.in_size), out(cut.out_size);
    memory_io::ScriptedSource source;
    for (const std::string& piece : pieces) source.pieces.push_back({piece});
    memory_io::RecordingSink sink;
    sink.terminal = cut.terminal;

    // Both sides only grow, so each read compares only what it added: a
    // whole compare at every read is quadratic, and slow under an emulator.
    size_t checked = 0;
    source.on_read = [&] {
        reads.feed_to(source.delivered);
        const std::string_view written(sink.written), due = reads.due();
        ASSERT_EQ(written.size(), due.size()) << "after " << reads.fed() << " bytes";
        ASSERT_EQ(written.substr(checked), due.substr(checked)) << "after " << reads.fed() << " bytes";
        checked = due.size();
    };
    EXPECT_EQ(memory_io::pump(rule, source, sink, in, out).outcome, filter::Outcome::done);
    EXPECT_EQ(sink.written, reads.stdio.output);
}

// The same, for `input` handed out `cut.piece` bytes at a time.
inline void expect_like_model(filter::Rule& rule, const programs::Tested& program, int32_t count,
                              std::string_view input, Cut cut) {
    SCOPED_TRACE(testing::Message() << program.name << " count " << count << " piece " << cut.piece << " in "
                                    << cut.in_size << " out " << cut.out_size << (cut.terminal ? " terminal" : ""));
    std::vector<std::string> pieces;
    for (size_t at = 0; at < input.size(); at += cut.piece) pieces.emplace_back(input.substr(at, cut.piece));
    expect_pieces_like_model(rule, program, count, pieces, cut);
}

}  // namespace model_check
