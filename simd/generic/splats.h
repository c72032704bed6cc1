// The splat kernel over a path's operations, included inside the path's
// namespace: for counts too large for a group's copies to fit one store,
// 16 bytes at a time, each byte spread over a whole vector by one shuffle
// and stored from where its copies start.
// Needs: load_16, line_ends_16, spread_16, bytes_of, add_bytes, shuffle,
// store.

// Counts up to `stores` vectors: each byte's copies are `stores` stores.
template <size_t stores>
FILTERS_KERNEL Step splats_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, size_t count) {
    const size_t writes = 15 * count + stores * store_bytes;
    const Vector one = bytes_of(1);
    size_t i = 0, o = 0;
    for (; i + 16 <= in_size && o + writes <= out_size; i += 16) {
        const Block block = load_16(in + i);
        const uint32_t ends = line_ends_16(block);
        const Vector bytes = spread_16(block);
        Vector which = bytes_of(0);
        for (size_t j = 0; j < 16; ++j, which = add_bytes(which, one)) {
            const Vector copies = shuffle(bytes, which);
            for (size_t s = 0; s < stores; ++s) store(out + o + s * store_bytes, copies);
            o += advance((ends >> j & 1) != 0, count);
        }
    }
    return {i, o, 0};
}
template <Stores stores>
inline constexpr SplatKernel splats{splats_loop<stores.n>,
                                    features,
                                    {1, stores.n* store_bytes},
                                    {16, [](size_t count) { return 15 * count + stores.n * store_bytes; }}};
