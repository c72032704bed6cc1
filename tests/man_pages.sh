#!/usr/bin/env bash
# The manual pages: groff finds nothing to warn about, no line is wider than
# 80 columns, each names the project's version and gives the line --version
# writes, and every printf example in them gives the output the page shows.
# They name a place for bug reports only where the build was told one, in
# FILTERS_BUG_REPORTS, and no placeholder address.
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
