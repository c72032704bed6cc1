#!/usr/bin/env bash
# The release files of this preset's build are the same, bit for bit, from
# two clones of the commit made at different times in different folders,
# with no SOURCE_DATE_EPOCH set: the preset configured and built in each,
# then cpack run for GENERATOR... (none: the build makes them).
# Usage: reproducible.sh CMAKE CPACK SOURCE_DIR BUILD_DIR [GENERATOR...]
set -euo pipefail
cmake=$1 cpack=$2 source_dir=$3 build=$4
shift 4
source "$(dirname "$0")/helpers.sh"
need git sha256sum
make_work
unset SOURCE_DATE_EPOCH
preset=$(basename "$build")

for clone in one second-clone; do
    tree=$work/$clone
    git clone --quiet --no-hardlinks "$source_dir" "$tree"
    {
        (cd "$tree" && "$cmake" --preset "$preset" -DFILTERS_PACKAGE_CHECKS=OFF -DFILTERS_SOURCE_CHECKS=OFF)
        (cd "$tree" && "$cmake" --build --preset "$preset")
        for generator in "$@"; do
            (cd "$tree/build/$preset" && "$cpack" -G "$generator")
        done
    } > "$work/$clone.log" 2>&1 || { tail -n 30 "$work/$clone.log"; fail "the $preset build failed in $clone"; }
    (cd "$tree/build/$preset" && find . -maxdepth 1 -type f \
        \( -name '*.deb' -o -name '*.rpm' -o -name '*.tar.gz' -o -name '*.zip' -o -name SHA256SUMS \) \
        -printf '%f\n' | sort | xargs -r sha256sum) > "$work/$clone.sums"
    # The second clone's files are younger.
    sleep 1
done
cat "$work/one.sums"
[ -s "$work/one.sums" ] || fail "the $preset build made nothing to compare"
diff "$work/one.sums" "$work/second-clone.sums" || fail "two clones made different files"
echo "$(wc -l < "$work/one.sums") files made from two clones, the same"
