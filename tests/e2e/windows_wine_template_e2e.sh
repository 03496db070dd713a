#!/usr/bin/env bash
# The template Wine prefix that the Windows tests copy, as cmake/run-under-wine.sh
# makes it (tests/e2e/lib/wine.sh). When wineboot fails, or leaves no
# registry, the run fails with status 1 and says why on standard error, with
# what wineboot wrote; the program is not run, the template is not marked
# ready and its lock is free. The next run makes the template anew, marks it
# ready and runs the program in a copy of it, with the program's own exit
# status.
#
# A run ended while it makes the template, by SIGTERM (status 143) or killed
# outright (137), leaves nothing behind: within seconds no process it started
# runs and the lock is free. A run given SIGTERM while the program runs ends
# with status 143 at once, with the program and what it started in the prefix.
#
# The template is one of the test's own (PH_WINE_TEMPLATE), and each failing
# or held-up wineboot a stand-in first on the search path. Each run carries a
# mark in its environment that every process it starts inherits.
#
# Usage: windows_wine_template_e2e.sh
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/scratch.sh
source "$here/lib/scratch.sh"
# shellcheck source=lib/wine.sh
source "$here/lib/wine.sh"
[ $# -eq 0 ] || usage ""
run_under_wine="$here/../../cmake/run-under-wine.sh"

make_scratch_dir pointer_herald-wine-template-e2e
export PH_WINE_TEMPLATE="$work/template"
on_exit end_wine_server "$PH_WINE_TEMPLATE"
on_kill end_wine_server "$PH_WINE_TEMPLATE"

# Generous: how long a run has to end, and what it started with it, once it
# is told to (without the stop, each would go on for minutes).
readonly STOP_TIMEOUT=60

# Runs "exit 7" in Wine's command prompt through run-under-wine.sh, at most
# $1 seconds, with the search path $2; sets status.
run_exit_7() {
    status=0
    PATH=$2 timeout "$1" "$run_under_wine" cmd /c "exit 7" >"$work/out" 2>"$work/err" || status=$?
}

# Starts run-under-wine.sh with the arguments $2... in the background, with
# the search path $1 and the mark run_mark (a new one); sets run_pid.
start_marked_run() {
    local path=$1
    shift
    run_mark="template-e2e-$$-$((++runs))"
    PATH=$path PH_TEMPLATE_E2E_RUN=$run_mark "$run_under_wine" "$@" >"$work/out" 2>"$work/err" &
    run_pid=$!
    run_started=$(process_start_time "$run_pid")
}
runs=0 run_pid='' run_started=''
# A run that did not stop when told is killed: its guard ends the rest.
end_run() {
    if [ -n "$run_pid" ] && still_running "$run_pid" "$run_started"; then kill -KILL "$run_pid"; fi
}
on_exit end_run

# The live processes that carry the mark of the last run: "PID COMMAND LINE",
# one a line.
marked_processes() {
    local file pid
    # shellcheck disable=SC2013 # the paths hold no white space
    for file in $(grep -lzxF "PH_TEMPLATE_E2E_RUN=$run_mark" /proc/[0-9]*/environ 2>/dev/null); do
        pid=${file#/proc/}
        pid=${pid%/environ}
        if [ -n "$(process_start_time "$pid")" ]; then
            echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
        fi
    done
}

# Waits at most $1 seconds until the command $3... succeeds, else fails,
# naming what it waited for ($2).
wait_until() {
    local limit=$1 what=$2 deadline=$((SECONDS + $1))
    shift 2
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] ||
            fail "$what: not within $limit s; the run's processes: $(marked_processes)" \
                "; its standard error: $(cat "$work/err")"
        sleep 0.2
    done
}

run_ended() { ! still_running "$run_pid" "$run_started"; }
template_lock_free() { flock -n "$PH_WINE_TEMPLATE.lock" true; }
no_marked_process() { [ -z "$(marked_processes)" ]; }

# Sends the signal $1 to the last run and expects it to end with status $2,
# and every process it started to end with it.
stop_marked_run() {
    local signal=$1 expected=$2 status=0
    kill "-$signal" "$run_pid"
    wait_until "$STOP_TIMEOUT" "the run's end after SIG$signal" run_ended
    # (Quiet: the shell would report a run killed outright.)
    wait "$run_pid" 2>/dev/null || status=$?
    run_pid=
    [ "$status" -eq "$expected" ] ||
        fail "SIG$signal: status $status, not $expected; standard error: $(cat "$work/err")"
    wait_until "$STOP_TIMEOUT" "the end of what the run started, after SIG$signal" no_marked_process
}

# --- A failed wineboot: reported, the template left unmarked --------------
mkdir "$work/bin"
# Each case: the stand-in's body, then the lines its failure is reported with.
# shellcheck disable=SC2016 # the bodies expand as the stand-in runs
failing_wineboots=(
    'echo "stand-in wineboot: cannot set up the prefix" >&2; exit 3'
    "wineboot -i ended with status 3
stand-in wineboot: cannot set up the prefix
wineboot could not make the Wine template prefix $PH_WINE_TEMPLATE"
    'mkdir -p "$WINEPREFIX"; exit 0'
    "wineboot left the Wine template prefix $PH_WINE_TEMPLATE without its registry"
)
for ((i = 0; i < ${#failing_wineboots[@]}; i += 2)); do
    case_name="wineboot: ${failing_wineboots[i]}"
    printf '#!/bin/sh\n%s\n' "${failing_wineboots[i]}" >"$work/bin/wineboot"
    chmod +x "$work/bin/wineboot"
    run_exit_7 120 "$work/bin:$PATH"
    [ "$status" -eq 1 ] || fail "status $status, not 1; standard error: $(cat "$work/err")"
    while IFS= read -r line; do
        grep -qF -- "$line" "$work/err" || fail "no \"$line\" on standard error: $(cat "$work/err")"
    done <<<"${failing_wineboots[i + 1]}"
    [ ! -e "$PH_WINE_TEMPLATE/.ready" ] || fail "the template is marked ready"
    flock -n "$PH_WINE_TEMPLATE.lock" true || fail "the template's lock is still held"
    echo "ok: $case_name: reported, the template left unmarked"
done
case_name=

# --- A run ended while it makes the template --------------------------------
# The stand-in starts a Wine server of the template, as wineboot does, and
# then takes its time; until the run ends, the two hold the lock.
cat >"$work/bin/wineboot" <<'EOF'
#!/bin/sh
mkdir -p "$WINEPREFIX"
wineserver -p
touch "$WINEPREFIX.set-up-started"
exec sleep 600
EOF
# Each case: the signal, then the status the run ends with.
ended_set_ups=(TERM 143 KILL 137)
for ((i = 0; i < ${#ended_set_ups[@]}; i += 2)); do
    case_name="SIG${ended_set_ups[i]} while wineboot sets up the template"
    rm -rf "$PH_WINE_TEMPLATE" "$PH_WINE_TEMPLATE.set-up-started"
    start_marked_run "$work/bin:$PATH" cmd /c "exit 7"
    wait_until 120 "the set-up's start" test -e "$PH_WINE_TEMPLATE.set-up-started"
    ! template_lock_free || fail "the set-up runs, yet the template's lock is free"
    stop_marked_run "${ended_set_ups[i]}" "${ended_set_ups[i + 1]}"
    wait_until "$STOP_TIMEOUT" "the template's lock free after the run's end" template_lock_free
    [ ! -e "$PH_WINE_TEMPLATE/.ready" ] || fail "the template is marked ready"
    echo "ok: $case_name: the run ends with its set-up, and the lock is free"
done
case_name=

# --- The next run makes it anew --------------------------------------------
# Generous: wineboot sets up a prefix in tens of seconds, more on a busy machine.
run_exit_7 400 "$PATH"
[ "$status" -eq 7 ] ||
    fail "after failed attempts: status $status, not the program's 7; standard error: $(cat "$work/err")"
[ -f "$PH_WINE_TEMPLATE/.ready" ] || fail "the template made after failed attempts is not marked ready"
echo "ok: the next run makes the template, marks it ready and runs the program"

# --- SIGTERM while the program runs ------------------------------------------
# Two programs that would run for ten minutes: one the command prompt starts
# and leaves, and one it waits for.
case_name="SIGTERM while the program runs"
start_marked_run "$PATH" cmd /c "start ping -n 600 127.0.0.1 & ping -n 600 127.0.0.1"
pings_running() { [ "$(marked_processes | grep -ciE '^[0-9]+ [^ ]*ping(\.exe)? -n 600')" -ge 2 ]; }
wait_until 120 "the start of the two pings" pings_running
stop_marked_run TERM 143
echo "ok: $case_name: the run ends at once, with the program and what it started"
case_name=

echo "windows_wine_template_e2e: all checks passed"
