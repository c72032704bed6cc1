// The streaming layer: chunking never changes a byte or a flush point, and
// every failure of the two ends is handled.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/memory_io.h"
#include "support/model_check.h"
#include "support/whole_buffers.h"

namespace {

using model_check::Cut;
using programs::Tested;
using namespace std::string_literals;

const std::string fixture =
    "Hi There\nABCDEFGHIJ\r\nxyz\n\nQ\x80\xC9Z\0tail"
    "LONGER RUN OF CAPITALS THAN ANY BUFFER HERE"s;

void check_cut(const Tested& program, int32_t count, Cut cut) {
    filter::Rule& rule = model_check::build(program, count, model_check::picked);
    model_check::expect_like_model(rule, program, count, fixture, cut);
}

TEST(Pump, NoCutOfTheInputChangesTheOutputOrWhatHasBeenWritten) {
    for (const Tested& program : programs::all)
        for (int32_t count : {1, 2, 5})
            for (size_t piece : {1u, 2u, 3u, 7u, 64u})
                for (size_t in_size : {1u, 4u, 64u})
                    for (size_t out_size : {1u, 4u, 9u, 256u}) {
                        if (!program.model.counted && count != 2) continue;
                        check_cut(program, count, {piece, in_size, out_size});
                    }
}

TEST(Pump, ATerminalGetsEverythingBeforeEachWait) {
    for (const Tested& program : programs::all)
        for (size_t piece : {1u, 5u}) check_cut(program, 3, {piece, 64, 16, true});
}

TEST(Pump, AFullBufferWaitsForOneMoreByte) {
    for (const whole_buffers::Case& c : whole_buffers::cases()) {
        reference::Stdio stdio(c.program->model, static_cast<size_t>(c.count));
        stdio.feed(c.input);
        EXPECT_EQ(stdio.written, c.released) << "the model writes what stdio writes";
        filter::Rule& rule = model_check::build(*c.program, c.count, model_check::picked);
        model_check::expect_like_model(rule, *c.program, c.count, c.input,
                                       {c.input.size(), filter::input_capacity, filter::output_capacity});
    }
}

// A million copies are 15625 buffers of 64: the first byte's last copy fills
// one, which stays until the next byte comes.
TEST(Pump, AHugeCountStreamsThroughTheBuffer) {
    stutter::Stutter rule(1'000'000, model_check::plain);
    model_check::expect_like_model(rule, programs::named("stutter"), 1'000'000, "ab\n", {1, 16, 64});
}

// Not a write per byte or per flush point: one per chunk read, and a few for
// each buffer's worth of output when a chunk makes more than a buffer holds.
TEST(Pump, WritesOncePerChunkAndWhenTheBufferIsFull) {
    std::string input;
    for (int k = 0; k < 40; ++k) input += fixture;
    constexpr size_t piece = 100, out_size = 256;
    const size_t chunks = (input.size() + piece - 1) / piece;
    for (const Tested& program : programs::all)
        for (int32_t count : program.model.counted ? std::vector<int32_t>{2, 40} : std::vector<int32_t>{2}) {
            filter::Rule& rule = model_check::build(program, count, model_check::picked);
            std::vector<uint8_t> in(piece), out(out_size);
            memory_io::ScriptedSource source;
            for (size_t at = 0; at < input.size(); at += piece) source.pieces.push_back({input.substr(at, piece)});
            memory_io::RecordingSink sink;
            ASSERT_EQ(memory_io::pump(rule, source, sink, in, out).outcome, filter::Outcome::done);
            const size_t buffers = sink.written.size() / out_size + 1;
            EXPECT_LE(sink.calls, chunks + 1 + 2 * buffers) << program.name << " count " << count;
        }
}

// Random text of capitals, small letters and line ends, with runs longer than
// a buffer of each, so that chunks end on held bytes of every kind.
std::string random_text(std::mt19937& random, size_t size) {
    static constexpr char alphabet[] = "AZQabcz\n\r. ";
    std::string text;
    while (text.size() < size) {
        const char c = alphabet[random() % (sizeof alphabet - 1)];
        text.append(random() % 8 == 0 ? random() % 300 : 1, c);
    }
    text.resize(size);
    return text;
}

// With storage for two buffers, what has been written at each wait is still
// exactly what the stream would have written; between waits every write is
// a whole buffer but the last, none is more than a buffer and an eighth, and
// a program whose output is no longer than its input writes at most twice a
// chunk.
TEST(Pump, WithRoomForTwoBuffersNoShortWriteIsLeftBehindAHeldTail) {
    std::mt19937 random(33);
    for (int round = 0; round < 40; ++round)
        for (const Tested& program : programs::all)
            for (int32_t count : program.model.counted ? std::vector<int32_t>{1, 2, 3, 40} : std::vector<int32_t>{2}) {
                const size_t buffer = 1 + random() % 96, in_size = 1 + random() % (2 * buffer);
                const std::string input = random_text(random, 1 + random() % 3000);
                SCOPED_TRACE(testing::Message() << program.name << " count " << count << " buffer " << buffer << " in "
                                                << in_size << " round " << round);
                memory_io::ScriptedSource source;
                for (size_t at = 0; at < input.size();) {
                    const size_t piece = 1 + random() % (3 * buffer);
                    source.pieces.push_back({input.substr(at, piece)});
                    at += piece;
                }
                reference::ReadByRead reads(program.model, static_cast<size_t>(count), buffer, false, input);
                memory_io::RecordingSink sink;
                sink.gathers = true;             // a write that wraps round the ring is one write, as writev makes it
                std::vector<size_t> since_wait;  // the sizes of the writes since the last read
                const bool no_longer = program.model.feed != reference::stutter_byte || count == 1;
                const auto wait = [&] {
                    for (size_t k = 0; k + 1 < since_wait.size(); ++k) ASSERT_EQ(since_wait[k], buffer);
                    for (size_t size : since_wait) ASSERT_LE(size, buffer + buffer / 8);
                    if (no_longer && in_size <= buffer) {
                        ASSERT_LE(since_wait.size(), 2u);
                    }
                    since_wait.clear();
                };
                source.on_read = [&] {
                    wait();
                    reads.feed_to(source.delivered);
                    ASSERT_EQ(sink.written, reads.due()) << "after " << reads.fed() << " bytes";
                };
                sink.on_write = [&](std::span<const uint8_t> from) { since_wait.push_back(from.size()); };
                filter::Rule& rule = model_check::build(program, count, model_check::picked);
                std::vector<uint8_t> in(in_size), out(filter::output_storage(buffer));
                ASSERT_EQ(filter::pump(rule, source, sink, in, out, buffer).outcome, filter::Outcome::done);
                wait();
                ASSERT_EQ(sink.written, reads.stdio.output);
            }
}

// Into a regular file, at the offset the file starts at or at an odd one (a
// file opened with `>>` after 1000 bytes): each write but the last before a
// wait takes exactly what reaches the next multiple of the buffer in the
// file, so the first one after a short write is cut back and the rest are
// whole buffers of the file; what has been written at each wait is as on a
// pipe. With the programs' own buffer and reads, and with small ones.
TEST(Pump, IntoAFileEachWriteButTheLastBeforeAWaitEndsOnABufferOfTheFile) {
    std::mt19937 random(38);
    struct Size {
        size_t buffer, in_size, text;
    };
    const Size sizes[] = {{filter::output_capacity, filter::input_capacity, 600'000}, {64, 48, 3000}, {50, 100, 3000}};
    for (uint64_t position : {uint64_t{0}, uint64_t{1000}})
        for (const Size& size : sizes)
            for (const Tested& program : programs::all)
                for (int32_t count : program.model.counted ? std::vector<int32_t>{1, 3, 17} : std::vector<int32_t>{2}) {
                    const size_t buffer = size.buffer;
                    SCOPED_TRACE(testing::Message()
                                 << program.name << " count " << count << " buffer " << buffer << " at " << position);
                    const std::string input = random_text(random, size.text);
                    memory_io::ScriptedSource source;
                    for (size_t at = 0; at < input.size();) {
                        const size_t piece = 1 + random() % (3 * size.in_size);
                        source.pieces.push_back({input.substr(at, piece)});
                        at += piece;
                    }
                    reference::ReadByRead reads(program.model, static_cast<size_t>(count), buffer, false, input);
                    memory_io::RecordingSink sink;
                    sink.gathers = true;
                    sink.position = position;
                    struct Write {
                        uint64_t at;
                        size_t size;
                    };
                    std::vector<Write> since_wait;
                    size_t realigned = 0;  // first writes after a short one that were cut back
                    const auto wait = [&] {
                        for (size_t k = 0; k + 1 < since_wait.size(); ++k) {
                            ASSERT_EQ(since_wait[k].size, buffer - since_wait[k].at % buffer) << "write " << k;
                            if (k == 0 && since_wait[k].size < buffer) ++realigned;
                        }
                        if (!since_wait.empty()) {
                            ASSERT_LE(since_wait.back().size, buffer + buffer / 8);
                        }
                        since_wait.clear();
                    };
                    source.on_read = [&] {
                        wait();
                        reads.feed_to(source.delivered);
                        ASSERT_EQ(sink.written.size(), reads.due().size()) << "after " << reads.fed() << " bytes";
                        ASSERT_TRUE(sink.written == reads.due()) << "after " << reads.fed() << " bytes";
                    };
                    sink.on_write = [&](std::span<const uint8_t> from) {
                        since_wait.push_back({position + sink.written.size(), from.size()});
                    };
                    filter::Rule& rule = model_check::build(program, count, model_check::picked);
                    std::vector<uint8_t> in(size.in_size), out(filter::output_storage(buffer));
                    ASSERT_EQ(filter::pump(rule, source, sink, in, out, buffer).outcome, filter::Outcome::done);
                    wait();
                    ASSERT_TRUE(sink.written == reads.stdio.output);
                    // The cut is not idle: stutter at 17 fills several buffers after most waits.
                    if (count == 17) {
                        EXPECT_GT(realigned, 0u);
                    }
                }
}

// A realigned write cut short goes on from where it stopped and still ends
// on the boundary; one that fails, having moved a few bytes, stops there:
// nothing lost, nothing written twice.
TEST(Pump, AShortOrFailedRealignedWriteLosesAndDoublesNothing) {
    // In a buffer of 64 at 1000, the first wait writes "aaabbb\n" up to 1007,
    // so the next write is cut back to the 17 bytes that reach 1024.
    const std::vector<std::string> pieces = {"ab\n", std::string(30, 'y') + "\n", "zz\n"};
    std::string input;
    for (const std::string& piece : pieces) input += piece;
    reference::Stdio model(reference::stutter, 3, 64);
    model.feed(input);
    struct Case {
        memory_io::Answer second;
        filter::Outcome outcome;
        size_t written;
    };
    const Case cases[] = {
        {{5}, filter::Outcome::done, model.output.size()},
        {{0, EINTR}, filter::Outcome::done, model.output.size()},
        {{0, ENOSPC, 3}, filter::Outcome::write_failed, 7 + 3},
        {{0, EIO}, filter::Outcome::write_failed, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "answer " << c.second.limit << " error " << c.second.error);
        stutter::Stutter rule(3, model_check::plain);
        std::vector<uint8_t> in(64), out(filter::output_storage(64));
        memory_io::ScriptedSource source;
        for (const std::string& piece : pieces) source.pieces.push_back({piece});
        memory_io::RecordingSink sink;
        sink.position = 1000;
        sink.answers = {{}, c.second};
        std::vector<std::pair<uint64_t, size_t>> writes;  // where each write starts in the file, and its size
        sink.on_write = [&](std::span<const uint8_t> from) {
            writes.emplace_back(1000 + sink.written.size(), from.size());
        };
        EXPECT_EQ(filter::pump(rule, source, sink, in, out, 64).outcome, c.outcome);
        EXPECT_EQ(sink.written, model.output.substr(0, c.written));
        ASSERT_GE(writes.size(), 2u);
        EXPECT_EQ(writes[1], std::make_pair(uint64_t{1007}, size_t{17})) << "cut back to the boundary";
        if (c.outcome == filter::Outcome::done) {
            // The rest of the cut write ends on the boundary all the same.
            EXPECT_EQ(writes[2].first + writes[2].second, 1024u);
        } else {
            EXPECT_EQ(writes.size(), 2u) << "no write after the failure";
        }
    }
}

// Before a wait, what is due leaves a buffer at a time while an eighth of
// one or more would be left, and in one write where less would: a part of a
// line held, then the rest of the line.
TEST(Pump, TheLastWriteBeforeAWaitTakesLessThanAnEighthMore) {
    constexpr size_t buffer = 64;
    for (size_t held : {buffer / 8, buffer / 8 - 1}) {
        SCOPED_TRACE(testing::Message() << held << " bytes held");
        filter::Rule& rule = model_check::build(programs::named("stutter"), 1, model_check::picked);
        std::vector<uint8_t> in(buffer), out(filter::output_storage(buffer));
        memory_io::ScriptedSource source;
        source.pieces.push_back({std::string(held, 'x')});
        source.pieces.push_back({std::string(buffer - 1, 'y') + "\n"});
        memory_io::RecordingSink sink;
        sink.gathers = true;
        std::vector<size_t> writes;
        sink.on_write = [&](std::span<const uint8_t> from) { writes.push_back(from.size()); };
        ASSERT_EQ(filter::pump(rule, source, sink, in, out, buffer).outcome, filter::Outcome::done);
        const std::vector<size_t> expected =
            held == buffer / 8 ? std::vector<size_t>{buffer, held} : std::vector<size_t>{buffer + held};
        EXPECT_EQ(writes, expected);
    }
}

// A rule that turns each byte into one in its place, as its program's
// description says (minuscule, stutter at the count 1), has its chunks read
// straight into the output storage, which the others' never are; the output
// is the model's either way.
TEST(Pump, RulesThatTurnInPlaceReadIntoTheOutputStorage) {
    std::string input;
    for (int k = 0; k < 20; ++k) input += fixture;
    constexpr size_t buffer = 128;
    for (const Tested& program : programs::all)
        for (int32_t count : program.model.counted ? std::vector<int32_t>{1, 2} : std::vector<int32_t>{2}) {
            filter::Rule& rule = model_check::build(program, count, model_check::picked);
            std::vector<uint8_t> in(64), out(filter::output_storage(buffer));
            memory_io::ScriptedSource source;
            source.pieces.push_back({input});
            memory_io::RecordingSink sink;
            ASSERT_EQ(filter::pump(rule, source, sink, in, out, buffer).outcome, filter::Outcome::done);
            reference::Stdio model(program.model, static_cast<size_t>(count));
            model.feed(input);
            EXPECT_TRUE(sink.written == model.output) << program.name << " count " << count;
            const auto into_output = static_cast<size_t>(
                std::count_if(source.destinations.begin(), source.destinations.end(),
                              [&](const uint8_t* at) { return at >= out.data() && at < out.data() + out.size(); }));
            if (rule.turns_in_place())
                EXPECT_GT(into_output, source.destinations.size() / 2) << program.name << " count " << count;
            else
                EXPECT_EQ(into_output, 0u) << program.name << " count " << count;
            std::vector<std::string> arguments;
            if (program.model.counted) arguments.push_back(std::to_string(count));
            EXPECT_EQ(rule.turns_in_place(), programs::turns_in_place(program, arguments))
                << program.name << " count " << count;
        }
}

// The output buffer is a ring: what is due may wrap from its end to its
// front and leave in one write of two pieces, which the sink may cut short
// in either piece.
TEST(Pump, WritesOfTwoPiecesCutAnywhereLoseNothing) {
    std::string input;
    for (int k = 0; k < 20; ++k) input += fixture;
    reference::Stdio model(reference::stutter, 3);
    model.feed(input);
    for (size_t limit : {1u, 5u, 100u, 255u, 256u}) {
        stutter::Stutter rule(3, model_check::plain);
        std::vector<uint8_t> in(100), out(256);
        memory_io::ScriptedSource source;
        source.pieces.push_back({input});
        memory_io::RecordingSink sink;
        sink.gathers = true;
        // Short writes of every size, then some whole ones.
        for (size_t k = 0; k < 200; ++k) sink.answers.push_back({k % 3 == 0 ? SIZE_MAX : limit + k % 7});
        ASSERT_EQ(memory_io::pump(rule, source, sink, in, out).outcome, filter::Outcome::done);
        EXPECT_TRUE(sink.written == model.output) << "limit " << limit;
        EXPECT_GT(sink.gathered, 0u) << "limit " << limit;
    }
}

// In a buffer of 64 the first write leaves 20 held bytes, too many to move,
// so the line that ends at byte 61 leaves "abcd" held round the end of the
// ring, few enough to be moved to the front ahead of more output, a flush
// point and a buffer's worth with none.
const std::vector<std::string> held_round_the_end = {"x\n" + std::string(20, 'y'), std::string(39, 'z'), "\nabcd",
                                                     "ef\ngh", std::string(70, 'w') + "\n"};

TEST(Pump, HeldBytesMovedToTheFrontKeepTheirPlaceInTheOutput) {
    stutter::Stutter rule(1, model_check::plain);
    model_check::expect_pieces_like_model(rule, programs::named("stutter"), 1, held_round_the_end, {0, 64, 64});
}

// The write after the move is cut short or fails: the rest goes once, or
// nothing after the failure does.
TEST(Pump, AWriteRightAfterTheMoveLosesNothing) {
    const std::string before_move = "x\n" + std::string(20, 'y') + std::string(39, 'z') + "\n";
    struct Case {
        memory_io::Answer third;
        filter::Outcome outcome;
        std::string written;
    };
    std::string whole;
    for (const std::string& piece : held_round_the_end) whole += piece;
    const Case cases[] = {
        {{3}, filter::Outcome::done, whole},
        {{0, EIO}, filter::Outcome::write_failed, before_move},
        {{0, ENOSPC, 2}, filter::Outcome::write_failed, before_move + "ab"},
    };
    for (const Case& c : cases) {
        stutter::Stutter rule(1, model_check::plain);
        std::vector<uint8_t> in(64), out(64);
        memory_io::ScriptedSource source;
        for (const std::string& piece : held_round_the_end) source.pieces.push_back({piece});
        memory_io::RecordingSink sink;
        sink.gathers = true;
        sink.answers = {{}, {}, c.third};
        EXPECT_EQ(memory_io::pump(rule, source, sink, in, out).outcome, c.outcome) << c.written;
        EXPECT_EQ(sink.written, c.written);
    }
}

TEST(Pump, InterruptionsWouldBlockAndShortWritesLoseNothing) {
    minuscule::Minuscule rule(model_check::plain);
    uint8_t in[8], out[8];
    memory_io::ScriptedSource source;
    source.pieces = {{"", EAGAIN}, {"Hello, "}, {"", EINTR}, {"World\n"}, {"", EAGAIN}, {"BYE"}};
    memory_io::RecordingSink sink;
    sink.answers = {{1}, {0, EAGAIN}, {0, EINTR}, {2}, {0, EAGAIN}, {1}, {1}, {3}};
    ASSERT_EQ(memory_io::pump(rule, source, sink, in, out).outcome, filter::Outcome::done);
    EXPECT_EQ(sink.written, "hello, world\nbye");
    EXPECT_EQ(source.waits, 2);
    EXPECT_EQ(sink.waits, 2);
}

TEST(Pump, AFailedWriteStopsAtOnce) {
    struct Case {
        int error;
        filter::Outcome outcome;
    };
    for (Case c : {Case{ENOSPC, filter::Outcome::write_failed}, Case{EIO, filter::Outcome::write_failed},
                   Case{EPIPE, filter::Outcome::reader_gone}}) {
        stutter::Stutter rule(2'000'000'000, model_check::plain);
        uint8_t in[16], out[64];
        memory_io::ScriptedSource source;
        source.pieces = {{"a\n"}, {"more"}};
        memory_io::RecordingSink sink;
        sink.answers = {{10}, {0, c.error}};
        filter::Result result = memory_io::pump(rule, source, sink, in, out);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(sink.calls, 2u) << "no write after the failure";
        EXPECT_EQ(source.pieces.size(), 1u) << "no read after the failure";
    }
}

// Written in turn, the second piece of a write may fail after the first went
// whole, and after part of itself went too: the failure is told at once, and
// nothing is written twice. Only an interrupted or blocked second piece,
// which moved nothing, is tried again, and only it.
TEST(Pump, AFailureOfTheSecondPieceIsToldAtOnce) {
    struct Case {
        memory_io::Answer second;
        int result;
        std::string written;
        size_t calls;
    };
    const Case cases[] = {
        {{SIZE_MAX, ENOSPC, 3}, ENOSPC, "first|sec", 2}, {{SIZE_MAX, EIO, 0}, EIO, "first|", 2},
        {{SIZE_MAX, EPIPE, 0}, EPIPE, "first|", 2},      {{SIZE_MAX, EINTR, 0}, 0, "first|second", 3},
        {{SIZE_MAX, EAGAIN, 0}, 0, "first|second", 3},   {{4}, 0, "first|second", 3},
    };
    const std::string first = "first|", second = "second";
    for (const Case& c : cases) {
        memory_io::RecordingSink sink;
        sink.in_turn = true;
        sink.answers = {{}, c.second};
        const int result = filter::write_all(sink, {reinterpret_cast<const uint8_t*>(first.data()), first.size()},
                                             {reinterpret_cast<const uint8_t*>(second.data()), second.size()});
        EXPECT_EQ(result, c.result) << c.written;
        EXPECT_EQ(sink.written, c.written);
        EXPECT_EQ(sink.calls, c.calls) << c.written;
    }
}

// A write that moves nothing and reports no error would be retried for ever.
TEST(Pump, AWriteThatMovesNothingIsAFullDevice) {
    flatten::Flatten rule(model_check::plain);
    uint8_t in[16], out[16];
    memory_io::ScriptedSource source;
    source.pieces = {{"abc"}};
    memory_io::RecordingSink sink;
    sink.answers.assign(100, {0});
    filter::Result result = memory_io::pump(rule, source, sink, in, out);
    EXPECT_EQ(result.outcome, filter::Outcome::write_failed);
    EXPECT_EQ(result.error, ENOSPC);
    EXPECT_EQ(sink.calls, 1u);
}

TEST(Pump, AFailedReadStillWritesWhatCameBefore) {
    minuscule::Minuscule rule(model_check::plain);
    uint8_t in[64], out[64];
    memory_io::ScriptedSource source;
    source.pieces = {{"abC"}, {"", EISDIR}, {"never"}};
    memory_io::RecordingSink sink;
    filter::Result result = memory_io::pump(rule, source, sink, in, out);
    EXPECT_EQ(result.outcome, filter::Outcome::read_failed);
    EXPECT_EQ(result.error, EISDIR);
    EXPECT_EQ(sink.written, "abc");
}

TEST(Pump, AFailedReadAndAFailedWriteReportTheWrite) {
    flatten::Flatten rule(model_check::plain);
    uint8_t in[64], out[64];
    memory_io::ScriptedSource source;
    source.pieces = {{"abc"}, {"", EIO}};
    memory_io::RecordingSink sink;
    sink.answers = {{0, ENOSPC}};
    filter::Result result = memory_io::pump(rule, source, sink, in, out);
    EXPECT_EQ(result.outcome, filter::Outcome::write_failed);
    EXPECT_EQ(result.error, ENOSPC);
}

}  // namespace
