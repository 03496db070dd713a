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
