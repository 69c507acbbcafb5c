#!/usr/bin/env bash
# Installs what is missing, builds both configurations and runs every test:
# the host build's natively (sanitizers on), the Windows build's under Wine,
# each test in a Wine world of its own (scripts/wine-run.sh). Extra arguments
# go to both ctest runs (for example -R parser).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/tree-lock.sh

scripts/install-deps.sh

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
jobs=$(nproc)

for preset in host windows; do
    hold_lock "build/$preset" -x
    cmake --preset "$preset" -DTRACKBEACON_WARNINGS_AS_ERRORS=$werror >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    hold_lock "build/$preset" -s
done

# CTest keeps its logs, and some tests their work folders, in the build tree:
# one test run per tree at a time.
hold_lock build/host-tests -x
ctest --preset host -j "$jobs" --timeout 900 "$@"
hold_lock build/windows-tests -x
# The pristine prefix that every test's world is copied from, made before
# the tests rather than by the first of them while the others wait.
scripts/wine-env.sh --prepare
# Most of a Windows test's time is waiting (for a window, a server, a timeout
# under test), each in a world of its own: on a machine of few cores more of
# them overlap than there are cores.
windows_jobs=$((jobs < 4 ? 4 : jobs))
ctest --preset windows -j "$windows_jobs" --timeout 900 "$@"
