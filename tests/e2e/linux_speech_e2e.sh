#!/usr/bin/env bash
# End to end on Linux with real speech: the announcer speaks each new pointer
# position through a private Speech Dispatcher, goes on through a server
# restarted under it, reports a server that is gone for good, and speaks
# through eSpeak NG when no server can be reached.
#
# Usage: linux_speech_e2e.sh <pointer_herald>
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

# Every failure, the libraries' too, names the case it happened in (fail).
case_name=

make_scratch_dir pointer_herald-speech-e2e
start_xvfb
espeak_capture_setup "$work/espeak"

# Starts the program with the pointer resting where it starts counting from
# (0, 0), so that nothing is said until the pointer moves, and waits until it
# polls. $1 names the case.
start_case() {
    case_name=$1
    move_pointer 0 0
    [ -z "${SPEECHD_SPOKEN:-}" ] || : >"$SPEECHD_SPOKEN"
    launch_program espeak_capture_exec "$program"
    wait_until_polling "$program_pid" "$START_TIMEOUT"
}

# Moves the pointer to $1 $2 and waits until the server was given $3 texts.
move_and_expect_spoken() {
    move_pointer "$1" "$2"
    wait_for_spoken "$3" "$SPEAK_TIMEOUT" ||
        fail "after the move to $1, $2 Speech Dispatcher was given $(wc -l <"$SPEECHD_SPOKEN") texts, expected $3: '$(spoken_texts)'"
}

expect_spoken_texts() {
    [ "$(spoken_texts)" = "$1" ] ||
        fail "Speech Dispatcher was given '$(spoken_texts)', expected '$1'"
}

interrupt_and_check_orderly_stop() {
    send_interrupt "$program_pid" "$EXIT_TIMEOUT"
    wait_for_exit "$EXIT_TIMEOUT"
    [ "$exit_status" -eq 0 ] || fail "Ctrl+C gave status $exit_status: $(cat "$work/err")"
    [ "$(tail -n 1 "$work/out")" = "Terminating." ] ||
        fail "standard output does not end in 'Terminating.': '$(cat "$work/out")'"
}

expect_only_terminating() {
    [ "$(cat "$work/out")" = "Terminating." ] || fail "unexpected output: '$(cat "$work/out")'"
    [ ! -s "$work/err" ] || fail "unexpected report on standard error: '$(cat "$work/err")'"
}

on_exit stop_speechd
start_speechd "$work/speechd" || fail "could not start speech-dispatcher"

# Each position once, nothing while it rests: a third move, made once the
# program is back in its loop, shows what was said before it.
start_case "Speech Dispatcher"
move_and_expect_spoken 101 200 1
move_and_expect_spoken 101 201 2
wait_until_polling "$program_pid" "$SPEAK_TIMEOUT"
move_and_expect_spoken 101 202 3
expect_spoken_texts $'101, 200\n101, 201\n101, 202'
interrupt_and_check_orderly_stop
expect_only_terminating
echo "ok: Speech Dispatcher speaks each position once"

# The server killed and started again on the same socket while the announcer
# runs: the next position is spoken by the new server.
start_case "Speech Dispatcher restarted"
move_and_expect_spoken 101 210 1
restart_speechd || fail "could not start speech-dispatcher again"
move_and_expect_spoken 101 211 1
expect_spoken_texts "101, 211"
move_and_expect_spoken 101 212 2
expect_spoken_texts $'101, 211\n101, 212'
interrupt_and_check_orderly_stop
expect_only_terminating
echo "ok: after a restart the new server speaks"

# The server killed for good: the next position fails, reported on standard
# error.
start_case "Speech Dispatcher gone"
move_and_expect_spoken 101 220 1
kill_speechd
move_pointer 101 221
wait_for_exit "$EXIT_TIMEOUT"
[ "$exit_status" -eq 1 ] || fail "status $exit_status, expected 1; stderr: '$(cat "$work/err")'"
grep -q "^pointer_herald: SSIPCommunicationError: .*$SPEECHD_SOCKET" "$work/err" ||
    fail "no report of the lost server on standard error: '$(cat "$work/err")'"
! grep -q "Terminating" "$work/out" || fail "a failure said 'Terminating.'"
echo "ok: a server gone for good is reported on standard error, status 1"

# No server at the address: eSpeak NG speaks.
export SPEECHD_ADDRESS=unix_socket:$work/nobody.sock
espeak_capture_reset
start_case "eSpeak NG"
move_pointer 101 200
wait_until_audible "$SPEAK_TIMEOUT"
interrupt_and_check_orderly_stop
[ "$(wc -l <"$work/out")" -eq 2 ] && grep -q "nobody.sock" <(head -n 1 "$work/out") ||
    fail "expected the connection error, then 'Terminating.': '$(cat "$work/out")'"
echo "ok: without a server eSpeak NG speaks ($(capture_seconds) s of audio)"

echo "linux_speech_e2e: all checks passed"
