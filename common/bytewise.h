// Rules that map every byte on its own, one output byte per input byte: a
// loop the compiler turns into vector code, once for the build's baseline and
// on x86 once more for AVX2, which handles twice the bytes per instruction.
// (On AArch64 the baseline loop is already NEON.)
#pragma once

#include <cstddef>
#include <cstdint>

#include "cpu.h"

namespace filter {

#if FILTERS_X86
inline constexpr cpu::Isa bytewise_paths[] = {cpu::Isa::avx2, cpu::Isa::baseline};
#else
inline constexpr cpu::Isa bytewise_paths[] = {cpu::Isa::baseline};
#endif

// The loop body must be inlined into each of the two functions below, so that
// each is vectorised for its own instruction set; `map` is a lambda for the
// same reason, since a function pointer would be called rather than inlined.
template <class Map>
FILTERS_INLINE void map_each(const uint8_t* in, uint8_t* out, size_t n, Map map) {
    for (size_t i = 0; i < n; ++i) out[i] = map(in[i]);
}

#if FILTERS_X86
template <class Map>
FILTERS_TARGET("avx2")
void map_each_avx2(const uint8_t* in, uint8_t* out, size_t n, Map map) {
    map_each(in, out, n, map);
}
#endif

template <class Map>
void map_bytes([[maybe_unused]] cpu::Isa isa, const uint8_t* in, uint8_t* out, size_t n, Map map) {
#if FILTERS_X86
    if (isa == cpu::Isa::avx2) return map_each_avx2(in, out, n, map);
#endif
    map_each(in, out, n, map);
}

}  // namespace filter
