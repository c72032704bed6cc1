#!/usr/bin/env bash
# A distribution's build: a plain configure with no preset and no option but
# the tests off, the flags of dpkg-buildflags in the environment as
# debhelper sets them, then `cpack` with no -G in that folder. Its .deb and
# RPM are checked as the package workflow's own are.
# Usage: plain_package.sh CMAKE CPACK SOURCE_DIR VERSION DEB_ARCHITECTURE RPM_ARCHITECTURE MAINTAINER
set -euo pipefail
cmake=$1 cpack=$2 source_dir=$3 version=$4 deb_architecture=$5 rpm_architecture=$6 maintainer=$7
source "$(dirname "$0")/helpers.sh"
need dpkg-buildflags
make_work

eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
# CMake reads CXXFLAGS and LDFLAGS; debhelper adds CPPFLAGS to the first.
export CXXFLAGS="$CPPFLAGS $CXXFLAGS" LDFLAGS
build=$work/build
{
    "$cmake" -S "$source_dir" -B "$build" -DBUILD_TESTING=OFF
    "$cmake" --build "$build"
    (cd "$build" && "$cpack")
} > "$work/build.log" 2>&1 || { tail -n 30 "$work/build.log"; fail "configure, build or cpack failed"; }
tests=$(dirname "$0")
bash "$tests/deb_package.sh" "$build" "$version" "$deb_architecture"
bash "$tests/rpm_package.sh" "$cmake" "$build" "$version" "$rpm_architecture" "$maintainer"
