#!/usr/bin/env bash
# release_version_test.sh SOURCE_DIR WORK_DIR
#
# The version has one home: change project(VERSION) in a scratch copy of the
# source tree, build the release there with a base URL of its own, and find
# the new version in every exe's version resource, the zip's name and folder,
# and both manifests (release_content_test.py), with the zip's URL under that
# base URL.
set -euo pipefail

src=$1
work=$2
new_version=1.2.3
base_url="https://downloads.example.org/trackbeacon/{version}"
rm -rf "$work"
mkdir -p "$work/tree"

# The source files only: tracked and new ones, not what .gitignore leaves out
# (build trees, dist, installed node modules).
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$src" && git ls-files -z --cached --others --exclude-standard |
        xargs -0 cp --parents -t "$work/tree" 2>/dev/null) ||
        { echo "FAIL: could not copy the source tree" >&2; exit 1; }
else
    tar -C "$src" --exclude=./build --exclude=./dist -cf - . | tar -C "$work/tree" -xf -
fi

sed -i "s/^project(TrackBeacon VERSION [0-9.]*/project(TrackBeacon VERSION $new_version/" "$work/tree/CMakeLists.txt"
grep -q "^project(TrackBeacon VERSION $new_version " "$work/tree/CMakeLists.txt" ||
    { echo "FAIL: the scratch copy's CMakeLists.txt does not say $new_version" >&2; exit 1; }

if ! "$work/tree/scripts/release.sh" --base-url "$base_url" "$work/dist" >"$work/release.log" 2>&1; then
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
/usr/bin/python3 "$src/tests/release/release_content_test.py" "$work/tree" "$work/dist" ||
    fail "the release of the scratch copy does not carry $new_version throughout"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
rm -rf "$work"
echo "version $new_version of a scratch copy: in the version resources, the zip's name and both manifests"
