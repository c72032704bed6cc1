#!/usr/bin/env bash
# Configures and builds the sources as the package preset does (the programs
# linked dynamically, no tests), into a folder of the test run's own, for the
# package tests to make their packages from.
# Usage: package_build.sh CMAKE SOURCE_DIR BUILD_DIR
set -euo pipefail
cmake=$1 source=$2 build=$3
rm -rf "$build"
"$cmake" -S "$source" --preset package -B "$build" > "$build.log" 2>&1 \
    && "$cmake" --build "$build" --parallel >> "$build.log" 2>&1 \
    || { cat "$build.log"; exit 1; }
echo "built in $build"
