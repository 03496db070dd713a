#!/usr/bin/env bash
# Resource use of the Linux build with the pointer at rest, under a private X
# server and with no speech service to talk to:
#   - CPU time per poll cycle     (budget: at most 50 us)
#   - mean poll cycle period      (budget: 50 to 52 ms)
#   - peak resident memory        (budget: under 10 MiB)
# Two runs of BENCH_SECONDS (default 20) each: an untraced one for CPU time and
# memory, and one under strace that timestamps the polling loop's waits for
# the period. Exits 1 when a budget is exceeded. Then runs speech_latency.sh
# from this folder, when there is one, with the same argument.
#
# Usage: benchmark.sh <linux pointer_herald>
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../e2e/lib/scratch.sh
source "$here/../e2e/lib/scratch.sh"
# shellcheck source=../e2e/lib/program.sh
source "$here/../e2e/lib/program.sh"
# shellcheck source=../e2e/lib/xvfb.sh
source "$here/../e2e/lib/xvfb.sh"
# shellcheck source=lib/measure.sh
source "$here/lib/measure.sh"
# shellcheck source=../e2e/lib/speechd.sh
source "$here/../e2e/lib/speechd.sh"
[ $# -eq 1 ] || usage "<linux pointer_herald>"
use_program "$1"
command -v strace >/dev/null || fail "strace is not installed"

readonly SECONDS_AT_REST=${BENCH_SECONDS:-20}
readonly START_TIMEOUT=30
readonly EXIT_TIMEOUT=15
# Start-up is not measured: the loop runs this long before the clock starts.
readonly WARM_UP=1

readonly MAX_CPU_US=50
readonly MIN_PERIOD_MS=50
readonly MAX_PERIOD_MS=52
readonly MAX_RSS_MIB=10

make_scratch_dir pointer_herald-bench
start_xvfb

# No server listens there, and none is autospawned (speechd.sh).
export SPEECHD_ADDRESS="unix_socket:$work/no-speech-dispatcher.sock"

now_ns() { date +%s%N; }

move_pointer 640 480

# --- Untraced run: CPU time and peak memory ----------------------------------
launch_program "$program"
pid=$program_pid
wait_until_polling "$pid" "$START_TIMEOUT"
sleep "$WARM_UP"
cpu_start=$(cpu_ns "$pid")
time_start=$(now_ns)
sleep "$SECONDS_AT_REST"
cpu_end=$(cpu_ns "$pid")
time_end=$(now_ns)
rss_peak_kib=$(peak_rss_kib "$pid")
kill -INT "$pid"
wait_for_exit "$EXIT_TIMEOUT"
[ "$exit_status" -eq 0 ] || fail "the untraced run ended with status $exit_status after Ctrl+C: $(cat "$work/err")"
[ -n "$rss_peak_kib" ] || fail "no VmHWM in /proc/$pid/status"

# --- Traced run: the period of the polling loop ------------------------------
# Only the main thread, which runs the loop, is traced: following the helpers
# a back-end may start would slow the run down far more than it measures.
launch_program strace -ttt -e trace=clock_nanosleep -o "$work/trace" "$program"
tracer=$program_pid
traced=
deadline=$((SECONDS + START_TIMEOUT))
while [ -z "$traced" ]; do
    # strace forks short-lived probes of its own before it starts the
    # program: take the child that runs the program.
    traced=
    for child in $(cat "/proc/$tracer/task/$tracer/children" 2>/dev/null || true); do
        [ "$(readlink "/proc/$child/exe" 2>/dev/null || true)" = "$program" ] && traced=$child
    done
    [ -n "$traced" ] && break
    kill -0 "$tracer" 2>/dev/null || fail "strace ended early: $(cat "$work/err")"
    [ "$SECONDS" -lt "$deadline" ] || fail "strace did not start the program within $START_TIMEOUT s"
    sleep 0.05
done
wait_until_polling "$traced" "$START_TIMEOUT"
sleep "$((SECONDS_AT_REST + WARM_UP))"
kill -INT "$traced"
wait_for_exit "$EXIT_TIMEOUT"
[ "$exit_status" -eq 0 ] || fail "the traced run ended with status $exit_status after Ctrl+C: $(cat "$work/err")"

# The loop's waits: clock_nanosleep calls on the monotonic clock to an
# absolute deadline. Their start times, after the warm-up, give the
# period; the first cycles (start-up, warm-up) are left out.
read -r cycles_traced period_ms < <(awk -v warm="$WARM_UP" '
    /^[0-9.]+ clock_nanosleep\(CLOCK_MONOTONIC, TIMER_ABSTIME,/ {
        t = $1 + 0
        if (first == "") first = t
        if (t - first < warm) next
        if (n == 0) start = t
        last = t
        n++
    }
    END {
        if (n < 2) { print 0, 0; exit }
        printf "%d %.3f\n", n - 1, (last - start) * 1000 / (n - 1)
    }' "$work/trace")
[ "$cycles_traced" -gt 0 ] || fail "no polling-loop waits in the trace: $(head -n 5 "$work/trace")"

# --- Figures -----------------------------------------------------------------
read -r elapsed_s cpu_ms cycles cpu_us rss_mib < <(awk \
    -v c0="$cpu_start" -v c1="$cpu_end" -v t0="$time_start" -v t1="$time_end" \
    -v period="$period_ms" -v rss="$rss_peak_kib" 'BEGIN {
        elapsed = (t1 - t0) / 1e9
        cpu = (c1 - c0) / 1e6
        cycles = elapsed * 1000 / period
        printf "%.3f %.3f %.0f %.2f %.2f\n", elapsed, cpu, cycles, cpu * 1000 / cycles, rss / 1024
    }')

verdict() { awk -v ok="$1" 'BEGIN { print (ok ? "ok" : "OVER BUDGET") }'; }
cpu_ok=$(awk -v v="$cpu_us" -v max="$MAX_CPU_US" 'BEGIN { print (v <= max) }')
period_ok=$(awk -v v="$period_ms" -v lo="$MIN_PERIOD_MS" -v hi="$MAX_PERIOD_MS" 'BEGIN { print (v >= lo && v <= hi) }')
rss_ok=$(awk -v v="$rss_mib" -v max="$MAX_RSS_MIB" 'BEGIN { print (v < max) }')

echo "pointer_herald at rest: ${elapsed_s} s untraced (${cpu_ms} ms CPU, ~${cycles} cycles), ${cycles_traced} cycles traced"
printf '%-24s %12s   %-14s %s\n' "measure" "value" "budget" "verdict"
printf '%-24s %9s us   %-14s %s\n' "CPU time per poll cycle" "$cpu_us" "<= $MAX_CPU_US us" "$(verdict "$cpu_ok")"
printf '%-24s %9s ms   %-14s %s\n' "mean poll cycle period" "$period_ms" "$MIN_PERIOD_MS..$MAX_PERIOD_MS ms" "$(verdict "$period_ok")"
printf '%-24s %8s MiB   %-14s %s\n' "peak resident memory" "$rss_mib" "< $MAX_RSS_MIB MiB" "$(verdict "$rss_ok")"

status=0
[ "$cpu_ok" = 1 ] && [ "$period_ok" = 1 ] && [ "$rss_ok" = 1 ] || status=1

if [ -f "$here/speech_latency.sh" ]; then
    echo
    bash "$here/speech_latency.sh" "$1" || status=1
fi
exit "$status"
