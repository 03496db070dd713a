#!/usr/bin/env bash
# End to end under Wine and Xvfb: pointer_herald.exe (64-bit) with the fake
# COM servers of SAPI 5, JAWS and Window-Eyes registered in its prefix, beside
# the fake client libraries of NVDA, PC-Talker and ZDSR, none of whose readers
# runs. With no reader's window present, each pointer move is spoken by SAPI 5
# through its pitch markup; with JAWS's window up, by JAWS, asked first with
# an empty SayString; with NVDA running as well, by NVDA; with only
# Window-Eyes's window up, by Window-Eyes. Nothing is said while the pointer
# rests; Ctrl+C stops the program in order, also while the JAWS probe is held
# up.
#
# Usage: windows_com_readers_e2e.sh <pointer_herald.exe> <fake nvdaControllerClient64.dll>
#        <fake pctkusr64.dll> <fake ZDSRAPI_x64.dll> <fake_sapi.dll> <fake_jaws.dll>
#        <fake_window_eyes.dll> <reader_windows.exe>
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/windows_e2e.sh
source "$here/lib/windows_e2e.sh"
[ $# -eq 8 ] || usage "<pointer_herald.exe> <fake nvdaControllerClient64.dll> <fake pctkusr64.dll> <fake ZDSRAPI_x64.dll> <fake_sapi.dll> <fake_jaws.dll> <fake_window_eyes.dll> <reader_windows.exe>"
take_program_folder_files "$1" "$2" "$3" "$4"
for file in "${@:5}"; do [ -f "$file" ] || fail "no file at $file"; done
servers=("$(realpath "$5")" "$(realpath "$6")" "$(realpath "$7")")
reader_windows=$(realpath "$8")

# Generous: the first start of a Wine prefix takes seconds, more on a busy machine.
readonly START_TIMEOUT=120
readonly SPEAK_TIMEOUT=30
readonly EXIT_TIMEOUT=30

start_windows_run pointer_herald-com-readers-e2e

# The program folder as it ships, and the fake servers registered in the
# prefix (the fake SAPI 5 voice takes "SAPI.SPVoice" over from Wine's own).
app="$work/app"
make_program_folder "$app" "$program" "$fake_nvda" "$fake_pc_talker" "$fake_zdsr"
register_com_servers "$START_TIMEOUT" "${servers[@]}"

# One call log per fake, opened through the Windows file API.
nvda_log="$work/nvda.log"
sapi_log="$work/sapi.log"
jaws_log="$work/jaws.log"
we_log="$work/window_eyes.log"
FAKE_NVDA_LOG=$(windows_path "$nvda_log")
FAKE_SAPI_LOG=$(windows_path "$sapi_log")
FAKE_JAWS_LOG=$(windows_path "$jaws_log")
FAKE_WE_LOG=$(windows_path "$we_log")
export FAKE_NVDA_LOG FAKE_SAPI_LOG FAKE_JAWS_LOG FAKE_WE_LOG
unset FAKE_NVDA_RESULT FAKE_PCTK_LOG FAKE_ZDSR_LOG FAKE_JAWS_BLOCK_UNTIL
# No reader runs unless a part says so: NVDA's 1 and ZDSR's 2 mean "not
# running", and JAWS's API answers its probe with false.
export FAKE_NVDA_RUNNING=1 FAKE_PCTK_STATUS=0 FAKE_ZDSR_STATE=2 FAKE_JAWS_ANSWER=false

readonly PROBE='SayString "" false'
readonly PURGE='Speak "" 3'
markup() { printf 'Speak "<pitch absmiddle="0">%s</pitch>" 9' "$1"; }

forget_calls() { rm -f "$nvda_log" "$sapi_log" "$jaws_log" "$we_log"; }

start_program() {
    launch_program "$wine_cmd" "$app/pointer_herald.exe"
}

# The readers' windows, owned by the helper until it is stopped.
windows_pid=
show_windows() {
    : >"$work/windows.out"
    "$wine_cmd" "$reader_windows" "$@" >"$work/windows.out" 2>&1 &
    windows_pid=$!
    local deadline=$((SECONDS + START_TIMEOUT))
    until grep -q '^ready' "$work/windows.out"; do
        kill -0 "$windows_pid" 2>/dev/null || fail "the window helper ended: $(cat "$work/windows.out")"
        [ "$SECONDS" -lt "$deadline" ] || fail "the window helper made no windows within $START_TIMEOUT s"
        sleep 0.1
    done
}
hide_windows() {
    if [ -n "$windows_pid" ]; then
        kill "$windows_pid" 2>/dev/null || true
        wait "$windows_pid" 2>/dev/null || true
    fi
    windows_pid=
}
on_exit hide_windows

# Fails unless LOG holds no call of METHOD.
expect_no_call_of() {
    ! { [ -f "$1" ] && grep -q "^$2 " "$1"; } || fail "$(basename "$1") received $2: $(cat "$1")"
}

# --- No reader's window: SAPI 5 speaks every new position ---------------------
# Away from 0, 0 (the position the program assumes before its first reading),
# so that the first reading is spoken: that tells us the program polls.
move_pointer 10 10
forget_calls
start_program
wait_for_call "$sapi_log" "$(markup "10, 10")" "$START_TIMEOUT"
move_pointer 101 200
wait_for_call "$sapi_log" "$(markup "101, 200")" "$SPEAK_TIMEOUT"
at_rest=$(($(log_lines "$sapi_log") + 1))
jaws_at_rest=$(($(log_lines "$jaws_log") + 1))
# The pointer rests for a while; then one more move, whose speech marks the
# end of the rest: whatever came during the rest stands before it.
sleep 1
move_pointer 102 200
wait_for_call "$sapi_log" "$(markup "102, 200")" "$SPEAK_TIMEOUT"
expect_calls_from "$sapi_log" "$at_rest" "$PURGE" "$(markup "102, 200")"
expect_calls_from "$jaws_log" "$jaws_at_rest" "$PROBE"
stop_with_ctrl_c "SAPI 5"
# The voice was made and its voices read once, before any speech.
expect_calls_from "$sapi_log" 1 "CreateInstance SAPI.SPVoice" GetVoices \
    "GetDescription voice-0" "GetDescription voice-1" \
    "$PURGE" "$(markup "10, 10")" "$PURGE" "$(markup "101, 200")" "$PURGE" "$(markup "102, 200")"
expect_calls_from "$jaws_log" 1 "CreateInstance FreedomSci.JawsApi" "$PROBE" "$PROBE" "$PROBE"
# Window-Eyes is asked through its window only.
expect_calls_from "$we_log" 1 "CreateInstance gwspeak.speak"
echo "ok: with no reader's window SAPI 5 speaks each move once, through its markup"

# --- JAWS's window up: JAWS speaks, after its probe -----------------------------
show_windows JFWUI2 JAWS
move_pointer 20 20
forget_calls
start_program
wait_for_call "$jaws_log" 'SayString "      20, 20" true' "$START_TIMEOUT"
move_pointer 101 200
wait_for_call "$jaws_log" 'SayString "      101, 200" true' "$SPEAK_TIMEOUT"
stop_with_ctrl_c "JAWS"
expect_calls_from "$jaws_log" 1 "CreateInstance FreedomSci.JawsApi" \
    "$PROBE" 'SayString "      20, 20" true' "$PROBE" 'SayString "      101, 200" true'
expect_no_call_of "$sapi_log" Speak
echo "ok: with JAWS's window up JAWS speaks each move, after an empty SayString"

# --- NVDA running as well: NVDA comes first --------------------------------------
move_pointer 30 30
forget_calls
FAKE_NVDA_RUNNING=0 start_program
wait_for_call "$nvda_log" "speakText 30, 30" "$START_TIMEOUT"
stop_with_ctrl_c "NVDA and JAWS"
expect_calls_from "$nvda_log" 1 testIfRunning cancelSpeech "speakText 30, 30"
expect_no_call_of "$jaws_log" SayString
expect_no_call_of "$sapi_log" Speak
hide_windows
echo "ok: with NVDA running as well NVDA speaks"

# --- Only Window-Eyes's window up: Window-Eyes speaks -------------------------
show_windows GWMExternalControl "External Control"
move_pointer 40 40
forget_calls
start_program
wait_for_call "$we_log" 'SpeakString "40, 40"' "$START_TIMEOUT"
stop_with_ctrl_c "Window-Eyes"
expect_calls_from "$we_log" 1 "CreateInstance gwspeak.speak" Silence 'SpeakString "40, 40"'
expect_no_call_of "$sapi_log" Speak
hide_windows
echo "ok: with Window-Eyes's window up Window-Eyes speaks"

# --- Ctrl+C while the JAWS probe is held up ---------------------------------------
# The probe's failure is absorbed (JAWS is not active), the cycle goes on to
# SAPI 5, and then the program stops in order.
release="$work/release-probe"
FAKE_JAWS_BLOCK_UNTIL=$(windows_path "$release")
export FAKE_JAWS_BLOCK_UNTIL
move_pointer 50 50
forget_calls
start_program
wait_for_call "$jaws_log" "$PROBE" "$START_TIMEOUT"
send_interrupt "$program_pid" "$EXIT_TIMEOUT"
kill -0 "$program_pid" 2>/dev/null ||
    fail "Ctrl+C during a held-up JAWS probe ended the program at once; stderr: $(cat "$work/err")"
touch "$release"
expect_orderly_stop "Ctrl+C during the JAWS probe"
expect_calls_from "$jaws_log" 1 "CreateInstance FreedomSci.JawsApi" "$PROBE"
grep -Fxq "$(markup "50, 50")" "$sapi_log" || fail "the cycle of the held-up probe did not go on to SAPI 5: $(cat "$sapi_log")"
unset FAKE_JAWS_BLOCK_UNTIL
echo "ok: Ctrl+C during a held-up JAWS probe stops the program in order"

echo "windows_com_readers_e2e: all checks passed"
