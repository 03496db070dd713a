# shellcheck shell=bash
# Shared by the Speech Dispatcher tests (source it): a private Speech
# Dispatcher whose only output module records what it is given.
#
#   start_speechd DIR [SECONDS]
#                       starts speech-dispatcher in the foreground with its
#                       configuration, socket and logs in DIR (created) and
#                       exports SPEECHD_ADDRESS, SPEECHD_PID, SPEECHD_SPOKEN,
#                       SPEECHD_FINISHED and SPEECHD_SERVE. The output module
#                       appends a line "<epoch seconds> <text>" to
#                       $SPEECHD_SPOKEN for each text, then takes SECONDS
#                       (default 0) to "speak" it and appends "<text>" to
#                       $SPEECHD_FINISHED unless cancelled. $SPEECHD_SERVE is
#                       a command that runs the same server again, on the same
#                       socket, in a session of its own (its process id is
#                       its process group's, which its modules join).
#   restart_speechd     kills the server (kill_speechd), empties both records
#                       and starts a new server on the same socket.
#   spoken_texts        the texts recorded so far, one a line.
#   finished_texts      the texts spoken to their end, one a line.
#   wait_for_spoken N [SECONDS]
#                       waits until N texts were recorded (default 30 s);
#                       returns 1 on timeout.
#   stop_speechd        stops the server (SIGTERM) and waits for it; also a
#                       server that a test program started with $SPEECHD_SERVE.
#   kill_speechd        kills the server and its modules at once (SIGKILL), as
#                       a crash would, and waits for it.
#
# Sourcing it turns libspeechd's autospawn off for the rest of the script and
# everything it starts. Whenever libspeechd cannot connect, to whatever
# address, it starts a server itself ("$SPEECHD_CMD --spawn", by default
# /usr/bin/speech-dispatcher) under the user's own configuration, and that
# server may stay. A test reaches only the server it started, or nothing:
# SPEECHD_CMD names a program that does not exist, so the client's attempt
# fails at once and starts nothing. A script that wants no server to reach
# points SPEECHD_ADDRESS at a socket path of its own where nothing listens.

export SPEECHD_CMD=/nonexistent/pointer_herald/speech-dispatcher

start_speechd() {
    local dir=$1 seconds=${2:-0}
    mkdir -p "$dir/conf/modules" "$dir/log"
    SPEECHD_DIR=$dir
    SPEECHD_SPOKEN=$dir/spoken.txt
    SPEECHD_FINISHED=$dir/finished.txt
    : >"$SPEECHD_SPOKEN"
    : >"$SPEECHD_FINISHED"
    cat >"$dir/conf/speechd.conf" <<CONF
AddModule "recorder" "sd_generic" "recorder.conf"
DefaultModule recorder
# The recorder makes no sound; the server still opens an audio device.
AudioOutputMethod "alsa"
AudioALSADevice "null"
LogLevel 3
CONF
    # The generic module puts each text, shell-quoted, in place of the first \$DATA.
    cat >"$dir/conf/modules/recorder.conf" <<CONF
GenericExecuteSynth "t=\\'\$DATA\\'; printf '%s %s\\\\n' \"\\\$(date +%s.%N)\" \"\\\$t\" >>'$SPEECHD_SPOKEN'; sleep $seconds; printf '%s\\\\n' \"\\\$t\" >>'$SPEECHD_FINISHED'"
AddVoice "en" "MALE1" "recorder"
CONF
    SPEECHD_SOCKET=$dir/speechd.sock
    SPEECHD_SERVE=$dir/serve
    {
        echo '#!/bin/sh'
        printf 'exec setsid speech-dispatcher -s -t 0 -C %q -c unix_socket -S %q -L %q -P %q >>%q 2>&1\n' \
            "$dir/conf" "$SPEECHD_SOCKET" "$dir/log" "$dir/speechd.pid" "$dir/log/server.out"
    } >"$SPEECHD_SERVE"
    chmod +x "$SPEECHD_SERVE"
    export SPEECHD_ADDRESS=unix_socket:$SPEECHD_SOCKET SPEECHD_SPOKEN SPEECHD_FINISHED SPEECHD_SERVE
    launch_speechd
}

# True while a socket listens at the path $1 (flag __SO_ACCEPTCON).
socket_listens() {
    awk -v path="$1" '$4 == "00010000" && $NF == path { found = 1 } END { exit !found }' /proc/net/unix
}

# Starts $SPEECHD_SERVE and waits (30 s at most) until it listens; a server
# that does not is killed.
launch_speechd() {
    rm -f "$SPEECHD_SOCKET"
    "$SPEECHD_SERVE" &
    SPEECHD_PID=$!
    export SPEECHD_PID
    local waited
    for waited in $(seq 1 600); do
        socket_listens "$SPEECHD_SOCKET" && return 0
        kill -0 "$SPEECHD_PID" 2>/dev/null || break
        sleep 0.05
    done
    kill_speechd
    cat "$SPEECHD_DIR/log/server.out" >&2
    echo "speech-dispatcher did not start" >&2
    return 1
}

restart_speechd() {
    kill_speechd
    : >"$SPEECHD_SPOKEN"
    : >"$SPEECHD_FINISHED"
    launch_speechd
}

spoken_texts() {
    cut -d' ' -f2- "$SPEECHD_SPOKEN"
}

finished_texts() {
    cat "$SPEECHD_FINISHED"
}

wait_for_spoken() {
    local count=$1 limit=${2:-30} waited
    for waited in $(seq 1 $((limit * 20))); do
        [ "$(wc -l <"$SPEECHD_SPOKEN")" -ge "$count" ] && return 0
        sleep 0.05
    done
    return 1
}

# True once process PID has ended (a zombie has ended too).
speechd_ended() {
    local state
    state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || return 0
    [ -z "$state" ] || [ "$state" = Z ]
}

# Waits up to 10 s for the server PID to end, then ends what is left of its
# process group.
reap_speechd() {
    local pid=$1 waited
    for waited in $(seq 1 200); do
        speechd_ended "$pid" && break
        sleep 0.05
    done
    kill -KILL -- "-$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

stop_speechd() {
    local pid
    if [ -n "${SPEECHD_PID:-}" ]; then
        kill "$SPEECHD_PID" 2>/dev/null || true
        reap_speechd "$SPEECHD_PID"
        SPEECHD_PID=
    fi
    # One that a test program started with $SPEECHD_SERVE and left running.
    pid=$(cat "${SPEECHD_DIR:-/nonexistent}/speechd.pid" 2>/dev/null) || return 0
    if [[ "$pid" =~ ^[0-9]+$ ]] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = speech-dispatch ]; then
        kill "$pid" 2>/dev/null || true
        reap_speechd "$pid"
    fi
}

kill_speechd() {
    [ -n "${SPEECHD_PID:-}" ] || return 0
    kill -KILL -- "-$SPEECHD_PID" 2>/dev/null || true
    reap_speechd "$SPEECHD_PID"
    SPEECHD_PID=
}
