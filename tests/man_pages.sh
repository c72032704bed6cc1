#!/usr/bin/env bash
# The manual pages: groff finds nothing to warn about, and mandoc's lint
# nothing at all; no line is wider than 80 columns, and none is stretched;
# each names the project's version and gives the line --version writes, and
# every printf example in them gives the output the page shows.
# They name a place for bug reports only where the build was told one, in
# FILTERS_BUG_REPORTS, and no placeholder address. At any width, in groff and
# mandoc, the messages they quote are whole, as the programs write them, and
# no program's name is hyphenated; the pipes grow to the size they give.
# Usage: FILTERS_BUG_REPORTS=URL-OR-NOTHING man_pages.sh BIN_DIR "PACKAGE VERSION" PAGE...
set -euo pipefail
bin=$1 release=$2
shift 2
source "$(dirname "$0")/helpers.sh"
need groff
export PATH="$bin:$PATH"
make_work
status=0

for page in "$@"; do
    name=$(basename "$page" .1)
    for device in ps utf8; do
        warnings=$(groff -man -ww -z -T"$device" "$page" 2>&1)
        if [ -n "$warnings" ]; then
            printf '%s: groff -T%s warns:\n%s\n' "$name" "$device" "$warnings"
            status=1
        fi
    done
    if ! grep -qF ".TH ${name^^} 1 " "$page" || ! grep -q "^\.TH .* \"$release\" " "$page"; then
        echo "$name: .TH does not name $release"
        status=1
    fi
    # An 80-column terminal, or Notepad for the Windows form: no line wider.
    for form in 0 1; do
        if groff -man -Tascii -P-cbou -rLL=80n -rWI="$form" "$page" | grep -n '^.\{81,\}'; then
            echo "$name: lines over 80 columns (-rWI=$form)"
            status=1
        fi
    done
    # Ragged right: justified, a line before a name that must stay whole
    # would be stretched wide. Outside the literal blocks no line has a run of
    # three spaces between words, but for a tag before its paragraph's indent.
    sed '/^\.EX/,/^\.EE/d; /^\.nf/,/^\.fi/d' "$page" > "$work/prose.1"
    for form in 0 1; do
        if groff -man -Tascii -P-cbou -rLL=80n -rWI="$form" "$work/prose.1" | grep -v '([0-9])$' \
            | sed -E 's/^ *//; s/^[^ ]+ {3,}//' | grep -nE '[^ ] {3,}[^ ]'; then
            echo "$name: words stretched apart at 80 columns (-rWI=$form)"
            status=1
        fi
    done
    if command -v mandoc >/dev/null && lint=$(mandoc -T lint -W all "$page" 2>&1; true) && [ -n "$lint" ]; then
        printf '%s: mandoc -T lint -W all:\n%s\n' "$name" "$lint"
        status=1
    fi
    # EXIT STATUS names every way to status 1, the unknown instruction set too.
    if ! groff -man -Tascii -P-cbou "$page" | sed -n '/^EXIT STATUS/,/^[A-Z]/p' | grep -q BYTE_FILTERS_ISA; then
        echo "$name: EXIT STATUS says nothing of BYTE_FILTERS_ISA"
        status=1
    fi
    if grep -nE '@[A-Z_]+@' "$page"; then
        echo "$name: a placeholder is left"
        status=1
    fi
    for form in 0 1; do
        text=$(groff -man -Tascii -P-cbou -rWI="$form" "$page")
        bugs=$(sed -n '/^REPORTING BUGS/,/^[A-Z]/p' <<<"$text")
        if [ -n "${FILTERS_BUG_REPORTS:-}" ] && ! grep -qF "$FILTERS_BUG_REPORTS" <<<"$bugs"; then
            echo "$name: REPORTING BUGS does not name $FILTERS_BUG_REPORTS (-rWI=$form)"
            status=1
        elif [ -z "${FILTERS_BUG_REPORTS:-}" ] && [ -n "$bugs" ]; then
            echo "$name: REPORTING BUGS, in a build told no place for bugs (-rWI=$form)"
            status=1
        fi
        if grep -n 'example\.org' <<<"$text"; then
            echo "$name: a placeholder address (-rWI=$form)"
            status=1
        fi
    done
    # The messages as the program writes them, the parts that vary named as
    # the page names them.
    write_error=$(printf 'x\n' | { "$name" 2>&1 >/dev/full || true; })
    read_error=$({ "$name" 2>&1 </ >/dev/null || true; })
    unknown_isa=$({ BYTE_FILTERS_ISA=name "$name" 2>&1 </dev/null || true; })
    messages=("${write_error%: *}: message" "${read_error%: *}: message" "${unknown_isa% (*} (list)"
        "$("$name" --version | head -n 1)")
    renders=()
    for width in 60 80 132; do
        for form in 0 1; do
            renders+=("groff -rLL=${width}n -rWI=$form")
        done
        if command -v mandoc >/dev/null; then
            renders+=("mandoc -O width=$width")
        fi
    done
    for render in "${renders[@]}"; do
        case $render in
            groff*) read -r -a options <<<"${render#groff }"
                    text=$(groff -man -Tascii -P-cbou "${options[@]}" "$page") ;;
            mandoc*) text=$(mandoc -Tascii -O "width=${render##*=}" "$page" | sed 's/.\x08//g') ;;
        esac
        for message in "${messages[@]}"; do
            grep -qF -- "$message" <<<"$text" || { echo "$name: '$message' is not whole ($render)"; status=1; }
        done
        # A word hyphenated at a line's end, joined again with the next line's first.
        broken=$(awk '$NF ~ /[a-z]-$/ && $NF !~ /^-/ { word = $NF; sub(/-$/, "", word); getline; print word $1 }' <<<"$text")
        for program in "${programs[@]}" parallel; do
            if grep -q "^[^a-z]*$program" <<<"$broken"; then
                echo "$name: '$program' hyphenated ($render)"
                status=1
            fi
        done
    done
    # The pipes on both sides of the program, as the page gives their size.
    size=$(grep -o 'pipe that holds less than [0-9]*\\ KiB' "$page" | grep -o '[0-9][0-9]*' || true)
    if [ -n "$size" ] && command -v python3 >/dev/null && [ -r /proc/sys/fs/pipe-max-size ] \
        && [ "$(cat /proc/sys/fs/pipe-max-size)" -ge $((size * 1024)) ]; then
        # More than a buffer of input, so that even flatten writes before the
        # input ends, and it writes only once its pipes have grown.
        sizes=$(python3 -c '
import fcntl, os, subprocess, sys, threading
F_GETPIPE_SZ = 1032
reading, writing = os.pipe()
expected = max(fcntl.fcntl(reading, F_GETPIPE_SZ), int(sys.argv[2]))  # a pipe only ever grows
program = subprocess.Popen([sys.argv[1]], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
input_pipe = os.dup(program.stdin.fileno())
def write():
    program.stdin.write(b"x\n" * 70000)
    program.stdin.close()
writer = threading.Thread(target=write)
writer.start()
program.stdout.read(1)
sizes = [fcntl.fcntl(input_pipe, F_GETPIPE_SZ), fcntl.fcntl(program.stdout, F_GETPIPE_SZ)]
print(*sizes, "" if sizes == [expected, expected] else "expected %d" % expected)
os.close(input_pipe)
program.stdout.read()
writer.join()
program.wait()
' "$(command -v "$name")" $((size * 1024)))
        [[ $sizes != *expected* ]] || { echo "$name: the page says the pipes grow to $size KiB: $sizes"; status=1; }
    fi
    version_line=$("$name" --version | head -n 1)
    if ! groff -man -Tascii -P-cbou "$page" | grep -qF "$version_line"; then
        echo "$name: the page does not show '$version_line'"
        status=1
    fi

    # Rendered as a reader sees it, an example is a line "$ printf ..." and the
    # lines under it at the same indent; output without a final line end runs
    # into the next prompt, shown as "$".
    groff -man -Tascii -P-cbou "$page" | sed -n '/^EXAMPLES/,/^SEE ALSO/p' > "$work/examples"
    examples=0
    while IFS= read -r line; do
        [[ $line =~ ^(\ +)\$\ (printf .*)$ ]] || continue
        command=${BASH_REMATCH[2]}
        expected=$(shown_output "$work/examples" "$line" "${#BASH_REMATCH[1]}" '$ ')
        bash -c "$command" > "$work/output"
        actual=$(cat "$work/output"; [ -z "$(tail -c1 "$work/output")" ] || printf '$')
        if [ "$actual" != "$expected" ]; then
            printf '%s: $ %s\ngives:\n%s\nthe page shows:\n%s\n' "$name" "$command" "$actual" "$expected"
            status=1
        fi
        examples=$((examples + 1))
    done < "$work/examples"
    if [ "$examples" = 0 ]; then
        echo "$name: no example to run"
        status=1
    fi
    echo "$name: $examples examples checked"
done
exit "$status"
