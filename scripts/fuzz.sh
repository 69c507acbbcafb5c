#!/usr/bin/env bash
# fuzz.sh [SECONDS]: runs the parser fuzzer (host build) for a bounded time,
# seeded with the parser tests' payloads. Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --preset host >/dev/null
cmake --build --preset host --target notice_fuzzer parser_seeds -j "$(nproc)"

work=build/host/fuzz
mkdir -p "$work/corpus" "$work/seeds" "$work/findings"
build/host/bin/parser_seeds "$work/seeds"
build/host/bin/notice_fuzzer "$work/corpus" "$work/seeds" \
    -max_total_time="$seconds" -max_len=65536 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$work/findings/" 2>&1 | tail -n 15
