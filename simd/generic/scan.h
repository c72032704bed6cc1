// The flush-point scans and the map loops over a path's instruction set,
// included inside the path's namespace: plain loops that the compiler
// vectorises for the path's target. Needs nothing from the path but
// FILTERS_KERNEL. The path gives Loops<Path::NAME> its Tag, the first
// argument of each, by which a call finds the path's loops.

struct Tag {};  // which path's loops a call means

// The length of the prefix of `bytes` that ends with the last byte for which
// `is_point` holds, or 0 if it holds for none. It is usually a few bytes
// back; when it is far or missing, blocks of bytes are tested at once. The
// blocks are long, so that the test of whether a block holds a point, which
// joins its vector lanes, is rare: on input without a point, a chunk is read
// once more at about the speed of the cache.
template <class Predicate>
FILTERS_KERNEL size_t through_last(Tag, const uint8_t* bytes, size_t size, Predicate is_point) {
    constexpr size_t near = 64, block = 256;
    size_t end = size;
    for (const size_t head = size > near ? size - near : 0; end > head; --end)
        if (is_point(bytes[end - 1])) return end;
    for (; end >= block; end -= block) {
        // A fixed count and a byte to collect in: the shape that vectorises.
        const uint8_t* from = bytes + end - block;
        uint8_t any_point = 0;
        for (size_t j = 0; j < block; ++j) any_point |= is_point(from[j]);
        if (any_point) break;
    }
    for (; end > 0; --end)
        if (is_point(bytes[end - 1])) return end;
    return 0;
}

// The loop of a rule that maps every byte on its own. `map` is a lambda,
// which is inlined, where a function pointer would be called.
template <class Map>
FILTERS_KERNEL void map_each(Tag, const uint8_t* in, uint8_t* out, size_t n, Map map) {
    for (size_t i = 0; i < n; ++i) out[i] = map(in[i]);
}

// map_each where the output takes the input's place: one pointer, so the
// compiler knows the two cannot overlap in any other way.
template <class Map>
FILTERS_KERNEL void map_each_in_place(Tag, uint8_t* bytes, size_t n, Map map) {
    for (size_t i = 0; i < n; ++i) bytes[i] = map(bytes[i]);
}

// As map_each, and finds the last byte of `in` for which `is_point` holds:
// returns the length of the prefix that ends with it, or 0. The point is
// usually a few bytes from the end, found by a short look back; else the
// bytes before are mapped and tested in the same pass, a block at a time,
// so that none is read twice however far back the point is.
template <class Map, class Point>
FILTERS_KERNEL size_t map_each_through_last(Tag, const uint8_t* __restrict in, uint8_t* __restrict out, size_t n,
                                            Map map, Point is_point) {
    constexpr size_t near = 64, block = 512;
    const size_t head = n > near ? n - near : 0;
    for (size_t end = n; end > head; --end) {
        if (is_point(in[end - 1])) {
            for (size_t i = 0; i < n; ++i) out[i] = map(in[i]);
            return end;
        }
    }
    for (size_t i = head; i < n; ++i) out[i] = map(in[i]);
    size_t last = 0;  // the end of the last block with a point
    size_t at = 0;
    for (; at + block <= head; at += block) {
        // A fixed count and a byte to collect in: the shape that vectorises.
        uint8_t any_point = 0;
        for (size_t j = at; j < at + block; ++j) {
            out[j] = map(in[j]);
            any_point |= is_point(in[j]);
        }
        last = any_point ? at + block : last;
    }
    size_t found = 0;
    for (; at < head; ++at) {
        out[at] = map(in[at]);
        if (is_point(in[at])) found = at + 1;
    }
    if (found != 0) return found;
    for (; last > 0; --last)
        if (is_point(in[last - 1])) return last;
    return 0;
}
