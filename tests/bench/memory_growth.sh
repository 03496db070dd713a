#!/usr/bin/env bash
# Whether the announcer's memory grows while it speaks: the pointer is moved
# without pause (xdotool, a new position about every 50 ms) for
# MEMORY_MINUTES (default 10) minutes, and the announcer's resident memory
# after the first minute is compared with its resident memory at the end.
# The budget is a growth of at most 1 MiB. Prints the resident memory at each
# minute; exits 1 when the budget is missed or nothing was spoken.
#
# Usage: memory_growth.sh MODE BUILD_DIR   (MODE: see lib/announcer_setup.sh)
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

readonly MINUTES=${MEMORY_MINUTES:-10}
readonly MAX_GROWTH_KIB=1024
readonly START_TIMEOUT=90
readonly EXIT_TIMEOUT=30

make_scratch_dir pointer_herald-memory
start_xvfb
setup_announcer "$mode" "$2"

# One minute of movement: 1200 steps along a path that never stands still.
minute_of_moves() {
    local i args=()
    for ((i = 0; i < 1200; i++)); do
        args+=(mousemove $((100 + i % 600)) $((100 + (i / 600) * 300 + i % 7)) sleep 0.05)
    done
    xdotool "${args[@]}"
}

mover_pid=
stop_mover() {
    if [ -n "$mover_pid" ]; then
        kill -- "-$mover_pid" 2>/dev/null || true
        wait "$mover_pid" 2>/dev/null || true
    fi
    mover_pid=
}
on_exit stop_mover

move_pointer 50 50
launch_program "${announcer[@]}"
pid=$program_pid
deadline=$((SECONDS + START_TIMEOUT))
until [ "$(speech_so_far)" != 0 ]; do
    kill -0 "$pid" 2>/dev/null || fail "the announcer ended during start-up: $(cat "$work/err")"
    [ "$SECONDS" -lt "$deadline" ] || fail "the announcer said nothing within $START_TIMEOUT s"
    sleep 0.1
done

# In a process group of its own, so that stopping it stops its xdotool too.
setsid bash -c "$(declare -f minute_of_moves); while :; do minute_of_moves; done" >/dev/null 2>&1 &
mover_pid=$!

echo "announcer ($mode), pointer moving for $MINUTES minutes"
printf '%-7s %12s %16s\n' "minute" "RSS (KiB)" "speech so far"
started=$SECONDS
for minute in $(seq 1 "$MINUTES"); do
    while [ $((SECONDS - started)) -lt $((minute * 60)) ]; do
        kill -0 "$pid" 2>/dev/null || fail "the announcer ended in minute $minute: $(cat "$work/err")"
        sleep 1
    done
    rss=$(rss_kib "$pid")
    [ "$minute" -eq 1 ] && first_rss=$rss
    [ "$minute" -eq 1 ] && first_speech=$(speech_so_far)
    printf '%-7s %12s %16s\n' "$minute" "$rss" "$(speech_so_far)"
done
last_rss=$rss
last_speech=$(speech_so_far)
stop_mover

kill -INT "$pid"
wait_for_exit "$EXIT_TIMEOUT"
[ "$exit_status" -eq 0 ] || fail "the announcer ended with status $exit_status after Ctrl+C: $(cat "$work/err")"

awk -v a="$first_speech" -v b="$last_speech" 'BEGIN { exit !(b > a) }' ||
    fail "nothing was spoken after the first minute ($first_speech, then $last_speech)"
growth=$((last_rss - first_rss))
echo "growth from minute 1 to minute $MINUTES: $growth KiB (budget at most $MAX_GROWTH_KIB KiB)"
[ "$growth" -le "$MAX_GROWTH_KIB" ] || { echo "OVER BUDGET"; exit 1; }
echo "within budget"
