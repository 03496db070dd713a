#!/usr/bin/env bash
# End to end under Wine: pointer_herald.exe speaks each pointer move through
# the (fake) NVDA controller client library in its program folder, stays
# silent while the pointer rests, stops in order on Ctrl+C, and refuses to
# start when the client library is missing.
#
# Usage: windows_nvda_e2e.sh <pointer_herald.exe> <fake nvdaControllerClient64.dll>
#        <fake pctkusr64.dll> <fake ZDSRAPI_x64.dll>
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/windows_e2e.sh
source "$here/lib/windows_e2e.sh"
[ $# -eq 4 ] || usage "<pointer_herald.exe> <fake nvdaControllerClient64.dll> <fake pctkusr64.dll> <fake ZDSRAPI_x64.dll>"
take_program_folder_files "$@"

# Generous: the first start of a Wine prefix takes seconds.
readonly START_TIMEOUT=90
readonly SPEAK_TIMEOUT=15
readonly EXIT_TIMEOUT=30

start_windows_run pointer_herald-e2e

# The program folder as it ships: the program and the client-library folder.
app="$work/app"
make_program_folder "$app" "$program" "$fake_nvda" "$fake_pc_talker" "$fake_zdsr"
# The other client libraries the 64-bit program needs; their readers are not running.
log="$work/nvda.log"
use_nvda_alone "$log"

start_program() {
    launch_program "$wine_cmd" "$app/pointer_herald.exe"
}

# Starts the program, the pointer at $1 $2 (away from 0, 0, the position the
# program assumes before its first reading, so that the first reading is
# spoken: that tells us the program polls).
start_at() {
    move_pointer "$1" "$2"
    rm -f "$log"
    start_program
}

# --- Speaking through NVDA ---------------------------------------------------
start_at 10 10
wait_for_log_lines "$log" 3 "$START_TIMEOUT"
expect_calls_from "$log" 1 testIfRunning cancelSpeech "speakText 10, 10"

move_pointer 101 200
wait_for_log_lines "$log" 6 "$SPEAK_TIMEOUT"
expect_calls_from "$log" 4 testIfRunning cancelSpeech "speakText 101, 200"

# At rest nothing is said and NVDA is not even asked: the next move is the
# very next thing NVDA hears.
move_pointer 102 200
wait_for_log_lines "$log" 9 "$SPEAK_TIMEOUT"
expect_calls_from "$log" 4 testIfRunning cancelSpeech "speakText 101, 200" \
    testIfRunning cancelSpeech "speakText 102, 200"

stop_with_ctrl_c "NVDA running"
[ "$(log_lines "$log")" -eq 9 ] || fail "NVDA was called while stopping: $(cat "$log")"
echo "ok: each move spoken once through NVDA; Ctrl+C stops in order"

# --- NVDA not running: it is asked at each move, and nothing is spoken ------
FAKE_NVDA_RUNNING=1 start_at 20 20
wait_for_log_lines "$log" 1 "$START_TIMEOUT"
move_pointer 300 400
wait_for_log_lines "$log" 2 "$SPEAK_TIMEOUT"
move_pointer 301 400
wait_for_log_lines "$log" 3 "$SPEAK_TIMEOUT"
expect_calls_from "$log" 1 testIfRunning testIfRunning testIfRunning
stop_with_ctrl_c "NVDA not running"
echo "ok: NVDA not running is asked at each move and hears nothing"

# --- NVDA's speakText does not return ---------------------------------------
release="$work/release-speakText"
FAKE_NVDA_BLOCK_UNTIL=$(windows_path "$release")
export FAKE_NVDA_BLOCK_UNTIL

# One Ctrl+C waits for the call to return, then stops in order.
rm -f "$release"
start_at 30 30
wait_for_log_lines "$log" 3 "$START_TIMEOUT"
send_interrupt "$program_pid" "$EXIT_TIMEOUT"
kill -0 "$program_pid" 2>/dev/null ||
    fail "one Ctrl+C during a held-up speakText ended the program; stderr: $(cat "$work/err")"
touch "$release"
expect_orderly_stop "Ctrl+C during a held-up speakText"
echo "ok: Ctrl+C during a held-up call stops in order once the call returns"

# A second Ctrl+C while the first is pending ends the program at once, with
# the system's own action: exit code STATUS_CONTROL_C_EXIT (0xC000013A), of
# which the process status keeps the low byte.
rm -f "$release"
start_at 40 40
wait_for_log_lines "$log" 3 "$START_TIMEOUT"
send_interrupt "$program_pid" "$EXIT_TIMEOUT"
send_interrupt "$program_pid" "$EXIT_TIMEOUT"
wait_for_exit "$EXIT_TIMEOUT"
touch "$release"
[ "$exit_status" -eq $((0xC000013A & 0xFF)) ] ||
    fail "a second Ctrl+C: exit status $exit_status, expected $((0xC000013A & 0xFF)); stderr: $(cat "$work/err")"
[ -z "$(stdout_text)" ] || fail "a second Ctrl+C: standard output was '$(stdout_text)', expected nothing"
unset FAKE_NVDA_BLOCK_UNTIL
echo "ok: a second Ctrl+C ends the program at once"

# --- No client library in the program folder: start-up fails ----------------
rm "$app/vox_relay/lib/nvdaControllerClient64.dll"
rm -f "$log"
# A run that ends by itself: its exit code is read from Windows (exit_code.sh).
launch_held_program "$app/pointer_herald.exe"
wait_for_exit "$START_TIMEOUT"
[ "$exit_status" -eq 1 ] || fail "without the client library: exit status $exit_status, expected 1"
[ ! -s "$work/out" ] || fail "without the client library: standard output was '$(stdout_text)', expected nothing"
grep -q "pointer_herald: " "$work/err" || fail "without the client library: no report on standard error: '$(cat "$work/err")'"
grep -q "nvdaControllerClient64.dll" "$work/err" ||
    fail "without the client library: the report does not name the library: '$(cat "$work/err")'"

echo "windows_nvda_e2e: all checks passed"
