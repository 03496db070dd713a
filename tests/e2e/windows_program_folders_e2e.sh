#!/usr/bin/env bash
# End to end under Wine: pointer_herald.exe runs from program folders whose
# names are written in other scripts than ASCII (Latin with accents, Cyrillic,
# Chinese, and a character beyond the Basic Multilingual Plane). From each it
# loads the (fake) NVDA client library of its own folder and speaks the
# pointer's position, stops in order on Ctrl+C, and, with the library gone,
# names the missing file in its folder exactly as that folder is spelled, both
# on a pipe (as UTF-8 bytes) and on a Windows console (as the characters a
# screen reader reads there).
#
# Usage: windows_program_folders_e2e.sh <pointer_herald.exe> <fake nvdaControllerClient64.dll>
#            <console_reader.exe> <fake pctkusr64.dll> <fake ZDSRAPI_x64.dll>
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/scratch.sh
source "$here/lib/scratch.sh"
# shellcheck source=lib/program.sh
source "$here/lib/program.sh"
# shellcheck source=lib/xvfb.sh
source "$here/lib/xvfb.sh"
# shellcheck source=lib/wine.sh
source "$here/lib/wine.sh"
# shellcheck source=lib/call_log.sh
source "$here/lib/call_log.sh"
[ $# -eq 5 ] ||
    usage "<pointer_herald.exe> <fake nvdaControllerClient64.dll> <console_reader.exe> <fake pctkusr64.dll> <fake ZDSRAPI_x64.dll>"
program=$(realpath "$1")
fake_library=$(realpath "$2")
console_reader=$(realpath "$3")
# The other client libraries the 64-bit program needs; their readers are not running.
fake_pc_talker=$(realpath "$4")
fake_zdsr=$(realpath "$5")
export FAKE_PCTK_STATUS=0 FAKE_ZDSR_STATE=2
unset FAKE_PCTK_LOG FAKE_ZDSR_LOG

[ -f "$program" ] || fail "no program at $program"
[ -f "$fake_library" ] || fail "no fake client library at $fake_library"
[ -f "$console_reader" ] || fail "no console reader at $console_reader"
# The folder names below are UTF-8, whatever the caller's locale.
export LC_ALL=C.UTF-8

# Generous: the first start of a Wine prefix takes seconds, more on a busy machine.
readonly START_TIMEOUT=90
readonly EXIT_TIMEOUT=30
# Under Wine the program is looked at less often while it stops.
readonly PROGRAM_EXIT_POLL=0.1

# The folders the program runs from, one a line: Latin letters with accents
# (U+00FC, U+00EB), Cyrillic, Chinese, and U+1D11E MUSICAL SYMBOL G CLEF,
# which UTF-16 writes as a surrogate pair.
readonly folder_names=(
    "Zoë Müller"
    "Юрий"
    "用户"
    "𝄞"
)

make_scratch_dir pointer_herald-folders-e2e
start_xvfb

start_wine_prefix


log="$work/nvda.log"
# The log's own path is plain ASCII: the fake library opens it with the ANSI file API.
FAKE_NVDA_LOG=$(windows_path "$log")
export FAKE_NVDA_LOG
unset FAKE_NVDA_RUNNING FAKE_NVDA_RESULT

x=10
for name in "${folder_names[@]}"; do
    app="$work/$name/app"
    mkdir -p "$app/vox_relay/lib"
    cp "$program" "$app/pointer_herald.exe"
    cp "$fake_library" "$app/vox_relay/lib/nvdaControllerClient64.dll"
    cp "$fake_pc_talker" "$app/vox_relay/lib/pctkusr64.dll"
    cp "$fake_zdsr" "$app/vox_relay/lib/ZDSRAPI_x64.dll"

    # --- From this folder the client library loads and the position is spoken.
    # A position of its own for each folder, away from the 0, 0 the program
    # assumes before its first reading, so that the first reading is spoken.
    x=$((x + 10))
    move_pointer "$x" 30
    rm -f "$log"
    launch_program "$wine_cmd" "$app/pointer_herald.exe"
    wait_for_log_lines "$log" 3 "$START_TIMEOUT"
    expected=$(printf '%s\n' testIfRunning cancelSpeech "speakText $x, 30")
    [ "$(head -n 3 "$log")" = "$expected" ] ||
        fail "in '$name': the log was"$'\n'"$(cat "$log")"$'\n'"expected:"$'\n'"$expected"
    send_interrupt "$program_pid" "$EXIT_TIMEOUT"
    wait_for_exit "$EXIT_TIMEOUT"
    [ "$exit_status" -eq 0 ] ||
        fail "in '$name': Ctrl+C gave exit status $exit_status, expected 0; stderr: $(cat "$work/err")"
    [ "$(stdout_text)" = "Terminating." ] ||
        fail "in '$name': standard output was '$(stdout_text)', expected 'Terminating.'"

    # --- Without the library, the error names it in this folder, spelled as here.
    rm "$app/vox_relay/lib/nvdaControllerClient64.dll"
    launch_program "$wine_cmd" "$app/pointer_herald.exe"
    wait_for_exit "$START_TIMEOUT"
    [ "$exit_status" -eq 1 ] || fail "in '$name' without the library: exit status $exit_status, expected 1"
    missing=$(windows_path "$app/vox_relay/lib/nvdaControllerClient64.dll")
    grep -qF "cannot load library '$missing'" "$work/err" ||
        fail "in '$name' without the library: standard error does not name '$missing':"$'\n'"$(cat "$work/err")"

    # --- The same on a console of its own (console_reader writes its rows as UTF-8).
    launch_program "$wine_cmd" "$console_reader" "$(windows_path "$work/screen.txt")" \
        "$(windows_path "$app/pointer_herald.exe")"
    wait_for_exit "$START_TIMEOUT"
    [ "$exit_status" -eq 1 ] ||
        fail "in '$name' on a console: exit status $exit_status, expected 1; stderr: $(cat "$work/err")"
    grep -qF "cannot load library '$missing'" "$work/screen.txt" ||
        fail "in '$name' on a console: the console does not show '$missing':"$'\n'"$(cat "$work/screen.txt")"
    echo "windows_program_folders_e2e: '$name' passed"
done

echo "windows_program_folders_e2e: all checks passed"
