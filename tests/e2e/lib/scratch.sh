# shellcheck shell=bash
# Shared by the end-to-end and benchmark scripts (source it first): a scratch
# folder and the steps that undo a run when the script ends, however it ends.
#
#   make_scratch_dir NAME   makes a fresh folder named NAME-XXXXXX under
#                           TMPDIR, sets work to it, and removes it at exit.
#   on_exit COMMAND [ARG...]
#                           runs the command when the script exits. Steps run
#                           last-registered first, each whatever the others
#                           do, so what was started last is stopped first.
#   on_kill COMMAND [ARG...]
#                           runs the command should the script be killed
#                           outright (SIGKILL, as CTest ends a test past its
#                           timeout), when no exit step can run; for what
#                           outlives the script, such as a daemon it started.
#                           The first such step starts a guard, a process
#                           outside the script's process tree that waits for
#                           the script to end and then runs these steps, last
#                           registered first, and removes the scratch folder
#                           (needs make_scratch_dir first). The guard is a
#                           copy of the script as it was then: it knows no
#                           function defined later. An exit that runs the exit
#                           steps stops the guard once they are done.
#   usage ARGUMENTS         prints "usage: <script> ARGUMENTS" to standard
#                           error and exits 2.
#   fail MESSAGE            prints the message to standard error and exits 1;
#                           while case_name is set, the message begins with it.
#
# Sourcing it sets the traps: EXIT runs the steps; SIGINT and SIGTERM exit
# with status 130 and 143, through those steps.

[ -n "${SCRATCH_SH_SOURCED:-}" ] && return 0
SCRATCH_SH_SOURCED=1

exit_steps=()

on_exit() {
    exit_steps+=("$(printf '%q ' "$@")")
}

run_exit_steps() {
    local i
    for ((i = ${#exit_steps[@]} - 1; i >= 0; i--)); do
        eval "${exit_steps[i]}" || true
    done
    exit_steps=()
    stop_guard
}

on_kill() {
    [ -n "${work:-}" ] || fail "on_kill needs the scratch folder (make_scratch_dir)"
    printf '%q ' "$@" >>"$work/.kill-steps"
    echo >>"$work/.kill-steps"
    [ -n "${guard_pid:-}" ] || start_guard
}

# The start time of process $1 (in clock ticks after boot); nothing once it
# has ended (a zombie has), or where /proc does not tell.
process_start_time() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    # The fields after the name (which may hold spaces), one a word: the
    # state, then the start time as the 20th.
    # shellcheck disable=SC2086
    set -- ${stat##*) }
    if [ "$1" != Z ]; then printf '%s' "${20}"; fi
}

# True while process $1, started at time $2, runs (the time tells it from a
# later process with the same id).
still_running() {
    if [ -n "$2" ]; then
        [ "$(process_start_time "$1")" = "$2" ]
    else
        kill -0 "$1" 2>/dev/null
    fi
}

start_guard() {
    local script=$$ started
    started=$(process_start_time "$script")
    # Started from a subshell that ends at once, the guard leaves the
    # script's process tree; it keeps none of the script's output streams.
    guard_pid=$(
        run_guard "$script" "$started" </dev/null >/dev/null 2>&1 &
        echo "$!"
    )
    # With its start time, stop_guard tells the guard from a later process
    # that has its id.
    guard_started=$(process_start_time "$guard_pid")
}

run_guard() {
    local steps i idle
    trap - EXIT INT
    # Told to stop (stop_guard), it leaves at once. It waits in a read of
    # its own rather than in a child process: the shell reaps a child the
    # moment it ends, and its id may then go to another process, which a
    # signal meant for the child would reach.
    trap 'exit 0' TERM
    set +e
    # A read of a pipe that only the guard holds and nothing writes to:
    # each wait between looks lasts a second.
    exec {idle}<> <(:)
    while still_running "$1" "$2"; do
        read -r -t 1 -u "$idle"
    done
    exec {idle}<&-
    if [ -f "$work/.kill-steps" ]; then
        mapfile -t steps <"$work/.kill-steps"
        for ((i = ${#steps[@]} - 1; i >= 0; i--)); do eval "${steps[i]}"; done
    fi
    rm -rf "$work"
    exit 0
}

stop_guard() {
    if [ -n "${guard_pid:-}" ] && still_running "$guard_pid" "${guard_started:-}"; then
        kill "$guard_pid" 2>/dev/null || true
    fi
    guard_pid=
    guard_started=
}

trap run_exit_steps EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

make_scratch_dir() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/$1-XXXXXX")
    on_exit rm -rf "$work"
}

usage() {
    echo "usage: $0 $*" >&2
    exit 2
}

fail() {
    echo "FAIL: ${case_name:+$case_name: }$*" >&2
    exit 1
}
