# shellcheck shell=bash
# work and program_pid are set by scratch.sh and program.sh.
# shellcheck disable=SC2154
# Shared by the end-to-end scripts whose servers take a connection and never
# answer (source it after program.sh): the silent_server fixture, the test's
# own, on a Unix socket.
#
#   use_silent_server PATH  sets silent_server to PATH, made absolute; fails
#                           unless it is an executable file.
#   start_silent_server SOCKET
#                           starts a silent server on SOCKET (its folders
#                           made), logging each connection it takes to
#                           SOCKET.log, waits (30 s at most) until it listens
#                           and stops it when the script ends.
#   wait_for_accepted SOCKET SECONDS
#                           waits at most SECONDS until the server on SOCKET
#                           has taken a connection; fails if the program ends
#                           first.

use_silent_server() {
    silent_server=$(realpath "$1")
    [ -x "$silent_server" ] || fail "no silent_server at $silent_server"
}

start_silent_server() {
    local socket=$1 pid deadline=$((SECONDS + 30))
    mkdir -p "$(dirname "$socket")"
    "$silent_server" -l "$socket.log" "$socket" >"$socket.out" 2>&1 &
    pid=$!
    on_exit stop_silent_server "$pid"
    until grep -qx listening "$socket.out"; do
        kill -0 "$pid" 2>/dev/null || fail "silent_server did not start: $(cat "$socket.out")"
        [ "$SECONDS" -lt "$deadline" ] || fail "silent_server did not listen within 30 s"
        sleep 0.05
    done
}

stop_silent_server() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

wait_for_accepted() {
    local deadline=$((SECONDS + $2))
    until grep -qx "accepted $1" "$1.log" 2>/dev/null; do
        kill -0 "$program_pid" 2>/dev/null || fail "the program ended first; stderr: $(cat "$work/err")"
        [ "$SECONDS" -lt "$deadline" ] || fail "no connection reached the silent server on $1"
        sleep 0.05
    done
}
