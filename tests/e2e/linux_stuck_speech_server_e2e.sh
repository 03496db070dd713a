#!/usr/bin/env bash
# End to end on Linux with a Speech Dispatcher that is stuck: a server of the
# test's own (silent_server) takes every connection and never answers. The
# announcer gives up on it and speaks through eSpeak NG, stops in order on
# Ctrl+C, ends with status 1 on a Ctrl+C while it still waits for the server
# at start-up, and reports a stuck server that took the place of one that
# was speaking. When no server listens and the one the client library starts
# never comes up, it gives that one 20 seconds, then speaks through eSpeak NG.
#
# Usage: linux_stuck_speech_server_e2e.sh <pointer_herald> <silent_server>
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/linux_e2e.sh
source "$here/lib/linux_e2e.sh"
# shellcheck source=lib/silent_server.sh
source "$here/lib/silent_server.sh"
[ $# -eq 2 ] || usage "<pointer_herald> <silent_server>"
use_program "$1"
use_silent_server "$2"

# The announcer gives a connection this long (its own constant) before the
# server counts as one that cannot be reached.
readonly CONNECTION_PATIENCE=5
readonly NO_ANSWER="Speech Dispatcher did not answer within $CONNECTION_PATIENCE seconds."
# When none listens, the server the client library starts has this long in all.
readonly START_PATIENCE=20
readonly NOT_STARTED="Speech Dispatcher did not start within $START_PATIENCE seconds."
# From launch to the polling loop past a stuck server.
readonly START_TIMEOUT=20
# Generous: CI machines may be small and busy.
readonly SPEAK_TIMEOUT=30
readonly EXIT_TIMEOUT=30

# Every failure, the libraries' too, names the case it happened in (fail).
case_name=

make_scratch_dir pointer_herald-stuck-speechd-e2e
start_xvfb
espeak_capture_setup "$work/espeak"

# The program with eSpeak NG's audio captured, the pointer resting where the
# program starts counting from (0, 0), so that nothing is said until it moves.
launch_case() {
    case_name=$1
    move_pointer 0 0
    espeak_capture_reset
    launch_program espeak_capture_exec "$program"
}

expect_exit_status() {
    wait_for_exit "$EXIT_TIMEOUT"
    [ "$exit_status" -eq "$1" ] ||
        fail "status $exit_status, expected $1; stdout: '$(cat "$work/out")'; stderr: '$(cat "$work/err")'"
}

# A stuck server at start-up counts as one that cannot be reached: the
# reason on standard output, then eSpeak NG speaks, and Ctrl+C stops in
# order.
stuck_socket=$work/stuck/speechd.sock
start_silent_server "$stuck_socket"
export SPEECHD_ADDRESS=unix_socket:$stuck_socket
launch_case "stuck at start-up"
wait_until_polling "$program_pid" "$START_TIMEOUT"
grep -qx "accepted $stuck_socket" "$stuck_socket.log" ||
    fail "the program never reached the silent server"
move_pointer 101 200
wait_until_audible "$SPEAK_TIMEOUT"
send_interrupt "$program_pid" "$EXIT_TIMEOUT"
expect_exit_status 0
[ "$(cat "$work/out")" = "$NO_ANSWER"$'\n'"Terminating." ] ||
    fail "expected the reason, then 'Terminating.': '$(cat "$work/out")'"
[ ! -s "$work/err" ] || fail "unexpected report on standard error: '$(cat "$work/err")'"
echo "ok: past a stuck server eSpeak NG speaks ($(capture_seconds) s of audio), Ctrl+C stops in order"

# Ctrl+C while start-up still waits for the stuck server: the program ends
# with an error (status 1), not the orderly stop. The server has taken the
# connection, so the wait has begun and has most of its time to run.
launch_case "Ctrl+C during start-up"
: >"$stuck_socket.log"
wait_for_accepted "$stuck_socket" "$SPEAK_TIMEOUT"
send_interrupt "$program_pid" "$EXIT_TIMEOUT"
expect_exit_status 1
grep -q '^pointer_herald: .*Ctrl+C' "$work/err" ||
    fail "no error report on standard error: '$(cat "$work/err")'"
[ ! -s "$work/out" ] || fail "standard output was '$(cat "$work/out")', expected nothing"
echo "ok: Ctrl+C during start-up ends with status 1 and a report on standard error"

# No server listens, and the one the client library starts (autospawn) never
# comes up: start-up gives it its 20 seconds, then it counts as one that
# cannot be reached, and eSpeak NG speaks.
never_starts=$work/never-starts
mkdir -p "$never_starts"
# shellcheck disable=SC2016 # the stand-in's own expansions, made when it runs
{
    echo '#!/bin/sh'
    echo '# A Speech Dispatcher that never comes up: it notes how it was started,'
    echo '# then waits until the test lets it go (120 s at most).'
    printf 'echo "$$ $*" >>%q\n' "$never_starts/started.log"
    printf 'i=0; while [ ! -e %q ] && [ "$i" -lt 1200 ]; do sleep 0.1; i=$((i + 1)); done\n' \
        "$never_starts/release"
} >"$never_starts/speech-dispatcher"
chmod +x "$never_starts/speech-dispatcher"
on_exit touch "$never_starts/release"
export SPEECHD_ADDRESS=unix_socket:$never_starts/speechd.sock
SPEECHD_CMD=$never_starts/speech-dispatcher launch_case "a server that never starts"
deadline=$((SECONDS + SPEAK_TIMEOUT))
until grep -q -- "--spawn" "$never_starts/started.log" 2>/dev/null; do
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended first; stderr: $(cat "$work/err")"
    [ "$SECONDS" -lt "$deadline" ] || fail "the client library started no server"
    sleep 0.05
done
wait_until_polling "$program_pid" "$((START_PATIENCE + START_TIMEOUT))"
[ "$(cat "$work/out")" = "$NOT_STARTED" ] ||
    fail "expected '$NOT_STARTED' on standard output: '$(cat "$work/out")'"
move_pointer 101 200
wait_until_audible "$SPEAK_TIMEOUT"
send_interrupt "$program_pid" "$EXIT_TIMEOUT"
expect_exit_status 0
[ "$(cat "$work/out")" = "$NOT_STARTED"$'\n'"Terminating." ] ||
    fail "expected the reason, then 'Terminating.': '$(cat "$work/out")'"
# The attempt given up on ends once the server it waits for gives up too.
touch "$never_starts/release"
stand_in=$(cut -d ' ' -f 1 "$never_starts/started.log")
deadline=$((SECONDS + EXIT_TIMEOUT))
while kill -0 "$stand_in" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the stand-in server did not end"
    sleep 0.05
done
echo "ok: a server that never starts is given up on after 20 s and eSpeak NG speaks"

# A speaking server replaced by a stuck one on its socket: the reconnection
# is given up on too, which ends the program as a lost server does.
on_exit stop_speechd
start_speechd "$work/speechd" || fail "could not start speech-dispatcher"
launch_case "stuck after a restart"
wait_until_polling "$program_pid" "$START_TIMEOUT"
move_pointer 101 210
wait_for_spoken 1 "$SPEAK_TIMEOUT" || fail "Speech Dispatcher was given nothing: '$(spoken_texts)'"
kill_speechd
start_silent_server "$SPEECHD_SOCKET"
move_pointer 101 211
wait_for_accepted "$SPEECHD_SOCKET" "$SPEAK_TIMEOUT"
expect_exit_status 1
grep -Fxq "pointer_herald: SSIPCommunicationError: $NO_ANSWER" "$work/err" ||
    fail "no report of the stuck server on standard error: '$(cat "$work/err")'"
[ ! -s "$work/out" ] || fail "standard output was '$(cat "$work/out")', expected nothing"
echo "ok: a stuck server after a restart is reported on standard error, status 1"

echo "linux_stuck_speech_server_e2e: all checks passed"
