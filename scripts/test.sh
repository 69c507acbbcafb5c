#!/usr/bin/env bash
# Builds both configurations and runs every test: the host build's natively
# (sanitizers on), the Windows build's under a private Wine. Extra arguments go
# to both ctest runs (for example -R parser).
set -euo pipefail
cd "$(dirname "$0")/.."

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
jobs=$(nproc)

for preset in host windows; do
    cmake --preset "$preset" -DTRACKBEACON_WARNINGS_AS_ERRORS=$werror >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
done

ctest --preset host -j "$jobs" --timeout 900 "$@"
scripts/wine-env.sh build/windows/wineprefix ctest --preset windows -j "$jobs" --timeout 900 "$@"
