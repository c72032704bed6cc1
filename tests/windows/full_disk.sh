#!/usr/bin/env bash
# The Windows programs under wine writing to a disk that fills part-way
# through a write: a 64 KiB tmpfs, mounted in a mount namespace of the test's
# own. Each says "No space left on device" and exits 1, and what reached the
# disk is the start of its output, nothing written twice. Mounting needs
# root; where it cannot be done the test is skipped, saying why.
# Usage: full_disk.sh BIN_DIR  (with WINE and WINEPREFIX set)
set -euo pipefail
source "$(dirname "$0")/../helpers.sh"
if [ "${1:-}" != --inside ]; then
    need unshare mount
    [ "$(id -u)" = 0 ] || { echo "not root: no small tmpfs can be mounted to fill, not run"; exit 77; }
    unshare --mount true 2>/dev/null || { echo "no mount namespace can be made here, not run"; exit 77; }
    exec unshare --mount --propagation private bash "$0" --inside "$@"
fi
bin=$2
make_work
mkdir "$work/disk"
mount -t tmpfs -o size=64k tmpfs "$work/disk" || { echo "a tmpfs cannot be mounted here, not run"; exit 77; }
at_exit() { umount "$work/disk" || true; }

# 160 KiB of output in text mode, more than twice the disk.
for i in $(seq 1 20000); do printf 'abc\n'; done > "$work/input"
for i in $(seq 1 20000); do printf 'aabbcc\r\n'; done > "$work/stutter.expected"
tr '\n' ' ' < "$work/input" > "$work/flatten.expected"
for program in stutter flatten; do
    rm -f "$work/disk/out"
    status=0
    "$WINE" "$bin/$program.exe" < "$work/input" > "$work/disk/out" 2> "$work/err" || status=$?
    [ "$status" = 1 ] || fail "$program on a full disk exits $status"
    [ "$(cat "$work/err")" = "$program: write error: No space left on device"$'\r' ] \
        || fail "$program on a full disk says '$(cat "$work/err")'"
    size=$(stat -c %s "$work/disk/out")
    [ "$size" -gt 0 ] || fail "$program wrote nothing to the disk"
    cmp -n "$size" "$work/disk/out" "$work/$program.expected" \
        || fail "what $program left on the full disk is not the start of its output"
    echo "$program: $size bytes out, then No space left on device"
done
