#!/usr/bin/env bash
# Installs the Debian packages that building and testing TrackBeacon need,
# and the browser tests' npm packages (from tests/browser's lockfile). Does
# nothing when they are all present; needs root (or sudo) for the packages.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    cmake ninja-build
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64   # the Windows program
    wine wine64 fonts-wine xvfb xauth                      # running it under Wine
    clang googletest libbenchmark-dev                      # host build, tests, fuzzing, benchmarks
    zip unzip
    python3-yaml python3-jsonschema python3-rfc3987        # release manifests checked against their schemas
    valgrind                                               # instruction counts of the benchmarks
    chromium nodejs                                        # the overlay page's browser tests
    libboost1.74-dev                                       # the status server's HTTP (Boost.Beast, header-only)
    nlohmann-json3-dev                                     # Discord's IPC messages, Kodi's JSON-RPC (header-only)
    python3                                                # the status server's tests (/usr/bin/python3)
)
# npm comes with some builds of nodejs and as a package of its own with others.
command -v npm >/dev/null || packages+=(npm)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -ne 0 ]; then
    echo "installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    # With the recommended packages: Wine's X11 driver loads libraries such as
    # libXrender and libXrandr only when present, and its fonts (fonts-wine)
    # decide how the About box's text is laid out. Tests are made against that.
    $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# puppeteer-core drives Debian's chromium: no browser of its own is fetched.
# npm ci installs exactly the lockfile; it runs again when the lockfile is
# newer than the installed tree.
browser_tests=tests/browser
if ! [ "$browser_tests/node_modules/.package-lock.json" -nt "$browser_tests/package-lock.json" ]; then
    echo "installing the browser tests' npm packages"
    (cd "$browser_tests" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
