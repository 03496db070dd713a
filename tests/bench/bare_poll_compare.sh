#!/usr/bin/env bash
# The announcer's poll at rest beside the least a 50 ms pointer poll can cost
# (bare_poll: one wait to an absolute deadline and one pointer query a
# cycle), both running at once in the same X server (and, for the Windows
# build, the same Wine prefix), in BENCH_RUNS (default 5) paired runs of
# BENCH_SECONDS (default 20) each. For each program it reports the CPU time
# per idle cycle, the mean poll period and the peak resident memory, and the
# ratio of the two CPU times; the budget is a median ratio of at most 1.1 and
# a mean period of 50 to 52 ms for the announcer. Exits 1 when one is missed.
#
# Both programs are pinned to one CPU (BENCH_CPU, default the last one the
# script may use) once they poll, so that neither gets the faster or the
# quieter core.
#
# Each run has an untraced window for CPU time and a second one, right after,
# in which perf trace records each program's waits for the period. The CPU
# time is the process's own (all its threads); under Wine, the work
# wineserver does for either program is not counted.
#
# Usage: bare_poll_compare.sh MODE BUILD_DIR   (MODE: see lib/announcer_setup.sh)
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
build=$2

readonly RUNS=${BENCH_RUNS:-5}
readonly WINDOW=${BENCH_SECONDS:-20}
readonly START_TIMEOUT=90
readonly EXIT_TIMEOUT=30
# The first cycles (start-up, the first reading spoken) are not measured.
readonly WARM_UP=2
# The last CPU this script may run on.
readonly CPU=${BENCH_CPU:-$(awk '/^Cpus_allowed_list:/ { n = split($2, c, /[-,]/); print c[n] }' /proc/self/status)}
readonly MAX_RATIO=1.1
readonly MIN_PERIOD_MS=50
readonly MAX_PERIOD_MS=52

make_scratch_dir pointer_herald-bare-poll
start_xvfb

setup_announcer "$mode" "$build"

announcer_pid=
reference_pid=
stop_both() {
    local pid
    for pid in $announcer_pid $reference_pid; do
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    announcer_pid=
    reference_pid=
}
on_exit stop_both

# Waits until both programs poll: natively, until each main thread sits in
# its loop's wait; under Wine, until each has acted on its first reading
# (the announcer spoke it, the reference printed it).
wait_until_both_poll() {
    if [ "$mode" = wine ]; then
        local deadline=$((SECONDS + START_TIMEOUT))
        until [ "$(speech_so_far)" != 0 ] && [ -s "$work/reference.out" ]; do
            kill -0 "$announcer_pid" 2>/dev/null || fail "the announcer ended: $(cat "$work/err")"
            kill -0 "$reference_pid" 2>/dev/null || fail "bare_poll ended: $(cat "$work/reference.err")"
            [ "$SECONDS" -lt "$deadline" ] || fail "the programs did not poll within $START_TIMEOUT s"
            sleep 0.1
        done
    else
        wait_until_polling "$announcer_pid" "$START_TIMEOUT"
        wait_until_polling "$reference_pid" "$START_TIMEOUT"
    fi
}

# One paired run. The ids taken are the programs' own: a shell function in
# the command execs it, and under Wine the loader keeps the id it starts with.
one_run() {
    local run=$1
    move_pointer $((100 + run)) $((200 + run))
    if [ -n "${nvda_log:-}" ]; then rm -f "$nvda_log"; fi
    launch_program "${announcer[@]}"
    announcer_pid=$program_pid
    "${reference[@]}" </dev/null >"$work/reference.out" 2>"$work/reference.err" &
    reference_pid=$!
    wait_until_both_poll
    taskset -a -cp "$CPU" "$announcer_pid" >/dev/null
    taskset -a -cp "$CPU" "$reference_pid" >/dev/null
    sleep "$WARM_UP"

    local a0 r0 a1 r1 t0 t1
    a0=$(cpu_ns "$announcer_pid") r0=$(cpu_ns "$reference_pid") t0=$(date +%s%N)
    sleep "$WINDOW"
    a1=$(cpu_ns "$announcer_pid") r1=$(cpu_ns "$reference_pid") t1=$(date +%s%N)
    trace_waits "$work/waits.$run" "$WINDOW" "$announcer_pid" "$reference_pid"
    local a_rss r_rss a_period r_period
    a_rss=$(peak_rss_kib "$announcer_pid") r_rss=$(peak_rss_kib "$reference_pid")
    read -r _ a_period < <(mean_period_ms "$work/waits.$run.$announcer_pid")
    read -r _ r_period < <(mean_period_ms "$work/waits.$run.$reference_pid")

    kill -INT "$announcer_pid"
    wait_for_exit "$EXIT_TIMEOUT"
    announcer_pid=
    [ "$exit_status" -eq 0 ] || fail "run $run: the announcer ended with status $exit_status after Ctrl+C: $(cat "$work/err")"
    stop_both

    awk -v run="$run" -v a0="$a0" -v a1="$a1" -v r0="$r0" -v r1="$r1" -v t0="$t0" -v t1="$t1" \
        -v ap="$a_period" -v rp="$r_period" -v ar="$a_rss" -v rr="$r_rss" 'BEGIN {
        elapsed_ms = (t1 - t0) / 1e6
        a_us = (a1 - a0) / 1e3 / (elapsed_ms / ap)
        r_us = (r1 - r0) / 1e3 / (elapsed_ms / rp)
        printf "%d %.2f %.3f %.2f %.2f %.3f %.2f %.3f\n", run, a_us, ap, ar / 1024, r_us, rp, rr / 1024, a_us / r_us
    }' >>"$work/results"
}

: >"$work/results"
for run in $(seq 1 "$RUNS"); do
    one_run "$run"
done

echo "announcer beside bare_poll ($mode), $RUNS paired runs of $WINDOW s at rest, both on CPU $CPU"
printf '%-4s | %-30s | %-30s | %s\n' "run" "announcer: CPU/cycle period RSS" "bare_poll: CPU/cycle period RSS" "CPU ratio"
while read -r run a_us ap a_mib r_us rp r_mib ratio; do
    printf '%-4s | %8s us %8s ms %6s MiB | %8s us %8s ms %6s MiB | %s\n' \
        "$run" "$a_us" "$ap" "$a_mib" "$r_us" "$rp" "$r_mib" "$ratio"
done <"$work/results"
mapfile -t ratios < <(cut -d' ' -f8 "$work/results")
mapfile -t periods < <(cut -d' ' -f3 "$work/results")
ratio_median=$(median "${ratios[@]}")
period_median=$(median "${periods[@]}")
printf 'median CPU ratio %s (budget at most %s); median announcer period %s ms (budget %s to %s ms)\n' \
    "$ratio_median" "$MAX_RATIO" "$period_median" "$MIN_PERIOD_MS" "$MAX_PERIOD_MS"
awk -v r="$ratio_median" -v p="$period_median" -v max="$MAX_RATIO" -v lo="$MIN_PERIOD_MS" -v hi="$MAX_PERIOD_MS" \
    'BEGIN { exit !(r <= max && p >= lo && p <= hi) }' || { echo "OVER BUDGET"; exit 1; }
echo "within budget"
