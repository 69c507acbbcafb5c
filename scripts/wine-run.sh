#!/usr/bin/env bash
# wine-run.sh PROGRAM [ARG...]: how CTest runs each Windows test program. It
# runs in the Wine session of the scripts/wine-env.sh around it, whose prefix
# belongs to that run alone; outside such a session there is no display, no
# server and no prefix to run in.
set -euo pipefail

if [ -z "${WINEPREFIX:-}" ] || [ -z "${DISPLAY:-}" ]; then
    echo "wine-run.sh: run the Windows tests inside scripts/wine-env.sh, for example" >&2
    echo "  scripts/wine-env.sh --fresh ctest --preset windows" >&2
    exit 2
fi
exec wine "$@"
