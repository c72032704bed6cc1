#!/usr/bin/env bash
# Each output byte depends only on its input byte, so the programs give the
# same output when parallel cuts the input into blocks, at line ends or
# anywhere at all, and runs one copy per block.
# Usage: split_runs.sh BIN_DIR
set -euo pipefail
bin=$1
source "$(dirname "$0")/helpers.sh"
need parallel
make_work
export TMPDIR=$work

# About 280 KiB, split below into 8 KiB blocks.
mixed_input 400 > "$work/input"
size=$(stat -c %s "$work/input")
block=8k
[ "$size" -gt $((8 * 8192)) ] || { echo "the input is too small to split"; exit 1; }

status=0
for run in "stutter 3" "${programs[@]}"; do
    read -r -a command <<<"$run"
    command[0]=$bin/${command[0]}
    "${command[@]}" < "$work/input" > "$work/whole"
    for recend in '\n' ''; do
        parallel --will-cite -q -j4 --pipe -k --block "$block" --recend "$recend" \
            --joblog "$work/jobs" "${command[@]}" < "$work/input" > "$work/split"
        jobs=$(($(wc -l < "$work/jobs") - 1))
        if [ "$jobs" -lt 2 ]; then
            echo "$run: parallel ran $jobs job(s); nothing was split"
            status=1
        elif ! cmp -s "$work/whole" "$work/split"; then
            echo "$run: $jobs blocks split at '${recend}' give other output than one run"
            cmp "$work/whole" "$work/split" || true
            status=1
        else
            echo "$run: $jobs blocks split at '${recend}' give the same $(stat -c %s "$work/split") bytes"
        fi
    done
done
exit "$status"
