#!/usr/bin/env bash
# End to end on Linux: under a private X server the announcer polls the pointer,
# lives through pointer moves, stops in order on Ctrl+C (SIGINT), ignores its
# command-line arguments, and refuses to start without a display.
#
# Usage: linux_announcer_e2e.sh <pointer_herald>
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: $0 <pointer_herald>" >&2
    exit 2
fi
program=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/xvfb.sh
source "$here/lib/xvfb.sh"
[ -x "$program" ] || fail "no program at $program"

readonly START_TIMEOUT=20
readonly EXIT_TIMEOUT=10

work=$(mktemp -d "${TMPDIR:-/tmp}/pointer_herald-e2e-XXXXXX")
program_pid=
cleanup() {
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
        kill -KILL "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
    fi
    stop_xvfb || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

start_xvfb
# start_xvfb installs its own EXIT trap; ours stops Xvfb too.
trap cleanup EXIT

# Never reach a speech service of the machine running the tests.
export SPEECHD_ADDRESS="unix_socket:$work/no-speech-dispatcher.sock"

# The system-call number of clock_nanosleep, the wait of the polling loop.
case "$(uname -m)" in
    x86_64) sleep_syscall=230 ;;
    aarch64 | riscv64) sleep_syscall=115 ;;
    *) sleep_syscall= ;;
esac

start_program() {
    : >"$work/out"
    : >"$work/err"
    "$program" "$@" </dev/null >"$work/out" 2>"$work/err" &
    program_pid=$!
}

# Waits until the program sits in the polling loop's wait (seen twice, a poll
# period apart), or, where the system call cannot be read, gives it a second.
wait_until_polling() {
    local deadline=$((SECONDS + START_TIMEOUT)) seen=0 call
    while [ "$seen" -lt 2 ]; do
        kill -0 "$program_pid" 2>/dev/null ||
            fail "the program ended during start-up; stderr: $(cat "$work/err")"
        [ "$SECONDS" -lt "$deadline" ] || fail "the program did not reach its polling loop within $START_TIMEOUT s"
        call=$(cut -d' ' -f1 "/proc/$program_pid/syscall" 2>/dev/null || true)
        if [ -z "$sleep_syscall" ] || ! [[ "$call" =~ ^[0-9]+$ ]]; then
            sleep 1
            return 0
        fi
        if [ "$call" = "$sleep_syscall" ]; then seen=$((seen + 1)); else seen=0; fi
        sleep 0.07
    done
}

# Waits at most $1 seconds for the program to end; sets exit_status.
wait_for_exit() {
    local deadline=$((SECONDS + $1))
    while kill -0 "$program_pid" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the program did not end within $1 s"
        sleep 0.05
    done
    exit_status=0
    wait "$program_pid" || exit_status=$?
    program_pid=
}

# One whole run under the display: start, moves, rest, Ctrl+C. $1 names the
# run in messages; the rest are the program's arguments.
run_and_interrupt() {
    local run=$1
    shift
    move_pointer 10 10
    start_program "$@"
    wait_until_polling
    move_pointer 101 200
    sleep 0.2
    move_pointer 1919 1079
    sleep 0.2
    kill -0 "$program_pid" 2>/dev/null || fail "$run: the program ended while the pointer moved; stderr: $(cat "$work/err")"
    kill -INT "$program_pid"
    wait_for_exit "$EXIT_TIMEOUT"
    [ "$exit_status" -eq 0 ] || fail "$run: Ctrl+C in the polling loop gave exit status $exit_status, expected 0; stderr: $(cat "$work/err")"
    # Back-ends that cannot reach their speech service say so on standard
    # output at start-up; the orderly stop is its last line, said once.
    if [ "$(tail -n 1 "$work/out")" != "Terminating." ] ||
        [ "$(grep -c '^Terminating\.$' "$work/out")" -ne 1 ]; then
        fail "$run: standard output does not end in one 'Terminating.': '$(cat "$work/out")'"
    fi
}

# Start-up without a display. $1 names the run; the rest are arguments.
run_without_display() {
    local run=$1
    shift
    (
        unset DISPLAY
        exec "$program" "$@" </dev/null >"$work/out" 2>"$work/err"
    ) &
    program_pid=$!
    wait_for_exit "$EXIT_TIMEOUT"
    [ "$exit_status" -eq 1 ] || fail "$run: exit status $exit_status, expected 1"
    ! grep -q "Terminating" "$work/out" || fail "$run: a failed start-up said 'Terminating.'"
    grep -q "pointer_herald: .*display" "$work/err" ||
        fail "$run: no report of the missing display on standard error: '$(cat "$work/err")'"
}

run_and_interrupt "no arguments"
# Arguments are not options: none of these changes anything.
run_and_interrupt "with arguments" --help -v --version extra "two words"

run_without_display "no display"
run_without_display "no display, with arguments" --display=:0 --help

echo "linux_announcer_e2e: all checks passed"
