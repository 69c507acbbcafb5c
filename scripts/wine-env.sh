#!/usr/bin/env bash
# wine-env.sh --fresh [--few-cpus] COMMAND [ARG...]
# wine-env.sh PREFIX [--few-cpus] COMMAND [ARG...]
#
# Runs COMMAND in a Wine world of its own: a Wine prefix, a private Xvfb on a
# free display (Wine's user32 needs one even for hidden windows), one
# persistent wineserver for the whole run, so that each Wine process starts in
# tens of milliseconds instead of seconds, and a desktop held from the start
# to the end (scripts/desktop_keeper.c says why).
#
# --fresh gives the run a prefix of its own, removed again at the end, so that
# runs started at the same moment (each Windows test, the demo, benchmarks)
# never share a registry, a desktop or a process list. Making a prefix from
# nothing takes about ten seconds; a copy of a pristine one a tenth of a
# second, as the system's DLLs, which Wine only ever reads, are linked rather
# than copied. The pristine prefix, build/wine/pristine, is made once (again
# when Wine changes) under a lock that other runs wait on, with the settings
# of a test prefix in it. wine-env.sh --prepare makes it and does nothing else.
#
# --few-cpus keeps the whole world to two processors (keep_to_few_cpus says
# why): what the tests ask for, which are about what happens, not how fast.
#
# PREFIX instead keeps a prefix across runs (created and initialised on first
# use), for an interactive session. A prefix that another session's wineserver
# already serves is refused with its PID: two sessions on one prefix would end
# each other's programs.
#
# Exactly the Xvfb and the wineserver started here, and the Wine processes of
# the run's prefix, are stopped again by PID when COMMAND ends, fails or the
# script is interrupted; should the script itself be killed outright (CTest
# kills a test that runs past its time, with everything below it), a watchdog
# outside its process tree does the same. The exit status is COMMAND's.
set -euo pipefail

usage() {
    echo "usage: wine-env.sh --fresh [--few-cpus] COMMAND [ARG...]" >&2
    echo "       wine-env.sh PREFIX [--few-cpus] COMMAND [ARG...]" >&2
    echo "       wine-env.sh --prepare" >&2
    exit 2
}

script=$(realpath "$0")
scripts_dir=$(dirname "$script")
wine_root=$(realpath -m "$scripts_dir/../build/wine")
pristine=$wine_root/pristine
keeper_source=$scripts_dir/desktop_keeper.c
keeper=$wine_root/desktop_keeper.exe
# Recorded in the pristine prefix: a prefix made by another Wine is made again.
pristine_mark=.trackbeacon-wine-version
# Recorded in each run's prefix: the wine-env.sh that owns it, so that a run
# that was killed outright leaves nothing behind for long.
owner_mark=.trackbeacon-owner
# The system's DLLs: only read, so linked into each run's prefix.
linked_folders=(drive_c/windows/system32 drive_c/windows/winsxs)
# How long Xvfb, the wineserver and the desktop may take to come up.
start_patience_s=20

export WINEDEBUG=-all
# No Mono or Gecko installer dialogs while the prefix is made, no desktop
# menu entries.
export WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
# Wine derives the ANSI code page from the locale; results must not depend on
# the machine's, so the run is pinned to code page 1252 unless it asks for
# another one with TRACKBEACON_WINE_LOCALE (ru_RU.UTF-8 gives 1251,
# ja_JP.UTF-8 932).
export LC_ALL=${TRACKBEACON_WINE_LOCALE:-C.UTF-8} LANG=C.UTF-8

# The wineserver that serves PREFIX holds a write lock on a file in its
# server folder; prints that server's PID, or nothing when none runs. The
# folder is named after the prefix's device and inode, under the temporary
# folder that Debian's Wine records in the prefix (/tmp/.wine-UID elsewhere).
server_holding() {
    local prefix=$1 base
    if [ -f "$prefix/wineserver" ]; then
        base="${TMPDIR:-/tmp}/$(cat "$prefix/wineserver")"
    else
        base="/tmp/.wine-$(id -u)"
    fi
    local lock
    lock="$base/server-$(stat -c %D "$prefix")-$(printf '%x' "$(stat -c %i "$prefix")")/lock"
    [ -f "$lock" ] || return 0
    /usr/bin/python3 - "$lock" <<'PY'
import fcntl, struct, sys
# struct flock: l_type, l_whence, l_start, l_len, l_pid (with its padding).
layout = "hhqqi4x"
with open(sys.argv[1], "rb") as lock:
    asked = struct.pack(layout, fcntl.F_WRLCK, 0, 0, 0, 0)
    kind, _, _, _, pid = struct.unpack(layout, fcntl.fcntl(lock.fileno(), fcntl.F_GETLK, asked))
    if kind != fcntl.F_UNLCK:
        print(pid)
PY
}

# A run's prefix and the server folder that Debian's Wine made for it alone
# (a fresh prefix starts without one, see below).
remove_run_prefix() {
    local run=$1
    if [ -f "$run/wineserver" ]; then
        local server_base
        server_base="${TMPDIR:-/tmp}/$(cat "$run/wineserver")"
        case "$server_base" in */wine-??????) rm -rf "$server_base" ;; esac
    fi
    rm -rf "$run"
}

# When the process PID started, in clock ticks since boot: with the PID, a
# process's identity that a later process cannot take over.
started_at() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    # The fields after "PID (name) "; the start time is the 22nd of all.
    read -r -a fields <<<"${stat##*) }"
    echo "${fields[19]}"
}

# PID is still the process that was started here at START.
still_is() {
    local pid=$1 start=$2
    [ -n "$pid" ] && [ -n "$start" ] && [ "$(started_at "$pid")" = "$start" ]
}

# Ends what a run started: its wineserver with every Wine process of its
# prefix, its Xvfb, whatever still runs in its prefix, and a fresh run's
# prefix. Reads prefix, fresh, runtime_dir, display_number and the PIDs and
# start times of the run's wineserver, Xvfb and keeper.
end_run() {
    if still_is "$server_pid" "$server_start"; then
        # Every Wine process of this prefix (the session's services and any
        # program still running) belongs to the server started here; -k ends
        # them together with it.
        WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
        for _ in $(seq 50); do
            still_is "$server_pid" "$server_start" || break
            sleep 0.1
        done
        still_is "$server_pid" "$server_start" && kill -KILL "$server_pid" 2>/dev/null
        wait "$server_pid" 2>/dev/null || true
        # The keeper, a Wine process the server ended, is reaped without a word.
        [ -z "$keeper_pid" ] || wait "$keeper_pid" 2>/dev/null || true
    fi
    if still_is "$xvfb_pid" "$xvfb_start"; then
        kill -TERM "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        # The watchdog is not its parent: it waits for it to be gone.
        for _ in $(seq 50); do
            still_is "$xvfb_pid" "$xvfb_start" || break
            sleep 0.1
        done
    fi
    # An Xvfb that was killed outright leaves its socket file; it is ours
    # while no X server listens on the display (each also holds an abstract
    # socket of the same name, which goes with it).
    if [ -n "$display_number" ] && ! still_is "$xvfb_pid" "$xvfb_start" &&
        ! grep -qE " @/tmp/\.X11-unix/X$display_number\$" /proc/net/unix; then
        rm -f "/tmp/.X11-unix/X$display_number"
    fi
    # A Wine process blocked in certain waits outlives its server. Whatever
    # still runs in this prefix was started by this run (a prefix served by
    # another session was refused before anything started): end it by PID.
    if [ -n "$server_pid" ]; then
        local pid
        for pid in $(ps -eo pid=); do
            [ "$pid" != "$$" ] || continue
            if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$prefix"; then
                kill -KILL "$pid" 2>/dev/null || true
            fi
        done
    fi
    if [ -n "$fresh" ] && [ -n "$prefix" ]; then
        remove_run_prefix "$prefix"
    fi
    rm -rf "$runtime_dir"
}

# wine-env.sh --watch PID RUNTIME_DIR: the watchdog. Waits for the run PID
# to end, without polling (a pidfd), and when the run did not end its world
# itself (its runtime folder is still there), ends it from the state the run
# recorded.
if [ "${1:-}" = "--watch" ]; then
    [ $# -eq 3 ] || usage
    /usr/bin/python3 -c 'import os, select, sys
try:
    select.select([os.pidfd_open(int(sys.argv[1]))], [], [])
except ProcessLookupError:
    pass' "$2"
    runtime_dir=$3
    [ -f "$runtime_dir/state" ] || exit 0
    prefix="" fresh="" server_pid="" server_start="" xvfb_pid="" xvfb_start="" display_number="" keeper_pid=""
    # shellcheck source=/dev/null
    source "$runtime_dir/state"
    end_run
    exit 0
fi

prepare_only=""
fresh=""
few_cpus=""
case "${1:-}" in
    --prepare) [ $# -eq 1 ] || usage; prepare_only=1; fresh=1 ;;
    --fresh) [ $# -ge 2 ] || usage; fresh=1 ;;
    ""|-*) usage ;;
    *) [ $# -ge 2 ] || usage ;;
esac
prefix=""
if [ -z "$fresh" ]; then
    prefix=$(realpath -m "$1")
    case "$prefix" in
        "$HOME/.wine"|"$HOME/.wine/"*) echo "wine-env.sh: refusing to use the user's own Wine prefix" >&2; exit 2 ;;
    esac
fi
shift
if [ "${1:-}" = "--few-cpus" ]; then
    few_cpus=1
    shift
    [ $# -ge 1 ] || usage
fi

xvfb_pid="" xvfb_start="" display_number=""
server_pid="" server_start=""
keeper_pid=""
runtime_dir=$(mktemp -d "${TMPDIR:-/tmp}/trackbeacon-wine.XXXXXX")
# Scratch files of the session's programs (scripts/wine-run.sh), removed with it.
export TRACKBEACON_WINE_SCRATCH=$runtime_dir

# What the watchdog needs to end this run's world, written as it grows.
record_state() {
    printf 'prefix=%q fresh=%q server_pid=%q server_start=%q xvfb_pid=%q xvfb_start=%q display_number=%q\n' \
        "$prefix" "$fresh" "$server_pid" "$server_start" "$xvfb_pid" "$xvfb_start" "$display_number" \
        >"$runtime_dir/state.new"
    mv "$runtime_dir/state.new" "$runtime_dir/state"
}
record_state
setsid -f "$script" --watch "$$" "$runtime_dir" </dev/null >/dev/null 2>&1

stop_started() {
    local status=$?
    trap - EXIT INT TERM HUP
    end_run
    exit "$status"
}
trap stop_started EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

refuse_busy_prefix() {
    echo "wine-env.sh: a wineserver (PID $1) already serves the prefix $prefix: another session uses it." >&2
    echo "wine-env.sh: wait for that session to end, or run with --fresh for a prefix of this run's own." >&2
    exit 1
}

keeper_current() {
    [ "$keeper" -nt "$keeper_source" ]
}

# A prefix whose wineserver was killed before it saved the registry has no
# system.reg: its copies would each be made again from nothing.
pristine_current() {
    [ "$(cat "$pristine/$pristine_mark" 2>/dev/null)" = "$wine_version" ] && [ -f "$pristine/system.reg" ] &&
        [ -f "$pristine/user.reg" ] && keeper_current
}

# Runs copy the pristine prefix under a shared lock; the one that finds it
# missing or made by another Wine makes it again under an exclusive one.
lock_pristine() {
    local mode=$1
    if ! flock -n "$mode" 9; then
        echo "wine-env.sh: waiting for another run that is making or copying the pristine Wine prefix" >&2
        flock "$mode" 9
    fi
}

make_keeper() {
    x86_64-w64-mingw32-gcc -O2 -municode -mwindows -s -o "$keeper.new" "$keeper_source"
    mv "$keeper.new" "$keeper"
}

# The keeper first: the run that makes the prefix finds it current and so
# takes no lock of its own.
make_pristine() {
    echo "wine-env.sh: making the pristine Wine prefix in $pristine" >&2
    make_keeper
    rm -rf "$pristine" "$pristine.new"
    "$script" "$pristine.new" true 9>&-
    if [ ! -f "$pristine.new/system.reg" ] || [ ! -f "$pristine.new/user.reg" ]; then
        echo "wine-env.sh: the new prefix $pristine.new has no registry files" >&2
        exit 1
    fi
    # Each copy gets a server folder of its own.
    rm -f "$pristine.new/wineserver"
    echo "$wine_version" >"$pristine.new/$pristine_mark"
    mv "$pristine.new" "$pristine"
}

# Keeps the run, and so every process of its world, to two of the
# processors it may use, two that no other such run holds if there are any.
# Wine's processes of one world talk to each other all the time (a sender,
# the wineserver, a receiver, for every message), and on the machines this
# project is built on a wake-up on another processor costs much more than a
# switch on the same one: 100,000 announcements to TrackBeacon took 19 s on
# one processor, 32 s on two and 140 s on four. Two rather than one, so that
# a test that keeps one busy (a reader as fast as it can, a browser) leaves
# the other to the rest.
keep_to_few_cpus() {
    local allowed ranges range first last cpu cpus=() pair
    allowed=$(awk '/^Cpus_allowed_list/ {print $2}' /proc/self/status)
    IFS=, read -r -a ranges <<<"$allowed"
    for range in "${ranges[@]}"; do
        first=${range%-*}
        last=${range#*-}
        for ((cpu = first; cpu <= last; cpu++)); do
            cpus+=("$cpu")
        done
    done
    [ ${#cpus[@]} -gt 2 ] || return 0
    local pairs=()
    for ((index = 0; index < ${#cpus[@]}; index += 2)); do
        pairs+=("${cpus[index]}${cpus[index + 1]:+,${cpus[index + 1]}}")
    done
    # Held until every process of the run has ended.
    for pair in "${pairs[@]}"; do
        exec {cpu_lock}>"$wine_root/cpus-$pair.lock"
        if flock -n "$cpu_lock"; then
            taskset -cp "$pair" $$ >/dev/null
            return
        fi
        exec {cpu_lock}>&-
    done
    taskset -cp "${pairs[$((RANDOM % ${#pairs[@]}))]}" $$ >/dev/null
}

# The run's prefix: the pristine one's files copied, its DLL folders linked.
copy_pristine() {
    local run=$1 excluded=() folder
    for folder in "${linked_folders[@]}"; do
        excluded+=("--exclude=./$folder")
    done
    tar -C "$pristine" "${excluded[@]}" -cf - . | tar -C "$run" -xf -
    for folder in "${linked_folders[@]}"; do
        cp -al "$pristine/$folder" "$run/$(dirname "$folder")/"
    done
    rm -f "$run/$pristine_mark"
}

mkdir -p "$wine_root"
wine_version=$(wine --version)
exec 9>"$wine_root/pristine.lock"
if [ -n "$fresh" ]; then
    lock_pristine -s
    if ! pristine_current; then
        lock_pristine -x
        pristine_current || make_pristine
        lock_pristine -s
    fi
    [ -z "$prepare_only" ] || exit 0
    prefix=$(mktemp -d "$wine_root/run.XXXXXX")
    echo "$$" >"$prefix/$owner_mark"
    record_state
    copy_pristine "$prefix"
    # Prefixes of runs that were killed outright.
    for run in "$wine_root"/run.*; do
        [ "$run" != "$prefix" ] && [ -d "$run" ] || continue
        owner=$(cat "$run/$owner_mark" 2>/dev/null || true)
        if [ -n "$owner" ] && ! kill -0 "$owner" 2>/dev/null; then
            remove_run_prefix "$run"
        fi
    done
elif ! keeper_current; then
    lock_pristine -x
    keeper_current || make_keeper
fi
exec 9>&-
mkdir -p "$prefix"
export WINEPREFIX="$prefix"

[ -z "$few_cpus" ] || keep_to_few_cpus

busy_server=$(server_holding "$prefix")
[ -z "$busy_server" ] || refuse_busy_prefix "$busy_server"

# Xvfb picks a free display itself and writes its number once it accepts
# connections, so there is neither a race on the number nor a sleep.
display_pipe="$runtime_dir/display"
mkfifo "$display_pipe"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$display_pipe" >"$runtime_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
xvfb_start=$(started_at "$xvfb_pid")
record_state
if ! read -r -t "$start_patience_s" display_number <"$display_pipe" || [ -z "$display_number" ]; then
    echo "wine-env.sh: Xvfb did not report a display within $start_patience_s s" >&2
    cat "$runtime_dir/xvfb.log" >&2 || true
    exit 1
fi
export DISPLAY=":$display_number"
record_state

# -f keeps the server in the foreground so that its PID is ours to stop;
# -p keeps it alive between the short-lived test processes. A server that
# finds the prefix taken exits with status 2, without a word: it is ours once
# it holds the prefix's lock.
wineserver -f -p >"$runtime_dir/wineserver.log" 2>&1 &
server_pid=$!
server_start=$(started_at "$server_pid")
record_state
for _ in $(seq 200); do
    holder=$(server_holding "$prefix")
    [ "$holder" != "$server_pid" ] || break
    if ! kill -0 "$server_pid" 2>/dev/null; then
        server_status=0
        wait "$server_pid" || server_status=$?
        server_pid=""
        [ "$server_status" -ne 2 ] || refuse_busy_prefix "$(server_holding "$prefix")"
        echo "wine-env.sh: wineserver ended at start with status $server_status" >&2
        cat "$runtime_dir/wineserver.log" >&2 || true
        exit 1
    fi
    sleep 0.05
done
if [ "$(server_holding "$prefix")" != "$server_pid" ]; then
    echo "wine-env.sh: wineserver did not take the prefix $prefix within 10 s" >&2
    exit 1
fi

# The first Wine process of a session starts the prefix's services
# (services.exe, explorer.exe, ...), which live until the server ends. Started
# here, they hold this log rather than the output pipes of COMMAND, so no
# reader of COMMAND's output waits on them.
new_prefix=""
[ -f "$prefix/system.reg" ] || new_prefix=1
boot=(wineboot)
[ -z "$new_prefix" ] || boot=(wineboot -i)
"${boot[@]}" </dev/null >"$runtime_dir/wineboot.log" 2>&1 || {
    echo "wine-env.sh: ${boot[*]} failed" >&2
    cat "$runtime_dir/wineboot.log" >&2
    exit 1
}

# Two settings of a new prefix, which its copies inherit. A crashed program
# would otherwise start winedbg, which can hang; with a debugger that cannot
# be started the crash just ends the process. And Xvfb runs no window
# manager, for which Wine's managed windows wait about a second each time a
# dialog opens or closes.
if [ -n "$new_prefix" ]; then
    cat >"$runtime_dir/settings.reg" <<'REG'
REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\AeDebug]
"Debugger"=""

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
REG
    wine regedit /S "$(winepath -w "$runtime_dir/settings.reg" 2>/dev/null)" </dev/null >/dev/null 2>&1 || true
fi

# The desktop, made by the keeper, which says so on its output once
# GetDesktopWindow has returned.
if [ -f "$keeper" ]; then
    keeper_pipe="$runtime_dir/desktop"
    mkfifo "$keeper_pipe"
    wine "$keeper" </dev/null >"$keeper_pipe" 2>>"$runtime_dir/wineboot.log" &
    keeper_pid=$!
    if ! read -r -t "$start_patience_s" _ <"$keeper_pipe"; then
        echo "wine-env.sh: the desktop did not come up within $start_patience_s s" >&2
        exit 1
    fi
fi

# In the background, so that an interrupt is acted on at once rather than
# after COMMAND ends (bash defers traps while a foreground child runs).
"$@" <&0 &
command_pid=$!
command_status=0
wait "$command_pid" || command_status=$?

# A server that died under the run ended every Wine process then in flight
# (exit 1, no output) and gave later ones a server of their own, without the
# session's services: no result of such a run can be trusted. (Wine 8's
# server has been seen to crash when every process's handles were listed,
# SystemHandleInformation, while another process started.)
if ! kill -0 "$server_pid" 2>/dev/null; then
    server_status=0
    wait "$server_pid" || server_status=$?
    server_pid=""
    echo "wine-env.sh: the wineserver of this run ended during it (status $server_status): its results are void" >&2
    cat "$runtime_dir/wineserver.log" >&2 || true
    exit 1
fi
exit "$command_status"
