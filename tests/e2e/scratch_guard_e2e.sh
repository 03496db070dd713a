#!/usr/bin/env bash
# The guard of tests/e2e/lib/scratch.sh (on_kill) signals no process but its
# own: not one that has ended, whose id the system may have given to another
# process since. Each case runs a small script that starts a guard, under
# strace, which shows every kill(2) of the script and of the guard; a kill
# that finds no process (ESRCH) is one that could have reached a stranger. The
# guard is gone when the script has ended.
#
# Usage: scratch_guard_e2e.sh
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/scratch.sh
source "$here/lib/scratch.sh"
[ $# -eq 0 ] || usage ""
command -v strace >/dev/null || fail "strace is not installed"

# Generous: a busy machine, and strace slows every process it follows.
readonly CASE_TIMEOUT=60

make_scratch_dir pointer_herald-scratch-guard-e2e
tracer=''
tracer_started=''
stop_tracer() {
    if [ -n "$tracer" ] && still_running "$tracer" "$tracer_started"; then kill "$tracer"; fi
}
on_exit stop_tracer

# The guard looks at the script through cat (process_start_time). This one
# writes down what it was asked to read and takes a second, so that the
# script can catch the guard in the middle of a look, as a busy machine may.
mkdir "$work/bin"
# shellcheck disable=SC2016 # expanded by the stand-in as it runs
printf '#!/bin/sh\necho "$*" >>"$CAT_CALLS"\nsleep 1\nexec %q "$@"\n' "$(command -v cat)" >"$work/bin/cat"
chmod +x "$work/bin/cat"

# Each case: its name, then the script's body after it has sourced scratch.sh
# and started its guard (guard_pid), with "calls" the file cat writes to and
# "wait_until COMMAND": a wait of at most 30 s until COMMAND succeeds.
# shellcheck disable=SC2016 # the bodies expand as the script runs
guard_cases=(
    "told to stop while it looks at the script (the script's own exit)"
    '# The script looks at itself once as it starts the guard; from its second
# look on, a wait lies behind the guard.
guard_in_second_look() { [ "$(grep -cx "/proc/$$/stat" "$calls")" -ge 3 ]; }
wait_until guard_in_second_look'
    "told to stop after it has ended (a killed guard, its id free)"
    'kill -KILL "$guard_pid"
guard_gone() { [ ! -e "/proc/$guard_pid" ]; }
wait_until guard_gone'
)

for ((i = 0; i < ${#guard_cases[@]}; i += 2)); do
    case_name="guard ${guard_cases[i]}"
    rm -rf "$work/case"
    mkdir "$work/case"
    calls="$work/case/cat-calls"
    cat >"$work/case/script.sh" <<EOF
source $(printf '%q' "$here/lib/scratch.sh")
wait_until() {
    local deadline=\$((SECONDS + 30))
    until "\$@"; do
        [ "\$SECONDS" -lt "\$deadline" ] || fail "timed out waiting for: \$*"
        sleep 0.05
    done
}
TMPDIR=$(printf '%q' "$work/case") make_scratch_dir scratch
calls=$(printf '%q' "$calls")
: >"\$calls"
PATH=$(printf '%q' "$work/bin"):\$PATH CAT_CALLS=\$calls on_kill true
echo "\$guard_pid" >$(printf '%q' "$work/case/guard")
${guard_cases[i + 1]}
EOF
    strace -f -qq -e trace=kill -e signal=none -o "$work/case/trace" \
        bash "$work/case/script.sh" >"$work/case/out" 2>&1 &
    tracer=$!
    tracer_started=$(process_start_time "$tracer")
    deadline=$((SECONDS + CASE_TIMEOUT))
    while kill -0 "$tracer" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] ||
            fail "the script or its guard did not end within $CASE_TIMEOUT s; output: $(cat "$work/case/out")"
        sleep 0.1
    done
    status=0
    wait "$tracer" || status=$?
    tracer=
    [ "$status" -eq 0 ] || fail "the script ended with status $status; output: $(cat "$work/case/out")"
    ! grep -F ESRCH "$work/case/trace" ||
        fail "a signal went to a process that had ended (lines above); all kills: $(cat "$work/case/trace")"
    # strace ends with the guard's end, before its parent takes its status.
    guard=$(cat "$work/case/guard")
    while [ -n "$(process_start_time "$guard")" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the guard (process $guard) still runs"
        sleep 0.1
    done
    ! compgen -G "$work/case/scratch-*" >/dev/null || fail "the scratch folder is left"
    echo "ok: $case_name: no signal to a process that had ended"
done
case_name=

echo "scratch_guard_e2e: all checks passed"
