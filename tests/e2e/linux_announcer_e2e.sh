#!/usr/bin/env bash
# End to end on Linux: under a private X server and a private Speech
# Dispatcher the announcer speaks each new pointer position once, says
# nothing while the pointer is on another X screen than the display's default
# one, stops in order on Ctrl+C (SIGINT), also while a speech call is held up,
# ends at once on a second Ctrl+C, ignores its command-line arguments, and
# refuses to start without a display.
#
# Usage: linux_announcer_e2e.sh <pointer_herald>
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/linux_e2e.sh
source "$here/lib/linux_e2e.sh"
[ $# -eq 1 ] || usage "<pointer_herald>"
use_program "$1"

# Generous: CI machines may be small and busy.
readonly START_TIMEOUT=60
readonly SPEAK_TIMEOUT=30
readonly EXIT_TIMEOUT=30

make_scratch_dir pointer_herald-e2e
# Two X screens: the program reads the pointer on the default one, screen 0.
start_xvfb 2
on_exit stop_speechd
start_speechd "$work/speechd" || fail "could not start speech-dispatcher"

# Waits until the server was given $2 texts in all; $1 names the step.
expect_spoken_count() {
    wait_for_spoken "$2" "$SPEAK_TIMEOUT" ||
        fail "$1: Speech Dispatcher was given $(wc -l <"$SPEECHD_SPOKEN") texts, expected $2: '$(spoken_texts)'"
}

# Starts the program with the pointer at $1 $2 and waits until it polls.
start_at() {
    move_pointer "$1" "$2"
    shift 2
    : >"$SPEECHD_SPOKEN"
    launch_program "$program" "$@"
    wait_until_polling "$program_pid" "$START_TIMEOUT"
}

# One whole run: start, moves, rest, Ctrl+C. $1 names the run in messages;
# the rest are the program's arguments.
run_and_interrupt() {
    local run=$1
    shift
    start_at 10 10 "$@"
    expect_spoken_count "$run: the first reading" 1
    move_pointer 101 200
    expect_spoken_count "$run: a move" 2
    move_pointer 1919 1079
    expect_spoken_count "$run: a second move" 3
    # At rest nothing more is said: the next move is the next thing spoken,
    # and each position is spoken once, in order.
    move_pointer 1918 1079
    expect_spoken_count "$run: a move after the rest" 4
    [ "$(spoken_texts)" = $'10, 10\n101, 200\n1919, 1079\n1918, 1079' ] ||
        fail "$run: Speech Dispatcher was given '$(spoken_texts)'"
    stop_with_ctrl_c "$run"
}

# The pointer on screen 1: it cannot be read there, each reading is skipped,
# and once the pointer is back on screen 0 the announcer goes on.
run_on_another_screen() {
    local run="another screen"
    start_at 10 10
    expect_spoken_count "$run: the first reading" 1
    move_pointer 700 500 1
    wait_for_cycles "$program_pid" "$SPEAK_TIMEOUT"
    move_pointer 701 501 1
    wait_for_cycles "$program_pid" "$SPEAK_TIMEOUT"
    move_pointer 20 20
    expect_spoken_count "$run: back on screen 0" 2
    [ "$(spoken_texts)" = $'10, 10\n20, 20' ] ||
        fail "$run: Speech Dispatcher was given '$(spoken_texts)'"
    stop_with_ctrl_c "$run"
}

# A speech call held up by a server that stopped answering (SIGSTOP): $1 is
# the number of Ctrl+C presses before the server answers again.
run_with_server_stopped() {
    local presses=$1 run="server stopped, $1 Ctrl+C"
    start_at 0 0
    kill -STOP "$SPEECHD_PID"
    on_exit kill -CONT "$SPEECHD_PID"
    move_pointer 300 400
    wait_until_blocked_elsewhere "$program_pid" "$SPEAK_TIMEOUT"
    send_interrupt "$program_pid" "$EXIT_TIMEOUT"
    if [ "$presses" -eq 1 ]; then
        # The first Ctrl+C waits for the call to return.
        kill -0 "$program_pid" 2>/dev/null ||
            fail "$run: the program ended while its speech call was held up; stderr: $(cat "$work/err")"
        kill -CONT "$SPEECHD_PID"
        expect_orderly_stop "$run"
    else
        # The second ends the process at once, by the system's own action.
        send_interrupt "$program_pid" "$EXIT_TIMEOUT"
        wait_for_exit "$EXIT_TIMEOUT"
        kill -CONT "$SPEECHD_PID"
        [ "$exit_status" -eq $((128 + 2)) ] ||
            fail "$run: exit status $exit_status, expected death by SIGINT (130); stderr: $(cat "$work/err")"
        [ ! -s "$work/out" ] || fail "$run: standard output was '$(cat "$work/out")', expected nothing"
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
echo "ok: each position spoken once; Ctrl+C stops in order"
# Arguments are not options: none of these changes anything.
run_and_interrupt "with arguments" --help -v --version extra "two words"
echo "ok: arguments change nothing"

run_on_another_screen
echo "ok: nothing is said while the pointer is on another screen"

run_with_server_stopped 1
echo "ok: Ctrl+C during a held-up speech call stops in order once the call returns"
run_with_server_stopped 2
echo "ok: a second Ctrl+C ends the program at once"

run_without_display "no display"
run_without_display "no display, with arguments" --display=:0 --help
echo "ok: no display, status 1 and a report"

echo "linux_announcer_e2e: all checks passed"
