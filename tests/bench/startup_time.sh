#!/usr/bin/env bash
# The announcer's start-up: the time from launch to its first pointer
# reading, with every back-end of the build registered, beside the same time
# for bare_poll (which only opens its display first), over STARTUP_RUNS
# (default 5) launches of each, taken in turn. Prints each launch and the
# medians.
#
#   Linux: measured by perf trace from the program's first system call (the
#   loader's first brk, right after exec) to the end of its loop's first
#   wait (clock_nanosleep to an absolute deadline), after which the first
#   reading is taken.
#   Wine: measured from the start of the Wine loader to the first text the
#   fake NVDA client library is given (the announcer speaks its first
#   reading at once) or the first line bare_poll prints, looked for every
#   10 ms; the prefix's Wine server runs throughout, as Windows would.
#
# Usage: startup_time.sh MODE BUILD_DIR   (MODE: see lib/announcer_setup.sh)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
e2e="$here/../e2e"
# shellcheck source=../e2e/lib/scratch.sh
source "$e2e/lib/scratch.sh"
# shellcheck source=../e2e/lib/program.sh
source "$e2e/lib/program.sh"
# shellcheck source=../e2e/lib/xvfb.sh
source "$e2e/lib/xvfb.sh"
# shellcheck source=lib/measure.sh
source "$here/lib/measure.sh"
# shellcheck source=lib/announcer_setup.sh
source "$here/lib/announcer_setup.sh"
[ $# -eq 2 ] || usage "speech-dispatcher|espeak|wine BUILD_DIR"
mode=$1

readonly RUNS=${STARTUP_RUNS:-5}
readonly START_TIMEOUT=90

make_scratch_dir pointer_herald-startup
start_xvfb
setup_announcer "$mode" "$2"
command -v perf >/dev/null || fail "perf is not installed (Debian: linux-perf)"

# Linux: milliseconds from the first brk to the end of the first
# absolute-deadline wait, in the trace file $1.
first_reading_ms() {
    awk '
        match($0, /^ *[0-9.]+ \( *[0-9.]+ ms\)/) {
            split(substr($0, RSTART, RLENGTH), f, /[ ()]+/)
            if (start == "" && / brk\(/) start = f[2]
            if (start != "" && /clock_nanosleep\(which_clock: 1, flags: 1,/) {
                printf "%.1f\n", f[2] + f[3] - start
                exit
            }
        }' "$1"
}

# Runs COMMAND... under perf trace until its first reading; prints the time.
native_launch() {
    local trace="$work/trace" deadline=$((SECONDS + START_TIMEOUT)) ms=
    rm -f "$trace"
    launch_program "${launch_env[@]}" perf trace -e brk,clock_nanosleep -o "$trace" -- "$@"
    while [ -z "$ms" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "no first reading within $START_TIMEOUT s: $(cat "$work/err")"
        kill -0 "$program_pid" 2>/dev/null || fail "ended during start-up: $(cat "$work/err")"
        sleep 0.1
        # perf writes the trace file as events come.
        ms=$(first_reading_ms "$trace" 2>/dev/null || true)
    done
    stop_program
    echo "$ms"
}

# Under Wine: runs COMMAND... until the check DONE succeeds; prints the time.
wine_launch() {
    local done=$1 t0 t1 deadline=$((SECONDS + START_TIMEOUT))
    shift
    t0=$(date +%s%N)
    launch_program "$@"
    until "$done"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "no first reading within $START_TIMEOUT s: $(cat "$work/err")"
        kill -0 "$program_pid" 2>/dev/null || fail "ended during start-up: $(cat "$work/err")"
        sleep 0.01
    done
    t1=$(date +%s%N)
    stop_program
    echo $(((t1 - t0) / 1000000))
}
announcer_spoke() { [ "$(speech_so_far)" != 0 ]; }
reference_printed() { [ -s "$work/out" ]; }

measure_announcer() {
    if [ "$mode" = wine ]; then
        rm -f "$nvda_log"
        wine_launch announcer_spoke "${announcer_program[@]}"
    else
        launch_env=("${announcer_env[@]}")
        native_launch "${announcer_program[@]}"
    fi
}
measure_reference() {
    if [ "$mode" = wine ]; then
        wine_launch reference_printed "${reference[@]}"
    else
        launch_env=()
        native_launch "${reference[@]}"
    fi
}

if [ "$mode" = wine ]; then
    # The first start in a new prefix sets it up: not measured.
    measure_reference >/dev/null
    measure_announcer >/dev/null
fi

announcer_ms=()
reference_ms=()
for run in $(seq 1 "$RUNS"); do
    move_pointer $((300 + run)) 300
    announcer_ms+=("$(measure_announcer)")
    move_pointer $((400 + run)) 300
    reference_ms+=("$(measure_reference)")
done

echo "start-up to the first reading ($mode), $RUNS launches each, in ms"
echo "announcer: ${announcer_ms[*]}; median $(median "${announcer_ms[@]}")"
echo "bare_poll: ${reference_ms[*]}; median $(median "${reference_ms[@]}")"
