// minuscule: folds the capitals A to Z to small letters and passes every other
// byte unchanged, flushing after each unchanged byte.
#pragma once

#include <algorithm>
#include <cstdint>

#include "rule.h"
#include "simd/bytewise.h"
#include "simd/paths.h"

namespace minuscule {

// A plain comparison of byte values: no locale or code page is consulted, so
// accented capitals and bytes 128 to 255 pass untouched.
inline bool is_capital(uint8_t c) { return static_cast<uint8_t>(c - 'A') < 26; }

inline uint8_t fold(uint8_t c) { return is_capital(c) ? static_cast<uint8_t>(c + ('a' - 'A')) : c; }

class Minuscule final : public filter::Rule {
public:
    static constexpr auto& paths = filter::simd::bytewise_paths;

    explicit Minuscule(filter::simd::Path on)
        : fold_(filter::simd::pick<paths>(on, []<filter::simd::Path path>() { return &fold_on<path>; })),
          fold_in_place_(
              filter::simd::pick<paths>(on, []<filter::simd::Path path>() { return &fold_in_place_on<path>; })) {}

    filter::Step transform(std::span<const uint8_t> in, std::span<uint8_t> out) override {
        const size_t n = std::min(in.size(), out.size());
        return {n, n, fold_(in.data(), out.data(), n)};
    }

    bool turns_in_place() const override { return true; }
    size_t transform_in_place(std::span<uint8_t> bytes) override { return fold_in_place_(bytes.data(), bytes.size()); }

private:
    // Every unchanged byte is a flush point; only the chunk's last one
    // matters.
    template <filter::simd::Path path>
    static size_t fold_on(const uint8_t* in, uint8_t* out, size_t n) {
        return filter::simd::map_bytes_through_last<path>(
            in, out, n, [](uint8_t c) { return fold(c); }, [](uint8_t c) { return !is_capital(c); });
    }

    // In place the flush point is found first, as folding hides which bytes
    // were capitals; it is rarely more than a few bytes back.
    template <filter::simd::Path path>
    static size_t fold_in_place_on(uint8_t* bytes, size_t n) {
        const size_t flushed =
            filter::simd::through_last_point<path>(bytes, n, [](uint8_t c) { return !is_capital(c); });
        filter::simd::map_bytes_in_place<path>(bytes, n, [](uint8_t c) { return fold(c); });
        return flushed;
    }

    size_t (*fold_)(const uint8_t* in, uint8_t* out, size_t n);
    size_t (*fold_in_place_)(uint8_t* bytes, size_t n);
};

// Made once the front has chosen its instruction set.
inline filter::Rule& build(const filter::cpu::Choice& path, int, char**) {
    return filter::remake<Minuscule>(filter::simd::path_of(path));
}

inline constexpr filter::Program program{
    .name = "minuscule",
    .synopsis = "",
    .about = R"(Copies standard input to standard output with the capitals A to Z folded to
a to z; every other byte passes unchanged.
Output is flushed after each byte that passes unchanged.
)",
    .paths = filter::simd::paths_of<Minuscule::paths>,
    .build = build,
    .turns_in_place = [](int, char**) { return true; },
};

}  // namespace minuscule
