#!/usr/bin/env bash
# The Windows ZIP: exactly its files, text files with CR LF written for
# Windows in 80 columns, a version resource in each program, and the programs
# run from it under wine, the cmd.exe examples of the README and the pages
# included.
# Usage: zip_package.sh CMAKE BUILD_DIR PACKAGE_FILE_NAME VERSION  (with WINE and WINEPREFIX set)
set -euo pipefail
cmake=$1 build=$2 name=$3 version=$4
source "$(dirname "$0")/../helpers.sh"
need strings file
make_work

zip=$build/$name.zip
[ -f "$zip" ] || { ls "$build"; fail "no $name.zip in $build: cpack makes it"; }
"$cmake" -E tar tvf "$zip"
"$cmake" -E tar tf "$zip" | grep -v '/$' | sort > "$work/names"
printf "$name/%s\n" LICENSE.txt README.txt "${programs[@]/%/.exe}" "${programs[@]/%/.txt}" | sort > "$work/expected"
diff "$work/expected" "$work/names" || fail "the ZIP does not hold exactly the files above"
(cd "$work" && "$cmake" -E tar xf "$zip")
dir=$work/$name

case $name in
    *-win64) pe='PE32+ executable' runs_on='run on 64-bit Windows only' ;;
    *) pe='PE32 executable' runs_on='run on 32-bit and 64-bit Windows' ;;
esac
for program in "${programs[@]}"; do
    file "$dir/$program.exe" | grep -qF "$pe" || fail "$program.exe is not a $pe: $(file "$dir/$program.exe")"
done
for text in "$dir"/*.txt; do
    ! grep -qv $'\r$' "$text" || fail "$(basename "$text") has a line end without CR"
done
# Texts for Windows, to be read in Notepad.
for text in "$dir"/*.txt; do
    ! grep -nE 'SIGPIPE|/usr/|^ *\$ |\<man\>|printf' "$text" || fail "$(basename "$text") is written for Unix"
    ! tr -d '\r' < "$text" | awk 'length > 80 { print FILENAME ": " FNR ": " $0; bad = 1 } END { exit !bad }' \
        || fail "$(basename "$text") has lines over 80 columns"
done
# Each heading's underline is as long as the heading.
for text in "$dir"/*.txt; do
    ! tr -d '\r' < "$text" | awk '/^(=+|-+)$/ && NR > 1 && length($0) != length(above) {
        print FILENAME ": " FNR ": " above; bad = 1 } { above = $0 } END { exit !bad }' \
        || fail "$(basename "$text") has an underline that is not as long as its heading"
done
grep -qF "$runs_on" "$dir/README.txt" || fail "README.txt does not say that the programs $runs_on"
# Every file the texts name is in the ZIP.
for named in $(tr -d '\r' < "$dir/README.txt" | sed -n '/^The files$/,$p' | grep -oE '[A-Za-z]+\.(exe|txt)') \
    $(cat "$dir"/*.txt | grep -oE '\<[A-Z]+\.txt\>'); do
    [ -f "$dir/$named" ] || fail "the texts name $named, which the ZIP lacks"
done
for topic in 'cmd.exe' 'PowerShell' 'Ctrl-Z' 'CR LF' 'BYTE_FILTERS_ISA' "$version"; do
    grep -qF "$topic" "$dir/README.txt" || fail "README.txt says nothing of $topic"
done
grep -q '^Copyright (c) 20[0-9][0-9] ' "$dir/LICENSE.txt" || fail "LICENSE.txt has no copyright line"

# The version resource: each name is followed by its value.
for program in "${programs[@]}"; do
    strings -el "$dir/$program.exe" > "$work/strings"
    value() { grep -A1 -x "$1" "$work/strings" | sed -n 2p; }
    [ "$(value FileVersion)" = "$version" ] || fail "$program.exe: FileVersion is '$(value FileVersion)'"
    [ "$(value ProductVersion)" = "$version" ] || fail "$program.exe: ProductVersion"
    [ "$(value OriginalFilename)" = "$program.exe" ] || fail "$program.exe: OriginalFilename"
    value FileDescription | grep -q "^$program: ." || fail "$program.exe: FileDescription"
    value LegalCopyright | grep -q '^Copyright (c) 20[0-9][0-9] .*MIT' || fail "$program.exe: LegalCopyright"
done

cd "$dir"
got=$("$WINE" stutter.exe --version </dev/null | head -n 1)
[ "$got" = "stutter (byte-filters) $version"$'\r' ] || fail "stutter.exe --version gives '$got'"
# The README's examples for cmd.exe, as it shows them: the whole output, or
# with `first` only its first line, where README.txt shows no more.
check_cmd() {
    local got
    got=$("$WINE" cmd /c "$1" </dev/null)
    [ "${3:-}" != first ] || got=${got%%$'\n'*}
    [ "$got" = "$2"$'\r' ] || fail "cmd /c \"$1\" gives '$got', README.txt shows '$2'"
    grep -qF "  > $1"$'\r' README.txt || fail "README.txt does not show $1"
}
check_cmd 'echo Hello| stutter 3' HHHeeellllllooo
check_cmd 'echo Hello, World| minuscule' 'hello, world'
check_cmd 'stutter --version' "stutter (byte-filters) $version" first
# The pages' examples: a line "> command" and the lines under it at the same
# indent, run as cmd.exe runs it; one that shows no output writes files and
# is left out.
for program in "${programs[@]}"; do
    tr -d '\r' < "$program.txt" > "$work/page"
    while IFS= read -r line; do
        [[ $line =~ ^(\ +)\>\ (.*)$ ]] || continue
        command=${BASH_REMATCH[2]}
        expected=$(shown_output "$work/page" "$line" "${#BASH_REMATCH[1]}" '> ')
        [ -n "$expected" ] || continue
        got=$("$WINE" cmd /c "$command" </dev/null | tr -d '\r')
        [ "$got" = "$expected" ] || fail "$program.txt: cmd /c \"$command\" gives '$got', the page shows '$expected'"
        examples=$((${examples:-0} + 1))
    done < "$work/page"
done
[ "${examples:-0}" -gt 0 ] || fail "the pages show no example to run"
echo "$name.zip holds the programs, and they run"
