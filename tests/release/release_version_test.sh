#!/usr/bin/env bash
# release_version_test.sh SOURCE_DIR RELEASE_WORK_DIR
#
# The version has one home: change project(VERSION) in the scratch copy of
# the source tree that release_test.sh built the release from, build the
# release there again (only what the version reaches is rebuilt) with a base
# URL of its own, and find the new version in every exe's version resource,
# TrackBeacon's and the tray's About boxes, the zip's name and folder, and
# both manifests (release_content_test.py), with the zip's URL under that
# base URL.
set -euo pipefail

src=$1
release_work=$2
work=$release_work/version
new_version=1.2.3
base_url="https://downloads.example.org/trackbeacon/{version}"
rm -rf "$work"
mkdir -p "$work"
[ -f "$release_work/tree/CMakeLists.txt" ] && [ -d "$release_work/build" ] ||
    { echo "FAIL: no scratch copy and build of release_test.sh in $release_work" >&2; exit 1; }
tree=$release_work/tree
# The copy again as it was at the end, so that the test can run again on it.
was=$release_work/CMakeLists.txt.was
cp "$tree/CMakeLists.txt" "$was"
trap 'mv "$was" "$tree/CMakeLists.txt"' EXIT

sed -i "s/^project(TrackBeacon VERSION [0-9.]*/project(TrackBeacon VERSION $new_version/" "$tree/CMakeLists.txt"
grep -q "^project(TrackBeacon VERSION $new_version " "$tree/CMakeLists.txt" ||
    { echo "FAIL: the scratch copy's CMakeLists.txt does not say $new_version" >&2; exit 1; }

if ! TRACKBEACON_RELEASE_BUILD="$release_work/build" "$tree/scripts/release.sh" --base-url "$base_url" "$work/dist" >"$work/release.log" 2>&1; then
    cat "$work/release.log" >&2
    echo "FAIL: release.sh failed in the scratch copy" >&2
    exit 1
fi

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
zip_url="https://downloads.example.org/trackbeacon/$new_version/TrackBeacon-$new_version.zip"
[ -f "$work/dist/TrackBeacon-$new_version.zip" ] || fail "no TrackBeacon-$new_version.zip: $(ls "$work/dist" | tr '\n' ' ')"
grep -rqF "\"$zip_url\"" "$work/dist/winget" || fail "the winget installer does not name $zip_url"
grep -qF "\"$zip_url\"" "$work/dist/scoop/bucket/trackbeacon.json" || fail "the Scoop manifest does not name $zip_url"
/usr/bin/python3 "$src/tests/release/release_content_test.py" "$tree" "$work/dist" ||
    fail "the release of the scratch copy does not carry $new_version throughout"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
rm -rf "$work"
echo "version $new_version of a scratch copy: in the version resources, the About boxes, the zip's name and both manifests"
