/* The store limit for stutter COUNT: reads standard input in 128 KiB pieces
   and writes as many bytes as stutter does (COUNT for each byte, one for
   each line end), 128 KiB a write from a buffer that memset fills first. A
   program writing that much can hardly do less than store it once and hand
   it to write(2). Counting the line ends is one vectorised pass over the
   input, which costs a few percent of the limit at the lowest counts. */
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { piece = 128 * 1024 };
static unsigned char in[piece], out[piece];

static int write_out(size_t size) {
    memset(out, 'x', size);
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(1, out + done, size - done);
        if (n <= 0) return 1;
        done += (size_t)n;
    }
    return 0;
}

/* 64 byte counters, each of which counts at most 255 before they are added
   up, so that the compiler keeps them in vector registers; on x86-64 also
   compiled for AVX2, which counts about four times as fast as SSE2 and
   keeps the count a small part of the limit. */
#if defined(__x86_64__) && defined(__ELF__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target_clones("avx2", "default")))
#endif
static size_t
line_ends(size_t size) {
    enum { lanes = 64, most = 255 * lanes };
    size_t ends = 0, i = 0;
    while (size - i >= lanes) {
        unsigned char lane[lanes] = {0};
        const size_t whole = (size - i) / lanes * lanes, stop = i + (whole < most ? whole : most);
        for (; i < stop; i += lanes)
            for (size_t l = 0; l < lanes; ++l)
                lane[l] = (unsigned char)(lane[l] + ((in[i + l] == '\n') | (in[i + l] == '\r')));
        for (size_t l = 0; l < lanes; ++l) ends += lane[l];
    }
    for (; i < size; ++i) ends += (in[i] == '\n') | (in[i] == '\r');
    return ends;
}

int main(int argc, char** argv) {
    const unsigned long long count = argc > 1 ? strtoull(argv[1], NULL, 10) : 2;
    unsigned long long due = 0;
    ssize_t n;
    while ((n = read(0, in, piece)) > 0)
        for (due += (unsigned long long)n * count - line_ends((size_t)n) * (count - 1); due >= piece; due -= piece)
            if (write_out(piece)) return 1;
    return n < 0 || write_out((size_t)due);
}
