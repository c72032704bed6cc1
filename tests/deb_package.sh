#!/usr/bin/env bash
# The Debian package that cpack made in BUILD_DIR: its name and fields,
# labelled for the programs' processor, its contents, lintian's verdict where
# it is installed (no error, no warning, no hardening missing); the README's
# install line where the package is; then the programs run from it (through RUNNER, e.g. qemu,
# when they are for another machine).
# Usage: deb_package.sh BUILD_DIR VERSION ARCHITECTURE [RUNNER...]
set -euo pipefail
build=$1 version=$2 architecture=$3
shift 3
source "$(dirname "$0")/helpers.sh"
runner=("$@")
need dpkg-deb readelf
make_work

deb=$build/byte-filters_${version}_$architecture.deb
[ -f "$deb" ] || { ls "$build"; fail "no $(basename "$deb") in $build: cpack makes it"; }
readme_installs "$deb" "sudo apt install ./"
dpkg-deb -I "$deb"
for field in Package Maintainer Description Homepage; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the package has no $field"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version is not $version"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$architecture" ] || fail "Architecture is not $architecture"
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
case $architecture in
    amd64) elf="Advanced Micro Devices X86-64" ;;
    arm64) elf=AArch64 ;;
    i386) elf="Intel 80386" ;;
    *) elf="" ;;
esac
[ -z "$elf" ] || [ "$(machine "$work/root/usr/bin")" = "$elf" ] || fail "the programs are not for $architecture"
check_programs "$work/root/usr/bin" "$version"
doc=$work/root/usr/share/doc/byte-filters
head -n 1 "$doc/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
    || fail "copyright is not in the machine-readable format"
grep -q '^License: Expat$' "$doc/copyright" || fail "copyright names no Expat licence"
zcat "$doc/changelog.gz" | head -n 1 | grep -q "^byte-filters ($version) " || fail "changelog does not start at $version"
zcat "$doc/changelog.gz" | grep -q '^  \* ' || fail "changelog has no item"
for page in "$doc/changelog.gz" "$work"/root/usr/share/man/man1/*.gz; do
    # -9n: best compression, no stored name or time.
    file "$page" | grep -q 'max compression' || fail "$page is not compressed by gzip -9"
    [ "$(od -An -tu4 -j4 -N4 "$page" | tr -d ' ')" = 0 ] || fail "$page carries a time stamp"
done
for program in "${programs[@]}"; do
    cmp <(zcat "$work/root/usr/share/man/man1/$program.1.gz") "$build/man/$program.1"
done
check_documents "$work/root/usr" share/doc/byte-filters
zcat "$work/root/usr/share/man/man1/stutter.1.gz" | grep -qF /usr/share/doc/byte-filters/copyright \
    || fail "the manual pages do not say where the package keeps the licence"

# The package's one lintian override holds: of the calls that lintian wants
# fortified, the programs make only read and poll, in their plain forms, as
# packaging/debian/lintian-overrides explains.
hardened=/usr/share/lintian/data/binaries/hardened-functions
if [ -f "$hardened" ]; then
    unchecked=$(for program in "${programs[@]}"; do
        readelf --dyn-syms -W "$work/root/usr/bin/$program" | awk '$7 == "UND" && NF >= 8 { sub(/@.*/, "", $8); print $8 }'
    done | sort -u | comm -12 - <(grep -v '^#' "$hardened" | sort -u) | tr '\n' ' ')
    [ "$unchecked" = "poll read " ] || fail "the programs call $unchecked, not only poll and read: see the lintian override"
fi
if command -v lintian >/dev/null; then
    lintian --pedantic --display-info "$deb" | tee "$work/lintian" || true
    ! grep -Eq '^[EW]: ' "$work/lintian" || fail "lintian reports errors or warnings"
    ! grep -q ' hardening-' "$work/lintian" || fail "lintian finds the programs unhardened"
else
    echo "lintian is not installed: not run"
fi
echo "$(basename "$deb") holds and runs all three programs"
