#!/usr/bin/env bash
# Makes the RPM from the dynamic build and checks what `rpm -qip` shows of it:
# real metadata, none of CPack's placeholders. Then unpacks it and runs the
# programs from it.
# Usage: rpm_package.sh CPACK CMAKE BUILD_DIR VERSION
set -euo pipefail
cpack=$1 cmake=$2 build=$3 version=$4
source "$(dirname "$0")/package_checks.sh"
for tool in rpm rpmbuild rpm2cpio; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cpack" --config "$build/CPackConfig.cmake" -G RPM -B "$work/package" > "$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack failed"; }
rpm=$work/package/byte-filters-$version-1.$(uname -m).rpm
[ -f "$rpm" ] || { ls "$work/package"; fail "no $(basename "$rpm")"; }

rpm -qip "$rpm" | tee "$work/info"
field() { rpm -qp --queryformat "%{$1}" "$rpm"; }
[ "$(field LICENSE)" = MIT ] || fail "License is not MIT"
[ "$(field VERSION)" = "$version" ] || fail "Version is not $version"
for tag in SUMMARY DESCRIPTION GROUP URL VENDOR; do
    value=$(field "$tag")
    [ -n "$value" ] && [ "$value" != "(none)" ] || fail "the package has no $tag"
done
field SUMMARY | grep -q stutter || fail "Summary is not the project's"
field DESCRIPTION | grep -q '^stutter writes every byte' || fail "Description is not the project's"
# What CPack writes when it is told nothing.
! grep -Eiq 'unknown|Humanity|no package description|DESCRIPTION_SUMMARY' "$work/info" \
    || fail "a placeholder is left"

rpm -qRp "$rpm" | grep -q '^libc\.so\.6' || fail "Requires does not name the C library"
rpm -qlp "$rpm" | tee "$work/contents"
for path in "${programs[@]/#//usr/bin/}" /usr/share/doc/byte-filters/LICENSE /usr/share/man/man1/stutter.1.gz; do
    grep -qx "$path" "$work/contents" || fail "no $path"
done
# The system's directories are not the package's to own.
! grep -Eqx '/usr/share/man(/man1)?' "$work/contents" || fail "the package owns the manual's directories"

mkdir "$work/root"
rpm2cpio "$rpm" > "$work/payload.cpio"
(cd "$work/root" && "$cmake" -E tar xf "$work/payload.cpio")
check_programs "$work/root/usr/bin" "$version"
echo "$(basename "$rpm") holds and runs all three programs"
