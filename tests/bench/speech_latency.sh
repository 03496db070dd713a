#!/usr/bin/env bash
# Latency from a pointer move to its text reaching Speech Dispatcher's output
# module, under a private X server and the test Speech Dispatcher.
#
# Usage: speech_latency.sh <pointer_herald> [MOVES]
# Prints the median and 95th percentile; exits 1 when either is over budget
# (median 60 ms, 95th percentile 80 ms).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../e2e/lib/scratch.sh
source "$here/../e2e/lib/scratch.sh"
# shellcheck source=../e2e/lib/program.sh
source "$here/../e2e/lib/program.sh"
# shellcheck source=../e2e/lib/xvfb.sh
source "$here/../e2e/lib/xvfb.sh"
# shellcheck source=../e2e/lib/speechd.sh
source "$here/../e2e/lib/speechd.sh"
[ $# -ge 1 ] || usage "<pointer_herald> [MOVES]"
use_program "$1"
moves=${2:-60}
readonly BUDGET_MEDIAN_MS=60 BUDGET_P95_MS=80

make_scratch_dir pointer_herald-latency
start_xvfb
on_exit stop_speechd
start_speechd "$work/speechd" || fail "could not start speech-dispatcher"
move_pointer 0 0
launch_program "$program"
sleep 1.5
kill -0 "$program_pid" 2>/dev/null || fail "the program ended: $(cat "$work/err")"

# Each move at a random phase of the 50 ms polling loop, far enough apart that
# each is spoken on its own. The move is timed when xdotool returns: most of
# its run is its own start-up, before it moves the pointer, and it has moved
# the pointer (and flushed that to the X server) when it ends.
: >"$work/moves"
: >"$work/xdotool"
for i in $(seq 1 "$moves"); do
    sleep "0.$((200 + RANDOM % 50))"
    before=$(date +%s.%N)
    move_pointer 101 $((200 + i))
    after=$(date +%s.%N)
    echo "$after" >>"$work/moves"
    echo "$before $after" >>"$work/xdotool"
    wait_for_spoken "$i" || fail "move $i was not spoken: $(spoken_texts | tail -n 3)"
done

# Both files are "<epoch seconds> ..."; the i-th move gives "101, 200+i".
mapfile -t latencies < <(
    paste -d' ' "$work/moves" "$SPEECHD_SPOKEN" |
        awk '{ printf "%.3f\n", ($2 - $1) * 1000 }' | sort -n
)
[ "${#latencies[@]}" -eq "$moves" ] || fail "expected $moves texts, got ${#latencies[@]}"
[ "$(spoken_texts)" = "$(for i in $(seq 1 "$moves"); do echo "101, $((200 + i))"; done)" ] ||
    fail "the texts spoken differ from the moves"

percentile() {  # P: nearest-rank percentile of the sorted latencies
    local rank=$(((${#latencies[@]} * $1 + 99) / 100))
    echo "${latencies[$((rank - 1))]}"
}
median=$(percentile 50)
p95=$(percentile 95)
echo "moves: $moves  median: $median ms  p95: $p95 ms  min: ${latencies[0]} ms  max: ${latencies[-1]} ms"
echo "xdotool runs (not counted): median $(awk '{ printf "%.1f\n", ($2 - $1) * 1000 }' "$work/xdotool" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }') ms"
echo "budget: median <= $BUDGET_MEDIAN_MS ms, p95 <= $BUDGET_P95_MS ms"
awk -v m="$median" -v p="$p95" -v bm="$BUDGET_MEDIAN_MS" -v bp="$BUDGET_P95_MS" \
    'BEGIN { exit !(m <= bm && p <= bp) }' || { echo "over budget" >&2; exit 1; }
echo "within budget"
