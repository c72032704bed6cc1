#!/usr/bin/env bash
# A distribution's configure, with no preset and GoogleTest out of sight:
# with BUILD_TESTING on it stops and names the switch that turns the suite
# off; with it off it builds the three programs and no test. And
# FILTERS_OPTIMIZE_RULES=OFF leaves the optimisation to the packager's flags,
# as Debian's noopt asks with -O0, whatever the build type.
# Usage: plain_configure.sh CMAKE CTEST SOURCE_DIR CXX_COMPILER
set -euo pipefail
cmake=$1 ctest=$2 source_dir=$3 compiler=$4
source "$(dirname "$0")/helpers.sh"
make_work

no_gtest=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DFILTERS_GTEST_SOURCE_DIR="$work/no-googletest")
configure() {
    local build=$1
    shift
    CXXFLAGS=${packager_flags--O0} "$cmake" -S "$source_dir" -B "$work/$build" -DCMAKE_CXX_COMPILER="$compiler" \
        -DCMAKE_BUILD_TYPE="${build_type:-None}" "$@" > "$work/$build.log" 2>&1
}

if configure with-tests "${no_gtest[@]}"; then
    fail "the suite configured without GoogleTest"
fi
grep -qF -- '-DBUILD_TESTING=OFF' "$work/with-tests.log" \
    || { cat "$work/with-tests.log"; fail "the configure without GoogleTest does not name -DBUILD_TESTING=OFF"; }

configure programs -DBUILD_TESTING=OFF -DFILTERS_OPTIMIZE_RULES=OFF "${no_gtest[@]}" \
    || { cat "$work/programs.log"; fail "a configure with -DBUILD_TESTING=OFF needs GoogleTest"; }
"$ctest" --test-dir "$work/programs" -N | grep -qx 'Total Tests: 0' || fail "-DBUILD_TESTING=OFF leaves tests"
"$cmake" --build "$work/programs" -j6 > "$work/build.log" 2>&1 || { tail -n 30 "$work/build.log"; fail "the build failed"; }
built=$(cd "$work/programs/bin" && ls | sort | tr '\n' ' ')
[ "$built" = "$(printf '%s\n' "${programs[@]}" | sort | tr '\n' ' ')" ] || fail "-DBUILD_TESTING=OFF builds $built"

# The compile commands of the programs: the packager's -O0 is the last word
# only with the option off.
optimisations() {
    grep -o '"command": "[^"]*/main\.cpp' "$work/$1/compile_commands.json" | awk '{
        last = ""
        for (i = 1; i <= NF; i++) if ($i ~ /^-O/) last = $i
        print last }' | sort -u | tr '\n' ' '
}
[ "$(optimisations programs)" = "-O0 " ] || fail "with FILTERS_OPTIMIZE_RULES=OFF the programs compile with $(optimisations programs)"
configure rules-optimised -DBUILD_TESTING=OFF "${no_gtest[@]}" || { cat "$work/rules-optimised.log"; fail "configure failed"; }
[ "$(optimisations rules-optimised)" = "-O3 " ] || fail "the rules compile with $(optimisations rules-optimised), not -O3"
# The build types that bring an -O of their own; Release is a plain configure's.
for build_type in Release RelWithDebInfo MinSizeRel; do
    configure "$build_type" -DBUILD_TESTING=OFF -DFILTERS_OPTIMIZE_RULES=OFF "${no_gtest[@]}" \
        || { cat "$work/$build_type.log"; fail "configure failed"; }
    [ "$(optimisations "$build_type")" = "-O0 " ] \
        || fail "a $build_type build with FILTERS_OPTIMIZE_RULES=OFF compiles with $(optimisations "$build_type")"
done
# Flags that name no -O leave the build type's.
build_type=Release packager_flags='' configure release-flags -DBUILD_TESTING=OFF -DFILTERS_OPTIMIZE_RULES=OFF \
    "${no_gtest[@]}" || { cat "$work/release-flags.log"; fail "configure failed"; }
[ "$(optimisations release-flags)" = "-O3 " ] || fail "Release without an -O compiles with $(optimisations release-flags)"
echo "without GoogleTest: -DBUILD_TESTING=OFF builds the programs alone; FILTERS_OPTIMIZE_RULES=OFF leaves -O0 be in every build type"
