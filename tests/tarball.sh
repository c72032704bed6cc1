#!/usr/bin/env bash
# The tarball that cpack made in BUILD_DIR: named for the programs' processor,
# holding the programs, the manual pages, LICENSE, NEWS.md, README.md and the
# pages it links in docs/; the README's line that unpacks it where it is;
# programs linked as asked, for that processor, and running (through RUNNER
# when they are for another machine).
# Usage: tarball.sh BUILD_DIR PACKAGE_FILE_NAME VERSION static|dynamic [RUNNER...]
set -euo pipefail
build=$1 name=$2 version=$3 linked=$4
shift 4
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
{
    printf "$name/%s\n" "${programs[@]/#/bin/}" "${programs[@]/#/share/man/man1/}" | sed "s|/man1/.*|&$pages|"
    printf "$name/%s\n" LICENSE NEWS.md README.md
    (cd "$(dirname "$0")/.." && printf "$name/%s\n" docs/*.md)
} | sort > "$work/expected"
diff "$work/expected" "$work/names" || fail "the tarball does not hold exactly the files above"
tar -xzf "$tarball" -C "$work"
[ "$(linking "$work/$name/bin")" = "$linked " ] || fail "the programs in the tarball are not all $linked"
processor=${name##*-}
case $processor in
    x86_64) elf="Advanced Micro Devices X86-64" ;;
    aarch64) elf=AArch64 ;;
    *) elf="" ;;
esac
[ -z "$elf" ] || [ "$(machine "$work/$name/bin")" = "$elf" ] || fail "the programs are not for $processor"
check_programs "$work/$name/bin" "$version"
cmp "$work/$name/LICENSE" "$(dirname "$0")/../LICENSE"
check_links "$work/$name"
echo "$(basename "$tarball") holds and runs all three programs"
