#!/usr/bin/env bash
# End to end under Wine: when the speech library starts, pointer_herald.exe
# binds the shell's folder lookup (shell32's SHGetFolderPathW) without
# calling it: after it has set its DLL search folder, before it loads a
# client library. A shell32 that cannot be loaded, or one without that
# export, ends start-up: status 1, a report on standard error, nothing on
# standard output and no reader asked.
#
# What the program calls is read from Wine's relay trace of a few exports,
# on the program's own main thread. The shell32 that fails is the one Wine
# really hands the program: an override for this program alone makes Wine
# take shell32 only from the program folder, where there is none at first
# and then a library without the export.
#
# Usage: windows_shell_folder_lookup_e2e.sh <pointer_herald.exe> <fake nvdaControllerClient64.dll>
#            <fake pctkusr64.dll> <fake ZDSRAPI_x64.dll>
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/windows_e2e.sh
source "$here/lib/windows_e2e.sh"
[ $# -eq 4 ] ||
    usage "<pointer_herald.exe> <fake nvdaControllerClient64.dll> <fake pctkusr64.dll> <fake ZDSRAPI_x64.dll>"
take_program_folder_files "$@"

# Generous: the first start of a Wine prefix takes seconds, more on a busy machine.
readonly START_TIMEOUT=90
readonly EXIT_TIMEOUT=30

start_windows_run pointer_herald-shell-folders-e2e

app="$work/app"
make_program_folder "$app" "$program" "$fake_nvda" "$fake_pc_talker" "$fake_zdsr"
# The readers of the other two client libraries are not running.
log="$work/nvda.log"
use_nvda_alone "$log"

# Sets the text value NAME of the key HKEY_CURRENT_USER\KEY in the test's prefix.
set_user_value() {
    "$wine_cmd" reg add "HKCU\\$1" /v "$2" /t REG_SZ /d "$3" /f >/dev/null 2>&1 ||
        fail "cannot set $2 of HKCU\\$1"
}

# The number of the first line of the text $1 that holds every fixed text
# that follows (nothing when none does).
first_line_with() {
    local text=$1
    shift
    local line part
    line=$(grep -nF -- "$1" <<<"$text" || true)
    shift
    for part in "$@"; do line=$(grep -F -- "$part" <<<"$line" || true); done
    head -n 1 <<<"$line" | cut -d: -f1
}

# --- A normal start, under the relay trace of the calls that tell the order.
set_user_value 'Software\Wine\Debug' RelayInclude \
    'KERNEL32.SetDllDirectoryW;KERNEL32.LoadLibraryExW;KERNEL32.GetProcAddress;shell32.SHGetFolderPathW'
move_pointer 40 50
launch_program env WINEDEBUG=+relay "$wine_cmd" "$app/pointer_herald.exe"
wait_for_log_lines "$log" 3 "$START_TIMEOUT"
expect_calls_from "$log" 1 testIfRunning cancelSpeech "speakText 40, 50"
stop_with_ctrl_c "a normal start"

# The relay trace doubles each backslash of a text.
app_text=$(windows_path "$app")
traced_app=${app_text//\\/\\\\}
set_folder=$(grep -F "Call KERNEL32.SetDllDirectoryW(" "$work/err" | grep -F "L\"$traced_app\")" |
    head -n 1 || true)
[ -n "$set_folder" ] || fail "the trace shows no SetDllDirectoryW of $app_text"
# The program's main thread: everything it calls, in order.
thread=${set_folder%%:*}
calls=$(grep "^$thread:Call " "$work/err")
dll_folder_set=$(first_line_with "$calls" "SetDllDirectoryW(" "L\"$traced_app\")")
shell_loaded=$(first_line_with "$calls" "LoadLibraryExW(" 'L"shell32"')
lookup_bound=$(first_line_with "$calls" "GetProcAddress(" '"SHGetFolderPathW")')
nvda_loaded=$(first_line_with "$calls" "LoadLibraryExW(" 'nvdaControllerClient64.dll"')
[ -n "$shell_loaded" ] || fail "the program never loaded shell32; its calls:"$'\n'"$calls"
[ -n "$lookup_bound" ] || fail "the program never bound SHGetFolderPathW; its calls:"$'\n'"$calls"
[ -n "$nvda_loaded" ] || fail "the program never loaded the NVDA client library"
if ! [ "$dll_folder_set" -lt "$shell_loaded" ] || ! [ "$shell_loaded" -lt "$lookup_bound" ] ||
    ! [ "$lookup_bound" -lt "$nvda_loaded" ]; then
    fail "expected the DLL search folder set, shell32 loaded, SHGetFolderPathW bound, then the NVDA library loaded; the calls:"$'\n'"$calls"
fi
! grep -qi "Call shell32\.SHGetFolderPathW(" <<<"$calls" ||
    fail "the program called SHGetFolderPathW:"$'\n'"$(grep -i "shell32\.SHGetFolderPathW(" <<<"$calls")"
echo "windows_shell_folder_lookup_e2e: the lookup is bound at start-up, not called"

# Runs the program once more and expects start-up to end with a report whose
# first line holds $1.
expect_start_up_to_end_with() {
    rm -f "$log"
    launch_program "$wine_cmd" "$app/pointer_herald.exe"
    wait_for_exit "$START_TIMEOUT"
    [ "$exit_status" -eq 1 ] ||
        fail "$2: exit status $exit_status, expected 1; stderr: $(cat "$work/err")"
    [ -z "$(stdout_text)" ] || fail "$2: standard output was '$(stdout_text)'"
    head -n 1 "$work/err" | grep -qF -- "$1" ||
        fail "$2: the report does not begin with '$1':"$'\n'"$(cat "$work/err")"
    # Start-up ended before the readers were asked.
    expect_no_calls "$log"
}

# --- No shell32 to be had: Wine looks for it in the program folder alone.
set_user_value 'Software\Wine\AppDefaults\pointer_herald.exe\DllOverrides' shell32 native
expect_start_up_to_end_with "OSError: cannot load library 'shell32'" "without shell32"
echo "windows_shell_folder_lookup_e2e: a shell32 that cannot be loaded ends start-up"

# --- A shell32 without the folder lookup: a library with other exports.
cp "$fake_nvda" "$app/shell32.dll"
expect_start_up_to_end_with \
    "AttributeLookupError: function 'SHGetFolderPathW' not found in library 'shell32'" \
    "with a shell32 that lacks SHGetFolderPathW"
echo "windows_shell_folder_lookup_e2e: a shell32 without SHGetFolderPathW ends start-up"

echo "windows_shell_folder_lookup_e2e: all checks passed"
