#!/usr/bin/env bash
# End to end under Wine: pointer_herald.exe runs from program folders whose
# names are written in other scripts than ASCII (Latin with accents, Cyrillic,
# Chinese, and a character beyond the Basic Multilingual Plane). From each it
# loads the (fake) NVDA client library of its own folder and speaks the
# pointer's position, stops in order on Ctrl+C, and, with the library gone,
# names the missing file in its folder exactly as that folder is spelled, both
# on a pipe (as UTF-8 bytes) and on a Windows console (as the characters a
# screen reader reads there). The same, on a pipe, from a program folder whose
# path is longer than the 260 characters of MAX_PATH: the program finds its
# own folder and names the missing file in it whole.
#
# Usage: windows_program_folders_e2e.sh <pointer_herald.exe> <fake nvdaControllerClient64.dll>
#            <console_reader.exe> <fake pctkusr64.dll> <fake ZDSRAPI_x64.dll>
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/windows_e2e.sh
source "$here/lib/windows_e2e.sh"
[ $# -eq 5 ] ||
    usage "<pointer_herald.exe> <fake nvdaControllerClient64.dll> <console_reader.exe> <fake pctkusr64.dll> <fake ZDSRAPI_x64.dll>"
take_program_folder_files "$1" "$2" "$4" "$5"
console_reader=$(realpath "$3")
[ -f "$console_reader" ] || fail "no console reader at $console_reader"

# The folder names below are UTF-8, whatever the caller's locale.
export LC_ALL=C.UTF-8

# Generous: the first start of a Wine prefix takes seconds, more on a busy machine.
readonly START_TIMEOUT=90
readonly EXIT_TIMEOUT=30

# The folders the program runs from, one a line: Latin letters with accents
# (U+00FC, U+00EB), Cyrillic, Chinese, and U+1D11E MUSICAL SYMBOL G CLEF,
# which UTF-16 writes as a surrogate pair.
readonly folder_names=(
    "Zoë Müller"
    "Юрий"
    "用户"
    "𝄞"
)

start_windows_run pointer_herald-folders-e2e

log="$work/nvda.log"
# The log's own path is plain ASCII: the fake library opens it with the ANSI
# file API. The other client libraries' readers are not running.
use_nvda_alone "$log"

x=10
# From the program folder $1 (named $2 in messages) the client library loads
# and the position is spoken; Ctrl+C stops the program in order.
expect_spoken_from() {
    local app=$1 name=$2 expected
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
    stop_with_ctrl_c "in '$name'"
}

# Without the NVDA library in the program folder $1, the error names it in
# that folder, spelled as there; sets `missing` to that spelling.
expect_missing_library_named() {
    local app=$1 name=$2
    rm "$app/vox_relay/lib/nvdaControllerClient64.dll"
    launch_program "$wine_cmd" "$app/pointer_herald.exe"
    wait_for_exit "$START_TIMEOUT"
    [ "$exit_status" -eq 1 ] || fail "in '$name' without the library: exit status $exit_status, expected 1"
    missing=$(windows_path "$app/vox_relay/lib/nvdaControllerClient64.dll")
    grep -qF "cannot load library '$missing'" "$work/err" ||
        fail "in '$name' without the library: standard error does not name '$missing':"$'\n'"$(cat "$work/err")"
}

for name in "${folder_names[@]}"; do
    app="$work/$name/app"
    make_program_folder "$app" "$program" "$fake_nvda" "$fake_pc_talker" "$fake_zdsr"
    expect_spoken_from "$app" "$name"
    expect_missing_library_named "$app" "$name"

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

# A program folder whose path alone is longer than MAX_PATH (260), where the
# system cuts the executable's path short for a buffer of that size. (On a
# console the long error line wraps over the rows: the pipe shows it whole.)
long_name="$(printf 'long%.0s' {1..30})/$(printf 'folder%.0s' {1..20})"
app="$work/$long_name/app"
long_folder=$(windows_path "$app")
[ "${#long_folder}" -gt 260 ] || fail "the long program folder has only ${#long_folder} characters"
make_program_folder "$app" "$program" "$fake_nvda" "$fake_pc_talker" "$fake_zdsr"
expect_spoken_from "$app" "a folder of ${#long_folder} characters"
expect_missing_library_named "$app" "a folder of ${#long_folder} characters"
echo "windows_program_folders_e2e: a folder of ${#long_folder} characters passed"

echo "windows_program_folders_e2e: all checks passed"
