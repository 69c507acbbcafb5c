#!/usr/bin/env bash
# wine-run.sh PROGRAM [ARG...]: how CTest runs each Windows test program.
# Outside a Wine session it makes one for the program alone
# (scripts/wine-env.sh --fresh --few-cpus): a prefix, a display and a
# wineserver of its own, on two processors, so that tests run side by side
# without sharing a registry, a desktop or a process list. Inside one (scripts/wine-env.sh around it, which exports
# TRACKBEACON_WINE_SCRATCH) it runs the program there. A WINEPREFIX of the
# user's own is never used.
#
# A Wine process hands its Unix standard error on to the helpers it starts,
# and they outlive it: services that a program's first call of a kind starts
# live until the session ends. Had the program written to CTest's pipes
# itself, CTest would wait for those helpers too. So the program writes to a
# file of its own, copied to CTest as it grows until the program ends.
#
# TRACKBEACON_WINE_HEAP_CHECKS=1 runs the program with Wine's heap checks
# (the GlobalFlag of its image): freed blocks are filled and block tails
# checked, so that a use of freed memory crashes instead of passing by luck.
set -euo pipefail

if [ -z "${TRACKBEACON_WINE_SCRATCH:-}" ]; then
    exec "$(dirname "$(realpath "$0")")/wine-env.sh" --fresh --few-cpus "$0" "$@"
fi

# How often tail looks whether the program has ended.
poll_s=0.05
output=$(mktemp "$TRACKBEACON_WINE_SCRATCH/wine-run.XXXXXX")
trap 'rm -f "$output"' EXIT

# FLG_HEAP_ENABLE_TAIL_CHECK, FLG_HEAP_ENABLE_FREE_CHECK and
# FLG_HEAP_VALIDATE_PARAMETERS.
heap_checks=0x70
if [ "${TRACKBEACON_WINE_HEAP_CHECKS:-}" = 1 ]; then
    image_options='HKLM\Software\Microsoft\Windows NT\CurrentVersion\Image File Execution Options'
    wine reg add "$image_options\\$(basename "$1")" /v GlobalFlag /t REG_DWORD /d "$heap_checks" /f \
        >/dev/null </dev/null
fi

wine "$@" >"$output" 2>&1 </dev/null &
program_pid=$!
tail -n +1 -s "$poll_s" -f --pid="$program_pid" "$output"
status=0
wait "$program_pid" || status=$?
exit "$status"
