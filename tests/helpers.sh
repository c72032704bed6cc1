# Shared by the shell tests; sourced, not run.
# The programs' names, from the list that CMake builds them from.
mapfile -t programs < <(grep '^[^#]' "$(dirname "${BASH_SOURCE[0]}")/../programs.txt")
[ "${#programs[@]}" -gt 0 ] || { echo "no programs in programs.txt"; exit 1; }
# The command that runs the programs built for another machine (qemu, wine),
# if any; a test sets it from its arguments.
runner=()

fail() { echo "$*"; exit 1; }

# Skips the test, as ctest reports status 77, when a tool is missing.
need() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
    done
}

# $work, a temporary folder of the test's own, removed on exit; a test with
# more to do on exit defines at_exit.
at_exit() { :; }
make_work() {
    work=$(mktemp -d)
    # shellcheck disable=SC2154 # $work is set here, for the trap
    trap 'at_exit; rm -rf "$work"' EXIT
}

# The input of the split runs: COUNT times a mixed-case line with LF, CR LF
# and lone CR ends, then every byte value (the zero byte and 128 to 255
# included), then COUNT filler bytes.
mixed_input() {
    local count=$1 every_byte i
    every_byte=$(for c in $(seq 0 255); do printf '\\%03o' "$c"; done)
    for i in $(seq 1 "$count"); do
        printf 'Line %d: MiXeD CaSe, THEN lower.\n\r\nA lone CR\rafter\n' "$i"
        # shellcheck disable=SC2059 # the escapes are the point
        printf "$every_byte"
        printf "%0${count}d" 0 | tr 0 Q
    done
}

# What every copy of the programs must get right: a pipeline, and --version.
check_programs() {
    local dir=$1 version=$2 got program
    got=$(printf 'Hi\r\nTHERE\n' | "${runner[@]}" "$dir/minuscule" | "${runner[@]}" "$dir/stutter" 3 \
        | "${runner[@]}" "$dir/flatten"; echo '|')
    [ "$got" = 'hhhiii  ttthhheeerrreee |' ] || fail "programs in $dir give '$got'"
    for program in "${programs[@]}"; do
        got=$("${runner[@]}" "$dir/$program" --version </dev/null | head -n 1)
        [ "$got" = "$program (byte-filters) $version" ] || fail "$dir/$program --version gives '$got'"
    done
}

# How the programs in `dir` are linked: "static" or "dynamic".
linking() {
    local dir=$1 program kinds=()
    for program in "${programs[@]}"; do
        if readelf -l "$dir/$program" | grep -q 'Requesting program interpreter'; then
            kinds+=(dynamic)
        else
            kinds+=(static)
        fi
    done
    printf '%s\n' "${kinds[@]}" | sort -u | tr '\n' ' '
}

# The processor that the ELF programs in `dir` are for, as readelf names it.
machine() {
    local dir=$1 program
    for program in "${programs[@]}"; do
        readelf -h "$dir/$program" | sed -n 's/^ *Machine: *//p'
    done | sort -u
}

# The documents installed under `root` in `docdir` (relative to it): the
# README is there, and every file that a document links to or shows is beside
# it; the manual pages in share/man/man1 name that folder, and every page of
# docs/ they send readers to is in it.
check_documents() {
    local root=$1 docdir=$2 pages=${3:-$1/share/man/man1} document target
    [ -f "$root/$docdir/README.md" ] || fail "no $docdir/README.md"
    while IFS= read -r document; do
        for target in $(grep -o '](\([^)#:]*\))' "$document" | sed 's/^](//; s/)$//' | sort -u); do
            [ -e "$(dirname "$document")/$target" ] || fail "${document#"$root"/} links $target, which is not beside it"
        done
    done < <(find "$root/$docdir" -name '*.md')
    zcat -f "$pages"/*.1* > "$work/pages"
    grep -qF "$docdir" "$work/pages" || fail "the manual pages do not name $docdir"
    for target in $(grep -o 'docs/[a-z_]*\.md' "$work/pages" | sort -u); do
        [ -f "$root/$docdir/$target" ] || fail "the manual pages name $target, which is not in $docdir"
    done
}

# The README's command that installs `file`, a release file of a build in the
# checkout: typed at the checkout's root, it names the file where it is.
readme_installs() {
    local file=$1 command=$2 root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    case $file in
        "$root"/*) file=${file#"$root"/} ;;
        *) return 0 ;;
    esac
    grep -qF "$command$file" "$root/README.md" || fail "README.md does not show $command$file"
}

# What the rendered page `file` shows under its example line `line`, whose
# command starts at `indent`: the lines at that indent, up to a blank one or
# the next that starts with `prompt`.
shown_output() {
    EXAMPLE_LINE=$2 EXAMPLE_INDENT=$3 EXAMPLE_PROMPT=$4 awk '
        found && (length($0) == 0 || substr($0, ENVIRON["EXAMPLE_INDENT"] + 1, 2) == ENVIRON["EXAMPLE_PROMPT"]) { exit }
        found { print substr($0, ENVIRON["EXAMPLE_INDENT"] + 1) }
        $0 == ENVIRON["EXAMPLE_LINE"] { found = 1 }' "$1"
}
