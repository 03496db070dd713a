# shellcheck shell=bash
# work is set by make_scratch_dir (scratch.sh).
# shellcheck disable=SC2154
# Shared by the end-to-end and benchmark scripts (source it after scratch.sh):
# the program under test, run in the background with its standard output and
# standard error in $work/out and $work/err (work: see make_scratch_dir).
#
#   use_program PATH        sets program to PATH, made absolute; fails unless
#                           it is an executable file.
#   launch_program COMMAND [ARG...]
#                           empties $work/out and $work/err and starts COMMAND
#                           (a program or a shell function that execs one) in
#                           the background, stdin from /dev/null; sets
#                           program_pid. A program still running when the
#                           script exits is killed (stop_program).
#   stop_program            kills the running program (SIGKILL) and waits for it.
#   wait_for_exit SECONDS   waits at most SECONDS for the program to end (else
#                           fails); sets exit_status and clears program_pid.
#                           It looks every PROGRAM_EXIT_POLL seconds (0.05).
#   wait_until_polling PID SECONDS FALLBACK
#                           waits at most SECONDS until process PID sits in the
#                           polling loop's wait (seen twice, a poll period
#                           apart); fails if it ends first. Where the system
#                           call cannot be read, waits FALLBACK seconds instead.

program_pid=
program_stop_registered=

use_program() {
    program=$(realpath "$1")
    [ -x "$program" ] || fail "no program at $program"
}

launch_program() {
    if [ -z "$program_stop_registered" ]; then
        on_exit stop_program
        program_stop_registered=1
    fi
    : >"$work/out"
    : >"$work/err"
    "$@" </dev/null >"$work/out" 2>"$work/err" &
    program_pid=$!
}

stop_program() {
    if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
        kill -KILL "$program_pid" 2>/dev/null || true
        wait "$program_pid" 2>/dev/null || true
    fi
    program_pid=
}

# shellcheck disable=SC2034 # exit_status is read by the sourcing script
wait_for_exit() {
    local deadline=$((SECONDS + $1))
    while kill -0 "$program_pid" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the program did not end within $1 s"
        sleep "${PROGRAM_EXIT_POLL:-0.05}"
    done
    exit_status=0
    wait "$program_pid" || exit_status=$?
    program_pid=
}

# The system-call number of clock_nanosleep, the wait of the polling loop.
case "$(uname -m)" in
    x86_64) sleep_syscall=230 ;;
    aarch64 | riscv64) sleep_syscall=115 ;;
    *) sleep_syscall= ;;
esac

wait_until_polling() {
    local pid=$1 limit=$2 fallback=$3 deadline=$((SECONDS + $2)) seen=0 call
    while [ "$seen" -lt 2 ]; do
        kill -0 "$pid" 2>/dev/null ||
            fail "the program ended during start-up; stderr: $(cat "$work/err")"
        [ "$SECONDS" -lt "$deadline" ] || fail "the program did not reach its polling loop within $limit s"
        call=$(cut -d' ' -f1 "/proc/$pid/syscall" 2>/dev/null || true)
        if [ -z "$sleep_syscall" ] || ! [[ "$call" =~ ^[0-9]+$ ]]; then
            sleep "$fallback"
            return 0
        fi
        if [ "$call" = "$sleep_syscall" ]; then seen=$((seen + 1)); else seen=0; fi
        sleep 0.07
    done
}
