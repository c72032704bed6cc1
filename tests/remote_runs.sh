#!/usr/bin/env bash
# The split runs of split_runs.sh, with the blocks sent over ssh: parallel
# copies the static program to each host (--basefile) and runs it there. The
# hosts are two sshlogins of one sshd that this script starts on 127.0.0.1,
# with throwaway keys, everything in a temporary folder.
# Usage: remote_runs.sh BIN_DIR
set -euo pipefail
bin=$1
source "$(dirname "$0")/helpers.sh"
sshd=$(command -v sshd || echo /usr/sbin/sshd)
# parallel copies --basefile with rsync.
need "$sshd" ssh ssh-keygen parallel rsync
# A build without the network, as under unshare -n, may have no loopback
# either: skipped, as without sshd. A port that nothing listens on refuses
# the connection where loopback works.
if ! refused=$(timeout 10 bash -c 'exec 3<>/dev/tcp/127.0.0.1/1' 2>&1) && [[ $refused != *"Connection refused"* ]]; then
    echo "loopback is unusable here, so no sshd can be reached on 127.0.0.1:"
    printf '%s\n' "${refused:-no answer in 10 s}" | tail -n 1
    exit 77
fi
make_work
sshd_pid='' pids=()
# Without sshd the checks still running end soon; they write into $work.
# shellcheck disable=SC2317 # run by the trap
at_exit() {
    if [ -n "$sshd_pid" ]; then
        kill "$sshd_pid" 2>/dev/null || true
        wait "$sshd_pid" 2>/dev/null || true
    fi
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
}
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
# parallel keeps its own files under HOME and TMPDIR.
export HOME=$work TMPDIR=$work

# sshd run by root wants its privilege separation folder, which only exists
# where the system's own sshd has run since boot.
if [ "$(id -u)" = 0 ] && [ ! -d /run/sshd ]; then
    mkdir -m 0755 /run/sshd
    echo "made /run/sshd"
fi

user=$(id -un)
ssh-keygen -q -t ed25519 -N '' -C remote_runs -f "$work/host_key"
ssh-keygen -q -t ed25519 -N '' -C remote_runs -f "$work/user_key"
echo "restrict $(cat "$work/user_key.pub")" > "$work/authorized_keys"

# A free port: sshd exits at once when its port is taken, so try until one
# binds. The PidFile would otherwise go to /run; StrictModes would refuse keys
# under the world-writable /tmp.
port=
for _ in $(seq 1 20); do
    try=$((20000 + RANDOM % 40000))
    cat > "$work/sshd_config" <<EOF
ListenAddress 127.0.0.1:$try
HostKey $work/host_key
AuthorizedKeysFile $work/authorized_keys
PidFile $work/sshd.pid
AllowUsers $user
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
MaxStartups 64
EOF
    "$sshd" -D -e -f "$work/sshd_config" 2> "$work/sshd.log" &
    sshd_pid=$!
    for _ in $(seq 1 50); do
        grep -q "Server listening" "$work/sshd.log" && break
        kill -0 "$sshd_pid" 2>/dev/null || break
        sleep 0.1
    done
    if grep -q "Server listening" "$work/sshd.log"; then
        port=$try
        break
    fi
    wait "$sshd_pid" || true
    sshd_pid=''
done
if [ -z "$port" ]; then
    cat "$work/sshd.log"
    echo "sshd would not start here, so there is nothing to run on"
    exit 77
fi
echo "sshd $sshd_pid on 127.0.0.1 port $port"

ssh_command="ssh -F /dev/null -p $port -i $work/user_key -o IdentitiesOnly=yes -o BatchMode=yes"
ssh_command+=" -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o LogLevel=ERROR"
ssh_command+=" -o ConnectTimeout=10 -o KexAlgorithms=curve25519-sha256"
$ssh_command 127.0.0.1 true || { cat "$work/sshd.log"; fail "ssh to the test's sshd failed"; }

# Two sshlogins for the one sshd: parallel merges sshlogins written alike, so
# one is written with the user name. 127.0.0.2 is loopback too, but no sshd
# listens there: a host that cannot be reached.
hosts="1/127.0.0.1,1/$user@127.0.0.1"
dead_host="1/127.0.0.1,1/127.0.0.2"

# About 100 KiB, split into several blocks.
mixed_input 200 > "$work/input"
block=24k

# One check, run in the background with the others: NAME EXPECT SSHLOGINS
# OPTIONS RECEND PROGRAM [ARGS]. The program is sent as BIN_DIR/./PROGRAM, so
# it lands as ./PROGRAM in the check's own folder on the host, until --cleanup
# removes it. EXPECT is "same" (the output of one plain run), "fails" (a
# non-zero status, blocks missing), or "empty resend" (status 0, yet blocks
# missing).
check() {
    local name=$1 expect=$2 sshlogins=$3 recend=$5 program=$6 options status=0
    read -r -a options <<<"$4"
    shift 6
    [ "${options[0]}" != --pipepart ] || options+=(-a "$work/input")
    parallel --will-cite -q "${options[@]}" -k --block "$block" --recend "$recend" \
        -S "$sshlogins" --ssh "$ssh_command" --wd "$work/hosts/$name" \
        --basefile "$bin/./$program" --cleanup --joblog "$work/$name.jobs" "./$program" "$@" \
        < "$work/input" > "$work/$name.out" 2> "$work/$name.err" || status=$?
    local whole=$work/$name.whole jobs hosts_used
    "$bin/$program" "$@" < "$work/input" > "$whole"
    jobs=$(($(wc -l < "$work/$name.jobs") - 1))
    hosts_used=$(tail -n +2 "$work/$name.jobs" | cut -f2 | sort -u | paste -sd' ')
    local said
    said="$name: status $status, $jobs jobs on $hosts_used, $(stat -c %s "$work/$name.out") bytes"
    [ "$jobs" -ge 3 ] || fail "$said: too few blocks"
    case $expect in
        same)
            if [ "$status" != 0 ] || ! cmp -s "$whole" "$work/$name.out"; then
                cat "$work/$name.err"
                cmp "$whole" "$work/$name.out" || true
                fail "$said, not the $(stat -c %s "$whole") bytes of one run"
            fi
            if [ "$sshlogins" = "$hosts" ] && [ "$(wc -w <<<"$hosts_used")" != 2 ]; then
                fail "$said: not both hosts had work"
            fi
            [ ! -e "$work/hosts/$name/$program" ] || fail "$said: --cleanup left ./$program" ;;
        fails)
            # The status counts the failed blocks, and they are missing.
            local failed
            failed=$(tail -n +2 "$work/$name.jobs" | awk -F'\t' '$7 != 0' | wc -l)
            [ "$status" != 0 ] || fail "$said: a host could not be reached, yet status 0"
            [ "$status" = "$failed" ] || fail "$said, but $failed jobs failed"
            [ "$(stat -c %s "$work/$name.out")" -lt "$(stat -c %s "$whole")" ] \
                || fail "$said: as much as one run" ;;
        "empty resend")
            if [ "$status" != 0 ] || cmp -s "$whole" "$work/$name.out"; then
                fail "$said: parallel now resends --pipepart blocks otherwise; see docs/remote.md"
            fi ;;
    esac
    echo "$said, as expected ($expect)"
    head -n 1 "$work/$name.err"
}

lines='\n'
cases=()
for program in "${programs[@]}"; do
    run=$program
    [ "$program" != stutter ] || run="stutter 3"
    cases+=("$program-lines|same|$hosts|--pipepart|$lines|$run" "$program-anywhere|same|$hosts|--pipepart||$run")
done
cases+=(
    "dead-host|fails|$dead_host|--pipepart|$lines|minuscule"
    # --retries hands a failed block to another host: whole with --pipe...
    "dead-host-retried|same|$dead_host|--pipe --retries 2|$lines|minuscule"
)
# ...but this parallel resends a --pipepart block empty.
[ "$(parallel --will-cite --version | head -n 1)" != "GNU parallel 20221122" ] \
    || cases+=("dead-host-retried-pipepart|empty resend|$dead_host|--pipepart --retries 2|$lines|minuscule")

for case in "${cases[@]}"; do
    IFS='|' read -r name expect sshlogins options recend run <<<"$case"
    read -r -a run <<<"$run"
    check "$name" "$expect" "$sshlogins" "$options" "$recend" "${run[@]}" > "$work/$name.log" 2>&1 &
    pids+=("$!")
done
status=0
for i in "${!cases[@]}"; do
    wait "${pids[$i]}" || status=1
    cat "$work/${cases[$i]%%|*}.log"
done
[ "$status" = 0 ] || { echo "sshd's log:"; cat "$work/sshd.log"; }
exit "$status"
