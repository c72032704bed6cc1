#!/usr/bin/env bash
# Times the three programs as whole processes against the standard tools that
# do the same work, side by side on the same files, and prints a Markdown
# table of the ratios of the medians.
#
#   bench/compare.sh [--bin DIR] [--size MB] [--runs N] [--keep DIR] [--sweep]
#                    [--plot FILE.svg] [--cpuinfo FILE] [--against REV]
#                    [--pin WRITER,READER] [--file-dir DIR] [--counts "N..."]
#
# DIR holds stutter, minuscule, flatten, store_limit and pipe_size
# (build/bench/bin by default). The output goes where users send it: to
# /dev/null, into a pipe of 256 KiB, set for every writer alike, that cat
# reads, and into a file in a folder of its own in --file-dir DIR, by
# default in the first of the checkout's build folder, the temporary folder
# and /var/tmp that is not tmpfs: on a disk's own file system, where most
# users' files are, and which writes them differently from tmpfs. The table
# names the file system, and says so where only tmpfs was found. Then a
# sweep of stutter's counts against the store limit, on the path the program
# picks and on each path the processor has (BYTE_FILTERS_ISA), in a table of
# its own, and on the pipe and into the file in another; --sweep times
# those alone, and --plot also draws the first with gnuplot: output GB/s
# against the count, a line for each path and one for the limit. FILE stands for
# /proc/cpuinfo, to see what the script does on another processor. --against
# REV times this build's programs against those of REV alone: it builds REV's
# programs from an archive of REV unpacked in a temporary folder, so that the
# checkout is left as it was, and prints the new/old ratio for stutter's counts and for minuscule and
# flatten, on each destination, runs of the two (and the store limit, or cat
# for minuscule and flatten) taken in turns. --pin runs the writer and the
# pipe's reader of the rows that name a destination each on that processor.
# --counts times stutter at those counts in place of its own list.
# Needs hyperfine and /usr/bin/time (Debian packages hyperfine and time), and
# for --plot gnuplot (gnuplot-nox).
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/bench/bin
size_mb=100
runs=20
keep=
sweep_only=
plot=
cpuinfo=/proc/cpuinfo
against=
writer= reader=
file_dir=
given_counts=
while [ $# -gt 0 ]; do
  case $1 in
    --bin) bin=$(cd "$2" && pwd); shift 2 ;;
    --size) size_mb=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    --sweep) sweep_only=1; shift ;;
    --plot) plot=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); sweep_only=1; shift 2 ;;
    --cpuinfo) cpuinfo=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    --against) against=$2; shift 2 ;;
    --pin) writer="taskset -c ${2%,*} " reader="taskset -c ${2#*,} "; shift 2 ;;
    --file-dir) file_dir=$(cd "$2" && pwd); shift 2 ;;
    --counts) given_counts=$2; shift 2 ;;
    *) echo "usage: $0 [--bin DIR] [--size MB] [--runs N] [--keep DIR] [--sweep] [--plot FILE.svg] [--cpuinfo FILE] [--against REV] [--pin WRITER,READER] [--file-dir DIR] [--counts \"N...\"]" >&2; exit 2 ;;
  esac
done
for tool in hyperfine /usr/bin/time ${writer:+taskset}; do
  command -v "$tool" >/dev/null || { echo "$0: needs $tool" >&2; exit 1; }
done
if [ -n "$plot" ] && ! command -v gnuplot >/dev/null; then
  echo "$0: --plot needs gnuplot (Debian package gnuplot-nox), which is not installed: the sweep runs, no picture is drawn" >&2
  plot=
fi
mapfile -t programs < <(grep '^[^#]' "$root/programs.txt")
for program in "${programs[@]}"; do
  [ -x "$bin/$program" ] || { echo "$0: no $bin/$program; build first" >&2; exit 1; }
done

# The folder the file row writes in: a new one in DIR, or in the first of
# the build folder, the temporary folder and /var/tmp that is not tmpfs.
only_tmpfs=
[ -n "$file_dir" ] || {
  for dir in "$root/build" "${TMPDIR:-/tmp}" /var/tmp; do
    [ -d "$dir" ] && [ -w "$dir" ] || continue
    file_dir=${file_dir:-$dir}
    [ "$(stat -f -c %T "$dir")" = tmpfs ] || { file_dir=$dir; break; }
  done
  [ -n "$file_dir" ] || { echo "$0: no folder to write the file row's file in; give --file-dir" >&2; exit 1; }
  [ "$(stat -f -c %T "$file_dir")" != tmpfs ] || only_tmpfs=1
}
file_fs=$(stat -f -c %T "$file_dir")
file_dir=$(mktemp -d -p "$file_dir" compare-file.XXXXXX)

# What the script made and removes at its end: the sources of REV and their
# build, the file the programs wrote into and its folder, and the corpora
# unless they are kept.
tree=
cleanup() {
  [ -z "$tree" ] || rm -rf "$tree"
  rm -rf "$file_dir"
  [ -n "$keep" ] || rm -rf "$work"
}
if [ -n "$keep" ]; then
  mkdir -p "$keep"
  work=$(cd "$keep" && pwd)
else
  work=$(mktemp -d)
fi
trap cleanup EXIT
cd "$work"

# The corpora: the headers under /usr/include, concatenated and cut to size;
# the same with every byte a small letter (for minuscule, every byte a flush
# point); one byte; and a small file that stutter 1000 turns into 1000 times
# as much output.
bytes=$((size_mb * 1024 * 1024))
if [ ! -s text.txt ] || [ "$(stat -c %s text.txt)" != "$bytes" ]; then
  : >text.txt
  while [ "$(stat -c %s text.txt)" -lt "$bytes" ]; do
    find /usr/include -type f -name '*.h' -print0 | sort -z | xargs -0 cat >>text.txt
  done
  truncate -s "$bytes" text.txt
  tr A-Z a-z <text.txt | tr -c a-z x >small.txt
  printf x >one.txt
  head -c $((bytes / 1000)) text.txt >thousandth.txt
fi

B=$bin
results=$work/results.md
: >"$results"
sizer=$B/pipe_size
[ -x "$sizer" ] || { echo "$0: no $sizer; build the benchmarks first (cmake --preset bench)" >&2; exit 1; }

# The destinations, each a word: to DESTINATION COMMAND prints COMMAND (its
# input redirected, no shell words before it) sending its output there, and
# where DESTINATION names it in a label. The pipe is made as large as the
# programs make their own, so that cat, which leaves its pipes as they are,
# is timed on the same pipe.
destinations="null pipe file"
pipe_bytes=$((256 * 1024))
to() {
  case $1 in
    null) echo "$writer$2 >/dev/null" ;;
    pipe) echo "$writer$sizer $pipe_bytes $2 | ${reader}cat >/dev/null" ;;
    file) echo "$writer$2 >$file_dir/out.txt" ;;
  esac
}
where() {
  case $1 in
    null) echo "to /dev/null" ;;
    pipe) echo "into a $((pipe_bytes / 1024)) KiB pipe to cat" ;;
    file) echo "into a file on $file_fs${only_tmpfs:+ (the only file system found)}" ;;
  esac
}

# median SECONDS of command number N in a hyperfine CSV export
median() { awk -F, -v n="$2" 'NR == n + 1 { print $4 }' "$1"; }

# row LABEL OURS REFERENCE: times both in one hyperfine run and records the
# ratio of the medians.
row() {
  local ours=$2 reference=$3 csv
  csv=$(mktemp -p "$work")
  hyperfine --style none ${shell:+--shell "$shell"} --warmup "${warmup:-3}" --runs "$runs" --export-csv "$csv" "$ours" "$reference" >/dev/null
  label=$1 awk -v a="$(median "$csv" 1)" -v b="$(median "$csv" 2)" 'BEGIN {
    ratio = a / b
    printf "| %s | %.2f ms | %.2f ms | " (ratio < 0.1 ? "%.4f" : "%.3f") " |\n", ENVIRON["label"], a * 1000, b * 1000, ratio
  }' >>"$results"
  rm -f "$csv"
  tail -n 1 "$results" >&2
}

# peak LABEL INPUT OURS REFERENCE: the largest resident set of 5 runs of each
# command (words, no shell) reading INPUT.
peak() {
  local input=$2 ours=$3 reference=$4 a=0 b=0 m
  for _ in 1 2 3 4 5; do
    # shellcheck disable=SC2086 # the commands are lists of words
    /usr/bin/time -f %M -o "$work/rss" $ours <"$input" >/dev/null
    m=$(tail -n 1 "$work/rss"); [ "$m" -gt "$a" ] && a=$m
    # shellcheck disable=SC2086
    /usr/bin/time -f %M -o "$work/rss" $reference <"$input" >/dev/null
    m=$(tail -n 1 "$work/rss"); [ "$m" -gt "$b" ] && b=$m
  done
  label=$1 awk -v a="$a" -v b="$b" 'BEGIN {
    printf "| %s | %d KiB | %d KiB | %.3f |\n", ENVIRON["label"], a, b, a / b
  }' >>"$results"
  tail -n 1 "$results" >&2
}

# sed takes seconds a run: fewer of those.
slow_runs=$(( runs < 5 ? runs : 5 ))
echo "timing, $runs runs each; this takes a few minutes" >&2
[ -n "$sweep_only$against" ] || {
# Start-up rows exec the program from the shell that hyperfine starts, whose
# own start it subtracts; without exec the shell would fork once more. The
# subtraction is noisy on a busy machine, so each program is also timed with
# no shell at all, on the empty input that hyperfine then gives it.
row "minuscule, text, vs tr A-Z a-z" "$B/minuscule <text.txt >/dev/null" "tr A-Z a-z <text.txt >/dev/null"
row "minuscule, small letters, vs tr A-Z a-z" "$B/minuscule <small.txt >/dev/null" "tr A-Z a-z <small.txt >/dev/null"
row "flatten, text, vs tr '\\r\\n' '  '" "$B/flatten <text.txt >/dev/null" "tr '\\r\\n' '  ' <text.txt >/dev/null"
row "stutter, text, vs tr A-Z a-z" "$B/stutter <text.txt >/dev/null" "tr A-Z a-z <text.txt >/dev/null"
warmup=1 runs=$slow_runs row "stutter, text, vs sed 's/[^\\r\\n]/&&/g'" "$B/stutter <text.txt >/dev/null" "sed 's/[^\\r\\n]/&&/g' <text.txt >/dev/null"
# Large counts against the kernel's memset: dd of as many zeros, read and dropped.
zeros=$("$B/stutter" 1000 <thousandth.txt | wc -c)
row "stutter 1000, $((zeros / 1048576)) MiB out, vs dd of as many zeros" "$B/stutter 1000 <thousandth.txt >/dev/null" \
  "dd if=/dev/zero of=/dev/null bs=128K count=$zeros iflag=count_bytes status=none"
row "minuscule, text, vs cat" "$B/minuscule <text.txt >/dev/null" "cat text.txt >/dev/null"
row "flatten, text, vs cat" "$B/flatten <text.txt >/dev/null" "cat text.txt >/dev/null"
row "stutter 1, text, vs cat" "$B/stutter 1 <text.txt >/dev/null" "cat text.txt >/dev/null"
for dest in pipe file; do
  for program in minuscule flatten "stutter 1"; do
    row "$program, text, $(where $dest), vs cat" "$(to $dest "$B/$program <text.txt")" "$(to $dest "cat text.txt")"
  done
done
row "cat \| minuscule \| cat vs cat \| cat \| cat" \
  "cat text.txt | $B/minuscule | cat >/dev/null" "cat text.txt | cat | cat >/dev/null"
row "cat \| flatten \| cat vs cat \| cat \| cat" \
  "cat text.txt | $B/flatten | cat >/dev/null" "cat text.txt | cat | cat >/dev/null"
row "cat \| stutter 1 \| cat vs cat \| cat \| cat" \
  "cat text.txt | $B/stutter 1 | cat >/dev/null" "cat text.txt | cat | cat >/dev/null"
warmup=1 runs=$slow_runs row "cat \| stutter \| cat vs cat \| sed \| cat" \
  "cat text.txt | $B/stutter | cat >/dev/null" "cat text.txt | sed 's/[^\\r\\n]/&&/g' | cat >/dev/null"
runs=$((runs * 20)) row "start-up, 1 byte: minuscule vs tr" "exec $B/minuscule <one.txt >/dev/null" "exec tr A-Z a-z <one.txt >/dev/null"
runs=$((runs * 20)) row "start-up, 1 byte: stutter vs tr" "exec $B/stutter <one.txt >/dev/null" "exec tr A-Z a-z <one.txt >/dev/null"
runs=$((runs * 20)) row "start-up, 1 byte: flatten vs tr" "exec $B/flatten <one.txt >/dev/null" "exec tr A-Z a-z <one.txt >/dev/null"
for program in "${programs[@]}"; do
  shell=none runs=$((runs * 20)) row "start-up, empty input, no shell: $program vs tr" "$B/$program" "tr A-Z a-z"
done
peak "peak memory, text: minuscule vs tr" text.txt "$B/minuscule" "tr A-Z a-z"
peak "peak memory, text: stutter vs tr" text.txt "$B/stutter" "tr A-Z a-z"
peak "peak memory, text: flatten vs tr" text.txt "$B/flatten" "tr A-Z a-z"
}

# The paths the programs know, as an unknown name makes them list them, and
# of those the ones this processor has, by the flags /proc/cpuinfo gives:
# what each path needs, as the registry in simd/paths.h lists it, spelled as
# the feature tables in common/cpu.h say the kernel spells it. A path whose
# features the script cannot find is taken to be missing, not timed as if
# this processor had it.
flags=" $(awk -F': ' '/^(flags|Features)[[:space:]]*:/ { print $2; exit }' "$cpuinfo") "
needs() {
  local listed feature spelling spelled=
  listed=$(awk -v start="#define FILTERS_FEATURES_$1(" 'index($0, start) == 1 { on = 1; print "listed" }
      on { print; if ($0 !~ /\\$/) exit }' "$root/simd/paths.h")
  [ -n "$listed" ] || { echo "no-features-listed-for-$1"; return; }
  for feature in $(grep -o '\(first\|then\)([a-z0-9_]*)' <<<"$listed" | sed 's/^[a-z]*(\(.*\))$/\1/'); do
    spelling=$(grep -o "each($feature, [^)]*)" "$root/common/cpu.h" | head -n 1 | sed 's/.*, \([a-z0-9_]*\))$/\1/')
    spelled="$spelled ${spelling:-no-spelling-for-$feature}"
  done
  echo $spelled
}
has() {
  local flag
  for flag in $(needs "$1"); do
    case $flags in *" $flag "*) ;; *) return 1 ;; esac
  done
}
known=$(BYTE_FILTERS_ISA='?' "$B/stutter" </dev/null 2>&1 | sed -n 's/.*(\(.*\))$/\1/p' | tr -d ,) || true
paths=() lacking=()
for path in $known; do
  if has "$path"; then paths+=("$path"); else lacking+=("$path"); fi
done

cpu=$(awk -F': ' '/^model name/ { print $2; exit }' "$cpuinfo")
# The machine line that heads the tables, with the vector extensions behind
# the paths, since they decide stutter's rows.
machine() {
  local vector='' path flag
  for path in $known; do
    for flag in $(needs "$path"); do
      case $flags in *" $flag "*) case " $vector " in *" $flag "*) ;; *) vector="$vector $flag" ;; esac ;; esac
    done
  done
  (
    . /etc/os-release
    echo "Machine: ${cpu:-unknown processor} (with${vector:- no vector extensions the programs use}), $(nproc --all) CPUs, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo);" \
      "$PRETTY_NAME, Linux $(uname -r); $(tr --version | head -n 1); $(hyperfine --version)."
  )
}

# stutter's counts, each on as much of the text as makes about four times
# its size of output (count$k.txt), so that the large counts stay quick: the
# first and last count of every band of every path's rows in stutter/plan.h,
# on every architecture, and one far past the last (text_tests holds the list
# to the plan), with a few counts between.
counts="1 2 3 4 5 6 7 8 9 10 11 12 13 16 17 21 22 24 25 32 33 40 41 48 49 56 57 64 65 70 80 96 97 100 112 113 128 129 200 349 350 1000 10000"
counts=${given_counts:-$counts}
count_input() { head -c $(( 4 * bytes / $1 < bytes ? 4 * bytes / $1 : bytes )) text.txt >"count$1.txt"; }
limit=$B/store_limit
[ -x "$limit" ] || { echo "$0: no $limit; build the benchmarks first (cmake --preset bench)" >&2; exit 1; }

# turns COMMAND...: N rounds of one run of each command, the order turned
# each round, so that whatever else the machine does slows them alike; prints
# the fastest time of each, in seconds, in the order given.
turns() {
  local round c csv order ordered
  local commands=("$@")
  : >"$work/turns"
  for ((round = 0; round <= runs; ++round)); do
    order=() ordered=()
    for ((c = 0; c < ${#commands[@]}; ++c)); do
      order+=($(( (c + round) % ${#commands[@]} )))
      ordered+=("${commands[${order[c]}]}")
    done
    csv=$work/turn.csv
    # (hyperfine warns of every command under 5 ms, as the small ones are.)
    hyperfine --style none --runs 1 --export-csv "$csv" "${ordered[@]}" >/dev/null 2>"$work/turn.err" ||
      { cat "$work/turn.err" >&2; exit 1; }
    # Round 0 warms the caches and is not counted.
    [ "$round" -gt 0 ] || continue
    awk -F, -v order="${order[*]}" 'BEGIN { n = split(order, at, " ") } NR > 1 { t[at[NR - 1]] = $7 }
      END { for (c = 0; c < n; ++c) printf "%s ", t[c]; print "" }' "$csv" >>"$work/turns"
  done
  awk '{ for (c = 1; c <= NF; ++c) if (NR == 1 || $c < best[c]) best[c] = $c }
    END { for (c = 1; c <= NF; ++c) printf "%s ", best[c] }' "$work/turns"
}

# Against REV: its programs, built here as its presets build them, then for
# each row the fastest of N rounds in turns of each command. A command too
# quick for hyperfine to time (0) has no ratio.
if [ -n "$against" ]; then
  git -C "$root" rev-parse --git-dir >/dev/null 2>&1 || { echo "$0: --against needs a git checkout" >&2; exit 1; }
  commit=$(git -C "$root" rev-parse --verify --quiet "$against^{commit}") ||
    { echo "$0: no commit $against" >&2; exit 1; }
  tree=$(mktemp -d)
  echo "building the programs of $against in $tree/src" >&2
  if ! { mkdir "$tree/src" && git -C "$root" archive "$commit" | tar -x -C "$tree/src" &&
         (cd "$tree/src" && cmake --preset programs -B "$tree/build" &&
          cmake --build "$tree/build" --target stutter minuscule flatten --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}")
       } >"$tree/build.log" 2>&1; then
    echo "$0: building $against failed:" >&2; tail -n 20 "$tree/build.log" >&2; exit 1
  fi
  old=$tree/build/bin
  # in_turns LABEL DESTINATION INPUT PROGRAM ARGUMENTS...: times old and
  # new PROGRAM ARGUMENTS, then stutter's store limit with them or cat for
  # the others, reading INPUT and writing to DESTINATION.
  table=$work/against.md
  : >"$table"
  in_turns() {
    local label=$1 dest=$2 input=$3 program=$4 times
    shift 4
    local commands=("$(to "$dest" "$old/$program $* <$input")" "$(to "$dest" "$B/$program $* <$input")")
    if [ "$program" = stutter ]; then
      commands+=("$(to "$dest" "$limit $* <$input")")
    else
      commands+=("$(to "$dest" "cat $input")")
    fi
    times=$(turns "${commands[@]}")
    label=$label to=${dest/null//dev/null} awk -v times="$times" 'BEGIN {
      split(times, t, " "); old = t[1]; new = t[2]
      ratio = old > 0 && new > 0 ? sprintf("%.3f", new / old) : "n/a"
      limit = t[3] > 0 && new > 0 ? sprintf("%.2f", new / t[3]) : "n/a"
      printf "| %s | %s | %.2f ms | %.2f ms | %s | %s |\n", ENVIRON["label"], ENVIRON["to"], old * 1000, new * 1000, ratio, limit
    }' >>"$table"
    tail -n 1 "$table" >&2
  }
  echo "timing $B against $against, the fastest of $runs rounds" >&2
  for dest in $destinations; do
    for k in $counts; do
      count_input "$k"
      in_turns "stutter $k" "$dest" "count$k.txt" stutter "$k"
    done
    in_turns "minuscule" "$dest" text.txt minuscule
    in_turns "flatten" "$dest" text.txt flatten
  done
  echo
  machine
  echo "Corpus: $size_mb MiB of the headers under /usr/include; for stutter, as much of it as makes about" \
    "four times that much output. The fastest of $runs rounds, each a run of each program in turn," \
    "with the store limit for stutter and cat for the others; the pipe holds $((pipe_bytes / 1024)) KiB."
  echo
  echo "| program | to | $(git -C "$root" rev-parse --short "$commit") | this build | this / $(git -C "$root" rev-parse --short "$commit") | this / store limit or cat |"
  echo "| --- | --- | ---: | ---: | ---: | ---: |"
  cat "$table"
  slower=$(awk -F' [|] ' '$5 != "n/a" && $5 > 1.05 { sub(/^[|] /, "", $1); printf "%s%s (%s)", n++ ? ", " : " ", $1, $2 }' "$table")
  echo
  if [ -n "$slower" ]; then
    echo "More than 5% slower than $against:$slower."
  else
    echo "Nowhere more than 5% slower than $against."
  fi
  exit 0
fi

# The count sweep: for each count, stutter on the path it picks and on each
# path forced, against the store limit (store_limit, built with the
# benchmarks), which writes as many bytes as stutter does, from a buffer that
# memset fills for each 128 KiB write. Each count reads as much of the text
# as makes about four times its size of output, so that the large counts stay
# quick. The fastest of N rounds in turns: on a busy machine a run is only
# ever slowed, and commands run one after the other drift apart by more than
# the 5% that marks a count. A path more than 5% faster than the program's
# own choice at a count is marked.
sweep=$work/sweep.dat
: >"$sweep"
for k in $counts; do
  count_input "$k"
  commands=("$limit $k <count$k.txt >/dev/null" "$B/stutter $k <count$k.txt >/dev/null")
  for path in "${paths[@]}"; do commands+=("BYTE_FILTERS_ISA=$path $B/stutter $k <count$k.txt >/dev/null"); done
  times=$(turns "${commands[@]}")
  # One line a count: the count, the bytes stutter and the limit write, then
  # the fastest time of the limit, of stutter, and of each path.
  printf '%s %s %s %s\n' "$k" "$("$B/stutter" "$k" <"count$k.txt" | wc -c)" "$("$limit" "$k" <"count$k.txt" | wc -c)" \
    "$times" >>"$sweep"
  tail -n 1 "$sweep" >&2
done
sweep_table=$(awk -v width=$((${#paths[@]} + 1)) '{
  limit = $4; own = $5; fastest = own
  for (p = 6; p < 5 + width; ++p) if ($p < fastest) fastest = $p
  row = sprintf("| %d | %.1f GB/s | %.2f%s |", $1, $3 / limit / 1e9, own / limit,
                own > 1.05 * fastest ? sprintf(" (**%.0f%% slower**)", (own / fastest - 1) * 100) : "")
  for (p = 6; p < 5 + width; ++p) row = row sprintf(" %.2f |", $p / limit)
  print row
}' "$sweep")
slower=$(grep -c 'slower\*\*' <<<"$sweep_table" || true)

# The same counts where users send the output, stutter on the path it picks
# and the limit on the same destination: a line a count, the count, then the
# fastest time of the limit and of stutter for each destination in turn.
places=$work/places.dat
: >"$places"
for k in $counts; do
  line=$k
  for dest in pipe file; do
    hyperfine --style none --warmup "${warmup:-3}" --runs "$runs" --export-csv "$work/count.csv" \
      "$(to $dest "$limit $k <count$k.txt")" "$(to $dest "$B/stutter $k <count$k.txt")" >/dev/null
    line="$line $(awk -F, 'NR > 1 { printf "%s ", $7 }' "$work/count.csv")"
  done
  echo "$line" >>"$places"
  tail -n 1 "$places" >&2
done
places_table=$(awk '{ printf "| %d | %.2f | %.2f |\n", $1, $3 / $2, $5 / $4 }' "$places")

echo
machine
if [ -n "$sweep_only" ]; then
  echo "Corpus: $size_mb MiB of the headers under /usr/include."
else
  echo "Corpus: $size_mb MiB of the headers under /usr/include. Medians of $runs runs;" \
    "$slow_runs for sed, $((runs * 20)) for start-up; peak memory the largest of 5 runs."
fi
echo
if [ -z "$sweep_only" ]; then
  echo "| comparison | ours | reference | ratio |"
  echo "| --- | ---: | ---: | ---: |"
  cat "$results"
  echo
fi
echo "stutter's counts on the text: the time of stutter on the path it picks and on each path this processor" \
  "has (BYTE_FILTERS_ISA=path) over that of the store limit, the fastest of $runs rounds in turns, and the limit's" \
  "output per second.${lacking[*]:+ Not run, as this processor lacks them: ${lacking[*]}.}"
echo
header="| count | limit | stutter / limit |" rule="| ---: | ---: | ---: |"
for path in "${paths[@]}"; do header="$header $path |" rule="$rule ---: |"; done
echo "$header"
echo "$rule"
echo "$sweep_table"
echo
if [ "$slower" -gt 0 ]; then
  echo "At $slower of the counts the path stutter picks is more than 5% slower than another path (marked)."
else
  echo "At no count is the path stutter picks more than 5% slower than another path."
fi
echo
echo "stutter's counts where users send the output: the time of stutter on the path it picks over that of the" \
  "store limit on the same destination, the fastest of $runs runs each."
echo
echo "| count | $(where pipe) | $(where file) |"
echo "| ---: | ---: | ---: |"
echo "$places_table"

[ -n "$plot" ] || exit 0
# Output per second against the count: the limit, then each path.
{
  echo "set terminal svg size 800,500 dynamic font 'sans,12' background rgb 'white'"
  echo "set output '$plot'"
  echo "set title \"stutter on ${cpu:-an unknown processor}\" noenhanced"
  echo "set logscale x; set xlabel 'count'; set ylabel 'output, GB/s'; set yrange [0:*]"
  echo "set key outside right; set grid"
  printf "plot '%s' using 1:(\$3 / \$4 / 1e9) with linespoints title 'store limit'" "$sweep"
  column=6
  for path in "${paths[@]}"; do
    printf ", '' using 1:(\$2 / \$%d / 1e9) with linespoints title '%s'" "$column" "$path"
    column=$((column + 1))
  done
  echo
} | gnuplot
echo "The sweep drawn in $plot."
