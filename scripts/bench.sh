#!/usr/bin/env bash
# bench.sh [--smoke]: builds and runs every benchmark and prints one table of
# their figures: announcement latency and footprint under Wine, parser
# throughput (Google Benchmark) and the instruction count of one typical
# announcement (callgrind) on the host, peak heap of one parse in both, and
# the status server (trackbeacon-status --serve) beside a floor server, the
# bridge (trackbeacon-send --follow) beside TrackBeacon, the bridge's players
# source beside its media session source, the Discord presence against a
# stand-in Discord, the media session's extras (a cover to cover.png beside
# a bare write, the bridge's idle CPU while a timeline is reported), and the
# overlay page's CPU in headless Chromium while its bar and marquee move,
# beside the page with nothing moving.
# The full run rewrites bench/RESULTS.md with the machine and date; --smoke
# runs each benchmark once on tiny sizes (CI) and leaves RESULTS.md alone.
# Figures are reported, never asserted: only a failing build or a benchmark
# that cannot run fails this script.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/tree-lock.sh

smoke=""
[ "${1:-}" = "--smoke" ] && smoke="--smoke"
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
host_dir=build/bench
# The Windows benchmarks are built with the windows preset's own tree: the
# tests' build, of the same configuration, so that CI builds it once.
windows_dir=build/windows
log_dir=$host_dir/logs
rows=$host_dir/rows.tsv

cmake --preset bench >/dev/null
cmake --build "$host_dir" -j "$jobs" --target parser_throughput parser_heap parse_once
hold_lock "$windows_dir" -x
cmake --preset windows >/dev/null
cmake --build "$windows_dir" -j "$jobs" --target latency_bench footprint_bench parser_heap parser_throughput_wine \
    serve_bench tracklist_bench tray_bench bridge_bench discord_bench players_bench extras_bench
# Held (shared) until the benchmarks end: nobody rebuilds the exes they run.
hold_lock "$windows_dir" -s

mkdir -p "$log_dir"
: >"$rows"
# Each benchmark prints its figures as ROW lines; everything else goes to its log.
collect() {
    local name=$1
    shift
    echo "running $name" >&2
    "$@" >"$log_dir/$name.log" 2>&1 || { echo "bench.sh: $name failed, see $log_dir/$name.log" >&2; exit 1; }
    grep '^ROW' "$log_dir/$name.log" | cut -f2- >>"$rows" || true
}

collect parser_throughput "$host_dir/bin/parser_throughput" $smoke
collect parser_throughput_warm "$host_dir/bin/parser_throughput" --warm-allocator $smoke
collect parser_heap_host "$host_dir/bin/parser_heap" $smoke

# Callgrind counts instructions, which a noisy machine does not change.
callgrind_out=$log_dir/callgrind.out
collect callgrind valgrind --tool=callgrind --callgrind-out-file="$callgrind_out" \
    --toggle-collect='*MeasuredAnnouncement*' "$host_dir/bin/parse_once"
instructions=$(awk '/^summary:/ {print $2}' "$callgrind_out")
printf '2 throughput (host)\tinstructions of one typical announcement (callgrind)\t%s\t\t\n' "$instructions" >>"$rows"

# The Windows benchmarks share one private Wine with a prefix of its own; only
# one of them runs TrackBeacon.exe at a time.
wine_log=$log_dir/wine.log
collect wine scripts/wine-env.sh --fresh bash -c '
    set -e
    for bench in latency_bench footprint_bench parser_heap parser_throughput_wine serve_bench tracklist_bench tray_bench bridge_bench \
        discord_bench players_bench extras_bench; do
        echo "== $bench"
        wine "$1/bin/$bench.exe" $2
    done' wine-benchmarks "$windows_dir" "$smoke"

# The overlay page in Debian's headless Chromium, driven by the browser tests'
# puppeteer-core (tests/browser/node_modules, from scripts/install-deps.sh).
collect overlay_bench node bench/overlay_bench.mjs $smoke

machine="$(uname -sr), $(nproc) x $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(wine --version 2>/dev/null)"
date_utc=$(date -u '+%Y-%m-%d %H:%M UTC')
# Benchmarks by their number: 10 after 9.
table() {
    echo "| Benchmark | Measure | Figure | Target | Verdict |"
    echo "|---|---|---|---|---|"
    sort -s -t$'\t' -k1,1V "$rows" | awk -F'\t' '{printf "| %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, $5}'
}

echo
echo "TrackBeacon benchmarks${smoke:+ (smoke run: tiny sizes, figures mean nothing)}"
echo "Machine: $machine"
echo "Date: $date_utc"
echo
table

if [ -z "$smoke" ]; then
    {
        echo "# Benchmark results"
        echo
        echo "Written by \`scripts/bench.sh\`; do not edit by hand."
        echo
        echo "- Machine: $machine"
        echo "- Date: $date_utc"
        echo
        table
        echo
        echo "Status server (5): its clients and the announcement's sender run in serve_bench.exe under Wine"
        echo "(Boost.Beast over Winsock, as a Windows overlay or chat bot reaches the server), so that"
        echo "SendMessageW's return and the event's arrival are read on one clock; each request on a kept-alive"
        echo "connection, alternating between the status server and the floor server. An announcement's event"
        echo "cannot come sooner than the settled read's quiet time, stated beside it. Wine counts another"
        echo "process's CPU time in the kernel's 10 ms ticks: 0.0 ms means less than one tick."
        echo
        echo "Bridge (8): trackbeacon-send --follow beside TrackBeacon. Any window that answers costs a sender one"
        echo "more cross-process SendMessageW, about 300 us under Wine against TrackBeacon's 500 to 700 us with"
        echo "its flush, so the walk past both cannot come near 1.05 x TrackBeacon alone here; that the bridge's"
        echo "window answers as fast as the transport floor's is what it controls."
        echo
        echo "Players source (10): the bridge in players_bench.exe with the media session's and the players'"
        echo "sources, the tests' stand-ins beside it. A media-session change waits out the source's 150 ms"
        echo "settle window (players set title, artist and status in separate steps); a player's change is read"
        echo "when its hook or notice says so, with nothing to settle. Idle CPU is the whole process's."
        echo
        echo "Media extras (11): the bridge in extras_bench.exe with the media session's source alone and the"
        echo "tests' stand-in. A cover is timed from the thumbnail's read to cover.png replaced; the replace"
        echo "writes a temporary file, flushes it and moves it over the old one. Idle CPU is the whole"
        echo "process's, the stand-in's reports of the position included."
        echo
        echo "Overlay (12): headless Chromiums side by side, four with one overlay page each fed one status event"
        echo "by the benchmark's own server, a fifth with a bar of one CSS transition for comparison; CPU is every"
        echo "process of each browser, from /proc. Headless Chromium"
        echo "draws in software: while any animation runs it makes every frame, about 7 % of a core here, so the"
        echo "bar steps a pixel at a time from the page's clock and the marquee animates only while it scrolls."
    } >bench/RESULTS.md
    echo
    echo "written to bench/RESULTS.md"
fi
