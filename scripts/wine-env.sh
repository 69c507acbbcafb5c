#!/usr/bin/env bash
# wine-env.sh PREFIX COMMAND [ARG...]
#
# Runs COMMAND with a private Wine world around it: the Wine prefix PREFIX
# (created and initialised on first use), a private Xvfb on a free display
# (Wine's user32 needs one even for hidden windows) and one persistent
# wineserver for the whole run, so that each Wine process starts in tens of
# milliseconds instead of seconds.
#
# Exactly the Xvfb and the wineserver started here are stopped again, by PID,
# when COMMAND ends, fails or the script is interrupted. The exit status is
# COMMAND's.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: wine-env.sh PREFIX COMMAND [ARG...]" >&2
    exit 2
fi

prefix=$(realpath -m "$1")
shift
case "$prefix" in
    "$HOME/.wine"|"$HOME/.wine/"*) echo "wine-env.sh: refusing to use the user's own Wine prefix" >&2; exit 2 ;;
esac
mkdir -p "$prefix"

export WINEPREFIX="$prefix"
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
    # still runs in this prefix was started by this run: end it by PID.
    local pid
    for pid in $(ps -eo pid=); do
        [ "$pid" != "$$" ] || continue
        if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$prefix"; then
            kill -KILL "$pid" 2>/dev/null || true
        fi
    done
    rm -rf "$runtime_dir"
    exit "$status"
}
trap stop_started EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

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
# -p keeps it alive between the short-lived test processes.
wineserver -f -p >"$runtime_dir/wineserver.log" 2>&1 &
server_pid=$!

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
wait "$command_pid"
