# shellcheck shell=bash
# work is set by make_scratch_dir (scratch.sh).
# shellcheck disable=SC2154
# Shared by the benchmark scripts (source it after scratch.sh): what a running
# process costs, read from /proc and from the kernel's system-call tracepoints
# (perf trace), which add no stop to the traced thread.
#
#   cpu_ns PID              nanoseconds on a CPU, summed over its live threads.
#   peak_rss_kib PID        its peak resident memory (VmHWM), in KiB.
#   rss_kib PID             its resident memory now (VmRSS), in KiB.
#   trace_waits OUT SECONDS PID...
#                           records for SECONDS the system calls of each
#                           PID's main thread that block for 20 ms or more (a
#                           poll loop's waits: nothing else on that thread
#                           takes so long at rest) into OUT.PID, all at once.
#   mean_period_ms FILE     "CYCLES MEAN_MS" of the waits recorded in FILE:
#                           the mean time from one wait's end to the next's.
#   median VALUE...         the median of the numbers given.

cpu_ns() {
    local total=0 ns _rest file
    for file in /proc/"$1"/task/*/schedstat; do
        read -r ns _rest <"$file" 2>/dev/null || continue
        total=$((total + ns))
    done
    echo "$total"
}

peak_rss_kib() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }
rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

trace_waits() {
    local out=$1 seconds=$2 pid tracers=()
    shift 2
    command -v perf >/dev/null || fail "perf is not installed (Debian: linux-perf)"
    for pid in "$@"; do
        perf trace --duration 20 -t "$pid" -o "$out.$pid" >"$out.$pid.err" 2>&1 &
        tracers+=($!)
    done
    sleep "$seconds"
    kill -INT "${tracers[@]}" 2>/dev/null || true
    wait "${tracers[@]}" 2>/dev/null || true
    for pid in "$@"; do
        [ -s "$out.$pid" ] || fail "perf trace recorded no waits of $pid: $(cat "$out.$pid.err")"
    done
}

# perf trace prints "START ( DURATION ms): ..." with START in ms.
mean_period_ms() {
    awk '
        match($0, /^ *[0-9.]+ \( *[0-9.]+ ms\)/) {
            split(substr($0, RSTART, RLENGTH), f, /[ ()]+/)
            end = f[2] + f[3]
            if (n == 0) first = end
            last = end
            n++
        }
        END {
            if (n < 2) { print 0, 0; exit }
            printf "%d %.3f\n", n - 1, (last - first) / (n - 1)
        }' "$1"
}

median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END {
        if (NR == 0) exit 1
        if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2
    }'
}
