#!/usr/bin/env bash
# NEWS.md is the one changelog: its newest entry is this version, or an
# entry "Unreleased" above it, which no package's changelog has; its dates go
# back in time, and what is made of it says the same: the Debian and RPM
# changelogs (with the weekday of each date right), the manual pages' date.
# The README links to it.
# Usage: release_notes.sh SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail
source_dir=$1 build=$2 version=$3
source "$(dirname "$0")/helpers.sh"
news=$source_dir/NEWS.md

grep '^## ' "$news" > /dev/null || fail "NEWS.md has no entry"
previous=9999-99-99
while read -r line; do
    [[ $line =~ ^##\ ([0-9][0-9.]*)\ \(([0-9]{4}-[0-9]{2}-[0-9]{2})\)$ ]] \
        || fail "NEWS.md: '$line' is not '## VERSION (YYYY-MM-DD)'"
    date -u -d "${BASH_REMATCH[2]}" >/dev/null 2>&1 || fail "NEWS.md: no such date in '$line'"
    [[ ${BASH_REMATCH[2]} < $previous ]] || fail "NEWS.md: '$line' is not older than the entry above it"
    previous=${BASH_REMATCH[2]}
done < <(grep '^## ' "$news" | sed '1{/^## Unreleased$/d}')
top=$(grep '^## ' "$news" | grep -vxm1 '## Unreleased')
[ "${top#\#\# }" = "$version (${top##* (}" ] || fail "NEWS.md's newest entry is '$top', the project is $version"
released=${top##* (}
released=${released%)}
items=$(awk '/^## [0-9]/ { n++ } n == 1 && /^- / { c++ } END { print c + 0 }' "$news")
[ "$items" -gt 0 ] || fail "NEWS.md's newest entry has no item"

debian=$build/debian/changelog
[ "$(head -n 1 "$debian")" = "byte-filters ($version) unstable; urgency=medium" ] \
    || fail "the Debian changelog starts '$(head -n 1 "$debian")'"
[ "$(awk '/^ -- / { exit } /^  \* / { c++ } END { print c + 0 }' "$debian")" = "$items" ] \
    || fail "the Debian changelog's first entry has not the $items items of NEWS.md's"
grep -m1 '^ -- ' "$debian" | grep -q "  $(date -u -d "$released" '+%a, %d %b %Y') 12:00:00 +0000\$" \
    || fail "the Debian changelog's date is not $released: $(grep -m1 '^ -- ' "$debian")"
! grep -q '`' "$debian" || fail "the Debian changelog has Markdown in it"
head -n 1 "$build/rpm/changelog" | grep -q "^\* $(date -u -d "$released" '+%a %b %d %Y') .* - $version-1\$" \
    || fail "the RPM changelog starts '$(head -n 1 "$build/rpm/changelog")'"

for page in "$build"/man/*.1; do
    name=$(basename "$page")
    grep -q "^\.TH [A-Z]* 1 $released " "$page" || fail "$name: .TH is not dated $released"
done
grep -q '(NEWS\.md)' "$source_dir/README.md" || fail "the README does not link NEWS.md"
echo "NEWS.md's $version of $released, with $items items, is in both changelogs and the pages"
