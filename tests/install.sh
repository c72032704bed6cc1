#!/usr/bin/env bash
# `cmake --install --strip` of this build: the programs, stripped, their
# manual pages and the documents, and the programs run from there.
# Usage: install.sh CMAKE BUILD_DIR VERSION [RUNNER...]
set -euo pipefail
cmake=$1 build=$2 version=$3
shift 3
source "$(dirname "$0")/helpers.sh"
runner=("$@")
need readelf
make_work

"$cmake" --install "$build" --prefix "$work/prefix" --strip > "$work/install.log" \
    || { cat "$work/install.log"; fail "cmake --install failed"; }
for path in "${programs[@]/#/bin/}" "${programs[@]/#/share/man/man1/}" share/doc/byte-filters/LICENSE \
    share/doc/byte-filters/README.md; do
    compgen -G "$work/prefix/$path*" >/dev/null || fail "cmake --install left no $path"
done
for program in "${programs[@]}"; do
    ! readelf -S "$work/prefix/bin/$program" | grep -q '\.symtab' || fail "$program is not stripped"
done
# What only the packages hold stays out of an install.
[ "$(find "$work/prefix" -maxdepth 1 -type f)" = "" ] || fail "the archive's top files were installed"
check_links "$work/prefix/share/doc/byte-filters"
check_programs "$work/prefix/bin" "$version"
echo "cmake --install --strip installs the stripped programs, their pages and documents"
