# shellcheck shell=bash
# Shared by the test command (source it): the processes a test run started,
# told apart from every other process on the machine, other runs of the test
# command among them, by a mark in their environment, which every process
# the run starts inherits (CTest kills a test that times out with all its
# children, but not a daemon that left them, such as a Wine server or a
# speech server that a client library started).
#
#   mark_suite_processes    exports PH_TEST_RUN, a value of this run's own.
#   suite_processes         the ids of the live processes that carry it,
#                           other than this shell.
#   check_no_leftovers WHAT waits up to 30 s for the marked processes to end;
#                           any still running are reported on standard error
#                           (id, name and command line) as left by WHAT,
#                           ended (SIGTERM, then SIGKILL), and the check fails.

mark_suite_processes() {
    PH_TEST_RUN="$(hostname)-$$-$(date +%s%N)"
    export PH_TEST_RUN
}

# True while process $1 carries the mark and has not ended (a zombie has).
carries_mark() {
    local state
    state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ] &&
        grep -qzxF "PH_TEST_RUN=$PH_TEST_RUN" "/proc/$1/environ" 2>/dev/null
}

suite_processes() {
    local file pid
    # The grep carries the mark too; it has ended when its output is read.
    # The subshell that may run this function is $BASHPID.
    # shellcheck disable=SC2013 # the paths hold no white space
    for file in $(grep -lzxF "PH_TEST_RUN=$PH_TEST_RUN" /proc/[0-9]*/environ 2>/dev/null); do
        pid=${file#/proc/}
        pid=${pid%/environ}
        [ "$pid" != "$$" ] && [ "$pid" != "$BASHPID" ] && carries_mark "$pid" && echo "$pid"
    done
    return 0
}

describe_process() {
    printf '  %s %s: %s\n' "$1" "$(cat "/proc/$1/comm" 2>/dev/null)" \
        "$(tr '\0' ' ' <"/proc/$1/cmdline" 2>/dev/null)"
}

# Ends each marked process of $@: SIGTERM, then SIGKILL for any still
# running after 10 s.
end_marked_processes() {
    local pid signal left
    for signal in TERM KILL; do
        for pid in "$@"; do
            if carries_mark "$pid"; then kill "-$signal" "$pid" 2>/dev/null || true; fi
        done
        for _ in $(seq 1 100); do
            left=
            for pid in "$@"; do carries_mark "$pid" && left=1; done
            [ -z "$left" ] && return 0
            sleep 0.1
        done
    done
    return 0
}

check_no_leftovers() {
    local what=$1 deadline=$((SECONDS + 30)) left pid
    while left=$(suite_processes) && [ -n "$left" ] && [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.5
    done
    [ -z "$left" ] && return 0
    echo "FAIL: $what left these processes running:" >&2
    for pid in $left; do describe_process "$pid" >&2; done
    # shellcheck disable=SC2086 # one id a word
    end_marked_processes $left
    return 1
}
