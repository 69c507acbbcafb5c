#!/usr/bin/env bash
# tray-menu-screenshot.sh [OUTPUT.png]
#
# Makes the README's picture of the tray program's menu (docs/tray-menu.png
# unless told otherwise) from a real run: builds the tray, TrackBeacon.exe and
# the tray's probe, starts the tray under a private Wine with a prefix of this
# run's own (it starts TrackBeacon.exe itself), announces a track with
# trackbeacon-send, opens the menu as a right click on the icon does and
# saves what the screen shows there. Everything it started is stopped at the
# end: the tray by its Quit (which ends the TrackBeacon it started), the Wine
# session by wine-env.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/tree-lock.sh

output=$(realpath -m "${1:-docs/tray-menu.png}")
build=${TRACKBEACON_SCREENSHOT_BUILD:-build/windows}
jobs=${TRACKBEACON_JOBS:-$(nproc)}

scripts/install-deps.sh
hold_lock "$build" -x
cmake --preset windows -B "$build" >/dev/null
cmake --build "$build" -j "$jobs" --target TrackBeacon trackbeacon-send trackbeacon-tray tray_probe
# Held (shared) until the picture is taken: nobody rebuilds the exes it runs.
hold_lock "$build" -s
mkdir -p "$(dirname "$output")"
bin=$(realpath "$build/bin")
scripts/wine-env.sh --fresh bash -c '
    set -euo pipefail
    bin=$1 output=$2
    probe() { wine "$bin/tray_probe.exe" "$@"; }
    # Bounded polls: what the tray should show within 20 s.
    wait_until() {
        local what=$1
        shift
        for _ in $(seq 200); do
            if "$@" >/dev/null 2>&1; then return 0; fi
            sleep 0.1
        done
        echo "tray-menu-screenshot.sh: $what did not happen within 20 s" >&2
        return 1
    }
    wine "$bin/trackbeacon-tray.exe" </dev/null >/dev/null 2>&1 &
    tray=$!
    quit() {
        probe quit >/dev/null 2>&1 || kill -KILL "$tray" 2>/dev/null || true
        wait "$tray" 2>/dev/null || true
    }
    trap quit EXIT
    wait_until "the overlay being served" bash -c "wine \"$bin/tray_probe.exe\" state | grep -q \"^overlay: http\""
    wait_until "TrackBeacon taking announcements" wine "$bin/trackbeacon-send.exe" play "Harbour Lights" \
        "The Lamplighters" "Signals at Night"
    wait_until "the track in the tooltip" bash -c "wine \"$bin/tray_probe.exe\" state | grep -q \"^tip: The Lamplighters\""
    probe menu
    wait_until "the menu opening" probe capture "$(winepath -w "$output")"
    probe escape || true
' tray-menu-screenshot "$bin" "$output"
echo "tray-menu-screenshot.sh: $output"
