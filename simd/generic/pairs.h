// The kernel for the count 2 over a path's operations, included inside the
// path's namespace: 16 bytes at a time, each half of the block doubled into
// up to 16 bytes by one shuffle from the pair shuffles, by which of its
// bytes are line ends.
// Needs: load_16, line_ends_16, load_row_16, shuffle_16, upper_half,
// store_16, and store_plain_pairs, which may store a block without line
// ends in a way of its own.

// On a 64-byte boundary of its own: where the code before it happened to
// leave it, its loop ran 6% slower on Zen 5, with the same instructions.
__attribute__((aligned(64))) FILTERS_KERNEL inline Step pairs_loop(const uint8_t* in, size_t in_size, uint8_t* out,
                                                                   size_t out_size) {
    size_t i = 0, o = 0;
    for (; i + 16 <= in_size && o + 32 <= out_size; i += 16) {
        const Block bytes = load_16(in + i);
        const uint32_t mask = line_ends_16(bytes), low = mask & 0xff, high = mask >> 8;
        if (store_plain_pairs(out + o, bytes, mask)) {
            o += 32;
            continue;
        }
        store_16(out + o, shuffle_16(bytes, load_row_16(pair_shuffles.index + low * pair_shuffles.row)));
        o += pair_shuffles.length[low];
        store_16(out + o, shuffle_16(upper_half(bytes), load_row_16(pair_shuffles.index + high * pair_shuffles.row)));
        o += pair_shuffles.length[high];
    }
    return {i, o, 0};
}
inline constexpr FixedKernel pairs{pairs_loop, features, {2, 2}, {16, [](size_t) { return size_t{32}; }}};
