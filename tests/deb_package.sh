#!/usr/bin/env bash
# Installs the build into a scratch prefix, then makes the Debian package,
# checks its fields and contents, unpacks it and runs the programs from it.
# Usage: deb_package.sh CMAKE CPACK BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
cmake=$1 cpack=$2 build=$3 source=$4 version=$5
command -v dpkg-deb >/dev/null || { echo "dpkg-deb is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
programs=(stutter minuscule flatten)
fail() { echo "$*"; exit 1; }

# The pipeline every copy of the programs must get right.
check_programs() {
    local dir=$1 got
    got=$(printf 'Hi\r\nTHERE\n' | "$dir/minuscule" | "$dir/stutter" 3 | "$dir/flatten"; echo '|')
    [ "$got" = 'hhhiii  ttthhheeerrreee |' ] || fail "programs in $dir give '$got'"
}

"$cmake" --install "$build" --prefix "$work/prefix" > "$work/install.log" \
    || { cat "$work/install.log"; fail "cmake --install failed"; }
for program in "${programs[@]}"; do
    [ -x "$work/prefix/bin/$program" ] || fail "cmake --install left no bin/$program"
    cmp "$source/man/$program.1" "$work/prefix/share/man/man1/$program.1"
done
check_programs "$work/prefix/bin"

# The package goes to a folder of its own, not into the build folder.
(cd "$build" && "$cpack" -G DEB -B "$work/package") > "$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack failed"; }
debs=("$work"/package/*.deb)
[ "${#debs[@]}" = 1 ] && [ -f "${debs[0]}" ] || fail "cpack made ${#debs[@]} packages"
deb=${debs[0]}

dpkg-deb -I "$deb"
for field in Package Maintainer Description; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the package has no $field"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is not $version"
if command -v dpkg >/dev/null; then
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "wrong Architecture"
fi

dpkg-deb -c "$deb" | tee "$work/contents"
for program in "${programs[@]}"; do
    grep -Eq "^-rwxr-xr-x root/root .* \./usr/bin/$program\$" "$work/contents" \
        || fail "no executable /usr/bin/$program owned by root"
    grep -Eq "^-rw-r--r-- root/root .* \./usr/share/man/man1/$program\.1\$" "$work/contents" \
        || fail "no manual page for $program"
done

dpkg-deb -x "$deb" "$work/root"
check_programs "$work/root/usr/bin"
for program in "${programs[@]}"; do
    cmp "$source/man/$program.1" "$work/root/usr/share/man/man1/$program.1"
done
echo "$(basename "$deb") holds and runs all three programs"
