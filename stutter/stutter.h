// stutter: writes every byte but a line end `count` times, and flushes after
// each line end so that a pipeline gets every finished line at once.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "line_end.h"
#include "plan.h"
#include "rule.h"

namespace stutter {

inline constexpr int32_t default_count = 2;

// The count is read the way atoi reads it: leading white space, a sign, then
// decimal digits up to the first other character. strtol does the reading,
// because unlike atoi it is defined on overflow: a count too large for 32
// bits becomes the largest one, and anything not positive the default.
inline int32_t parse_count(const char* text) {
    long value = std::strtol(text, nullptr, 10);
    if (value <= 0) return default_count;
    return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

// Only the first argument counts; further ones are ignored. A first "--" is
// the usual end of options, so the count is the argument after it.
inline int32_t repeat_count(int argc, char** argv) {
    const int first = argc >= 2 && std::strcmp(argv[1], "--") == 0 ? 2 : 1;
    return argc > first ? parse_count(argv[first]) : default_count;
}

class Stutter final : public filter::Rule {
public:
    static constexpr auto& paths = stutter::paths;

    Stutter(int32_t count, Path path)
        : count_(static_cast<size_t>(count)),
          plan_(plan_for(path, count_)),
          scan_(pick<paths>(path, []<Path on>() { return scan_of<on>.run; })) {
        if (plan_.shuffles.run != nullptr) shuffles_ = Shuffles(count_, plan_.shuffles.group);
    }

    filter::Step transform(std::span<const uint8_t> in, std::span<uint8_t> out) override {
        filter::Step at{0, 0, 0};
        // A byte whose copies did not all fit into the last output space.
        if (repeated_ != 0 && !in.empty() && !out.empty()) repeat_one(in, out, at);
        if (repeated_ == 0) {
            const size_t start = at.consumed;
            // Each kernel goes on where the one before stopped.
            auto run = [&](auto kernel, const auto&... needs) {
                const filter::Step more = kernel(in.data() + at.consumed, in.size() - at.consumed,
                                                 out.data() + at.produced, out.size() - at.produced, needs...);
                at.consumed += more.consumed;
                at.produced += more.produced;
            };
            for (const FixedKernel& kernel : plan_.fixed)
                if (kernel.run != nullptr) run(kernel.run);
            if (plan_.shuffles.run != nullptr) run(plan_.shuffles.run, shuffles_);
            for (const SplatKernel& kernel : plan_.splats)
                if (kernel.run != nullptr) run(kernel.run, count_);
            // The last line end is the flush point, and every byte after it
            // was written `count` times.
            const size_t bulk = at.consumed - start;
            if (size_t p = scan_(in.data() + start, bulk)) at.flushed = at.produced - (bulk - p) * count_;
        }
        // What is left when the wide stores run out of room, byte by byte.
        while (at.consumed < in.size() && at.produced < out.size()) repeat_one(in, out, at);
        return at;
    }

    // A count of 1 leaves every byte as it is, and only the flush point is
    // left to find.
    bool turns_in_place() const override { return count_ == 1; }
    size_t transform_in_place(std::span<uint8_t> bytes) override { return scan_(bytes.data(), bytes.size()); }

private:
    // As many copies of the next byte as fit.
    void repeat_one(std::span<const uint8_t> in, std::span<uint8_t> out, filter::Step& at) {
        const uint8_t c = in[at.consumed];
        if (filter::is_line_end(c)) {
            out[at.produced++] = c;
            at.flushed = at.produced;
            ++at.consumed;
            return;
        }
        // A large count may need many output buffers for one byte.
        const size_t copies = std::min(count_ - repeated_, out.size() - at.produced);
        std::memset(out.data() + at.produced, c, copies);
        at.produced += copies;
        repeated_ += copies;
        if (repeated_ == count_) {
            repeated_ = 0;
            ++at.consumed;
        }
    }

    size_t count_;
    Row plan_;
    size_t (*scan_)(const uint8_t* bytes, size_t size);
    Shuffles shuffles_;
    size_t repeated_ = 0;  // copies of the current byte already produced
};

// Made once the front has chosen its instruction set.
inline filter::Rule& build(const filter::cpu::Choice& path, int argc, char** argv) {
    return filter::remake<Stutter>(repeat_count(argc, argv), path_of(path));
}

inline constexpr filter::Program program{
    .name = "stutter",
    .synopsis = " [COUNT]",
    .about = R"(Copies standard input to standard output, writing every byte but a line end
(LF or CR) COUNT times in a row. COUNT is read like atoi; when it is missing,
0, negative or not a number, it is 2.
Output is flushed after each line end.
)",
    .paths = paths_of<Stutter::paths>,
    .build = build,
    .arguments =
        "COUNT is the first argument, or the second when the\n"
        "first is --; any other argument is ignored.",
    .turns_in_place = [](int argc, char** argv) { return repeat_count(argc, argv) == 1; },
};

}  // namespace stutter
