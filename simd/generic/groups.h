// The shuffle kernel over a path's operations, included inside the path's
// namespace: each group of input bytes becomes its copies by one shuffle and
// one store of `store_bytes`, the group the most bytes whose copies fit.
// Needs: line_ends_32, group_bytes, load_row, shuffle, store.

// The loop takes the line ends of 32 bytes at a time as a mask, then as
// many whole groups as those 32 bytes hold. A group's shuffle reads 16
// input bytes from its first, and its store writes a whole vector from
// where its copies start: the loop runs while both stay inside the spaces.
template <size_t group>
struct GroupReach {
    static constexpr size_t groups = 32 / group, per = groups * group;
    static constexpr size_t reads = (groups - 1) * group + 16 > 32 ? (groups - 1) * group + 16 : 32;
    static constexpr uint32_t low = (uint32_t{1} << group) - 1;  // one group's bits of the mask
    static constexpr size_t row = Shuffles::row_for(store_bytes);
    static constexpr size_t writes(size_t count) { return (groups - 1) * group * count + store_bytes; }
};

template <size_t group>
FILTERS_KERNEL Step shuffles_loop(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size,
                                  const Shuffles& table) {
    using R = GroupReach<group>;
    assert(table.group == group && group * table.count <= store_bytes && table.row == R::row);
    const size_t writes = R::writes(table.count);
    size_t i = 0, o = 0;
    for (; i + R::reads <= in_size && o + writes <= out_size; i += R::per) {
        const uint32_t ends = line_ends_32(in + i);
        for (size_t j = 0; j < R::groups; ++j) {
            const uint32_t mine = ends >> (j * group) & R::low;
            store(out + o, shuffle(group_bytes(in + i + j * group), load_row(table.index + mine * R::row)));
            o += table.length[mine];
        }
    }
    return {i, o, 0};
}
template <Group group>
inline constexpr GroupKernel shuffles{shuffles_loop<group.bytes>,
                                      features,
                                      group.bytes,
                                      store_bytes,
                                      {GroupReach<group.bytes>::reads, GroupReach<group.bytes>::writes}};
