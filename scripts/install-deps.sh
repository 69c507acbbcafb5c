#!/usr/bin/env bash
# Installs the Debian packages that building and testing TrackBeacon need.
# Does nothing when they are all present; needs root (or sudo) otherwise.
set -euo pipefail

packages=(
    cmake ninja-build
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64   # the Windows program
    wine wine64 fonts-wine xvfb xauth                      # running it under Wine
    clang googletest libbenchmark-dev                      # host build, tests, fuzzing, benchmarks
    zip unzip
    python3-yaml python3-jsonschema python3-rfc3987        # release manifests checked against their schemas
    valgrind                                               # instruction counts of the benchmarks
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# With the recommended packages: Wine's X11 driver loads libraries such as
# libXrender and libXrandr only when present, and its fonts (fonts-wine)
# decide how the About box's text is laid out. Tests are made against that.
$sudo apt-get install -y -qq "${missing[@]}" >/dev/null
