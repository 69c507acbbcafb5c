#!/usr/bin/env bash
# release.sh [DIST]
#
# Builds the release package in DIST (default dist/): the folder
# TrackBeacon-<version>/ with TrackBeacon.exe, trackbeacon-send.exe,
# trackbeacon-status.exe, README.md and LICENSE; the same as
# TrackBeacon-<version>.zip; and SHA256SUMS over all of them.
#
# Building twice gives the same bytes: the exes carry no time stamp and no
# build path, and the zip has sorted entries, fixed times and permissions and
# no extra fields. The build goes to $TRACKBEACON_RELEASE_BUILD (default
# build/release), a build tree of its own.
set -euo pipefail
cd "$(dirname "$0")/.."

dist=$(realpath -m "${1:-dist}")
build=${TRACKBEACON_RELEASE_BUILD:-build/release}
jobs=${TRACKBEACON_JOBS:-$(nproc)}
version=$(sed -n 's/^project(TrackBeacon VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "release.sh: no version in CMakeLists.txt" >&2; exit 1; }
package=TrackBeacon-$version
exes=(TrackBeacon.exe trackbeacon-send.exe trackbeacon-status.exe)
# 2026-01-01 00:00:00 UTC, for every file in the zip (zip stores DOS times,
# which cannot go back to 1970).
fixed_time=@1767225600

# Linked without symbol tables (-s), the exes are a third of the size; a
# separate strip would stamp them with the time again.
cmake --preset windows -B "$build" -DTRACKBEACON_WARNINGS_AS_ERRORS=ON -DCMAKE_EXE_LINKER_FLAGS=-s >/dev/null
cmake --build "$build" -j "$jobs" --target TrackBeacon trackbeacon-send trackbeacon-status

rm -rf "$dist"
mkdir -p "$dist/$package"
for exe in "${exes[@]}"; do
    cp "$build/bin/$exe" "$dist/$package/"
done
cp README.md LICENSE "$dist/$package/"
chmod 0644 "$dist/$package"/*
TZ=UTC touch -d "$fixed_time" "$dist/$package"/*

(
    cd "$dist"
    find "$package" -type f | LC_ALL=C sort | TZ=UTC zip -X -D -q -@ "$package.zip"
    find "$package" -type f | LC_ALL=C sort | xargs sha256sum >SHA256SUMS
    sha256sum "$package.zip" >>SHA256SUMS
)
echo "release.sh: $dist/$package.zip"
cat "$dist/SHA256SUMS"
