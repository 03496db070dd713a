#!/usr/bin/env bash
# End to end on Linux with real speech: the announcer speaks each new pointer
# position through a private Speech Dispatcher, through eSpeak NG when no
# server can be reached, and reports a server that dies under it.
#
# Usage: linux_speech_e2e.sh <pointer_herald>
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/scratch.sh
source "$here/lib/scratch.sh"
# shellcheck source=lib/program.sh
source "$here/lib/program.sh"
# shellcheck source=lib/xvfb.sh
source "$here/lib/xvfb.sh"
# shellcheck source=lib/speechd.sh
source "$here/lib/speechd.sh"
# shellcheck source=lib/espeak_capture.sh
source "$here/lib/espeak_capture.sh"
[ $# -eq 1 ] || usage "<pointer_herald>"
use_program "$1"

readonly EXIT_TIMEOUT=10

make_scratch_dir pointer_herald-speech-e2e
start_xvfb
espeak_capture_setup "$work/espeak"

# Starts the program with the pointer resting where it starts counting from
# (0, 0), so that nothing is said until the pointer moves.
start_program() {
    move_pointer 0 0
    launch_program espeak_capture_exec "$program"
    sleep 1.5
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended during start-up: $(cat "$work/err")"
}

interrupt_and_check_orderly_stop() {
    kill -INT "$program_pid"
    wait_for_exit "$EXIT_TIMEOUT"
    [ "$exit_status" -eq 0 ] || fail "$1: Ctrl+C gave status $exit_status: $(cat "$work/err")"
    [ "$(tail -n 1 "$work/out")" = "Terminating." ] ||
        fail "$1: standard output does not end in 'Terminating.': '$(cat "$work/out")'"
}

# Through Speech Dispatcher: each position once, nothing while it rests.
on_exit stop_speechd
start_speechd "$work/speechd" || fail "could not start speech-dispatcher"
start_program
move_pointer 101 200
wait_for_spoken 1 || fail "Speech Dispatcher was given nothing"
move_pointer 101 201
wait_for_spoken 2 || fail "Speech Dispatcher was given one text only: $(spoken_texts)"
sleep 1
[ "$(spoken_texts)" = $'101, 200\n101, 201' ] || fail "Speech Dispatcher was given: '$(spoken_texts)'"
interrupt_and_check_orderly_stop "Speech Dispatcher"
[ "$(cat "$work/out")" = "Terminating." ] || fail "unexpected output: '$(cat "$work/out")'"
echo "ok: Speech Dispatcher speaks each position once"

# Speech Dispatcher killed while the announcer runs: the next position fails
# cleanly, reported on standard error.
start_program
move_pointer 101 202
wait_for_spoken 3 || fail "Speech Dispatcher was not given the third position"
kill_speechd
move_pointer 101 203
wait_for_exit "$EXIT_TIMEOUT"
[ "$exit_status" -eq 1 ] || fail "after the server died: status $exit_status, expected 1"
grep -q "^pointer_herald: " "$work/err" || fail "no report on standard error: '$(cat "$work/err")'"
! grep -q "Terminating" "$work/out" || fail "a failure said 'Terminating.'"
echo "ok: a dead server is reported on standard error, status 1"

# No server at the address: eSpeak NG speaks.
export SPEECHD_ADDRESS=unix_socket:$work/nobody.sock
espeak_capture_reset
start_program
move_pointer 101 200
sleep 2.5
interrupt_and_check_orderly_stop "eSpeak NG"
capture_is_audible || fail "eSpeak NG made no sound (RMS $(capture_rms))"
[ "$(wc -l <"$work/out")" -eq 2 ] && grep -q "nobody.sock" <(head -n 1 "$work/out") ||
    fail "expected the connection error, then 'Terminating.': '$(cat "$work/out")'"
echo "ok: without a server eSpeak NG speaks ($(capture_seconds) s of audio)"

echo "linux_speech_e2e: all checks passed"
