#!/usr/bin/env bash
# Under SOURCE_DATE_EPOCH, cpack makes the same packages from this build
# twice over, bit for bit, even when the installed files' times have moved
# between the two.
# Usage: reproducible.sh CPACK BUILD_DIR GENERATOR...
set -euo pipefail
cpack=$1 build=$2
shift 2
source "$(dirname "$0")/helpers.sh"
make_work
export SOURCE_DATE_EPOCH=1700000000

for round in 1 2; do
    for generator in "$@"; do
        "$cpack" --config "$build/CPackConfig.cmake" -G "$generator" -B "$work/$round" \
            > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack -G $generator failed"; }
    done
    (cd "$work/$round" && find . -maxdepth 1 -type f -printf '%f\n' | sort | xargs sha256sum) > "$work/$round.sums"
    # What the packages are made of, a little newer for the second round.
    find "$build/bin" "$build/man" "$build/debian" "$build/doc" -type f -exec touch {} + 2>/dev/null || true
done
cat "$work/1.sums"
[ -s "$work/1.sums" ] || fail "cpack made nothing"
diff "$work/1.sums" "$work/2.sums" || fail "two runs of cpack made different packages"
echo "$(wc -l < "$work/1.sums") packages made twice, the same"
