#!/usr/bin/env bash
# overlay-screenshot.sh [OUTPUT.png]
#
# Makes the README's picture of the overlay page (docs/overlay.png unless
# told otherwise) from a real run: builds TrackBeacon.exe and the tools,
# starts TrackBeacon and trackbeacon-status --serve under a private Wine,
# announces a track with trackbeacon-send, and takes the page in Debian's
# headless Chromium over a checkerboard. Everything it started is stopped by
# PID at the end (the Wine session by wine-env.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

output=$(realpath -m "${1:-docs/overlay.png}")
build=${TRACKBEACON_SCREENSHOT_BUILD:-build/windows}
jobs=${TRACKBEACON_JOBS:-$(nproc)}

scripts/install-deps.sh
cmake --preset windows -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target TrackBeacon trackbeacon-send trackbeacon-status
mkdir -p "$(dirname "$output")"
TRACKBEACON_BIN=$(realpath "$build/bin") PUPPETEER_SKIP_DOWNLOAD=1 \
    exec scripts/wine-env.sh "$build/wineprefix" node tests/browser/screenshot.mjs "$output"
