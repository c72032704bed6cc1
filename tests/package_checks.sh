# Shared by the package tests; sourced, not run.
programs=(stutter minuscule flatten)
fail() { echo "$*"; exit 1; }

# What every copy of the programs must get right: a pipeline, and the first
# line of --version.
check_programs() {
    local dir=$1 version=$2 got program
    got=$(printf 'Hi\r\nTHERE\n' | "$dir/minuscule" | "$dir/stutter" 3 | "$dir/flatten"; echo '|')
    [ "$got" = 'hhhiii  ttthhheeerrreee |' ] || fail "programs in $dir give '$got'"
    for program in "${programs[@]}"; do
        got=$("$dir/$program" --version </dev/null | head -n 1)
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
