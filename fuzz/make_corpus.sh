#!/usr/bin/env bash
# Writes the seed corpus: a few runs per program that start the search at the
# places where chunking could go wrong. Layout of an input: see harness.h.
set -euo pipefail
cd "$(dirname "$0")/corpus"
mapfile -t programs < <(grep '^[^#]' ../../programs.txt)
mkdir -p "${programs[@]}"
# As many places in a rule's list of paths as the longest list has: that of
# the registry (simd/paths.h) on the architecture with the most paths.
places=$(sed -n 's/^#define FILTERS_PATHS(each) //p' ../../simd/paths.h | awk '{ n = gsub(/each\(/, ""); if (n > most) most = n } END { print most }')
[ "${places:-0}" -gt 0 ] || { echo "$0: no paths found in simd/paths.h" >&2; exit 1; }

# seed FILE READ_BUFFER OUTPUT_BUFFER FLAGS COUNT STEPS ANSWERS DATA
# sizes and count as plain numbers (only a program with a count reads it);
# steps and answers as strings of \x escapes; data as a printf format.
seed() {
    local file=$1 in=$2 out=$3 flags=$4 count=$5 steps=$6 answers=$7 data=$8
    {
        printf "\\x$(printf %02x $((in - 1)))\\x$(printf %02x $((out - 1)))\\x$(printf %02x "$flags")"
        printf "\\x$(printf %02x $(((count - 1) & 255)))\\x$(printf %02x $(((count - 1) >> 8)))"
        printf "\\x$(printf %02x $(($(printf "$steps" | wc -c))))$steps"
        printf "\\x$(printf %02x $(($(printf "$answers" | wc -c))))$answers"
        printf "$data"
    } >"$file"
}

text='Hi There\nABCDEFGHIJ\r\nxyz\n\nQ\x80\xc9Z\x00tail'

for p in "${programs[@]}"; do
    # Byte by byte, and in odd cuts through small buffers.
    seed $p/bytes 1 1 0 2 '' '' "$text"
    seed $p/cuts 4 9 0 3 '\x02\x06\x00' '' "$text"
    # A terminal sees everything before each wait.
    seed $p/terminal 64 16 1 2 '\x04' '' "$text"
    # A line end or a capital as the last byte of a chunk.
    seed $p/edges 3 5 0 2 '\x02\x01' '' 'ab\nCD\rEFe\n\n'
    # Interrupted, would-block and short writes; then a full disk, a broken pipe, an I/O error.
    seed $p/slow_output 8 8 0 2 '\x05\xf1\xf0' '\x00\xf1\xf0\x01\xf5\x02\xe0\x00' "$text"
    seed $p/disk_full 8 4 0 2 '\x03' '\x01\xf2' "$text"
    seed $p/reader_gone 8 4 0 2 '' '\xf4' "$text"
    seed $p/io_error 16 6 0 2 '\x05' '\x00\x02\xf3' "$text"
    # Interrupted and would-block reads, then a failed one with output still held.
    seed $p/slow_input 8 32 0 2 '\xf1\x04\xf0\xf4\x02' '' "$text"
    seed $p/read_error 8 32 0 2 '\x06\xf2' '' 'HELLO world CAPS'
    seed $p/not_a_file 8 32 0 2 '\xf3' '' ''
    # Into a file at 0 and at 1001, its writes cut on its buffers, one of
    # them cut short and then failing.
    seed $p/file_start 16 8 $((1 << 5)) 2 '\x0b\x02' '' "$text$text"
    seed $p/file_odd 16 8 $((2 << 5)) 3 '\x0b\x02' '\x00\x02\x01\xf2' "$text$text"
    # Each of the rule's paths, by its place in the rule's list, over bytes
    # long enough for wide stores, cut so chunks end inside a vector.
    for isa in $(seq "$places"); do
        seed $p/wide_$isa 200 100 $((isa << 1)) 2 '\x40\x21\x7f' '' "$text$text$text$text$text$text"
    done
done

# Counts larger than the output buffer, so one byte's copies span writes.
seed stutter/large_count 16 7 0 300 '\x01' '\x03\xf1' 'ab\ncd'
seed stutter/count_one 5 3 0 1 '\x03' '' "$text"
seed stutter/count_five_wide 200 100 8 5 '\x40\x21\x7f' '' "$text$text$text$text"
# Each kind of wide loop on each path: compresses, shuffles of groups of 7
# to 2, splats of one to four stores, and long splats, in an
# output buffer with room for them.
for count in 3 5 7 9 13 17 24 40 65 80 97 100 200; do
    for isa in $(seq "$places"); do
        seed stutter/count_${count}_$isa 200 256 $((isa << 1 | 16)) $count '\x40\x21\x7f' '' \
            "$text$text$text$text$text$text$text$text$text"
    done
done
# A run of capitals longer than any buffer, ended by an unchanged byte.
seed minuscule/capitals 16 8 0 2 '\x0a' '' 'LONGER RUN OF CAPITALS THAN ANY BUFFER HEREXYZ.'
seed flatten/crlf 4 4 0 2 '\x00' '' '\r\n\r\n\n\r'
