#!/usr/bin/env bash
# The package that a Debian packager makes of this tree with debhelper alone:
# debian/ written as docs/packaging.md shows it, debian/rules nothing but
# `dh $@`, then `dpkg-buildpackage -us -uc -b`, which builds the suite and
# runs it. dh_compress gzips the larger documents, so every document that
# the manual pages name must be in the package as they name it, every link
# of the README and its documents must reach its file or that file
# compressed, and lintian --pedantic must find nothing. Then the nocheck
# build that docs/packaging.md gives, which builds no test, must make a
# package of the same files.
# Usage: dh_package.sh SOURCE_DIR VERSION ARCHITECTURE
set -euo pipefail
source_dir=$1 version=$2 architecture=$3
source "$(dirname "$0")/helpers.sh"
need dpkg-buildpackage dh dpkg-deb
make_work

tree=$work/byte-filters-$version
mkdir "$tree"
if git -C "$source_dir" rev-parse --show-toplevel >/dev/null 2>&1; then
    # The tracked files as they are now, changes not yet committed included.
    git -C "$source_dir" ls-files -z | tar -C "$source_dir" --null -T - -c | tar -C "$tree" -x
else
    tar -C "$source_dir" --exclude=./build -c . | tar -C "$tree" -x
fi

mkdir -p "$tree/debian/source"
cat > "$tree/debian/control" <<'EOF'
Source: byte-filters
Section: utils
Priority: optional
Maintainer: Filters developers <filters@example.org>
Build-Depends: debhelper-compat (= 13), cmake, googletest <!nocheck>, libgtest-dev <!nocheck>
Standards-Version: 4.6.2
Homepage: https://example.org/byte-filters
Rules-Requires-Root: no

Package: byte-filters
Architecture: any
Depends: ${shlibs:Depends}, ${misc:Depends}
Description: byte filters for the console and for pipelines
 stutter writes every byte but a line end a given number of times,
 minuscule folds the capitals A to Z to small letters, and flatten turns
 every line end into a space. They stream bytes, with no locale, and flush
 their output where a pipeline needs it.
EOF
printf '#!/usr/bin/make -f\n%%:\n\tdh $@\n' > "$tree/debian/rules"
chmod +x "$tree/debian/rules"
echo '3.0 (quilt)' > "$tree/debian/source/format"
released=$(sed -n 's/^## [0-9.]* (\(.*\))$/\1/p' "$tree/NEWS.md" | head -n 1)
# A first upload closes the bug that announced it; this number stands for it.
cat > "$tree/debian/changelog" <<EOF
byte-filters ($version-1) unstable; urgency=medium

  * Initial release. (Closes: #1000000)

 -- Filters developers <filters@example.org>  $(date -u -R -d "$released 12:00")
EOF
# The machine-readable copyright, from LICENSE: its title, its copyright
# line, then its text with "." for each empty line.
{
    echo 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/'
    echo 'Upstream-Name: byte-filters'
    echo
    echo 'Files: *'
    sed -n 's/^Copyright (c) /Copyright: /p' "$tree/LICENSE"
    echo 'License: Expat'
    awk 'NR > 3 { print (length($0) ? " " $0 : " .") }' "$tree/LICENSE"
} > "$tree/debian/copyright"

build() {
    local log=$1
    (cd "$tree" && dpkg-buildpackage -us -uc -b) > "$work/$log" 2>&1 \
        || { tail -n 40 "$work/$log"; fail "dpkg-buildpackage failed: $log"; }
}
(cd "$tree" && dpkg-checkbuilddeps) || { echo "the build dependencies are not installed"; exit 77; }
DEB_BUILD_OPTIONS="parallel=4" build dh.log
grep -q 'tests passed' "$work/dh.log" || fail "dh_auto_test ran no tests"
deb=$work/byte-filters_${version}-1_$architecture.deb
[ -f "$deb" ] || { ls "$work"; fail "no $(basename "$deb")"; }

dpkg-deb -x "$deb" "$work/root"
doc=$work/root/usr/share/doc/byte-filters
check_programs "$work/root/usr/bin" "$version"
zcat "$work"/root/usr/share/man/man1/*.1.gz > "$work/pages"
# What the pages name: the documents' folder and the files in it, the
# documents of docs/ and their compressed forms.
grep -qF /usr/share/doc/byte-filters "$work/pages" || fail "the pages do not name /usr/share/doc/byte-filters"
for file in $(grep -o '/usr/share/doc/byte-filters/[A-Za-z0-9_./-]*[A-Za-z0-9]' "$work/pages" | sort -u); do
    [ -f "$work/root$file" ] || fail "the pages name $file, which the package does not hold"
done
for document in $(grep -o 'docs/[a-z_]*\.md' "$work/pages" | sort -u); do
    if [ -f "$doc/$document" ]; then
        continue
    elif [ -f "$doc/$document.gz" ]; then
        grep -qF "$document.gz" "$work/pages" || fail "the package holds $document.gz, which the pages do not name"
    else
        fail "the pages name $document, which the package does not hold"
    fi
done
while IFS= read -r document; do
    for target in $(zcat -f "$document" | grep -o '](\([^)#:]*\))' | sed 's/^](//; s/)$//' | sort -u); do
        target=$(dirname "$document")/$target
        [ -e "$target" ] || [ -e "$target.gz" ] || fail "${document#"$doc"/} links $target, not in the package"
    done
done < <(find "$doc" -name '*.md' -o -name '*.md.gz')

if command -v lintian >/dev/null; then
    lintian --pedantic "$deb" | tee "$work/lintian" || true
    [ ! -s "$work/lintian" ] || fail "lintian --pedantic finds the above"
else
    echo "lintian is not installed: not run"
fi

# nocheck, with the configure that docs/packaging.md gives for it.
cp "$deb" "$work/checked.deb"
cat >> "$tree/debian/rules" <<'EOF'

override_dh_auto_configure:
	dh_auto_configure -- $(if $(filter nocheck,$(DEB_BUILD_OPTIONS)),-DBUILD_TESTING=OFF)
EOF
(cd "$tree" && debian/rules clean) > /dev/null
DEB_BUILD_OPTIONS="nocheck parallel=4" build nocheck.log
! grep -q 'tests passed' "$work/nocheck.log" || fail "nocheck ran the tests"
! grep -q 'Building CXX object tests/' "$work/nocheck.log" || fail "nocheck built the tests"
# The same files and fields; the files' times are those of each build.
dpkg-deb -R "$work/checked.deb" "$work/checked"
dpkg-deb -R "$deb" "$work/nocheck"
diff -r "$work/checked" "$work/nocheck" || fail "the nocheck build made another package"
echo "$(basename "$deb"), built by dh alone, holds what its pages name; lintian --pedantic is silent"
