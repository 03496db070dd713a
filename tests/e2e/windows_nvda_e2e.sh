#!/usr/bin/env bash
# End to end under Wine: pointer_herald.exe speaks each pointer move through
# the (fake) NVDA controller client library in its program folder, stays
# silent while the pointer rests, stops in order on Ctrl+C, and refuses to
# start when the client library is missing.
#
# Usage: windows_nvda_e2e.sh <pointer_herald.exe> <fake nvdaControllerClient64.dll>
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/scratch.sh
source "$here/lib/scratch.sh"
# shellcheck source=lib/program.sh
source "$here/lib/program.sh"
# shellcheck source=lib/xvfb.sh
source "$here/lib/xvfb.sh"
[ $# -eq 2 ] || usage "<pointer_herald.exe> <fake nvdaControllerClient64.dll>"
program=$(realpath "$1")
fake_library=$(realpath "$2")

[ -f "$program" ] || fail "no program at $program"
[ -f "$fake_library" ] || fail "no fake client library at $fake_library"
wine_cmd=$(command -v wine64 || command -v wine) || fail "Wine is not installed"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

# Generous: the first start of a Wine prefix takes seconds.
readonly START_TIMEOUT=90
readonly SPEAK_TIMEOUT=15
readonly EXIT_TIMEOUT=30
# Under Wine the program is looked at less often while it stops.
readonly PROGRAM_EXIT_POLL=0.1

make_scratch_dir pointer_herald-e2e
start_xvfb

# A fresh prefix for this run, copied from the template prefix the Wine test
# runner keeps (and made here, under the same lock, when it does not exist yet).
template="${PH_WINE_TEMPLATE:-${TMPDIR:-/tmp}/pointer_herald-wine-template-$(id -u)}"
{
    flock -w 240 9 || fail "timed out waiting for the Wine template prefix lock"
    if [ ! -f "$template/.ready" ]; then
        rm -rf "$template"
        WINEPREFIX="$template" timeout 240 wineboot -i >/dev/null 2>&1 ||
            fail "wineboot could not initialise $template"
        WINEPREFIX="$template" timeout 60 wineserver -w
        touch "$template/.ready"
    fi
} 9>"$template.lock"
# Its Wine server is stopped at exit.
stop_wine_prefix() {
    WINEPREFIX="$work/prefix" timeout 20 wineserver -k >/dev/null 2>&1 || true
}
mkdir "$work/prefix"
on_exit stop_wine_prefix
cp -a "$template/." "$work/prefix/"
rm -f "$work/prefix/.ready"
export WINEPREFIX="$work/prefix"

# The program folder as it ships: the program and the client-library folder.
app="$work/app"
mkdir -p "$app/vox_relay/lib"
cp "$program" "$app/pointer_herald.exe"
cp "$fake_library" "$app/vox_relay/lib/nvdaControllerClient64.dll"

log="$work/nvda.log"
# The fake library opens the log through the Windows file API: Z: is the Unix root.
FAKE_NVDA_LOG="Z:${log//\//\\}"
export FAKE_NVDA_LOG
unset FAKE_NVDA_RUNNING FAKE_NVDA_RESULT

log_lines() {
    if [ -f "$log" ]; then wc -l <"$log"; else echo 0; fi
}

# Waits until the log holds at least $1 lines, for at most $2 seconds.
wait_for_log_lines() {
    local want=$1 deadline=$((SECONDS + $2))
    while [ "$(log_lines)" -lt "$want" ]; do
        kill -0 "$program_pid" 2>/dev/null || fail "the program ended early; stderr: $(cat "$work/err")"
        [ "$SECONDS" -lt "$deadline" ] || fail "waited $2 s for $want log lines; log: $(cat "$log" 2>/dev/null)"
        sleep 0.1
    done
}

# Asserts that log lines $1.. are exactly the remaining arguments, nothing more.
expect_log_from() {
    local first=$1
    shift
    local expected actual
    expected=$(printf '%s\n' "$@")
    actual=$(tail -n +"$first" "$log")
    [ "$actual" = "$expected" ] ||
        fail "log from line $first:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"
}

start_program() {
    launch_program "$wine_cmd" "$app/pointer_herald.exe"
}

# Standard output without the carriage returns of the console's text mode.
stdout_text() { tr -d '\r' <"$work/out"; }

# --- Speaking through NVDA ---------------------------------------------------
# Away from 0, 0 (the position the program assumes before its first reading),
# so that the first reading is spoken: that tells us the program polls.
move_pointer 10 10
rm -f "$log"
start_program
wait_for_log_lines 3 "$START_TIMEOUT"
expect_log_from 1 testIfRunning cancelSpeech "speakText 10, 10"

move_pointer 101 200
wait_for_log_lines 6 "$SPEAK_TIMEOUT"
# A few more poll cycles, so that anything extra for this move shows up.
sleep 0.5
expect_log_from 4 testIfRunning cancelSpeech "speakText 101, 200"

# At rest: nothing is said, NVDA is not even asked.
sleep 1
expect_log_from 4 testIfRunning cancelSpeech "speakText 101, 200"

kill -INT "$program_pid"
wait_for_exit "$EXIT_TIMEOUT"
[ "$exit_status" -eq 0 ] || fail "Ctrl+C in the polling loop: exit status $exit_status, expected 0; stderr: $(cat "$work/err")"
[ "$(stdout_text)" = "Terminating." ] || fail "Ctrl+C: standard output was '$(stdout_text)', expected 'Terminating.'"
[ "$(log_lines)" -eq 6 ] || fail "NVDA was called while stopping: $(cat "$log")"

# --- NVDA not running: it is asked at each move, and nothing is spoken ------
move_pointer 20 20
rm -f "$log"
FAKE_NVDA_RUNNING=1 start_program
wait_for_log_lines 1 "$START_TIMEOUT"
sleep 0.5
expect_log_from 1 testIfRunning
move_pointer 300 400
wait_for_log_lines 2 "$SPEAK_TIMEOUT"
sleep 0.5
expect_log_from 1 testIfRunning testIfRunning
kill -INT "$program_pid"
wait_for_exit "$EXIT_TIMEOUT"
[ "$exit_status" -eq 0 ] || fail "Ctrl+C with NVDA not running: exit status $exit_status, expected 0"
[ "$(stdout_text)" = "Terminating." ] || fail "Ctrl+C with NVDA not running: standard output was '$(stdout_text)'"

# --- No client library in the program folder: start-up fails ----------------
rm "$app/vox_relay/lib/nvdaControllerClient64.dll"
rm -f "$log"
start_program
wait_for_exit "$START_TIMEOUT"
[ "$exit_status" -eq 1 ] || fail "without the client library: exit status $exit_status, expected 1"
[ ! -s "$work/out" ] || fail "without the client library: standard output was '$(stdout_text)', expected nothing"
grep -q "pointer_herald: " "$work/err" || fail "without the client library: no report on standard error: '$(cat "$work/err")'"
grep -q "nvdaControllerClient64.dll" "$work/err" ||
    fail "without the client library: the report does not name the library: '$(cat "$work/err")'"

echo "windows_nvda_e2e: all checks passed"
