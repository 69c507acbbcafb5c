#!/usr/bin/env bash
# fuzz.sh [SECONDS]: runs the parser fuzzer (host build) for a bounded time,
# seeded with the parser tests' payloads: the parser beside the plain reading
# of the format, aborting where the two differ. Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --preset host >/dev/null
cmake --build --preset host --target notice_fuzzer parser_seeds -j "$(nproc)"

work=build/host/fuzz
mkdir -p "$work/corpus" "$work/seeds" "$work/findings"
build/host/bin/parser_seeds "$work/seeds"
# The dictionary's tokens let mutations reach announcements even from an
# empty corpus. On a finding, the line that names what differed is shown too:
# the stack trace after it fills the tail.
if ! build/host/bin/notice_fuzzer "$work/corpus" "$work/seeds" -dict=tests/notice_fuzzer.dict \
    -max_total_time="$seconds" -max_len=65536 -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$work/findings/" >"$work/log" 2>&1; then
    tail -n 15 "$work/log"
    grep -m 1 "differ:" "$work/log" >&2 || true
    echo "fuzz.sh: the fuzzer found an input; it is in $work/findings/" >&2
    exit 1
fi
tail -n 15 "$work/log"
