// The long byte splat kernel over a path's operations, included inside the
// path's namespace: each byte on its own, its value in every lane of a
// vector of `store_bytes`, stored over exactly its copies, for the large
// counts of processors without a byte shuffle.
// Needs: Vector, copies_of, store.

// Counts from one vector: exactly a byte's `count` copies, whole stores from
// where they start, then one that ends where they end, over the last of
// them. A byte is taken while its copies fit, so a count larger than the
// output space leaves every byte to the byte-by-byte code.
FILTERS_KERNEL inline Step long_byte_splats_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size,
                                                 size_t count) {
    assert(count >= store_bytes);
    size_t i = 0, o = 0;
    for (; i < in_size && o + count <= out_size; ++i) {
        const uint8_t c = in[i];
        const Vector copies = copies_of(c);
        for (size_t s = store_bytes; s < count; s += store_bytes) store(out + o + s - store_bytes, copies);
        store(out + o + count - store_bytes, copies);
        o += advance(is_line_end(c), count);
    }
    return {i, o, 0};
}
inline constexpr SplatKernel long_byte_splats{
    long_byte_splats_loop, features, {store_bytes, any}, {1, [](size_t count) { return count; }}};
