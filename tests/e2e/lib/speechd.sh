# Shared by the Speech Dispatcher tests (source it): a private Speech
# Dispatcher whose only output module records what it is given.
#
#   start_speechd DIR [SECONDS]
#                       starts speech-dispatcher in the foreground with its
#                       configuration, socket and logs in DIR (created) and
#                       exports SPEECHD_ADDRESS, SPEECHD_PID, SPEECHD_SPOKEN and
#                       SPEECHD_FINISHED. The output module appends a line
#                       "<epoch seconds> <text>" to $SPEECHD_SPOKEN for each
#                       text, then takes SECONDS (default 0) to "speak" it and
#                       appends "<text>" to $SPEECHD_FINISHED unless cancelled.
#   spoken_texts        the texts recorded so far, one a line.
#   finished_texts      the texts spoken to their end, one a line.
#   wait_for_spoken N [SECONDS]
#                       waits until N texts were recorded (default 5 s);
#                       returns 1 on timeout.
#   stop_speechd        stops the server (SIGTERM) and waits for it.
#   kill_speechd        kills the server and its modules (SIGKILL).

start_speechd() {
    local dir=$1 seconds=${2:-0}
    mkdir -p "$dir/conf/modules" "$dir/log"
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
    local socket=$dir/speechd.sock
    rm -f "$socket"
    speech-dispatcher -s -t 0 -C "$dir/conf" -c unix_socket -S "$socket" \
        -L "$dir/log" -P "$dir/speechd.pid" >"$dir/log/server.out" 2>&1 &
    SPEECHD_PID=$!
    export SPEECHD_ADDRESS=unix_socket:$socket SPEECHD_PID SPEECHD_SPOKEN SPEECHD_FINISHED
    local waited
    for waited in $(seq 1 100); do
        [ -S "$socket" ] && return 0
        kill -0 "$SPEECHD_PID" 2>/dev/null || break
        sleep 0.05
    done
    cat "$dir/log/server.out" >&2
    echo "speech-dispatcher did not start" >&2
    return 1
}

spoken_texts() {
    cut -d' ' -f2- "$SPEECHD_SPOKEN"
}

finished_texts() {
    cat "$SPEECHD_FINISHED"
}

wait_for_spoken() {
    local count=$1 limit=${2:-5} waited
    for waited in $(seq 1 $((limit * 20))); do
        [ "$(wc -l <"$SPEECHD_SPOKEN")" -ge "$count" ] && return 0
        sleep 0.05
    done
    return 1
}

stop_speechd() {
    [ -n "${SPEECHD_PID:-}" ] || return 0
    kill "$SPEECHD_PID" 2>/dev/null || true
    wait "$SPEECHD_PID" 2>/dev/null || true
    SPEECHD_PID=
}

kill_speechd() {
    [ -n "${SPEECHD_PID:-}" ] || return 0
    # The output modules are its children.
    pkill -KILL -P "$SPEECHD_PID" 2>/dev/null || true
    kill -KILL "$SPEECHD_PID" 2>/dev/null || true
    wait "$SPEECHD_PID" 2>/dev/null || true
    SPEECHD_PID=
}
