#!/usr/bin/env bash
# The README's quick start, `cmake --preset programs` then the build, with
# another compiler, in a folder of the test's own; then `cmake --install
# --strip` of it as install.sh checks it. COMPILER is a compiler's name, or
# `refuses-static`: g++ behind a script that fails every static link, as a
# system without a static C library does. Either way the configure says in one
# line how the programs link, and they link so. A static build refuses to make
# a .deb; without static linking, the tarball preset stops at its configure
# and a dynamic build refuses to make the tarball.
# Usage: quick_start.sh CMAKE CPACK SOURCE_DIR VERSION COMPILER
set -euo pipefail
cmake=$1 cpack=$2 source_dir=$3 version=$4 compiler=$5
source "$(dirname "$0")/helpers.sh"
need readelf
make_work

expected=static options=()
if [ "$compiler" = refuses-static ]; then
    # And documents where openSUSE keeps them.
    export DOCDIR=share/doc/packages/byte-filters
    options=(-DCMAKE_INSTALL_DOCDIR="$DOCDIR")
    need g++
    cat > "$work/c++" <<'WRAPPER'
#!/bin/sh
for word in "$@"; do
    case $word in -static*) echo "ld: cannot find -lc" >&2; exit 1 ;; esac
done
exec g++ "$@"
WRAPPER
    chmod +x "$work/c++"
    compiler=$work/c++ expected=dynamic
fi
need "$compiler"

build=$work/build
(cd "$source_dir" && "$cmake" --preset programs -B "$build" -DCMAKE_CXX_COMPILER="$compiler" "${options[@]}") \
    > "$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "cmake --preset programs failed"; }
grep 'The programs link' "$work/configure.log" > "$work/notice" || true
cat "$work/notice"
[ "$(wc -l < "$work/notice")" = 1 ] || fail "the configure does not say in one line how the programs link"
grep -q "link ${expected}ally" "$work/notice" || fail "the configure does not link the programs ${expected}ally"
"$cmake" --build "$build" > "$work/build.log" 2>&1 || { tail -n 30 "$work/build.log"; fail "the build failed"; }
[ "$(linking "$build/bin")" = "$expected " ] || fail "the programs are not all linked ${expected}ally"

bash "$(dirname "$0")/install.sh" "$cmake" "$build" "$version"

if [ "$expected" = static ]; then
    if (cd "$build" && "$cpack" -G DEB) > "$work/cpack.log" 2>&1; then
        fail "cpack -G DEB packed static programs"
    fi
    grep -q 'package preset' "$work/cpack.log" || { cat "$work/cpack.log"; fail "cpack -G DEB fails without saying why"; }
else
    # The static tarball is never made of dynamic programs: its preset stops
    # at the configure, and cpack refuses them.
    if (cd "$source_dir" && "$cmake" --preset tarball -B "$work/tarball" -DCMAKE_CXX_COMPILER="$compiler") \
        > "$work/tarball.log" 2>&1; then
        fail "cmake --preset tarball configured without static linking"
    fi
    grep -q 'Static linking is unavailable' "$work/tarball.log" \
        || { cat "$work/tarball.log"; fail "cmake --preset tarball fails without saying why"; }
    if (cd "$build" && "$cpack" -G TGZ) > "$work/cpack.log" 2>&1; then
        fail "cpack -G TGZ packed dynamic programs"
    fi
    grep -q 'tarball preset' "$work/cpack.log" || { cat "$work/cpack.log"; fail "cpack -G TGZ fails without saying why"; }
fi
echo "the quick start with $5 links the programs ${expected}ally and installs them stripped"
