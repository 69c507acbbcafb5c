# Sourced by the scripts that build: locks on build trees, so that runs
# started at the same moment in one source tree wait for each other where they
# would collide. Building one tree twice at once breaks it, and rebuilding it
# under a running test or demo swaps the exes they run; so a run holds a
# tree's lock exclusively while it builds, then shared while it uses what it
# built.
#
# hold_lock PATH -x|-s: takes (or changes to) the lock PATH.lock, and says so
# while it waits for another run. The lock is held until the script ends.

declare -A held_lock_fds=()

hold_lock() {
    local path=$1 mode=$2 fd
    fd=${held_lock_fds[$path]:-}
    if [ -z "$fd" ]; then
        mkdir -p "$(dirname "$path")"
        exec {fd}>"$path.lock"
        held_lock_fds[$path]=$fd
    fi
    if ! flock -n "$mode" "$fd"; then
        echo "$(basename "$0"): waiting for another run that is building or using $path" >&2
        flock "$mode" "$fd"
    fi
}
