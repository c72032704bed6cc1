#!/usr/bin/env bash
# `cmake --install --strip` of this build: the programs, stripped, their
# manual pages and the documents in DOCDIR (share/doc/byte-filters unless the
# build was configured otherwise), no LICENSE, and the programs run from there.
# Usage: [DOCDIR=dir] install.sh CMAKE BUILD_DIR VERSION [RUNNER...]
set -euo pipefail
cmake=$1 build=$2 version=$3
shift 3
source "$(dirname "$0")/helpers.sh"
runner=("$@")
need readelf
make_work
docdir=${DOCDIR:-share/doc/byte-filters}

# Into the test's own folder, also where DOCDIR is absolute, as a packager
# may set it: DESTDIR holds what the prefix does not.
DESTDIR="$work/root" "$cmake" --install "$build" --prefix /prefix --strip > "$work/install.log" \
    || { cat "$work/install.log"; fail "cmake --install failed"; }
prefix=$work/root/prefix
docs=$prefix
[[ $docdir != /* ]] || { docs=$work/root; docdir=${docdir#/}; }
! grep -i 'error' "$work/install.log" || fail "cmake --install --strip reports an error"
for path in "${programs[@]/#/bin/}" "${programs[@]/#/share/man/man1/}"; do
    compgen -G "$prefix/$path*" >/dev/null || fail "cmake --install left no $path"
done
[ -f "$docs/$docdir/README.md" ] || fail "cmake --install left no $docdir/README.md"
for program in "${programs[@]}"; do
    ! readelf -S "$prefix/bin/$program" | grep -q '\.symtab' || fail "$program is not stripped"
done
# LICENSE stays out of an install: each distribution keeps it in its own place.
[ "$(find "$prefix" -maxdepth 1 -type f)" = "" ] || fail "cmake --install put files at the prefix's top"
[ "$(find "$prefix" -name 'LICENSE*')" = "" ] || fail "cmake --install put down a LICENSE"
check_documents "$docs" "$docdir" "$prefix/share/man/man1"
check_programs "$prefix/bin" "$version"
echo "cmake --install --strip installs the stripped programs, their pages and documents"
