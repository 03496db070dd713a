# shellcheck shell=bash
# work and program_pid are set by scratch.sh and program.sh.
# shellcheck disable=SC2154
# Shared by the end-to-end scripts that read the call logs of the fake client
# libraries (source it after program.sh): one line per call.
#
#   log_lines LOG           the number of lines in LOG (0 while it is missing).
#   wait_for_log_lines LOG N SECONDS
#                           waits at most SECONDS until LOG holds N lines;
#                           fails if the program ends first.
#   wait_for_call LOG LINE SECONDS
#                           waits at most SECONDS until LOG holds LINE.
#   expect_calls_from LOG FIRST LINE...
#                           fails unless LOG, from line FIRST on, holds exactly
#                           the LINEs (none: nothing from there on).
#   expect_no_calls LOG     fails unless LOG is missing or empty.

log_lines() {
    if [ -f "$1" ]; then wc -l <"$1"; else echo 0; fi
}

wait_for_log_lines() {
    local log=$1 want=$2 deadline=$((SECONDS + $3))
    while [ "$(log_lines "$log")" -lt "$want" ]; do
        kill -0 "$program_pid" 2>/dev/null || fail "the program ended early; stderr: $(cat "$work/err")"
        [ "$SECONDS" -lt "$deadline" ] ||
            fail "waited $3 s for $want lines in $(basename "$log"); it holds: $(cat "$log" 2>/dev/null)"
        sleep 0.1
    done
}

wait_for_call() {
    local log=$1 line=$2 deadline=$((SECONDS + $3))
    until [ -f "$log" ] && grep -Fxq -- "$line" "$log"; do
        kill -0 "$program_pid" 2>/dev/null || fail "the program ended early; stderr: $(cat "$work/err")"
        [ "$SECONDS" -lt "$deadline" ] ||
            fail "waited $3 s for '$line' in $(basename "$log"); it holds: $(cat "$log" 2>/dev/null)"
        sleep 0.1
    done
}

expect_calls_from() {
    local log=$1 first=$2
    shift 2
    local expected actual=""
    expected=$(printf '%s\n' "$@")
    [ $# -gt 0 ] || expected=""
    [ -f "$log" ] && actual=$(tail -n +"$first" "$log")
    [ "$actual" = "$expected" ] ||
        fail "$(basename "$log") from line $first:"$'\n'"$actual"$'\n'"expected:"$'\n'"$expected"
}

expect_no_calls() {
    [ ! -s "$1" ] || fail "$(basename "$1") was called: $(cat "$1")"
}
