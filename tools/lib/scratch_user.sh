# shellcheck shell=bash
# Shared by the test command (source it): a scratch user for the Linux
# suites, so that nothing of them reaches, starts or leaves a service of the
# machine's user, and a watch that shows it.
#
#   start_scratch_user SILENT_SERVER
#       makes a folder (under TMPDIR) with the scratch user's HOME,
#       XDG_RUNTIME_DIR, XDG_CONFIG_HOME and XDG_CACHE_HOME. SILENT_SERVER
#       (the silent_server fixture) holds both addresses where libspeechd
#       looks for the user's Speech Dispatcher by default,
#       $XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock and, where no
#       XDG_RUNTIME_DIR is set, $XDG_CACHE_HOME/speech-dispatcher/speechd.sock
#       (~/.cache): it accepts every connection, never answers and logs each
#       one. libspeechd's autospawn ($SPEECHD_CMD) runs a stand-in that logs
#       who asked and refuses.
#   as_scratch_user COMMAND...
#       runs COMMAND as the scratch user: with those folders, without the
#       user's SPEECHD_ADDRESS, display, session bus or sound server.
#   stop_scratch_user
#       stops the server and removes the folder. Fails, saying what happened,
#       when anything connected to either address or tried to autospawn.

scratch_user=
scratch_user_server_pid=

start_scratch_user() {
    local server=$1
    [ -x "$server" ] || { echo "FAIL: no silent_server at $server" >&2; return 1; }
    scratch_user=$(mktemp -d "${TMPDIR:-/tmp}/pointer_herald-user-XXXXXX")
    mkdir -m 700 "$scratch_user/runtime" "$scratch_user/home"
    : >"$scratch_user/connections.log"
    : >"$scratch_user/autospawn.log"
    # libspeechd runs "$SPEECHD_CMD --spawn ..." as a child of the program.
    cat >"$scratch_user/speech-dispatcher" <<SCRIPT
#!/bin/sh
printf '%s: %s\\n' "\$(tr '\\0' ' ' </proc/\$PPID/cmdline)" "\$*" >>'$scratch_user/autospawn.log'
echo "the test command refuses autospawn" >&2
exit 1
SCRIPT
    chmod +x "$scratch_user/speech-dispatcher"
    "$server" -l "$scratch_user/connections.log" \
        "$scratch_user/runtime/speech-dispatcher/speechd.sock" \
        "$scratch_user/home/.cache/speech-dispatcher/speechd.sock" \
        >"$scratch_user/server.out" 2>&1 &
    scratch_user_server_pid=$!
    for _ in $(seq 1 600); do
        grep -qx listening "$scratch_user/server.out" && return 0
        kill -0 "$scratch_user_server_pid" 2>/dev/null || break
        sleep 0.05
    done
    echo "FAIL: silent_server did not listen: $(cat "$scratch_user/server.out")" >&2
    return 1
}

as_scratch_user() {
    env -u SPEECHD_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
        -u PULSE_SERVER HOME="$scratch_user/home" XDG_RUNTIME_DIR="$scratch_user/runtime" \
        XDG_CONFIG_HOME="$scratch_user/home/.config" XDG_CACHE_HOME="$scratch_user/home/.cache" \
        SPEECHD_CMD="$scratch_user/speech-dispatcher" "$@"
}

stop_scratch_user() {
    [ -n "$scratch_user" ] || return 0
    if [ -n "$scratch_user_server_pid" ]; then
        kill "$scratch_user_server_pid" 2>/dev/null || true
        wait "$scratch_user_server_pid" 2>/dev/null || true
        scratch_user_server_pid=
    fi
    local status=0
    if [ -s "$scratch_user/connections.log" ]; then
        echo "FAIL: the Linux suites connected $(wc -l <"$scratch_user/connections.log") time(s) to the user's default Speech Dispatcher address:" >&2
        sort "$scratch_user/connections.log" | uniq -c >&2
        status=1
    fi
    if [ -s "$scratch_user/autospawn.log" ]; then
        echo "FAIL: the Linux suites tried to start the user's Speech Dispatcher (autospawn); program and arguments:" >&2
        cat "$scratch_user/autospawn.log" >&2
        status=1
    fi
    rm -rf "$scratch_user"
    scratch_user=
    return "$status"
}
