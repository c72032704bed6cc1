// The long splat kernel over a path's operations, included inside the
// path's namespace: 16 bytes at a time, each byte spread over a whole vector
// by one shuffle, a load for 16 bytes rather than one for each.
// Needs: load_16, line_ends_16, spread_16, bytes_of, add_bytes, shuffle,
// store, store_aligned.

// Counts from one vector: exactly a byte's copies, whole stores from where
// they start (aligned after the first, so that they split no cache line),
// then one that ends where they end, over the last of them. A byte is taken
// while its copies fit, so a count larger than the output space leaves every
// byte to the byte-by-byte code.
FILTERS_KERNEL inline Step long_splats_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size,
                                            size_t count) {
    assert(count >= store_bytes);
    const Vector one = bytes_of(1);
    size_t i = 0, o = 0;
    for (; i + 16 <= in_size; i += 16) {
        const Block block = load_16(in + i);
        const uint32_t ends = line_ends_16(block);
        const Vector bytes = spread_16(block);
        Vector which = bytes_of(0);
        for (size_t j = 0; j < 16; ++j, which = add_bytes(which, one)) {
            if (o + count > out_size) return {i + j, o, 0};
            const Vector copies = shuffle(bytes, which);
            uint8_t* const end = out + o + count;
            store(out + o, copies);
            for (uint8_t* at = aligned_after<store_bytes>(out + o); at + store_bytes < end; at += store_bytes)
                store_aligned(at, copies);
            store(end - store_bytes, copies);
            o += advance((ends >> j & 1) != 0, count);
        }
    }
    return {i, o, 0};
}
inline constexpr SplatKernel long_splats{
    long_splats_loop, features, {store_bytes, any}, {16, [](size_t count) { return count; }}};
