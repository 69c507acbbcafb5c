# Sourced by the scripts that build: locks on build trees, so that runs
# started at the same moment in one source tree wait for each other where they
# would collide. Building one tree twice at once breaks it, and rebuilding it
# under a running test or demo swaps the exes they run; so a run holds a
# tree's lock exclusively while it builds, then shared while it uses what it
# built.
#
# hold_lock PATH -x|-s: takes (or changes to) the lock PATH.lock, and says so
# while it waits for another run. try_lock PATH -x|-s: the same without
# waiting; fails while another run holds it. A lock is held until the script
# ends.

declare -A held_lock_fds=()

# The descriptor of PATH.lock, opened once, in lock_fd.
open_lock() {
    local path=$1
    lock_fd=${held_lock_fds[$path]:-}
    if [ -z "$lock_fd" ]; then
        mkdir -p "$(dirname "$path")"
        exec {lock_fd}>"$path.lock"
        held_lock_fds[$path]=$lock_fd
    fi
}

try_lock() {
    local path=$1 mode=$2
    open_lock "$path"
    flock -n "$mode" "$lock_fd"
}

hold_lock() {
    local path=$1 mode=$2
    if ! try_lock "$path" "$mode"; then
        echo "$(basename "$0"): waiting for another run that is building or using $path" >&2
        flock "$mode" "$lock_fd"
    fi
}
