#!/usr/bin/env bash
# End to end under Wine and Xvfb: the COM wrapper cache repair of
# pointer_herald.exe (64-bit) with the fake SAPI 5 voice registered in its
# prefix. A first start fills the cache in the user's temporary folder; a
# start over a healthy cache uses it as it is. Then each way the SAPI 5
# wrapper can be damaged (garbage, truncated, another type library, a folder
# where the file should be) is healed at the next start: the voice is created
# a second time, the program speaks and stops in order, and the cache folder
# is written afresh, with nothing beside it in the temporary folder touched.
#
# The user's temporary folder (TEMP and TMP, as the user sets them in
# HKCU\Environment) is, by the second argument:
#   elsewhere       a folder outside %LOCALAPPDATA% ("C:\Temp elsewhere"),
#                   while %LOCALAPPDATA%\Temp holds a folder of the cache's
#                   name that is not the program's and must stay;
#   local-app-data  %LOCALAPPDATA%\Temp, Windows' default (a new Wine prefix
#                   has no such folder: it is made here).
#
# Usage: windows_com_cache_repair_e2e.sh elsewhere|local-app-data <pointer_herald.exe>
#        <fake nvdaControllerClient64.dll> <fake pctkusr64.dll> <fake ZDSRAPI_x64.dll>
#        <fake_sapi.dll>
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/windows_e2e.sh
source "$here/lib/windows_e2e.sh"
[ $# -eq 6 ] || usage "elsewhere|local-app-data <pointer_herald.exe> <fake nvdaControllerClient64.dll> <fake pctkusr64.dll> <fake ZDSRAPI_x64.dll> <fake_sapi.dll>"
temp_setting=$1
shift
case "$temp_setting" in
    elsewhere | local-app-data) ;;
    *) usage "elsewhere|local-app-data ..." ;;
esac
take_program_folder_files "$1" "$2" "$3" "$4"
[ -f "$5" ] || fail "no file at $5"
fake_sapi=$(realpath "$5")

# Generous: the first start of a Wine prefix takes seconds, more on a busy machine.
readonly START_TIMEOUT=120
readonly EXIT_TIMEOUT=30

# The fake voice's type library, {7E3A9C10-4B2D-4F61-8A0E-000000000001}
# version 1.0 without a locale (fake_sapi.idl), names its wrapper file; the
# cache's folder name and version subfolder are the program's own.
readonly CACHE_NAME=nativegate_com_cache
readonly WRAPPER_NAME=7E3A9C10-4B2D-4F61-8A0E-000000000001x0x1x0.wrapper
readonly LIBRARY_LINE='library {7E3A9C10-4B2D-4F61-8A0E-000000000001} 0 1 0 FakeSapiLib'
readonly OTHER_LIBRARY_LINE='library {7E3A9C10-4B2D-4F61-8A0E-0000000000FF} 0 1 0 FakeSapiLib'

start_windows_run pointer_herald-com-cache-repair-e2e

# The program folder as it ships, beside the fake client libraries of readers
# that do not run, and the fake voice registered in the prefix.
app="$work/app"
make_program_folder "$app" "$program" "$fake_nvda" "$fake_pc_talker" "$fake_zdsr"
register_com_servers "$START_TIMEOUT" "$fake_sapi"

sapi_log="$work/sapi.log"
FAKE_SAPI_LOG=$(windows_path "$sapi_log")
export FAKE_SAPI_LOG
unset FAKE_NVDA_LOG FAKE_NVDA_RESULT FAKE_PCTK_LOG FAKE_ZDSR_LOG
export FAKE_NVDA_RUNNING=1 FAKE_PCTK_STATUS=0 FAKE_ZDSR_STATE=2

# What a program started in the prefix finds in its environment.
windows_variable() {
    timeout "$START_TIMEOUT" "$wine_cmd" cmd /c "echo %$1%" | tr -d '\r'
}
unix_path() {
    timeout "$START_TIMEOUT" "$wine_cmd" winepath -u "$1" | tr -d '\r'
}

# --- The user's temporary folder ----------------------------------------------
local_app_data=$(windows_variable LOCALAPPDATA)
if [ -z "$local_app_data" ] || [ "$local_app_data" = "%LOCALAPPDATA%" ]; then
    fail "the prefix has no LOCALAPPDATA"
fi
case "$temp_setting" in
    elsewhere) user_temp='C:\Temp elsewhere' ;;
    local-app-data) user_temp="$local_app_data\\Temp" ;;
esac
for variable in TEMP TMP; do
    timeout "$START_TIMEOUT" "$wine_cmd" reg add 'HKCU\Environment' /v "$variable" /t REG_SZ \
        /d "$user_temp" /f >/dev/null || fail "reg could not set $variable"
done
[ "$(windows_variable TEMP)" = "$user_temp" ] ||
    fail "TEMP is '$(windows_variable TEMP)' in the prefix, expected '$user_temp'"
temp=$(unix_path "$user_temp")
mkdir -p "$temp"
cache="$temp/$CACHE_NAME"
wrapper="$cache/1/$WRAPPER_NAME"
beside="$temp/beside the cache.txt"
echo "not the cache's" >"$beside"
decoy=
if [ "$temp_setting" = elsewhere ]; then
    decoy="$(unix_path "$local_app_data")/Temp/$CACHE_NAME/1/decoy.wrapper"
    mkdir -p "$(dirname "$decoy")"
    echo "not the program's cache" >"$decoy"
fi

# Starts the program, waits until SAPI 5 has spoken the first reading, and
# stops it with Ctrl+C: it must end in order, having written no error.
# Sets creations to the number of voices it created.
run_until_spoken() {
    rm -f "$sapi_log"
    launch_program "$wine_cmd" "$app/pointer_herald.exe"
    wait_for_call "$sapi_log" 'Speak "<pitch absmiddle="0">10, 10</pitch>" 9' "$START_TIMEOUT"
    stop_with_ctrl_c "$1"
    [ ! -s "$work/err" ] || fail "$1: the program wrote to standard error: $(cat "$work/err")"
    creations=$(grep -c '^CreateInstance SAPI.SPVoice$' "$sapi_log" || true)
}

# Away from 0, 0 (the position the program assumes before its first reading),
# so that the first reading is spoken.
move_pointer 10 10

# --- A first start fills the cache; the next one uses it -----------------------
[ ! -e "$cache" ] || fail "the cache exists before the first start"
run_until_spoken "first start"
[ "$creations" -eq 1 ] || fail "first start: the voice was created $creations times, expected once"
[ -f "$wrapper" ] || fail "the first start left no wrapper at $wrapper; the temporary folder holds: $(ls -R "$temp")"
[ "$(sed -n 2p "$wrapper")" = "$LIBRARY_LINE" ] ||
    fail "the wrapper names another library: $(sed -n 2p "$wrapper")"
cp "$wrapper" "$work/good.wrapper"
run_until_spoken "start over a healthy cache"
[ "$creations" -eq 1 ] || fail "over a healthy cache the voice was created $creations times, expected once"
cmp -s "$wrapper" "$work/good.wrapper" || fail "a start over a healthy cache changed its wrapper"
echo "ok ($temp_setting): the first start fills the cache in the user's temporary folder, the next uses it"

# --- Each damage is healed at the next start -----------------------------------
damage_garbage() { printf '\x7fELF\x02\x01 not a wrapper at all' >"$wrapper"; }
damage_truncated() { head -c "$(($(wc -c <"$work/good.wrapper") / 2))" "$work/good.wrapper" >"$wrapper"; }
damage_another_library() {
    sed "2s/.*/$OTHER_LIBRARY_LINE/" "$work/good.wrapper" >"$wrapper"
    grep -Fxq "$OTHER_LIBRARY_LINE" "$wrapper" || fail "could not write another library's wrapper"
}
damage_folder() {
    rm -f "$wrapper"
    mkdir -p "$wrapper/inside"
}
for damage in garbage truncated another_library folder; do
    "damage_$damage"
    mkdir -p "$cache/0"
    echo "from an older version" >"$cache/0/older.wrapper"
    run_until_spoken "damage '$damage'"
    [ "$creations" -eq 2 ] ||
        fail "damage '$damage': the voice was created $creations times, expected twice (the second after the repair)"
    cmp -s "$wrapper" "$work/good.wrapper" || fail "damage '$damage': the wrapper was not written afresh"
    [ ! -e "$cache/0" ] || fail "damage '$damage': the repair left the rest of the cache folder"
    [ -f "$beside" ] || fail "damage '$damage': the repair deleted a file beside the cache"
    [ -z "$decoy" ] || [ -f "$decoy" ] ||
        fail "damage '$damage': the repair deleted %LOCALAPPDATA%\\Temp\\$CACHE_NAME, which is not the program's cache"
    echo "ok ($temp_setting): a wrapper damaged by '$damage' is healed at the next start"
done

echo "windows_com_cache_repair_e2e ($temp_setting): all checks passed"
