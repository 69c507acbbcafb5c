#!/usr/bin/env bash
# fuzz.sh [SECONDS]: runs each fuzzer (host build) for a bounded time, all at
# once: the parser beside the plain reading of the format, and the bridge's
# reading of a messenger-class announcement beside TrackBeacon's own, both
# seeded with the parser tests' payloads; and the Discord presence's frame
# reader fed in pieces beside in one, seeded with what a server sends. Each
# aborts where its two readings differ. The bridge's players source's reading
# of titles, AIMP's mapping and Kodi's stream is held to its bounds. Fails on
# any finding.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

cmake --preset host >/dev/null
cmake --build --preset host --target notice_fuzzer messenger_fuzzer discord_frame_fuzzer players_fuzzer \
    parser_seeds discord_frame_seeds -j "$(nproc)"

work=build/host/fuzz
mkdir -p "$work/seeds" "$work/discord-seeds" "$work/players-seeds"
build/host/bin/parser_seeds "$work/seeds"
build/host/bin/discord_frame_seeds "$work/discord-seeds"
# Each fuzzer's seeds and dictionary.
declare -A seeds=([notice_fuzzer]=$work/seeds [messenger_fuzzer]=$work/seeds
    [discord_frame_fuzzer]=$work/discord-seeds [players_fuzzer]=$work/players-seeds)
declare -A dictionaries=([notice_fuzzer]=tests/notice_fuzzer.dict [messenger_fuzzer]=tests/notice_fuzzer.dict
    [discord_frame_fuzzer]=tests/discord_frame_fuzzer.dict [players_fuzzer]=tests/players_fuzzer.dict)
# fuzz_one FUZZER: runs it for the time given, with a corpus and findings of
# its own (the first one's folders keep their old names); its log holds the
# outcome.
fuzz_one() {
    local fuzzer=$1 own=$work
    [ "$fuzzer" = notice_fuzzer ] || own=$work/$fuzzer
    mkdir -p "$own/corpus" "$own/findings"
    # The dictionary's tokens let mutations reach announcements (or answers)
    # even from an empty corpus.
    build/host/bin/$fuzzer "$own/corpus" "${seeds[$fuzzer]}" -dict="${dictionaries[$fuzzer]}" \
        -max_total_time="$seconds" -max_len=65536 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$own/findings/" >"$own/log" 2>&1
}

# All at once, each on a processor of its own where there are enough.
fuzzers=(notice_fuzzer messenger_fuzzer discord_frame_fuzzer players_fuzzer)
pids=()
for fuzzer in "${fuzzers[@]}"; do
    echo "== $fuzzer, $seconds s"
    fuzz_one "$fuzzer" &
    pids+=($!)
done
found=0
for index in "${!fuzzers[@]}"; do
    fuzzer=${fuzzers[$index]}
    own=$work
    [ "$fuzzer" = notice_fuzzer ] || own=$work/$fuzzer
    status=0
    wait "${pids[$index]}" || status=$?
    echo "== $fuzzer"
    tail -n 15 "$own/log"
    if [ "$status" -ne 0 ]; then
        # On a finding, the line that names what differed is shown too: the
        # stack trace after it fills the tail.
        grep -m 1 -E "differ:|broke its promise:" "$own/log" >&2 || true
        echo "fuzz.sh: $fuzzer found an input; it is in $own/findings/" >&2
        found=1
    fi
done
exit "$found"
