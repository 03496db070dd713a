#!/usr/bin/env bash
# End to end on Linux with a Speech Dispatcher that stops answering in the
# middle of a run. A stand-in server of the test's own (ssip_stand_in) serves
# SSIP until its cue, then freezes (keeps the connection open and answers
# nothing more) or hangs up in the middle of a text. Whatever request meets
# the freeze (a cancel, a text, the event settings) is given up on within its
# time and repeated on a fresh connection; when no connection answers, the
# program ends with an error; Ctrl+C during those waits stops it in order; a
# server that hangs up never kills it; every connection names the empty
# client; and the speech output is made before the pointer reader, so that
# a start-up without a display connects first. Last, the real Speech
# Dispatcher under the package's own configuration, which deadlocks on a
# machine without a sound device.
#
# Usage: linux_speech_server_stops_answering_e2e.sh <pointer_herald> <ssip_stand_in>
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/linux_e2e.sh
source "$here/lib/linux_e2e.sh"
[ $# -eq 2 ] || usage "<pointer_herald> <ssip_stand_in>"
use_program "$1"
[ -x "$2" ] || fail "no ssip_stand_in at $2"
stand_in=$(realpath "$2")

# The announcer gives each request, and each fresh connection, this long
# (its own constant) for the server's answer.
readonly REQUEST_PATIENCE=5
readonly NO_ANSWER_REPORT="pointer_herald: SSIPCommunicationError: Speech Dispatcher did not answer within $REQUEST_PATIENCE seconds."
# Generous: CI machines may be small and busy.
readonly START_TIMEOUT=20
readonly SPEAK_TIMEOUT=30
readonly EXIT_TIMEOUT=30
# From a freeze to the request given up on and, past a fresh connection's
# wait too, to the program's end: twice REQUEST_PATIENCE, with room to spare.
readonly GIVE_UP_TIMEOUT=60
# Each request of a probe of the real server.
readonly PROBE_TIMEOUT=15

# Every failure, the libraries' too, names the case it happened in (fail).
case_name=

make_scratch_dir pointer_herald-server-stops-answering-e2e
start_xvfb
espeak_capture_setup "$work/espeak"

# Seconds, to a tenth, since the time $1 (an EPOCHREALTIME).
seconds_since() {
    awk -v from="$1" -v to="$EPOCHREALTIME" 'BEGIN { printf "%.1f", to - from }'
}

stand_in_pid=
stand_in_count=0
on_exit stop_stand_in

# Starts a stand-in with the options given (see ssip_stand_in.c), on a socket
# of its own, waits until it listens and points the program at it; its log
# is $stand_in_log. The one before is stopped.
start_stand_in() {
    local dir deadline=$((SECONDS + 30))
    stop_stand_in
    stand_in_count=$((stand_in_count + 1))
    dir=$work/stand-in-$stand_in_count
    mkdir -p "$dir"
    stand_in_log=$dir/ssip.log
    : >"$dir/out"
    "$stand_in" -l "$stand_in_log" "$@" "$dir/ssip.sock" >"$dir/out" 2>&1 &
    stand_in_pid=$!
    until grep -qx listening "$dir/out"; do
        kill -0 "$stand_in_pid" 2>/dev/null || fail "ssip_stand_in did not start: $(cat "$dir/out")"
        [ "$SECONDS" -lt "$deadline" ] || fail "ssip_stand_in did not listen within 30 s"
        sleep 0.05
    done
    export SPEECHD_ADDRESS=unix_socket:$dir/ssip.sock
}

stop_stand_in() {
    [ -n "$stand_in_pid" ] || return 0
    kill "$stand_in_pid" 2>/dev/null || true
    wait "$stand_in_pid" 2>/dev/null || true
    stand_in_pid=
}

# The program with eSpeak NG's audio captured, the pointer resting where the
# program starts counting from (0, 0), until it polls.
launch_case() {
    case_name=$1
    move_pointer 0 0
    espeak_capture_reset
    launch_program espeak_capture_exec "$program"
    wait_until_polling "$program_pid" "$START_TIMEOUT"
}

# Fails, saying how the program ended (it has) and what it wrote on standard
# error; $1 tells when.
fail_program_ended() {
    local status=0 how
    wait "$program_pid" || status=$?
    program_pid=
    how="ended with status $status"
    [ "$status" -le 128 ] || how="was killed by SIG$(kill -l "$((status - 128))")"
    fail "the program $how $1; stderr: '$(cat "$work/err")'"
}

# Waits at most $2 seconds until the stand-in's log holds a line that matches
# the extended regular expression $1; fails when the program ends first.
wait_for_log() {
    local pattern=$1 limit=$2 deadline=$((SECONDS + $2))
    until grep -Eq -- "$pattern" "$stand_in_log"; do
        kill -0 "$program_pid" 2>/dev/null || fail_program_ended "while waiting for '$pattern'"
        [ "$SECONDS" -lt "$deadline" ] ||
            fail "waited $limit s for '$pattern' in the stand-in's log; its end: $(tail -n 8 "$stand_in_log")"
        sleep 0.05
    done
}

# The connections on which the stand-in queued the text $1, one a line.
connections_with_text() {
    awk -v text="$1" 'match($0, /^[0-9]+\* queued [0-9]+ /) && substr($0, RLENGTH + 1) == text {
        split($1, number, "*"); print number[1] }' "$stand_in_log"
}

# The connection that froze (or hung up: $1 "hung up").
connection_noted() {
    grep -E "^[0-9]+\* ${1:-frozen}\$" "$stand_in_log" | head -n 1 | cut -d '*' -f 1
}

# The number of connections the stand-in has taken so far.
connections_taken() {
    grep -Ec '^[0-9]+\* accepted$' "$stand_in_log" || true
}

# Moves the pointer to $1, $2 and waits until the stand-in has queued the
# text of that position.
say_position() {
    move_pointer "$1" "$2"
    wait_for_log "^[0-9]+\\* queued [0-9]+ $1, $2\$" "$SPEAK_TIMEOUT"
}

# Speaks the positions 101, 200 to 100 + $1, 200.
say_positions() {
    local x
    for ((x = 101; x <= 100 + $1; x++)); do say_position "$x" 200; done
}

# The end after Ctrl+C: status 0, "Terminating." alone on standard output,
# nothing on standard error; a signal's end is named.
expect_orderly_end() {
    wait_for_exit "$EXIT_TIMEOUT"
    [ "$exit_status" -le 128 ] ||
        fail "the program was killed by SIG$(kill -l "$((exit_status - 128))"); stderr: '$(cat "$work/err")'"
    [ "$exit_status" -eq 0 ] ||
        fail "Ctrl+C gave exit status $exit_status, expected 0; stdout: '$(cat "$work/out")'; stderr: '$(cat "$work/err")'"
    [ "$(cat "$work/out")" = "Terminating." ] ||
        fail "standard output was '$(cat "$work/out")', expected 'Terminating.'"
    [ ! -s "$work/err" ] || fail "unexpected report on standard error: '$(cat "$work/err")'"
}

# Ctrl+C, then the orderly end.
stop_in_order() {
    send_interrupt "$program_pid" "$EXIT_TIMEOUT"
    expect_orderly_end
}

# The end when no connection answers: status 1, the report first on standard
# error (the call trace follows it), nothing on standard output.
expect_no_answer_end() {
    [ "$exit_status" -eq 1 ] ||
        fail "status $exit_status, expected 1; stdout: '$(cat "$work/out")'; stderr: '$(cat "$work/err")'"
    [ "$(head -n 1 "$work/err")" = "$NO_ANSWER_REPORT" ] ||
        fail "expected '$NO_ANSWER_REPORT' first on standard error: '$(cat "$work/err")'"
    [ ! -s "$work/out" ] || fail "standard output was '$(cat "$work/out")', expected nothing"
}

# libspeechd names each connection SET SELF CLIENT_NAME "user:client:name";
# the program gives Speech Dispatcher the empty client name on every
# connection it opened in the case, fresh ones too.
client_names_checked=0
expect_empty_client_names() {
    local names other
    names=$(grep -E '^[0-9]+> SET SELF CLIENT_NAME ' "$stand_in_log" || true)
    [ -n "$names" ] || fail "no connection gave a client name"
    other=$(grep -Ev '^[0-9]+> SET SELF CLIENT_NAME "[^:"]*::' <<<"$names" || true)
    [ -z "$other" ] || fail "a client name that is not empty: $other"
    client_names_checked=$((client_names_checked + $(wc -l <<<"$names")))
}

# A request that meets a frozen connection while fresh connections are
# served: the stand-in queues $1 texts, then freezes at the command $2 (the
# request $3). The position that met the freeze goes whole on a fresh
# connection, and so do the later ones.
freeze_one_connection() {
    local texts_first=$1 command=$2 request=$3 met frozen last_line frozen_at repeated_after on
    start_stand_in -f "$texts_first" -t "$command"
    launch_case "$request meets a frozen connection"
    say_positions "$texts_first"
    met=$((101 + texts_first))
    move_pointer "$met" 200
    wait_for_log '^[0-9]+\* frozen$' "$SPEAK_TIMEOUT"
    frozen_at=$EPOCHREALTIME
    frozen=$(connection_noted frozen)
    last_line=$(grep -E "^$frozen> " "$stand_in_log" | tail -n 1)
    [[ "${last_line^^}" == "$frozen> $command"* ]] ||
        fail "the stand-in froze at '$last_line', not at $command"
    wait_for_log "^[0-9]+\\* queued [0-9]+ $met, 200\$" "$GIVE_UP_TIMEOUT"
    repeated_after=$(seconds_since "$frozen_at")
    on=$(connections_with_text "$met, 200")
    [ "$on" -gt "$frozen" ] 2>/dev/null ||
        fail "'$met, 200' was queued on connections '$on', expected once, on one after the frozen $frozen"
    say_position "$((met + 1))" 200
    [ "$(connections_with_text "$((met + 1)), 200")" = "$on" ] ||
        fail "the next position went to connection $(connections_with_text "$((met + 1)), 200"), not $on"
    stop_in_order
    expect_empty_client_names
    echo "ok: $request met a frozen connection ($frozen): '$met, 200' queued whole" \
        "on connection $on ${repeated_after} s after the freeze, the next position too;" \
        "Ctrl+C stops in order"
}

# A server that freezes for good after two texts, taking new connections and
# never answering them, for the case $1: the third position meets the
# freeze (its cancel). Sets frozen_at.
freeze_every_connection() {
    start_stand_in -f 2 -e
    launch_case "$1"
    say_positions 2
    move_pointer 103 200
    wait_for_log '^[0-9]+\* frozen$' "$SPEAK_TIMEOUT"
    frozen_at=$EPOCHREALTIME
}

# The request and the fresh connection each get their time, and then the
# program ends with the report.
frozen_for_good() {
    local taken_before ended_after
    freeze_every_connection "a server frozen on every connection"
    taken_before=$(connections_taken)
    wait_for_exit "$GIVE_UP_TIMEOUT"
    ended_after=$(seconds_since "$frozen_at")
    expect_no_answer_end
    [ "$(connections_taken)" -gt "$taken_before" ] || fail "no fresh connection was tried"
    expect_empty_client_names
    echo "ok: a server frozen for good ends the program ${ended_after} s after the freeze," \
        "status 1, '$(head -n 1 "$work/err")' on standard error, standard output empty"
}

# Ctrl+C while the program waits on that server: while $1 ("the request" or
# "the fresh connection") waits for its answer. Either wait left to run out
# would end the program with status 1 instead.
ctrl_c_while_waiting() {
    local moment=$1 interrupted_at
    freeze_every_connection "Ctrl+C while $moment waits"
    if [ "$moment" = "the fresh connection" ]; then
        wait_for_log "^$(($(connections_taken) + 1))\\* accepted\$" "$GIVE_UP_TIMEOUT"
    fi
    interrupted_at=$EPOCHREALTIME
    stop_in_order
    echo "ok: Ctrl+C while $moment waits on a frozen server stops in order," \
        "$(seconds_since "$interrupted_at") s after it"
}

# A server that takes SPEAK and hangs up before the text: the write of the
# text meets a closed socket (SIGPIPE, were it not ignored); the text goes
# again on a fresh connection.
hang_up_at_speak() {
    local hung_up on
    start_stand_in -h 2
    launch_case "a hang-up at SPEAK"
    say_positions 1
    move_pointer 102 200
    wait_for_log '^[0-9]+\* hung up$' "$SPEAK_TIMEOUT"
    hung_up=$(connection_noted "hung up")
    wait_for_log '^[0-9]+\* queued [0-9]+ 102, 200$' "$SPEAK_TIMEOUT"
    on=$(connections_with_text "102, 200")
    [ "$on" -gt "$hung_up" ] 2>/dev/null ||
        fail "'102, 200' was queued on connections '$on', expected once, on one after $hung_up"
    say_position 103 200
    stop_in_order
    expect_empty_client_names
    echo "ok: a hang-up at SPEAK (connection $hung_up) is survived: the text goes on" \
        "connection $on, Ctrl+C stops in order"
}

# The real Speech Dispatcher under the package's configuration, on a machine
# without a sound device, stops answering for good after a few texts and
# cancels. It runs in a session of its own with a scratch home and runtime
# folder; the whole session is killed at the end.
real_server_pid=
kill_real_server() {
    [ -n "$real_server_pid" ] || return 0
    kill -KILL -- "-$real_server_pid" 2>/dev/null || true
    wait "$real_server_pid" 2>/dev/null || true
    real_server_pid=
}

# Starts it on the socket $1/speechd.sock; fails unless it listens within 30 s.
start_real_server() {
    local dir=$1 deadline=$((SECONDS + 30))
    mkdir -p "$dir/home" "$dir/runtime"
    chmod 700 "$dir/runtime"
    env -u PULSE_SERVER -u PULSE_RUNTIME_PATH -u DBUS_SESSION_BUS_ADDRESS HOME="$dir/home" \
        XDG_RUNTIME_DIR="$dir/runtime" XDG_CONFIG_HOME="$dir/home/.config" \
        XDG_CACHE_HOME="$dir/home/.cache" \
        setsid speech-dispatcher -s -t 0 -c unix_socket -S "$dir/speechd.sock" \
        -C /etc/speech-dispatcher >"$dir/server.out" 2>&1 &
    real_server_pid=$!
    on_kill kill -KILL -- "-$real_server_pid"
    until socket_listens "$dir/speechd.sock"; do
        kill -0 "$real_server_pid" 2>/dev/null || fail "speech-dispatcher did not start: $(cat "$dir/server.out")"
        [ "$SECONDS" -lt "$deadline" ] || fail "speech-dispatcher did not listen within 30 s"
        sleep 0.05
    done
    export SPEECHD_ADDRESS=unix_socket:$dir/speechd.sock
}

# True when a request of spd-say to the server gets no answer within
# PROBE_TIMEOUT s, of those that deadlock it: a text, a cancel, a text, a
# cancel.
real_server_deadlocks() {
    local request status
    for request in one -C two -C; do
        status=0
        timeout "$PROBE_TIMEOUT" spd-say "$request" >/dev/null 2>&1 || status=$?
        [ "$status" -ne 124 ] || return 0
        [ "$status" -eq 0 ] || fail "spd-say $request failed with status $status"
    done
    return 1
}

# Waits until the program has taken the pointer's new position and gone on
# polling (whole cycles since the call, as wait_for_cycles), or has ended
# (returns 1); fails when it does neither within GIVE_UP_TIMEOUT s.
wait_until_handled_or_ended() {
    local start now deadline=$((SECONDS + GIVE_UP_TIMEOUT))
    start=$(voluntary_switches "$program_pid")
    while kill -0 "$program_pid" 2>/dev/null; do
        now=$(voluntary_switches "$program_pid")
        if [ "${now:-0}" -ge $((${start:-0} + 10)) ] &&
            is_polling_wait "$(main_thread_syscall "$program_pid")"; then
            return 0
        fi
        [ "$SECONDS" -lt "$deadline" ] ||
            fail "the program hangs: neither back in its polling loop nor ended $GIVE_UP_TIMEOUT s after a move (system call: $(main_thread_syscall "$program_pid"))"
        sleep 0.02
    done
    return 1
}

# Drives the announcer against the real server where a probe (a server of
# its own) shows that it deadlocks. The program must not hang: it ends with
# the report, or goes on and stops in order on Ctrl+C.
real_server_deadlocking() {
    local x ended moved_at ended_after interrupted_at still
    case_name="the real server deadlocking"
    start_real_server "$work/real-probe"
    if ! real_server_deadlocks; then
        kill_real_server
        echo "skip: $case_name: Speech Dispatcher under /etc/speech-dispatcher answered a text," \
            "a cancel, a text and a cancel within $PROBE_TIMEOUT s each: it does not deadlock here"
    else
        kill_real_server
        start_real_server "$work/real"
        launch_case "$case_name"
        ended=
        for ((x = 101; x <= 108; x++)); do
            move_pointer "$x" 200
            moved_at=$EPOCHREALTIME
            if ! wait_until_handled_or_ended; then
                ended=$x
                break
            fi
        done
        if [ -n "$ended" ]; then
            ended_after=$(seconds_since "$moved_at")
            wait_for_exit "$EXIT_TIMEOUT"
            expect_no_answer_end
            echo "ok: against the real server deadlocking, the program ends ${ended_after} s after" \
                "the move to $ended, 200: status 1 and '$(head -n 1 "$work/err")'"
        else
            interrupted_at=$EPOCHREALTIME
            stop_in_order
            still=answers
            timeout "$PROBE_TIMEOUT" spd-say -C >/dev/null 2>&1 || still="no longer answers"
            echo "ok: against the real server the program went on through 8 positions and" \
                "Ctrl+C stopped it in order ($(seconds_since "$interrupted_at") s); the server $still"
        fi
        kill_real_server
    fi
}

# The request that meets the freeze, what the stand-in freezes at and how
# many texts it queues first. The event settings go with the first text.
# Start-up makes the speech output before the pointer reader: without a
# display the program ends with status 1, but only once Speech Dispatcher was
# connected to.
speech_before_pointer() {
    case_name="no display"
    start_stand_in
    launch_program env -u DISPLAY "$program"
    wait_for_exit "$EXIT_TIMEOUT"
    [ "$exit_status" -eq 1 ] || fail "exit status $exit_status, expected 1"
    grep -q "pointer_herald: .*display" "$work/err" ||
        fail "no report of the missing display: '$(cat "$work/err")'"
    grep -q 'SET SELF CLIENT_NAME' "$stand_in_log" ||
        fail "the program ended before it connected to Speech Dispatcher"
    echo "ok: the speech output is made before the pointer reader"
}

speech_before_pointer
freeze_one_connection 2 CANCEL "a cancel"
freeze_one_connection 2 SPEAK "a text"
freeze_one_connection 0 "SET SELF NOTIFICATION" "the event settings"
frozen_for_good
ctrl_c_while_waiting "the request"
ctrl_c_while_waiting "the fresh connection"
hang_up_at_speak
case_name=
echo "ok: all $client_names_checked connections named the empty client"
on_exit kill_real_server
real_server_deadlocking

echo "linux_speech_server_stops_answering_e2e: all checks passed"
