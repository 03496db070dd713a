#!/usr/bin/env bash
# End to end on Linux: under a private X server and a private Speech
# Dispatcher the announcer speaks each new pointer position once, says
# nothing while the pointer is on another X screen than the display's default
# one, stops in order on Ctrl+C (SIGINT), also while Speech Dispatcher does
# not answer, ends with an error when Speech Dispatcher stops answering, ends
# at once on a second Ctrl+C while eSpeak NG's sound device holds a speech
# call, ignores its command-line arguments, and refuses to start without a
# display.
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
# A request gets this long (the announcer's own constant) to be answered.
readonly NO_ANSWER="Speech Dispatcher did not answer within 5 seconds."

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

# A speech call held up by a server that stopped answering (SIGSTOP). With
# "Ctrl+C", one Ctrl+C stops the program in order while the server is still
# stopped. Without, the call counts as failed once the server has had its 5
# seconds; the fresh connection that follows gets no answer either, and the
# program ends with the error (status 1).
run_with_server_stopped() {
    local with=${1:-} run="server stopped${1:+, $1}"
    start_at 0 0
    kill -STOP "$SPEECHD_PID"
    on_exit kill -CONT "$SPEECHD_PID"
    move_pointer 300 400
    wait_until_blocked_elsewhere "$program_pid" "$SPEAK_TIMEOUT"
    if [ -n "$with" ]; then
        send_interrupt "$program_pid" "$EXIT_TIMEOUT"
        expect_orderly_stop "$run"
    else
        wait_for_exit "$EXIT_TIMEOUT"
        [ "$exit_status" -eq 1 ] ||
            fail "$run: exit status $exit_status, expected 1; stderr: $(cat "$work/err")"
        grep -Fxq "pointer_herald: SSIPCommunicationError: $NO_ANSWER" "$work/err" ||
            fail "$run: no report of the server that does not answer: '$(cat "$work/err")'"
        [ ! -s "$work/out" ] || fail "$run: standard output was '$(cat "$work/out")', expected nothing"
    fi
    kill -CONT "$SPEECHD_PID"
}

# Ends the reader $1 and its cat (a process group of its own).
stop_reader() { kill -- "-$1" 2>/dev/null || true; }

# eSpeak NG alone, with a sound device whose opening blocks (a FIFO that
# nobody reads): the first text holds the speech call. One Ctrl+C waits for
# the call to return and then stops in order; a second ends the program at
# once, by the system's own action. $1 is the number of presses.
run_with_sound_device_blocked() {
    local presses=$1 run="sound device blocked, $1 Ctrl+C" device=$work/device.fifo
    rm -f "$device"
    mkfifo "$device"
    mkdir -p "$work/blocked-home"
    cat >"$work/blocked-home/.asoundrc" <<CONF
pcm.!default {
    type file
    slave.pcm "null"
    file "$device"
    format "raw"
}
CONF
    move_pointer 0 0
    launch_program env -u XDG_RUNTIME_DIR -u PULSE_SERVER HOME="$work/blocked-home" \
        SPEECHD_ADDRESS="unix_socket:$work/nobody.sock" "$program"
    wait_until_polling "$program_pid" "$START_TIMEOUT"
    move_pointer 300 400
    wait_until_blocked_elsewhere "$program_pid" "$SPEAK_TIMEOUT"
    send_interrupt "$program_pid" "$EXIT_TIMEOUT"
    if [ "$presses" -eq 1 ]; then
        kill -0 "$program_pid" 2>/dev/null ||
            fail "$run: the program ended while its speech call was held up; stderr: $(cat "$work/err")"
        # A reader lets the device open, and the call returns. eSpeak NG
        # opens the device anew for each text and each cancel.
        setsid bash -c 'while cat "$1"; do :; done' reader "$device" </dev/null >/dev/null 2>&1 &
        local reader=$!
        on_exit stop_reader "$reader"
        wait_for_exit "$EXIT_TIMEOUT"
        stop_reader "$reader"
        # The line before is the reason Speech Dispatcher was not reached.
        [ "$exit_status" -eq 0 ] && [ "$(tail -n 1 "$work/out")" = "Terminating." ] ||
            fail "$run: status $exit_status, stdout '$(cat "$work/out")': expected 0 and 'Terminating.'"
    else
        send_interrupt "$program_pid" "$EXIT_TIMEOUT"
        wait_for_exit "$EXIT_TIMEOUT"
        [ "$exit_status" -eq $((128 + 2)) ] ||
            fail "$run: exit status $exit_status, expected death by SIGINT (130); stderr: $(cat "$work/err")"
        ! grep -q Terminating "$work/out" || fail "$run: the program said 'Terminating.'"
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

run_with_server_stopped "Ctrl+C"
echo "ok: Ctrl+C while Speech Dispatcher does not answer stops in order at once"
run_with_server_stopped
echo "ok: a Speech Dispatcher that stops answering ends the program with the error"
run_with_sound_device_blocked 1
echo "ok: Ctrl+C during a held-up speech call stops in order once the call returns"
run_with_sound_device_blocked 2
echo "ok: a second Ctrl+C ends the program at once"

run_without_display "no display"
run_without_display "no display, with arguments" --display=:0 --help
echo "ok: no display, status 1 and a report"

echo "linux_announcer_e2e: all checks passed"
