#!/usr/bin/env bash
# overlay-screenshot.sh [OUTPUT.png]
#
# Makes the picture of the overlay page on the streamers' page (docs/overlay.png
# unless told otherwise) from a real run: builds TrackBeacon.exe and the tools,
# starts TrackBeacon and trackbeacon-status --serve under a private Wine with
# a prefix of this run's own, announces a track with trackbeacon-send, and
# takes the page in Debian's headless Chromium over a checkerboard. Everything
# it started is stopped by PID at the end (the Wine session by wine-env.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/tree-lock.sh

output=$(realpath -m "${1:-docs/overlay.png}")
build=${TRACKBEACON_SCREENSHOT_BUILD:-build/windows}
jobs=${TRACKBEACON_JOBS:-$(nproc)}

scripts/install-deps.sh
hold_lock "$build" -x
cmake --preset windows -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target TrackBeacon trackbeacon-send trackbeacon-status
# Held (shared) until the picture is taken: nobody rebuilds the exes it runs.
hold_lock "$build" -s
mkdir -p "$(dirname "$output")"
TRACKBEACON_BIN=$(realpath "$build/bin") PUPPETEER_SKIP_DOWNLOAD=1 \
    scripts/wine-env.sh --fresh node tests/browser/screenshot.mjs "$output"
