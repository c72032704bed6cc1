// The byte splat kernel over a path's operations, included inside the
// path's namespace: each byte on its own, its value in every lane of a
// vector of `store_bytes`, for processors without a byte shuffle and for
// what the wider loops leave.
// Needs: Vector, copies_of, store.

// Counts up to `stores` vectors: each byte is `stores` stores of its copies,
// of which the next byte keeps `count` (a line end keeps one). Stores{0}
// stores as many as the count needs.
template <size_t stores>
FILTERS_KERNEL Step byte_splats_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size, size_t count) {
    const size_t n = stores != 0 ? stores : (count + store_bytes - 1) / store_bytes;
    size_t i = 0, o = 0;
    if constexpr (stores == 1) {
        // Two bytes a round: one test of the spaces for both.
        for (; i + 2 <= in_size && o + count + store_bytes <= out_size; i += 2) {
            const uint8_t c = in[i], d = in[i + 1];
            store(out + o, copies_of(c));
            o += advance(is_line_end(c), count);
            store(out + o, copies_of(d));
            o += advance(is_line_end(d), count);
        }
    }
    for (; i < in_size && o + n * store_bytes <= out_size; ++i) {
        const uint8_t c = in[i];
        const Vector copies = copies_of(c);
        for (size_t s = 0; s < n; ++s) store(out + o + s * store_bytes, copies);
        o += advance(is_line_end(c), count);
    }
    return {i, o, 0};
}
template <Stores stores>
inline constexpr SplatKernel byte_splats{
    byte_splats_loop<stores.n>,
    features,
    {1, stores.n != 0 ? stores.n* store_bytes : any},
    {1,
     [](size_t count) { return (stores.n != 0 ? stores.n : (count + store_bytes - 1) / store_bytes) * store_bytes; }}};
