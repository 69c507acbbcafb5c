#!/usr/bin/env bash
# release.sh [--base-url URL] [--prebuilt BUILD] [DIST]
#
# Builds the release package in DIST (default dist/): the folder
# TrackBeacon-<version>/ with TrackBeacon.exe, trackbeacon-tray.exe,
# trackbeacon-send.exe, trackbeacon-status.exe, README.md, CHANGELOG.md, LICENSE and docs/ (the
# pages the README links to, and their picture); the same as
# TrackBeacon-<version>.zip; SHA256SUMS over all of them; and the package
# managers' manifests for that zip (scripts/package_manifests.py):
# winget/manifests/... as laid out in winget-pkgs, scoop/bucket/trackbeacon.json
# as in a Scoop bucket. The version is project(VERSION) of CMakeLists.txt.
#
# --base-url URL (or $TRACKBEACON_BASE_URL): where the zip will be downloaded
# from, the folder that holds it, with {version} standing for the version.
# The default is the project's GitHub releases,
#   https://github.com/trackbeacon/trackbeacon/releases/download/v{version}
# so the manifests name https://github.com/trackbeacon/trackbeacon/releases/
# download/v1.0/TrackBeacon-1.0.zip for version 1.0.
#
# Building twice gives the same bytes: the exes carry no time stamp and no
# build path, the zip has sorted entries, fixed times and permissions and no
# extra fields, and the manifests no date. The build goes to
# $TRACKBEACON_RELEASE_BUILD (default build/release), a build tree of its own,
# with $TRACKBEACON_JOBS jobs (default: the machine's processors).
#
# --prebuilt BUILD packages the exes of BUILD, a build tree of the windows
# preset that is already built, instead of building: as a build of the
# preset at any path gives the same exes, so does its package.
set -euo pipefail
cd "$(dirname "$0")/.."

project_url=https://github.com/trackbeacon/trackbeacon
base_url=${TRACKBEACON_BASE_URL:-$project_url/releases/download/v{version}}
prebuilt=""
while [ $# -gt 0 ]; do
    case "$1" in
        --base-url)
            [ $# -ge 2 ] || { echo "release.sh: --base-url needs a URL" >&2; exit 2; }
            base_url=$2
            shift 2
            ;;
        --prebuilt)
            [ $# -ge 2 ] || { echo "release.sh: --prebuilt needs a build tree" >&2; exit 2; }
            prebuilt=$2
            shift 2
            ;;
        -*) echo "usage: release.sh [--base-url URL] [--prebuilt BUILD] [DIST]" >&2; exit 2 ;;
        *) break ;;
    esac
done
dist=$(realpath -m "${1:-dist}")
build=${TRACKBEACON_RELEASE_BUILD:-build/release}
jobs=${TRACKBEACON_JOBS:-$(nproc)}
exes=(TrackBeacon.exe trackbeacon-send.exe trackbeacon-status.exe trackbeacon-tray.exe)
# 2026-01-01 00:00:00 UTC, for every file in the zip (zip stores DOS times,
# which cannot go back to 1970).
fixed_time=@1767225600

if [ -n "$prebuilt" ]; then
    build=$prebuilt
    for exe in "${exes[@]}"; do
        [ -f "$build/bin/$exe" ] || { echo "release.sh: $build/bin/$exe is not built" >&2; exit 1; }
    done
else
    # Built as every build of the preset is, symbols and all (an older tree's
    # -s is cleared), so that any two builds can be compared.
    cmake --preset windows -B "$build" -DTRACKBEACON_WARNINGS_AS_ERRORS=ON -DCMAKE_EXE_LINKER_FLAGS= >/dev/null
    cmake --build "$build" -j "$jobs" --target TrackBeacon trackbeacon-send trackbeacon-status trackbeacon-tray
fi
# The version as CMake read it from project(VERSION), as the exes carry it.
version=$(cat "$build/res/version.txt")
package=TrackBeacon-$version

rm -rf "$dist"
mkdir -p "$dist/$package"
# Without their symbol tables the exes are a third of the size. Stripping
# stamps a PE file with the time unless SOURCE_DATE_EPOCH says otherwise: 0
# keeps the link's empty stamp.
for exe in "${exes[@]}"; do
    SOURCE_DATE_EPOCH=0 x86_64-w64-mingw32-strip -o "$dist/$package/$exe" "$build/bin/$exe"
done
cp README.md CHANGELOG.md LICENSE "$dist/$package/"
# The README's links lead into docs/, so the zip carries its pages too.
mkdir "$dist/$package/docs"
cp docs/* "$dist/$package/docs/"
find "$dist/$package" -type f -exec chmod 0644 {} +
find "$dist/$package" -type f -exec env TZ=UTC touch -d "$fixed_time" {} +

(
    cd "$dist"
    find "$package" -type f | LC_ALL=C sort | TZ=UTC zip -X -D -q -@ "$package.zip"
    find "$package" -type f | LC_ALL=C sort | xargs sha256sum >SHA256SUMS
    sha256sum "$package.zip" >>SHA256SUMS
)
manifests=$(/usr/bin/python3 scripts/package_manifests.py --zip "$dist/$package.zip" --version "$version" \
    --base-url "$base_url" --homepage "$project_url" --out "$dist")

echo "release.sh: zip: $dist/$package.zip"
echo "release.sh: checksums: $dist/SHA256SUMS"
while read -r manifest; do
    echo "release.sh: manifest: $manifest"
done <<<"$manifests"
cat "$dist/SHA256SUMS"
