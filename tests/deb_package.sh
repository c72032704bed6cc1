#!/usr/bin/env bash
# Makes the Debian package from the dynamic build, checks its fields and
# contents, runs lintian on it where it is installed, then unpacks it and runs
# the programs from it.
# Usage: deb_package.sh CPACK BUILD_DIR VERSION
set -euo pipefail
cpack=$1 build=$2 version=$3
source "$(dirname "$0")/package_checks.sh"
command -v dpkg-deb >/dev/null || { echo "dpkg-deb is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/package" > "$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack failed"; }
debs=("$work"/package/*.deb)
[ "${#debs[@]}" = 1 ] && [ -f "${debs[0]}" ] || fail "cpack made ${#debs[@]} packages"
deb=${debs[0]}

dpkg-deb -I "$deb"
for field in Package Maintainer Description Homepage; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the package has no $field"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is not $version"
if command -v dpkg >/dev/null; then
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "wrong Architecture"
fi
if command -v dpkg-shlibdeps >/dev/null; then
    dpkg-deb -f "$deb" Depends | grep -q '^libc6 (>= [0-9.]*)' || fail "Depends does not name the C library"
fi

dpkg-deb -c "$deb" | tee "$work/contents"
owned() { grep -Eq "^$1 root/root .* \./$2\$" "$work/contents" || fail "no $2 ($1, owned by root)"; }
for program in "${programs[@]}"; do
    owned -rwxr-xr-x "usr/bin/$program"
    owned -rw-r--r-- "usr/share/man/man1/$program\.1\.gz"
done
owned -rw-r--r-- usr/share/doc/byte-filters/copyright
owned -rw-r--r-- usr/share/doc/byte-filters/changelog\.gz

dpkg-deb -x "$deb" "$work/root"
[ "$(linking "$work/root/usr/bin")" = "dynamic " ] || fail "the packaged programs are not all linked dynamically"
check_programs "$work/root/usr/bin" "$version"
doc=$work/root/usr/share/doc/byte-filters
head -n 1 "$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
    || fail "copyright is not in the machine-readable format"
grep -q '^License: Expat$' "$doc/copyright" || fail "copyright names no Expat licence"
zcat "$doc/changelog.gz" | head -n 1 | grep -q "^byte-filters ($version) " || fail "changelog does not start at $version"
for page in "$doc/changelog.gz" "$work"/root/usr/share/man/man1/*.gz; do
    # -9n: best compression, no stored name or time.
    file "$page" | grep -q 'max compression' || fail "$page is not compressed by gzip -9"
    [ "$(od -An -tu4 -j4 -N4 "$page" | tr -d ' ')" = 0 ] || fail "$page carries a time stamp"
done
for program in "${programs[@]}"; do
    cmp <(zcat "$work/root/usr/share/man/man1/$program.1.gz") "$build/man/$program.1"
done

if command -v lintian >/dev/null; then
    lintian "$deb" | tee "$work/lintian" || true
    ! grep -Eq '^[EW]: ' "$work/lintian" || fail "lintian reports errors or warnings"
else
    echo "lintian is not installed: not run"
fi
echo "$(basename "$deb") holds and runs all three programs"
