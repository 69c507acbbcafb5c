#!/usr/bin/env bash
# release_test.sh SOURCE_DIR WORK_DIR BUILD_DIR
#
# Builds the release package from a scratch copy of the source tree, in a
# build tree of its own, and packages it again from BUILD_DIR, the tests' own
# build of the same sources at other paths; then checks: the same bytes both
# times, manifests included; the zip's entries, times and contents; the
# checksums; the paths release.sh prints; that every exe imports system DLLs
# only and has the subsystem it should; that the pages' links resolve inside
# the package; and what release_content_test.py checks of the manifests.
# WORK_DIR keeps the copy and its build (release_version_test.sh builds on
# them) and dist-a (for the schema test).
set -euo pipefail

src=$1
work=$2
tests_build=$3
rm -rf "$work"
mkdir -p "$work/tree"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

version=$(sed -n 's/^project(TrackBeacon VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
package=TrackBeacon-$version
# The README's pages and picture in docs/, as the source tree has them.
docs=$(cd "$src" && find docs -maxdepth 1 -type f | LC_ALL=C sort)
[ -n "$docs" ] || { echo "FAIL: no docs/ in $src" >&2; exit 1; }
expected_entries="$package/CHANGELOG.md
$package/LICENSE
$package/README.md
$package/TrackBeacon.exe
$(sed "s|^|$package/|" <<<"$docs")
$package/trackbeacon-send.exe
$package/trackbeacon-status.exe
$package/trackbeacon-tray.exe"
# What a static mingw-w64 exe may import: the system's own DLLs; the two
# that serve the status over HTTP, Winsock's; the tray, the shell's too (its
# icon, the browser, its command line).
system_dlls=" kernel32.dll user32.dll advapi32.dll gdi32.dll msvcrt.dll "
socket_dlls=" ws2_32.dll mswsock.dll "
shell_dlls=" shell32.dll ole32.dll "
# The apartment of the media session's thread (trackbeacon-send --follow).
com_dlls=" ole32.dll "
# Kodi's JSON-RPC, which the bridge of trackbeacon-send --follow reads.
kodi_dlls=" ws2_32.dll "
# The hash that names the media session's cover, which the bridge (of
# trackbeacon-send --follow and of the tray) writes, and the status server
# (of trackbeacon-status --serve and of the tray) checks the cover file
# against: the system's SHA-256.
cover_dlls=" bcrypt.dll "

# The source files only: tracked and new ones, not what .gitignore leaves out
# (build trees, dist, installed node modules).
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$src" && git ls-files -z --cached --others --exclude-standard |
        xargs -0 cp --parents -t "$work/tree" 2>/dev/null) ||
        { echo "FAIL: could not copy the source tree" >&2; exit 1; }
else
    tar -C "$src" --exclude=./build --exclude=./dist -cf - . | tar -C "$work/tree" -xf -
fi

# a: built from the copy; b: the tests' build, packaged as it is.
release() {
    local run=$1
    shift
    if ! "$@" "$work/dist-$run" >"$work/release-$run.log" 2>&1; then
        cat "$work/release-$run.log" >&2
        echo "FAIL: release.sh failed (package $run)" >&2
        exit 1
    fi
}
release a env TRACKBEACON_RELEASE_BUILD="$work/build" "$work/tree/scripts/release.sh"
release b "$src/scripts/release.sh" --prebuilt "$tests_build"
dist=$work/dist-a
zip=$dist/$package.zip

# Reproducible: two builds of the sources at different paths give the same
# bytes, symbols and all, and so the same package.
for exe in TrackBeacon.exe trackbeacon-send.exe trackbeacon-status.exe trackbeacon-tray.exe; do
    cmp -s "$work/build/bin/$exe" "$tests_build/bin/$exe" || fail "$exe differs between the two builds"
done
cmp -s "$dist/SHA256SUMS" "$work/dist-b/SHA256SUMS" ||
    fail "the two builds differ: $(diff "$dist/SHA256SUMS" "$work/dist-b/SHA256SUMS" | tr '\n' ' ')"
cmp -s "$zip" "$work/dist-b/$package.zip" || fail "the two zips differ"
diff -r "$dist" "$work/dist-b" >/dev/null || fail "the two dist folders differ: $(diff -rq "$dist" "$work/dist-b" | tr '\n' ' ')"

# dist/ holds the folder, the zip, the checksums and the manifests, nothing else.
actual_dist=$(cd "$dist" && ls -A | LC_ALL=C sort | tr '\n' ' ')
[ "$actual_dist" = "SHA256SUMS $package $package.zip scoop winget " ] || fail "dist/ holds: $actual_dist"
manifests=$(cd "$dist" && find winget scoop -type f | LC_ALL=C sort | tr '\n' ' ')
[ "$manifests" = "scoop/bucket/trackbeacon.json winget/manifests/t/TrackBeacon/TrackBeacon/$version/TrackBeacon.TrackBeacon.installer.yaml winget/manifests/t/TrackBeacon/TrackBeacon/$version/TrackBeacon.TrackBeacon.locale.en-US.yaml winget/manifests/t/TrackBeacon/TrackBeacon/$version/TrackBeacon.TrackBeacon.yaml " ] ||
    fail "manifests: $manifests"
# release.sh prints where the zip, the checksums and each manifest are.
for file in "$package.zip" SHA256SUMS $manifests; do
    grep -qF ": $dist/$file" "$work/release-a.log" || fail "release.sh does not print $dist/$file"
done
(cd "$dist" && sha256sum --check --quiet SHA256SUMS) || fail "SHA256SUMS does not match the files"
grep -q " $package.zip\$" "$dist/SHA256SUMS" || fail "SHA256SUMS lacks the zip"

# The zip: exactly these entries, in this order, no directory entries, one
# fixed time, the same bytes as the folder.
entries=$(unzip -Z1 "$zip")
[ "$entries" = "$expected_entries" ] || fail "zip entries: $(echo "$entries" | tr '\n' ' ')"
times=$(unzip -Z -T "$zip" | awk '$1 ~ /^-/ { print $7 }' | LC_ALL=C sort -u)
[ "$times" = "20260101.000000" ] || fail "zip entry times: $(echo "$times" | tr '\n' ' ')"
mkdir "$work/unzipped"
unzip -q "$zip" -d "$work/unzipped"
diff -r "$work/unzipped/$package" "$dist/$package" >/dev/null || fail "the zip's files differ from the folder's"
cmp -s "$dist/$package/README.md" "$src/README.md" || fail "README.md is not the source tree's"
for page in $docs; do
    cmp -s "$dist/$package/$page" "$src/$page" || fail "$page is not the source tree's"
done
/usr/bin/python3 "$src/tests/docs/links_test.py" "$work/unzipped/$package" >/dev/null ||
    fail "links in the package do not resolve: $(/usr/bin/python3 "$src/tests/docs/links_test.py" "$work/unzipped/$package" | tr '\n' ' ')"
cmp -s "$dist/$package/CHANGELOG.md" "$src/CHANGELOG.md" || fail "CHANGELOG.md is not the source tree's"
cmp -s "$dist/$package/LICENSE" "$src/LICENSE" || fail "LICENSE is not the source tree's"
grep -q "MIT License" "$dist/$package/LICENSE" || fail "LICENSE is not the MIT licence"

# Static exes: system DLLs only. TrackBeacon.exe and the tray are GUI
# programs, the tools console programs.
for exe in TrackBeacon.exe trackbeacon-send.exe trackbeacon-status.exe trackbeacon-tray.exe; do
    headers=$(x86_64-w64-mingw32-objdump -p "$dist/$package/$exe")
    dlls=$(echo "$headers" | awk '/DLL Name:/ { print tolower($3) }')
    [ -n "$dlls" ] || fail "$exe: no imports found"
    allowed=$system_dlls
    [ "$exe" = trackbeacon-status.exe ] && allowed="$system_dlls$socket_dlls$cover_dlls"
    [ "$exe" = trackbeacon-tray.exe ] && allowed="$system_dlls$socket_dlls$shell_dlls$cover_dlls"
    [ "$exe" = trackbeacon-send.exe ] && allowed="$system_dlls$com_dlls$kodi_dlls$cover_dlls"
    for dll in $dlls; do
        case "$allowed" in
            *" $dll "*) ;;
            *) fail "$exe imports $dll, which is not a system DLL it may use" ;;
        esac
    done
    subsystem=$(echo "$headers" | awk '$1 == "Subsystem" { print $2 }')
    want=00000003
    case "$exe" in TrackBeacon.exe | trackbeacon-tray.exe) want=00000002 ;; esac
    [ "$subsystem" = "$want" ] || fail "$exe has subsystem $subsystem, expected $want"
    grep -q '^Time/Date[[:space:]]*Thu Jan  1 00:00:00 1970$' <<<"$headers" || fail "$exe carries a link time stamp"
done

/usr/bin/python3 "$src/tests/release/release_content_test.py" "$src" "$dist" || fail "the manifests do not match the release"

# A download location that is not plain https goes into no manifest.
for base_url in "http://example.org/{version}" "https://example.org/a b" 'https://example.org/"x' \
    "https://example.org/\$version" "file:///tmp" ""; do
    refused=$work/refused
    rm -rf "$refused"
    if /usr/bin/python3 "$src/scripts/package_manifests.py" --zip "$zip" --version "$version" \
        --base-url "$base_url" --homepage https://example.org --out "$refused" >/dev/null 2>&1; then
        fail "base URL '$base_url' was taken"
    fi
    [ ! -e "$refused" ] || fail "base URL '$base_url' left files in $refused"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "release package: reproducible, $(echo "$entries" | wc -l) entries, system DLLs only, manifests for the zip"
