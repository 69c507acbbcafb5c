#!/usr/bin/env bash
# wine-run.sh PROGRAM [ARG...]: how CTest runs each Windows test program. It
# runs in the Wine session of the scripts/wine-env.sh around it, whose prefix
# belongs to that run alone; outside such a session there is no display, no
# server and no prefix to run in.
#
# A Wine process hands its Unix standard error on to the helpers it starts,
# and they outlive it: the first program of a session that makes a window
# starts explorer.exe for the desktop, which lives until the last program
# using the desktop ends. Had the program written to CTest's pipes itself,
# CTest would wait for that explorer.exe too, minutes in a full run. So the
# program writes to a file of its own, copied to CTest as it grows until the
# program ends.
set -euo pipefail

if [ -z "${WINEPREFIX:-}" ] || [ -z "${DISPLAY:-}" ]; then
    echo "wine-run.sh: run the Windows tests inside scripts/wine-env.sh, for example" >&2
    echo "  scripts/wine-env.sh --fresh ctest --preset windows" >&2
    exit 2
fi

# How often tail looks whether the program has ended.
poll_s=0.05
output=$(mktemp "${TRACKBEACON_WINE_SCRATCH:-${TMPDIR:-/tmp}}/wine-run.XXXXXX")
trap 'rm -f "$output"' EXIT

wine "$@" >"$output" 2>&1 </dev/null &
program_pid=$!
tail -n +1 -s "$poll_s" -f --pid="$program_pid" "$output"
status=0
wait "$program_pid" || status=$?
exit "$status"
