#!/usr/bin/env bash
# The source release in BUILD_DIR: exactly the tracked files under one top
# folder, its SHA256SUMS right, the same tarball when made again; and the
# tarball alone configures with the tests on, builds, and passes them.
# Usage: source_release.sh CMAKE CTEST GIT SOURCE_DIR BUILD_DIR NAME
set -euo pipefail
cmake=$1 ctest=$2 git=$3 source_dir=$4 build=$5 name=$6
source "$(dirname "$0")/helpers.sh"
need sha256sum
make_work

tarball=$build/$name.tar.gz
[ -f "$tarball" ] || fail "no $name.tar.gz in $build: the source_release target makes it"
(cd "$build" && sha256sum -c SHA256SUMS) || fail "SHA256SUMS does not match"
[ "$(wc -l < "$build/SHA256SUMS")" = 1 ] || fail "SHA256SUMS names more than the tarball"

tar -tzf "$tarball" | grep -v '/$' | sort > "$work/names"
"$git" -C "$source_dir" ls-tree -r --name-only HEAD | sed "s|^|$name/|" | sort > "$work/tracked"
diff "$work/tracked" "$work/names" || fail "the tarball does not hold exactly the tracked files"

mkdir "$work/again"
"$cmake" -DGIT="$git" -DGZIP=gzip -DSOURCE="$source_dir" -DOUTPUT="$work/again" -DNAME="$name" \
    -P "$source_dir/cmake/source_release.cmake" > /dev/null 2>&1
cmp "$tarball" "$work/again/$name.tar.gz" || fail "made again, the tarball differs"

# A packager's build: nothing but the tarball, the tests on.
tar -xzf "$tarball" -C "$work"
tree=$work/$name
for step in "--preset default" "--build --preset default --parallel 4"; do
    # shellcheck disable=SC2086 # the step's words
    (cd "$tree" && "$cmake" $step) > "$work/build.log" 2>&1 || { tail -n 50 "$work/build.log"; fail "cmake $step failed"; }
done
(cd "$tree" && "$ctest" --preset default) > "$work/test.log" 2>&1 \
    || { tail -n 80 "$work/test.log"; fail "the tests fail in the tarball's tree"; }
tail -n 3 "$work/test.log"
check_programs "$tree/build/default/bin" "${name##*-}"
echo "$name.tar.gz builds and passes its tests on its own"
