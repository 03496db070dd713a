#!/usr/bin/env bash
# End to end under Wine: pointer_herald.exe (64-bit) with the fake client
# libraries of NVDA, System Access, Dolphin, PC-Talker and ZDSR in its
# program folder. With NVDA not running, each pointer move is read by
# PC-Talker in code page 932; with PC-Talker not running either, ZDSR speaks
# it, its speech interface initialised once. System Access and Dolphin, which
# have only 32-bit libraries, are passed by even when their fakes say they
# run, and are not needed at all. Nothing is said while the pointer rests;
# Ctrl+C stops the program in order; a missing 64-bit PC-Talker or ZDSR
# library stops it at start-up.
#
# Usage: windows_client_libraries_e2e.sh <pointer_herald.exe> <fake client library>...
#        (each library is copied into the client-library folder under its own name)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/windows_e2e.sh
source "$here/lib/windows_e2e.sh"
[ $# -ge 2 ] || usage "<pointer_herald.exe> <fake client library>..."
program=$(realpath "$1")
shift
[ -f "$program" ] || fail "no program at $program"
fake_libraries=()
for library in "$@"; do
    [ -f "$library" ] || fail "no fake client library at $library"
    fake_libraries+=("$(realpath "$library")")
done

# Generous: the first start of a Wine prefix takes seconds, and the machine
# may be busy.
readonly START_TIMEOUT=120
readonly SPEAK_TIMEOUT=30
readonly EXIT_TIMEOUT=30

start_windows_run pointer_herald-client-libraries-e2e

# The program folder as it ships: the program and the client-library folder.
app="$work/app"
libs="$app/vox_relay/lib"
make_program_folder --own-names "$app" "$program" "${fake_libraries[@]}"
for name in nvdaControllerClient64.dll saapi32.dll dolapi.dll pctkusr64.dll ZDSRAPI_x64.dll; do
    [ -f "$libs/$name" ] || fail "no fake $name among the libraries given"
done
mkdir "$work/aside"

# One call log per fake. They open their logs through the Windows file API:
# Z: is the Unix root.
nvda_log="$work/nvda.log"
sa_log="$work/system_access.log"
dolphin_log="$work/dolphin.log"
pctk_log="$work/pc_talker.log"
zdsr_log="$work/zdsr.log"
FAKE_NVDA_LOG=$(windows_path "$nvda_log")
FAKE_SA_LOG=$(windows_path "$sa_log")
FAKE_DOLPHIN_LOG=$(windows_path "$dolphin_log")
FAKE_PCTK_LOG=$(windows_path "$pctk_log")
FAKE_ZDSR_LOG=$(windows_path "$zdsr_log")
export FAKE_NVDA_LOG FAKE_SA_LOG FAKE_DOLPHIN_LOG FAKE_PCTK_LOG FAKE_ZDSR_LOG
unset FAKE_NVDA_RESULT FAKE_SA_RESULT FAKE_DOLPHIN_RESULT FAKE_PCTK_RESULT FAKE_ZDSR_RESULT \
    FAKE_ZDSR_INIT_RESULT

# NVDA is not running in any part of this test (0 would mean running). System
# Access and Dolphin would answer that they run, were their libraries loaded.
export FAKE_NVDA_RUNNING=1 FAKE_SA_RUNNING=1 FAKE_DOLPHIN_SYSTEM=1

forget_calls() { rm -f "$nvda_log" "$sa_log" "$dolphin_log" "$pctk_log" "$zdsr_log"; }

start_program() {
    launch_program "$wine_cmd" "$app/pointer_herald.exe"
}

# Shift-JIS bytes in hex, as the fake logs them: "10, 10", "101, 200", "102, 200".
readonly READ_10_10="PCTKPRead <31302c203130> 0 1"
readonly READ_101_200="PCTKPRead <3130312c20323030> 0 1"
readonly READ_102_200="PCTKPRead <3130322c20323030> 0 1"

# --- PC-Talker running: it reads every new position ----------------------------
# Away from 0, 0 (the position the program assumes before its first reading),
# so that the first reading is spoken: that tells us the program polls.
move_pointer 10 10
forget_calls
FAKE_PCTK_STATUS=1 FAKE_ZDSR_STATE=0 start_program
wait_for_call "$pctk_log" "$READ_10_10" "$START_TIMEOUT"
move_pointer 101 200
wait_for_call "$pctk_log" "$READ_101_200" "$SPEAK_TIMEOUT"
at_rest=$(($(log_lines "$pctk_log") + 1))
# The pointer rests for a while; then one more move, whose reading marks the
# end of the rest: whatever came during the rest stands before it.
sleep 1
move_pointer 102 200
wait_for_call "$pctk_log" "$READ_102_200" "$SPEAK_TIMEOUT"
expect_calls_from "$pctk_log" "$at_rest" PCTKStatus PCTKVReset "$READ_102_200"
stop_with_ctrl_c "PC-Talker"

expect_calls_from "$pctk_log" 1 \
    PCTKStatus PCTKVReset "$READ_10_10" \
    PCTKStatus PCTKVReset "$READ_101_200" \
    PCTKStatus PCTKVReset "$READ_102_200"
# Asked first at each move (System Access and Dolphin hold no library).
expect_calls_from "$nvda_log" 1 testIfRunning testIfRunning testIfRunning
expect_no_calls "$sa_log"
expect_no_calls "$dolphin_log"
# ZDSR comes after PC-Talker: never asked, so never initialised.
expect_no_calls "$zdsr_log"

# --- PC-Talker not running, ZDSR running; no System Access or Dolphin library -
mv "$libs/saapi32.dll" "$libs/dolapi.dll" "$work/aside/"
move_pointer 20 20
forget_calls
FAKE_PCTK_STATUS=0 FAKE_ZDSR_STATE=0 start_program
wait_for_call "$zdsr_log" 'Speak "20, 20" 1' "$START_TIMEOUT"
move_pointer 101 200
wait_for_call "$zdsr_log" 'Speak "101, 200" 1' "$SPEAK_TIMEOUT"
stop_with_ctrl_c "ZDSR"

expect_calls_from "$zdsr_log" 1 'InitTTS 0 ""' \
    GetSpeakState 'Speak "20, 20" 1' \
    GetSpeakState 'Speak "101, 200" 1'
expect_calls_from "$pctk_log" 1 PCTKStatus PCTKStatus
expect_calls_from "$nvda_log" 1 testIfRunning testIfRunning
mv "$work/aside/saapi32.dll" "$work/aside/dolapi.dll" "$libs/"

# --- A missing 64-bit PC-Talker or ZDSR library ends start-up -------------------
for name in pctkusr64.dll ZDSRAPI_x64.dll; do
    mv "$libs/$name" "$work/aside/"
    forget_calls
    start_program
    wait_for_exit "$START_TIMEOUT"
    [ "$exit_status" -eq 1 ] || fail "without $name: exit status $exit_status, expected 1"
    [ ! -s "$work/out" ] || fail "without $name: standard output was '$(stdout_text)', expected nothing"
    grep -q "pointer_herald: " "$work/err" || fail "without $name: no report on standard error: '$(cat "$work/err")'"
    grep -qF "$name" "$work/err" || fail "without $name: the report does not name it: '$(cat "$work/err")'"
    expect_no_calls "$pctk_log"
    expect_no_calls "$zdsr_log"
    mv "$work/aside/$name" "$libs/"
done

echo "windows_client_libraries_e2e: all checks passed"
