#!/usr/bin/env bash
# End to end on Linux: under a private X server the announcer polls the pointer,
# lives through pointer moves, stops in order on Ctrl+C (SIGINT), ignores its
# command-line arguments, and refuses to start without a display.
#
# Usage: linux_announcer_e2e.sh <pointer_herald>
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/scratch.sh
source "$here/lib/scratch.sh"
# shellcheck source=lib/program.sh
source "$here/lib/program.sh"
# shellcheck source=lib/xvfb.sh
source "$here/lib/xvfb.sh"
[ $# -eq 1 ] || usage "<pointer_herald>"
use_program "$1"

readonly START_TIMEOUT=20
readonly EXIT_TIMEOUT=10

make_scratch_dir pointer_herald-e2e
start_xvfb

# Never reach a speech service of the machine running the tests.
export SPEECHD_ADDRESS="unix_socket:$work/no-speech-dispatcher.sock"

# One whole run under the display: start, moves, rest, Ctrl+C. $1 names the
# run in messages; the rest are the program's arguments.
run_and_interrupt() {
    local run=$1
    shift
    move_pointer 10 10
    launch_program "$program" "$@"
    wait_until_polling "$program_pid" "$START_TIMEOUT" 1
    move_pointer 101 200
    sleep 0.2
    move_pointer 1919 1079
    sleep 0.2
    kill -0 "$program_pid" 2>/dev/null || fail "$run: the program ended while the pointer moved; stderr: $(cat "$work/err")"
    kill -INT "$program_pid"
    wait_for_exit "$EXIT_TIMEOUT"
    [ "$exit_status" -eq 0 ] || fail "$run: Ctrl+C in the polling loop gave exit status $exit_status, expected 0; stderr: $(cat "$work/err")"
    # Back-ends that cannot reach their speech service say so on standard
    # output at start-up; the orderly stop is its last line, said once.
    if [ "$(tail -n 1 "$work/out")" != "Terminating." ] ||
        [ "$(grep -c '^Terminating\.$' "$work/out")" -ne 1 ]; then
        fail "$run: standard output does not end in one 'Terminating.': '$(cat "$work/out")'"
    fi
}

# Start-up without a display. $1 names the run; the rest are arguments.
run_without_display() {
    local run=$1
    shift
    launch_program env -u DISPLAY "$program" "$@"
    wait_for_exit "$EXIT_TIMEOUT"
    [ "$exit_status" -eq 1 ] || fail "$run: exit status $exit_status, expected 1"
    ! grep -q "Terminating" "$work/out" || fail "$run: a failed start-up said 'Terminating.'"
    grep -q "pointer_herald: .*display" "$work/err" ||
        fail "$run: no report of the missing display on standard error: '$(cat "$work/err")'"
}

run_and_interrupt "no arguments"
# Arguments are not options: none of these changes anything.
run_and_interrupt "with arguments" --help -v --version extra "two words"

run_without_display "no display"
run_without_display "no display, with arguments" --display=:0 --help

echo "linux_announcer_e2e: all checks passed"
