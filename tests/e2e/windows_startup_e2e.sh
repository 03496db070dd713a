#!/usr/bin/env bash
# End to end under Wine and Xvfb: what pointer_herald.exe (64-bit) does while
# it starts.
#
# Where a client library's own DLLs are found: the NVDA client library in
# vox_relay\lib imports a helper DLL, as the real readers' libraries import
# DLLs of their own. With the helper beside the program, the program starts
# and speaks through NVDA, the helper loaded from the program folder. With the
# helper only in the folder the program was started from, it is never loaded:
# the program folder, not the current folder, is where libraries are sought
# (the DLL search directory takes the current folder out of the search), so
# the client library cannot be loaded and start-up fails.
#
# Ctrl+C during start-up: the JAWS API's creation is held up (as a slow reader
# holds it), and Ctrl+C while it is held ends the program with status 1 and an
# error report on standard error, and nothing, no "Terminating.", on standard
# output. The same hold released without Ctrl+C lets the program start.
#
# Usage: windows_startup_e2e.sh <pointer_herald.exe> <fake NVDA library that
#        imports the helper> <the helper clienthelper.dll> <fake pctkusr64.dll>
#        <fake ZDSRAPI_x64.dll> <fake_jaws.dll>
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/windows_e2e.sh
source "$here/lib/windows_e2e.sh"
[ $# -eq 6 ] || usage "<pointer_herald.exe> <fake NVDA library importing the helper> <clienthelper.dll> <fake pctkusr64.dll> <fake ZDSRAPI_x64.dll> <fake_jaws.dll>"
take_program_folder_files "$1" "$2" "$4" "$5"
for file in "$3" "$6"; do [ -f "$file" ] || fail "no file at $file"; done
helper=$(realpath "$3")
fake_jaws=$(realpath "$6")
helper_name=$(basename "$helper")

# Generous: the first start of a Wine prefix takes seconds, more on a busy machine.
readonly START_TIMEOUT=120
readonly EXIT_TIMEOUT=30

start_windows_run pointer_herald-startup-e2e

# The program folder as it ships; the helper is placed by each part.
app="$work/app"
make_program_folder "$app" "$program" "$fake_nvda" "$fake_pc_talker" "$fake_zdsr"
register_com_servers "$START_TIMEOUT" "$fake_jaws"

# The program is started from a folder of its own, never from the program folder.
started_in="$work/started-in"
mkdir -p "$started_in"
cd "$started_in"

# One call log per fake, opened through the Windows file API.
nvda_log="$work/nvda.log"
jaws_log="$work/jaws.log"
helper_log="$work/helper.log"
FAKE_NVDA_LOG=$(windows_path "$nvda_log")
FAKE_JAWS_LOG=$(windows_path "$jaws_log")
FAKE_HELPER_LOG=$(windows_path "$helper_log")
export FAKE_NVDA_LOG FAKE_JAWS_LOG FAKE_HELPER_LOG
unset FAKE_NVDA_RESULT FAKE_NVDA_BLOCK_UNTIL FAKE_PCTK_LOG FAKE_ZDSR_LOG FAKE_JAWS_BLOCK_UNTIL \
    FAKE_JAWS_HOLD_CREATION_UNTIL
# NVDA runs; PC-Talker and ZDSR do not (ZDSR's 2 means "not running"), nor
# does JAWS: its API answers its probe with false and it has no window.
export FAKE_NVDA_RUNNING=0 FAKE_PCTK_STATUS=0 FAKE_ZDSR_STATE=2 FAKE_JAWS_ANSWER=false

forget_calls() { rm -f "$nvda_log" "$jaws_log" "$helper_log"; }

# Starts the program, the pointer at $1 $2 (away from 0, 0, the position the
# program assumes before its first reading, so that the first reading is
# spoken: that tells us the program polls).
start_at() {
    move_pointer "$1" "$2"
    forget_calls
    launch_program "$wine_cmd" "$app/pointer_herald.exe"
}

# Fails unless the program ended with status 1, nothing on standard output
# and an error report of its own on standard error.
expect_failed_start() {
    [ "$exit_status" -eq 1 ] || fail "$1: exit status $exit_status, expected 1; stderr: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "$1: standard output was '$(stdout_text)', expected nothing"
    grep -q "^pointer_herald: " "$work/err" || fail "$1: no error report on standard error: '$(cat "$work/err")'"
}

# --- The client library's own DLL beside the program ---------------------------
cp "$helper" "$app/$helper_name"
start_at 10 10
wait_for_call "$nvda_log" "speakText 10, 10" "$START_TIMEOUT"
expect_calls_from "$helper_log" 1 "loaded $(windows_path "$app/$helper_name")"
stop_with_ctrl_c "helper beside the program"
expect_calls_from "$nvda_log" 1 testIfRunning cancelSpeech "speakText 10, 10"
echo "ok: a DLL the client library needs is found beside the program"

# --- The same DLL only in the folder the program was started from ------------
mv "$app/$helper_name" "$started_in/$helper_name"
start_at 20 20
# Until the program ends, or the DLL it must not load is loaded.
deadline=$((SECONDS + START_TIMEOUT))
while kill -0 "$program_pid" 2>/dev/null && [ ! -s "$helper_log" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "helper only in the current folder: the program did not end within $START_TIMEOUT s"
    sleep 0.1
done
[ ! -s "$helper_log" ] || fail "the program loaded a DLL from the folder it was started in: $(cat "$helper_log")"
wait_for_exit "$EXIT_TIMEOUT"
expect_failed_start "helper only in the current folder"
grep -q "nvdaControllerClient64.dll" "$work/err" ||
    fail "helper only in the current folder: the report does not name the client library: '$(cat "$work/err")'"
expect_no_calls "$nvda_log"
mv "$started_in/$helper_name" "$app/$helper_name"
echo "ok: a DLL in the current folder is not loaded; the client library that needs it fails to load"

# --- Start-up held up in the JAWS API's creation ---------------------------------
release="$work/release-creation"
FAKE_JAWS_HOLD_CREATION_UNTIL=$(windows_path "$release")
export FAKE_JAWS_HOLD_CREATION_UNTIL
readonly HOLD="HoldCreation FreedomSci.JawsApi"

# Released without Ctrl+C, the hold only delays the start.
rm -f "$release"
start_at 30 30
wait_for_call "$jaws_log" "$HOLD" "$START_TIMEOUT"
expect_no_calls "$nvda_log"
touch "$release"
wait_for_call "$nvda_log" "speakText 30, 30" "$START_TIMEOUT"
stop_with_ctrl_c "held creation released"
echo "ok: a start-up held up in the JAWS API's creation goes on once released"

# Ctrl+C while it is held: the hold ends once the program's handler has had
# the Ctrl+C, and start-up does not become the orderly stop.
rm -f "$release"
start_at 40 40
wait_for_call "$jaws_log" "$HOLD" "$START_TIMEOUT"
send_interrupt "$program_pid" "$EXIT_TIMEOUT"
wait_for_exit "$EXIT_TIMEOUT"
expect_failed_start "Ctrl+C during start-up"
grep -qiE "interrupt|ctrl\+c" "$work/err" ||
    fail "Ctrl+C during start-up: the report does not tell of the interruption: '$(cat "$work/err")'"
expect_calls_from "$jaws_log" 1 "CreateInstance FreedomSci.JawsApi" "$HOLD" CtrlCHandled
expect_no_calls "$nvda_log"
unset FAKE_JAWS_HOLD_CREATION_UNTIL
echo "ok: Ctrl+C during start-up ends the program with status 1 and a report, without 'Terminating.'"

echo "windows_startup_e2e: all checks passed"
