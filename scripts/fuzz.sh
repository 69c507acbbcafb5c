#!/usr/bin/env bash
# fuzz.sh [SECONDS]: runs each fuzzer (host build) for a bounded time, seeded
# with the parser tests' payloads: the parser beside the plain reading of the
# format, and the bridge's reading of a messenger-class announcement beside
# TrackBeacon's own; each aborts where the two differ. Fails on any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --preset host >/dev/null
cmake --build --preset host --target notice_fuzzer messenger_fuzzer parser_seeds -j "$(nproc)"

work=build/host/fuzz
mkdir -p "$work/seeds"
build/host/bin/parser_seeds "$work/seeds"
for fuzzer in notice_fuzzer messenger_fuzzer; do
    # Each keeps a corpus and findings of its own; the first one's folders
    # keep their old names.
    own=$work
    [ "$fuzzer" = notice_fuzzer ] || own=$work/$fuzzer
    mkdir -p "$own/corpus" "$own/findings"
    echo "== $fuzzer, $seconds s"
    # The dictionary's tokens let mutations reach announcements even from an
    # empty corpus. On a finding, the line that names what differed is shown
    # too: the stack trace after it fills the tail.
    if ! build/host/bin/$fuzzer "$own/corpus" "$work/seeds" -dict=tests/notice_fuzzer.dict \
        -max_total_time="$seconds" -max_len=65536 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$own/findings/" >"$own/log" 2>&1; then
        tail -n 15 "$own/log"
        grep -m 1 "differ:" "$own/log" >&2 || true
        echo "fuzz.sh: $fuzzer found an input; it is in $own/findings/" >&2
        exit 1
    fi
    tail -n 15 "$own/log"
done
