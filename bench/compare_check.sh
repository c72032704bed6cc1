#!/usr/bin/env bash
# compare.sh runs to its end and prints its tables, on this processor and as
# on one with exactly the features of each path, and with all of them: a tiny
# corpus and two runs each, so the figures mean nothing; and it marks the
# counts where the path stutter picks is slower than a forced one.
# With --against, the comparison with a commit instead: against HEAD, which
# it builds outside the checkout, a ratio for every row on every destination,
# and nothing left behind.
# Usage: compare_check.sh BIN_DIR [--against]
set -euo pipefail
for tool in hyperfine /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed"; exit 77; }
done
here=$(cd "$(dirname "$0")" && pwd)
# A few of stutter's counts, for time: text_tests holds compare.sh's own list
# to the plan.
few="1 2 100 1000"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "${2:-}" = --against ]; then
  git -C "$here" rev-parse --verify --quiet HEAD >/dev/null || { echo "not a git checkout"; exit 77; }
  trees=$(git -C "$here" worktree list --porcelain)
  out=$("$here/compare.sh" --bin "$1" --size 1 --runs 2 --counts "$few" --keep "$work/corpus" --against HEAD 2>"$work/err") ||
    { echo "compare.sh --against failed:"; cat "$work/err"; exit 1; }
  status=0
  rows=$(grep -E '^\| (stutter [0-9]+|minuscule|flatten) \|' <<<"$out" || true)
  for to in /dev/null pipe file; do
    for row in 'stutter 2' 'stutter 100' 'stutter 1000' minuscule flatten; do
      grep -qF "| $row | $to |" <<<"$rows" || { echo "no row for $row to $to"; status=1; }
    done
  done
  # Each row: both times, then the ratio new/old, and new/limit for stutter
  # or new/cat for the others. On this tiny corpus a run may be too quick to
  # time (0.00 ms once the shell's start is taken off), and its ratio is then
  # n/a, as compare.sh says.
  ratio='([0-9]+\.[0-9]+|n/a)'
  bad=$(grep -vE "^\| [a-z0-9 ]+ \| (/dev/null|pipe|file) \| [0-9.]+ ms \| [0-9.]+ ms \| $ratio \| $ratio \|\$" <<<"$rows" || true)
  bad+=${bad:+$'\n'}$(grep -E '^\| [a-z0-9 ]+ \| [a-z/]+ \| [0-9.]+ ms \| [0-9.]+ ms \| n/a \|' <<<"$rows" | grep -v ' 0\.00 ms ' || true)
  [ -z "$bad" ] || { echo "rows without a ratio:"; echo "$bad"; status=1; }
  for to in /dev/null pipe file; do
    grep -qE "^\| stutter [0-9]+ \| $to \| .* \| [0-9]+\.[0-9]+ \|\$" <<<"$rows" ||
      { echo "stutter has no ratio to the store limit to $to"; status=1; }
  done
  grep -qE '^(More than 5% slower than HEAD: |Nowhere more than 5% slower than HEAD)' <<<"$out" ||
    { echo "no verdict against HEAD"; status=1; }
  # HEAD's sources and build gone, and the checkout's worktrees as they were.
  tree=$(sed -n 's/^building the programs of HEAD in //p' "$work/err")
  [ -n "$tree" ] || { echo "compare.sh did not say where it built HEAD"; status=1; }
  [ ! -e "$tree" ] || { echo "compare.sh left $tree behind"; status=1; }
  [ "$(git -C "$here" worktree list --porcelain)" = "$trees" ] ||
    { echo "the checkout's worktrees changed:"; git -C "$here" worktree list; status=1; }
  [ "$status" = 0 ] || echo "$out"
  exit $status
fi
# The flags /proc/cpuinfo shows for what the path $1 needs, as the registry
# (simd/paths.h) lists its features and the feature tables (common/cpu.h)
# spell them.
root=$(cd "$here/.." && pwd)
spelled() {
  local listed feature
  listed=$(awk -v start="#define FILTERS_FEATURES_$1(" 'index($0, start) == 1 { on = 1 }
      on { print; if ($0 !~ /\\$/) exit }' "$root/simd/paths.h")
  for feature in $(grep -o '\(first\|then\)([a-z0-9_]*)' <<<"$listed" | sed 's/^[a-z]*(\(.*\))$/\1/'); do
    grep -o "each($feature, [^)]*)" "$root/common/cpu.h" | head -n 1 | sed 's/.*, \([a-z0-9_]*\))$/\1/'
  done
}
# The paths the programs know, in the registry's order.
known=$(BYTE_FILTERS_ISA='?' "$1/stutter" </dev/null 2>&1 | sed -n 's/.*(\(.*\))$/\1/p' | tr -d ,) || true
[ -n "$known" ] || { echo "the programs name no paths"; exit 1; }
status=0
check() {
  local name=$1 out
  shift
  if ! out=$("$here/compare.sh" --bin "$1" --size 1 --runs 2 --counts "$few" --keep "$work/corpus" "${@:2}" 2>"$work/err"); then
    echo "$name: compare.sh failed:"; cat "$work/err"; status=1; return
  fi
  grep -q '^| 100 |' <<<"$out" || { echo "$name: no sweep row for the count 100:"; echo "$out"; status=1; }
  grep -qE '^\| 100 \| [0-9]+\.[0-9]+ \| [0-9]+\.[0-9]+ \|$' <<<"$out" ||
    { echo "$name: no row for the count 100 on the pipe and into the file:"; echo "$out"; status=1; }
  grep -q '^At .*count' <<<"$out" || { echo "$name: no verdict on the paths:"; echo "$out"; status=1; }
  printf '%s\n' "$out" | grep '^Machine:'
  tables=$out
}
check "this processor" "$1"
for to in 'into a 256 KiB pipe to cat' 'into a file on [a-z0-9/]+( \(the only file system found\))?'; do
  for program in minuscule flatten 'stutter 1'; do
    grep -qE "^\| $program, text, $to, vs cat \| [0-9.]+ ms \| [0-9.]+ ms \| [0-9.]+ \|\$" <<<"$tables" ||
      { echo "this processor: no row for $program $to:"; echo "$tables"; status=1; }
  done
done
# By default the file goes into the build folder, unless that is tmpfs.
build_fs=$(stat -f -c %T "$here/../build" 2>/dev/null || echo tmpfs)
[ "$build_fs" = tmpfs ] || grep -qF "into a file on $build_fs, vs cat |" <<<"$tables" ||
  { echo "the file row is not in the build folder, on $build_fs:"; echo "$tables"; status=1; }
# For each path, a processor with exactly its features: the sweep times the
# paths whose features it has, a column each in the registry's order, and
# names the others as not run.
all=
for path in $known; do
  flags=$(spelled "$path" | tr '\n' ' ')
  all="$all $flags"
  printf 'processor\t: 0\nmodel name\t: Only %s\nflags\t\t: fpu %s\n' "$path" "$flags" >"$work/$path"
  timed= lacking=
  for other in $known; do
    missing=
    for flag in $(spelled "$other"); do
      case " $flags " in *" $flag "*) ;; *) missing=1 ;; esac
    done
    if [ -n "$missing" ]; then lacking="$lacking $other"; else timed="$timed $other |"; fi
  done
  check "only $path" "$1" --sweep --cpuinfo "$work/$path"
  grep -qxF "| count | limit | stutter / limit |$timed" <<<"$tables" ||
    { echo "only $path: not a column for each of$timed:"; echo "$tables"; status=1; }
  if [ -n "$lacking" ]; then
    grep -qF "Not run, as this processor lacks them:$lacking." <<<"$tables" ||
      { echo "only $path: not named as not run:$lacking"; echo "$tables"; status=1; }
  fi
done
# Every feature, each as /proc/cpuinfo spells it, named in the machine line.
printf 'processor\t: 0\nmodel name\t: New\nflags\t\t: %s\n' "$all" >"$work/new"
check "every feature" "$1" --sweep --cpuinfo "$work/new"
line=$(grep '^Machine: New (with ' <<<"$tables" || true)
for flag in $all; do
  case "$line" in *" $flag"[\ \)]*) ;; *) echo "every feature: the machine line does not name $flag:"; echo "$line"; status=1 ;; esac
done
# The file row in the folder it is given, its file system named, and nothing
# left there, as on a processor with only the last path (the baseline).
mkdir "$work/files"
check "the baseline alone, --file-dir" "$1" --sweep --cpuinfo "$work/${known##* }" --file-dir "$work/files"
grep -qF "| count | into a 256 KiB pipe to cat | into a file on $(stat -f -c %T "$work/files")" <<<"$tables" ||
  { echo "--file-dir: the file system is not named:"; echo "$tables"; status=1; }
[ -z "$(ls -A "$work/files")" ] || { echo "--file-dir: left behind: $(ls -A "$work/files")"; status=1; }
# The mark: a stutter whose own choice of path is slower than every path
# forced, by a sleep where BYTE_FILTERS_ISA is unset, is marked at every count.
mkdir "$work/slow"
for tool in "$1"/*; do ln -s "$(cd "$(dirname "$tool")" && pwd)/$(basename "$tool")" "$work/slow/"; done
rm "$work/slow/stutter"
printf '#!/bin/sh\n[ -n "${BYTE_FILTERS_ISA+set}" ] || sleep 0.03\nexec "%s" "$@"\n' "$(cd "$1" && pwd)/stutter" >"$work/slow/stutter"
chmod +x "$work/slow/stutter"
slow=$("$here/compare.sh" --bin "$work/slow" --size 1 --runs 2 --counts "$few" --keep "$work/corpus" --sweep 2>/dev/null)
# On this tiny corpus a run may be too quick to time (0), and a ratio to it
# infinite.
rows=$(grep -cE '^\| [0-9]+ \| [^|]+ GB/s \|' <<<"$slow" || true)
marked=$(grep -cE '^\| [0-9]+ \| [^|]+ GB/s \| [^|]+ \(\*\*([0-9]+|inf)% slower\*\*\) \|' <<<"$slow" || true)
{ [ "$rows" -gt 0 ] && [ "$marked" = "$rows" ] &&
  grep -q "^At $rows of the counts the path stutter picks is more than 5% slower than another path (marked)\.\$" <<<"$slow"; } ||
  { echo "a default path slower than the forced ones: $marked of $rows counts marked:"; echo "$slow"; status=1; }
# The picture, where gnuplot is installed; without it, the table and a word why not.
if plotted=$("$here/compare.sh" --bin "$1" --size 1 --runs 2 --counts "$few" --keep "$work/corpus" --plot "$work/sweep.svg" 2>&1); then
  if command -v gnuplot >/dev/null; then
    grep -q '<svg' "$work/sweep.svg" 2>/dev/null || { echo "--plot drew no picture:"; echo "$plotted"; status=1; }
  else
    grep -q 'needs gnuplot' <<<"$plotted" || { echo "--plot without gnuplot says nothing of it:"; echo "$plotted"; status=1; }
  fi
else
  echo "--plot failed:"; echo "$plotted"; status=1
fi
exit $status
