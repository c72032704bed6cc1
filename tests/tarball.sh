#!/usr/bin/env bash
# The build as it is installed and as its tarball: the programs, the manual
# pages, LICENSE and README.md; from the default, static build, programs that
# need no library.
# Usage: tarball.sh CMAKE CPACK BUILD_DIR VERSION static|dynamic
set -euo pipefail
cmake=$1 cpack=$2 build=$3 version=$4 linked=$5
source "$(dirname "$0")/package_checks.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pages=$(if command -v gzip >/dev/null; then echo .1.gz; else echo .1; fi)

"$cmake" --install "$build" --prefix "$work/prefix" > "$work/install.log" \
    || { cat "$work/install.log"; fail "cmake --install failed"; }
for path in "${programs[@]/#/bin/}" "${programs[@]/#/share/man/man1/}" share/doc/byte-filters/LICENSE; do
    [ -e "$work/prefix/$path"* ] || fail "cmake --install left no $path"
done
check_programs "$work/prefix/bin" "$version"

"$cpack" --config "$build/CPackConfig.cmake" -G TGZ -B "$work/package" > "$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack failed"; }
name=byte-filters-$version-Linux-$(uname -m)
tarball=$work/package/$name.tar.gz
[ -f "$tarball" ] || { ls "$work/package"; fail "no $(basename "$tarball")"; }
tar -tzvf "$tarball" | tee "$work/contents"
tar -tzf "$tarball" | sort > "$work/names"
for path in LICENSE README.md "${programs[@]/#/bin/}" "${programs[@]/#/share/man/man1/}"; do
    grep -q "^$name/$path" "$work/names" || fail "the tarball has no $path"
done
tar -xzf "$tarball" -C "$work"
[ "$(linking "$work/$name/bin")" = "$linked " ] || fail "the programs in the tarball are not all $linked"
check_programs "$work/$name/bin" "$version"
cmp "$work/$name/LICENSE" "$(dirname "$0")/../LICENSE"
for program in "${programs[@]}"; do
    [ -f "$work/$name/share/man/man1/$program$pages" ] || fail "no page $program$pages"
done
echo "$(basename "$tarball") holds and runs all three programs"
