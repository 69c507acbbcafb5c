#!/usr/bin/env bash
# wine-env.sh --fresh COMMAND [ARG...]
# wine-env.sh PREFIX COMMAND [ARG...]
#
# Runs COMMAND with a private Wine world around it: a Wine prefix, a private
# Xvfb on a free display (Wine's user32 needs one even for hidden windows) and
# one persistent wineserver for the whole run, so that each Wine process
# starts in tens of milliseconds instead of seconds.
#
# --fresh gives the run a prefix of its own, removed again at the end, so that
# runs started at the same moment (tests, demo, benchmarks) never share one.
# Making a prefix from nothing takes about ten seconds; a copy of a pristine
# one takes about one. The pristine prefix, build/wine/pristine, is made once
# (again when Wine changes) under a lock that other runs wait on.
#
# PREFIX instead keeps a prefix across runs (created and initialised on first
# use), for an interactive session. A prefix that another session's wineserver
# already serves is refused with its PID: two sessions on one prefix would end
# each other's programs.
#
# Exactly the Xvfb and the wineserver started here are stopped again, by PID,
# when COMMAND ends, fails or the script is interrupted. The exit status is
# COMMAND's.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: wine-env.sh --fresh COMMAND [ARG...]" >&2
    echo "       wine-env.sh PREFIX COMMAND [ARG...]" >&2
    exit 2
fi

script=$(realpath "$0")
wine_root=$(dirname "$script")/../build/wine
wine_root=$(realpath -m "$wine_root")
pristine=$wine_root/pristine
# Recorded in the pristine prefix: a prefix made by another Wine is made again.
pristine_mark=.trackbeacon-wine-version
# Recorded in each run's prefix: the wine-env.sh that owns it, so that a run
# that was killed outright leaves nothing behind for long.
owner_mark=.trackbeacon-owner

fresh=""
if [ "$1" = "--fresh" ]; then
    fresh=1
    prefix=""
else
    prefix=$(realpath -m "$1")
    case "$prefix" in
        "$HOME/.wine"|"$HOME/.wine/"*) echo "wine-env.sh: refusing to use the user's own Wine prefix" >&2; exit 2 ;;
    esac
fi
shift

export WINEDEBUG=-all
# No Mono or Gecko installer dialogs while the prefix is made, no desktop
# menu entries.
export WINEDLLOVERRIDES="mscoree,mshtml=,winemenubuilder.exe=d"
# Wine derives the ANSI code page from the locale; results must not depend on
# the machine's, so the run is pinned to code page 1252 unless a test asks
# for another one itself.
export LC_ALL=C.UTF-8 LANG=C.UTF-8

xvfb_pid=""
server_pid=""
runtime_dir=$(mktemp -d "${TMPDIR:-/tmp}/trackbeacon-wine.XXXXXX")
# Scratch files of the session's programs (scripts/wine-run.sh), removed with it.
export TRACKBEACON_WINE_SCRATCH=$runtime_dir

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

refuse_busy_prefix() {
    echo "wine-env.sh: a wineserver (PID $1) already serves the prefix $prefix: another session uses it." >&2
    echo "wine-env.sh: wait for that session to end, or run with --fresh for a prefix of this run's own." >&2
    exit 1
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

stop_started() {
    local status=$?
    trap - EXIT INT TERM HUP
    if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
        # Every Wine process of this prefix (the session's services and any
        # test program still running) belongs to the server started here;
        # -k ends them together with it.
        wineserver -k >/dev/null 2>&1 || true
        for _ in $(seq 50); do
            kill -0 "$server_pid" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "$server_pid" 2>/dev/null || true
        wait "$server_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
        kill -TERM "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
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
    exit "$status"
}
trap stop_started EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

pristine_current() {
    [ "$(cat "$pristine/$pristine_mark" 2>/dev/null)" = "$wine_version" ]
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

if [ -n "$fresh" ]; then
    mkdir -p "$wine_root"
    wine_version=$(wine --version)
    exec 9>"$wine_root/pristine.lock"
    lock_pristine -s
    if ! pristine_current; then
        lock_pristine -x
        if ! pristine_current; then
            echo "wine-env.sh: making the pristine Wine prefix in $pristine" >&2
            rm -rf "$pristine" "$pristine.new"
            "$script" "$pristine.new" true 9>&-
            # Each copy gets a server folder of its own.
            rm -f "$pristine.new/wineserver"
            echo "$wine_version" >"$pristine.new/$pristine_mark"
            mv "$pristine.new" "$pristine"
        fi
        lock_pristine -s
    fi
    prefix=$(mktemp -d "$wine_root/run.XXXXXX")
    echo "$$" >"$prefix/$owner_mark"
    cp -a "$pristine/." "$prefix/"
    rm -f "$prefix/$pristine_mark"
    exec 9>&-
    # Prefixes of runs that were killed outright.
    for run in "$wine_root"/run.*; do
        [ "$run" != "$prefix" ] && [ -d "$run" ] || continue
        owner=$(cat "$run/$owner_mark" 2>/dev/null || true)
        if [ -n "$owner" ] && ! kill -0 "$owner" 2>/dev/null; then
            remove_run_prefix "$run"
        fi
    done
fi
mkdir -p "$prefix"
export WINEPREFIX="$prefix"

busy_server=$(server_holding "$prefix")
[ -z "$busy_server" ] || refuse_busy_prefix "$busy_server"

# Xvfb picks a free display itself and writes its number once it accepts
# connections, so there is neither a race on the number nor a sleep.
display_pipe="$runtime_dir/display"
mkfifo "$display_pipe"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$display_pipe" >"$runtime_dir/xvfb.log" 2>&1 &
xvfb_pid=$!
display_number=""
if ! read -r -t 20 display_number <"$display_pipe" || [ -z "$display_number" ]; then
    echo "wine-env.sh: Xvfb did not report a display within 20 s" >&2
    cat "$runtime_dir/xvfb.log" >&2 || true
    exit 1
fi
export DISPLAY=":$display_number"

# -f keeps the server in the foreground so that its PID is ours to stop;
# -p keeps it alive between the short-lived test processes. A server that
# finds the prefix taken exits with status 2, without a word: it is ours once
# it holds the prefix's lock.
wineserver -f -p >"$runtime_dir/wineserver.log" 2>&1 &
server_pid=$!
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
boot=(wineboot)
[ -f "$prefix/system.reg" ] || boot=(wineboot -i)
"${boot[@]}" </dev/null >"$runtime_dir/wineboot.log" 2>&1 || {
    echo "wine-env.sh: ${boot[*]} failed" >&2
    cat "$runtime_dir/wineboot.log" >&2
    exit 1
}

# Two settings of the test prefix. A crashed program would otherwise start
# winedbg, which can hang; with a debugger that cannot be started the crash
# just ends the process. And Xvfb runs no window manager, for which Wine's
# managed windows wait about a second each time a dialog opens or closes.
cat >"$runtime_dir/settings.reg" <<'REG'
REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\AeDebug]
"Debugger"=""

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
REG
wine regedit /S "$(winepath -w "$runtime_dir/settings.reg" 2>/dev/null)" </dev/null >/dev/null 2>&1 || true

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
