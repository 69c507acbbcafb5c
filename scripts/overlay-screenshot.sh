#!/usr/bin/env bash
# overlay-screenshot.sh [OUTPUT.png [RECENT.png [EXTRAS.png [CARD.png]]]]
#
# Makes the pictures of the overlay page on the streamers' page, its line view
# (docs/overlay.png), its recent view (docs/overlay-recent.png), its line view
# with a media player's cover and bar (docs/overlay-extras.png) and its card
# view (docs/overlay-card.png) unless told otherwise, from a real run: builds
# TrackBeacon.exe and the tools, starts TrackBeacon and trackbeacon-status
# --serve --history under a private Wine with a prefix of this run's own,
# announces tracks with trackbeacon-send, writes a media player's extras as
# the bridge does (with the server tests' writer), and takes the page in
# Debian's headless Chromium over a checkerboard. Everything it started is
# stopped by PID at the end (the Wine session by wine-env.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/tree-lock.sh

output=$(realpath -m "${1:-docs/overlay.png}")
recent_output=$(realpath -m "${2:-docs/overlay-recent.png}")
extras_output=$(realpath -m "${3:-docs/overlay-extras.png}")
card_output=$(realpath -m "${4:-docs/overlay-card.png}")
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
    scripts/wine-env.sh --fresh node tests/browser/screenshot.mjs "$output" "$recent_output" "$extras_output" "$card_output"
