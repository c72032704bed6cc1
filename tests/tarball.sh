#!/usr/bin/env bash
# The tarball that cpack made in BUILD_DIR: named for the programs' processor,
# holding the tree the RPM installs, the programs, the manual pages, the
# documents and LICENSE; the README's line that unpacks it where it is;
# programs linked statically, for that processor, and running (through RUNNER
# when they are for another machine).
# Usage: tarball.sh BUILD_DIR PACKAGE_FILE_NAME VERSION [RUNNER...]
set -euo pipefail
build=$1 name=$2 version=$3
shift 3
source "$(dirname "$0")/helpers.sh"
runner=("$@")
need readelf
make_work
pages=$(if command -v gzip >/dev/null; then echo .1.gz; else echo .1; fi)

tarball=$build/$name.tar.gz
[ -f "$tarball" ] || { ls "$build"; fail "no $(basename "$tarball") in $build: cpack makes it"; }
readme_installs "$tarball" "tar -xzf "
tar -tzvf "$tarball" | tee "$work/contents"
tar -tzf "$tarball" | grep -v '/$' | sort > "$work/names"
docdir=share/doc/byte-filters license=share/licenses/byte-filters/LICENSE
{
    printf "$name/%s\n" "${programs[@]/#/bin/}" "${programs[@]/#/share/man/man1/}" | sed "s|/man1/.*|&$pages|"
    printf "$name/$docdir/%s\n" NEWS.md README.md
    (cd "$(dirname "$0")/.." && printf "$name/$docdir/%s\n" docs/*.md docs/*.svg)
    echo "$name/$license"
} | sort > "$work/expected"
diff "$work/expected" "$work/names" || fail "the tarball does not hold exactly the files above"
tar -xzf "$tarball" -C "$work"
[ "$(linking "$work/$name/bin")" = "static " ] || fail "the programs in the tarball are not all static"
processor=${name##*-}
case $processor in
    x86_64) elf="Advanced Micro Devices X86-64" ;;
    aarch64) elf=AArch64 ;;
    *) elf="" ;;
esac
[ -z "$elf" ] || [ "$(machine "$work/$name/bin")" = "$elf" ] || fail "the programs are not for $processor"
check_programs "$work/$name/bin" "$version"
cmp "$work/$name/$license" "$(dirname "$0")/../LICENSE"
zcat -f "$work/$name/share/man/man1/stutter$pages" | grep -qF "$license" \
    || fail "the manual pages do not say where the tarball keeps LICENSE"
check_documents "$work/$name" "$docdir"
echo "$(basename "$tarball") holds and runs all three programs"
