#!/usr/bin/env bash
# demo.sh: TrackBeacon's main job from one command, on a Debian machine.
#
# Installs what is missing, builds TrackBeacon.exe and the two tools (into
# build/windows/bin, or $TRACKBEACON_DEMO_BUILD/bin), starts TrackBeacon.exe
# under a private Wine with a prefix of this run's own, sends it a playing
# announcement and then a stop with trackbeacon-send, and after each prints the
# status key as Wine's own `reg query` reads it; while the track plays it also
# starts the status server (trackbeacon-status --serve) and asks it for
# /status.json once. Everything it started is stopped again at the end: the
# server by Ctrl+C to its PID, TrackBeacon by a close request to its process
# ID, then the Wine session (and its prefix) by wine-env.sh. It can run while
# scripts/test.sh runs in the same tree: a build waits for the other's.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/tree-lock.sh

build=${TRACKBEACON_DEMO_BUILD:-build/windows}
jobs=${TRACKBEACON_JOBS:-$(nproc)}
patience_s=10
poll_s=0.1

exes=(TrackBeacon trackbeacon-send trackbeacon-status)

up_to_date() {
    [ -f "$build/build.ninja" ] && ninja -C "$build" -n "${exes[@]}" 2>/dev/null | grep -qxF "ninja: no work to do."
}

if [ "${1:-}" != "--inside-wine" ]; then
    scripts/install-deps.sh
    # A tree that another run is using (tests, say) serves as it is when the
    # three exes are up to date; only a build needs the tree alone.
    if try_lock "$build" -x || ! up_to_date; then
        hold_lock "$build" -x
        cmake --preset windows -B "$build" >/dev/null
        cmake --build "$build" -j "$jobs" --target "${exes[@]}"
    fi
    # Held (shared) until the demo ends: nobody rebuilds the exes it runs.
    hold_lock "$build" -s
    exec scripts/wine-env.sh --fresh "$0" --inside-wine
fi

# From here on inside the private Wine session.
bin=$build/bin
status_key='HKCU\Software\TrackBeacon'
program_pid=""

show_key() {
    echo "--- $1: wine reg query \"$status_key\""
    wine reg query "$status_key" 2>&1 | tr -d '\r' | sed '/^$/d' || true
}

send() {
    printf -- '--- trackbeacon-send'
    printf ' %q' "$@"
    echo
    wine "$bin/trackbeacon-send.exe" "$@"
}

# The Windows process ID of the TrackBeacon.exe started here (Wine's own, not
# the Linux PID of its wine process). The prefix is this run's alone, so the
# one process of that name in it is ours.
windows_pid_of_program() {
    wine wmic process get name,processid </dev/null 2>/dev/null | iconv -f UTF-16 -t UTF-8 | tr -d '\r' |
        awk '$1 == "TrackBeacon.exe" { print $2 }'
}

# Ends TrackBeacon the way Windows asks a program to close (WM_CLOSE to its
# window, which taskkill sends without /f), and waits for it.
stop_program() {
    [ -n "$program_pid" ] || return 0
    if kill -0 "$program_pid" 2>/dev/null; then
        local windows_pid
        windows_pid=$(windows_pid_of_program)
        if [ -n "$windows_pid" ] && [ "$(wc -w <<<"$windows_pid")" -eq 1 ]; then
            wine taskkill /pid "$windows_pid" >/dev/null 2>&1 || true
        else
            echo "demo.sh: no single TrackBeacon.exe among the session's processes (found: ${windows_pid:-none})" >&2
        fi
        for _ in $(seq $((patience_s * 10))); do
            kill -0 "$program_pid" 2>/dev/null || break
            sleep "$poll_s"
        done
    fi
    if kill -0 "$program_pid" 2>/dev/null; then
        echo "demo.sh: TrackBeacon did not end within ${patience_s} s; it ends with the Wine session" >&2
        program_pid=""
        return 1
    fi
    local code=0
    wait "$program_pid" || code=$?
    program_pid=""
    echo "--- TrackBeacon ended with exit code $code"
}
server_pid=""
server_out=$(mktemp)

# Ends the status server the way Ctrl+C does, and waits for it.
stop_server() {
    [ -n "$server_pid" ] || return 0
    kill -INT "$server_pid" 2>/dev/null || true
    for _ in $(seq $((patience_s * 10))); do
        kill -0 "$server_pid" 2>/dev/null || break
        sleep "$poll_s"
    done
    kill -KILL "$server_pid" 2>/dev/null || true
    local code=0
    wait "$server_pid" || code=$?
    server_pid=""
    echo "--- the status server ended with exit code $code"
}
trap 'stop_server || true; stop_program || true; rm -f "$server_out"' EXIT

# The run's own prefix starts without the key.
show_key "before TrackBeacon runs"

echo "--- starting $bin/TrackBeacon.exe"
wine "$bin/TrackBeacon.exe" &
program_pid=$!
# The window is up once a sender finds it. The probe is a text without the
# announcement tag, which TrackBeacon ignores.
for _ in $(seq $((patience_s * 10))); do
    wine "$bin/trackbeacon-send.exe" --raw "" 2>/dev/null && break
    kill -0 "$program_pid" 2>/dev/null || { echo "demo.sh: TrackBeacon ended at start" >&2; exit 1; }
    sleep "$poll_s"
done
wine "$bin/trackbeacon-send.exe" --raw "" || { echo "demo.sh: no TrackBeacon window within ${patience_s} s" >&2; exit 1; }

send play "Harbour Lights" "The Lamplighters" "Signals at Night"
show_key "after the playing announcement"
echo "--- trackbeacon-status"
wine "$bin/trackbeacon-status.exe"

echo "--- trackbeacon-status --serve --port 0 (any free port)"
wine "$bin/trackbeacon-status.exe" --serve --port 0 >"$server_out" &
server_pid=$!
url=""
for _ in $(seq $((patience_s * 10))); do
    url=$(grep -o 'http://[^ ]*/' "$server_out" || true)
    [ -n "$url" ] && break
    kill -0 "$server_pid" 2>/dev/null || { echo "demo.sh: the status server ended at start" >&2; exit 1; }
    sleep "$poll_s"
done
[ -n "$url" ] || { echo "demo.sh: the status server printed no address within ${patience_s} s" >&2; exit 1; }
head -n 1 "$server_out"
echo "--- GET ${url}status.json"
/usr/bin/python3 -c 'import sys, urllib.request; print(urllib.request.urlopen(sys.argv[1], timeout=10).read().decode())' \
    "${url}status.json"
stop_server

send stop
show_key "after the stop"
echo "--- trackbeacon-status --json"
wine "$bin/trackbeacon-status.exe" --json

stop_program
