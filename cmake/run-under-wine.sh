#!/usr/bin/env bash
# Runs a Windows program under Wine in a fresh prefix of its own, copied from
# the template prefix the Wine tests share (start_wine_prefix of
# tests/e2e/lib/wine.sh), and removed with every Wine process of it when the
# program ends, or soon after this script is killed.
# Usage: run-under-wine.sh program.exe [arguments...]
# PH_WINE_WRAPPER, when set, names a program that is run in Wine's place with
# the Wine command and the arguments after it (a profiler's launcher, say).
set -uo pipefail

lib=$(cd "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/lib" && pwd)
# shellcheck source=../tests/e2e/lib/scratch.sh
source "$lib/scratch.sh"
# shellcheck source=../tests/e2e/lib/wine.sh
source "$lib/wine.sh"
[ $# -ge 1 ] || usage "program.exe [arguments...]"

make_scratch_dir pointer_herald-wine
start_wine_prefix
# In the background, with this script's standard input, so that a signal to
# the script is taken at once: its exit ends the program with every Wine
# process of the prefix (stop_wine_prefix), and a wrapper that outlives them.
${PH_WINE_WRAPPER:+"$PH_WINE_WRAPPER"} "$wine_cmd" "$@" <&0 &
run_pid=$!
run_started=$(process_start_time "$run_pid")
# shellcheck disable=SC2317 # an exit step
stop_run() {
    if still_running "$run_pid" "$run_started"; then kill -TERM "$run_pid" 2>/dev/null; fi
}
on_exit stop_run
wait "$run_pid"
exit $?
