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
#                           (wait_for_process_exit; exit_code.sh replaces it with one
#                           that takes the exit code from Windows.)
#   wait_until_polling PID SECONDS
#                           waits at most SECONDS until process PID (a native
#                           Linux program) sits in the polling loop's own wait:
#                           its main thread blocked in clock_nanosleep on the
#                           monotonic clock with an absolute deadline, which
#                           nothing before the loop uses. Fails if it ends
#                           first or its system call cannot be read.
#   wait_for_cycles PID SECONDS
#                           waits at most SECONDS until process PID (a native
#                           Linux program in its polling loop) has gone through
#                           whole cycles since the call: its main thread has
#                           blocked at least 10 more times (its voluntary
#                           context switches: each cycle blocks in its wait and
#                           in the pointer's reading) and sits in the polling
#                           wait again. A reading begun after the call has then
#                           been taken.
#   wait_until_blocked_elsewhere PID SECONDS
#                           waits at most SECONDS until the main thread of PID
#                           is blocked in a system call other than the polling
#                           loop's wait (a speech call that does not return).
#   send_interrupt PID SECONDS
#                           sends SIGINT (Ctrl+C) and waits at most SECONDS
#                           until the process has taken it (no SIGINT pending),
#                           so that a second one cannot merge with it.
#                           (deliver_interrupt; exit_code.sh replaces it with one
#                           that first has the program's exit code held.)
#   stdout_text             the program's standard output (wine.sh replaces it
#                           with one that drops the console's carriage returns).
#   expect_orderly_stop LABEL
#                           waits at most EXIT_TIMEOUT seconds for the program
#                           to end (wait_for_exit) and fails, naming LABEL,
#                           unless it ended with status 0 and standard output
#                           exactly "Terminating.": the stop after a Ctrl+C.
#   stop_with_ctrl_c LABEL  sends Ctrl+C (send_interrupt, EXIT_TIMEOUT) and
#                           expects the orderly stop (expect_orderly_stop).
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

wait_for_exit() { wait_for_process_exit "$@"; }

# shellcheck disable=SC2034 # exit_status is read by the sourcing script
wait_for_process_exit() {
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

# The main thread's system call: "NUMBER ARG1 ARG2 ...", "running", or
# nothing once the process has gone.
main_thread_syscall() {
    cat "/proc/$1/syscall" 2>/dev/null || true
}

# True when the call is the polling loop's wait: clock_nanosleep with
# CLOCK_MONOTONIC (1) and TIMER_ABSTIME (1).
is_polling_wait() {
    local number arg1 arg2
    read -r number arg1 arg2 _ <<<"$1"
    [ "$number" = "$sleep_syscall" ] && [ "$arg1" = 0x1 ] && [ "$arg2" = 0x1 ]
}

# Fails the script unless the system call of PID can be read here.
require_syscall_view() {
    [ -n "$sleep_syscall" ] || fail "cannot recognise the polling wait on $(uname -m)"
    [ -r "/proc/$1/syscall" ] || fail "cannot read /proc/$1/syscall (no permission to trace the program?)"
}

wait_until_polling() {
    local pid=$1 limit=$2 deadline=$((SECONDS + $2)) call
    require_syscall_view "$pid"
    while :; do
        kill -0 "$pid" 2>/dev/null ||
            fail "the program ended during start-up; stderr: $(cat "$work/err")"
        call=$(main_thread_syscall "$pid")
        is_polling_wait "$call" && return 0
        [ "$SECONDS" -lt "$deadline" ] || fail "the program did not reach its polling loop within $limit s (last system call: $call)"
        sleep 0.02
    done
}

# How many times the main thread of PID has blocked; nothing once it has gone.
voluntary_switches() {
    awk '$1 == "voluntary_ctxt_switches:" { print $2 }' "/proc/$1/task/$1/status" 2>/dev/null || true
}

wait_for_cycles() {
    local pid=$1 limit=$2 deadline=$((SECONDS + $2)) start now
    require_syscall_view "$pid"
    start=$(voluntary_switches "$pid")
    [ -n "$start" ] || fail "cannot read how often the program's main thread blocked"
    while :; do
        kill -0 "$pid" 2>/dev/null || fail "the program ended; stderr: $(cat "$work/err")"
        now=$(voluntary_switches "$pid")
        if [ "${now:-0}" -ge $((start + 10)) ] && is_polling_wait "$(main_thread_syscall "$pid")"; then
            return 0
        fi
        [ "$SECONDS" -lt "$deadline" ] || fail "the program did not go on polling within $limit s"
        sleep 0.02
    done
}

wait_until_blocked_elsewhere() {
    local pid=$1 limit=$2 deadline=$((SECONDS + $2)) call
    require_syscall_view "$pid"
    while :; do
        kill -0 "$pid" 2>/dev/null || fail "the program ended; stderr: $(cat "$work/err")"
        call=$(main_thread_syscall "$pid")
        if [[ "$call" =~ ^[0-9]+\  ]] && ! is_polling_wait "$call"; then
            return 0
        fi
        [ "$SECONDS" -lt "$deadline" ] || fail "the program was not blocked in a call within $limit s (last system call: $call)"
        sleep 0.02
    done
}

# True while SIGINT (bit 2 of the masks) is pending for the process or one of
# its threads.
sigint_pending() {
    local pid=$1 mask task
    for task in "/proc/$pid/status" /proc/"$pid"/task/*/status; do
        [ -r "$task" ] || continue
        while read -r key mask; do
            case "$key" in
                SigPnd: | ShdPnd:)
                    (((0x$mask & 0x2) != 0)) && return 0
                    ;;
            esac
        done <"$task"
    done
    return 1
}

send_interrupt() { deliver_interrupt "$@"; }

deliver_interrupt() {
    local pid=$1 limit=$2 deadline=$((SECONDS + $2))
    kill -INT "$pid"
    while kill -0 "$pid" 2>/dev/null && sigint_pending "$pid"; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the program did not take Ctrl+C within $limit s"
        sleep 0.02
    done
}

stdout_text() { cat "$work/out"; }

expect_orderly_stop() {
    wait_for_exit "$EXIT_TIMEOUT"
    [ "$exit_status" -eq 0 ] || fail "$1: Ctrl+C gave exit status $exit_status, expected 0; stdout: '$(stdout_text)'; stderr: $(cat "$work/err")"
    [ "$(stdout_text)" = "Terminating." ] ||
        fail "$1: standard output was '$(stdout_text)', expected 'Terminating.'"
}

stop_with_ctrl_c() {
    send_interrupt "$program_pid" "$EXIT_TIMEOUT"
    expect_orderly_stop "$1"
}
