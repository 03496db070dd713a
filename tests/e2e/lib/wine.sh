# shellcheck shell=bash
# work is set by make_scratch_dir (scratch.sh).
# shellcheck disable=SC2154
# The Wine prefixes of the tests that run the Windows build: the end-to-end
# scripts, and cmake/run-under-wine.sh for each Windows test program (source
# it after scratch.sh).
#
#   start_wine_prefix       makes $work/prefix a fresh Wine prefix, copied from
#                           the template prefix the tests share (made first
#                           when it is not ready, see below); exports
#                           WINEPREFIX, WINEDEBUG and WINEDLLOVERRIDES and sets
#                           wine_cmd. One Wine server serves the prefix for
#                           the whole script; it is stopped with every Wine
#                           process of the prefix when the script exits, and
#                           by the guard (on_kill) when the script is killed.
#   windows_path PATH       the Windows spelling of a Unix path: under Wine,
#                           drive Z: is the Unix root.
#   register_com_servers SECONDS SERVER...
#                           copies each COM server DLL into $work/servers and
#                           registers it in the prefix with regsvr32, waiting
#                           at most SECONDS for each; fails if one is refused.
#   stdout_text             the program's standard output without the carriage
#                           returns of the console's text mode (in place of
#                           program.sh's; source this file after it).
#
# The template prefix ($PH_WINE_TEMPLATE, by default one for each user under
# TMPDIR) is made by wineboot once and then copied for each test. Tests side
# by side take its lock in turn (a wait longer than the longest set-up, 240 s
# for wineboot and 60 s for its server); the first to find it not ready makes it. It
# is marked ready (.ready) only once wineboot has set it up and its Wine
# server has ended with the registry saved: a failed attempt is reported and
# leaves it unmarked, and the next test makes it anew. A test that ends while
# it makes the template, by a signal or killed outright, stops the set-up
# and every Wine process of the template with it, so that none holds the lock.
#
# Sourcing it sets PROGRAM_EXIT_POLL (wait_for_exit, program.sh) to 0.1:
# under Wine the program is looked at less often while it stops.

# shellcheck disable=SC2034 # read by wait_for_exit
PROGRAM_EXIT_POLL=0.1

start_wine_prefix() {
    wine_cmd=$(command -v wine64 || command -v wine) || fail "Wine is not installed"
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    local template="${PH_WINE_TEMPLATE:-${TMPDIR:-/tmp}/pointer_herald-wine-template-$(id -u)}"
    # Registered before the wait for the template, which may be long: a test
    # killed while it waits leaves no scratch folder either.
    on_exit stop_wine_prefix
    on_kill stop_wine_prefix
    {
        flock -w 330 9 || fail "timed out waiting for the Wine template prefix lock $template.lock"
        [ -f "$template/.ready" ] || make_wine_template "$template"
    } 9>"$template.lock"
    mkdir "$work/prefix"
    cp -a "$template/." "$work/prefix/" || fail "cannot copy the Wine template prefix $template"
    rm -f "$work/prefix/.ready"
    export WINEPREFIX="$work/prefix"
    # Debian's wineserver wrapper starts the server with -p0: it begins to shut
    # down, and then ends every process still attached to it, as soon as no
    # program runs, so each program run of a script would meet a server that
    # is starting or stopping. One persistent server for the whole script
    # takes that out of every run.
    wineserver -p || fail "cannot start the Wine server of $WINEPREFIX"
}

# Makes the template prefix $1 anew and marks it ready, or fails with what
# went wrong and leaves it unmarked. Run under its lock (start_wine_prefix).
make_wine_template() {
    local template=$1 log="$1.log" status=0
    rm -rf "$template"
    run_template_step "$template" 240 wineboot -i >"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        # Its processes would hold the lock.
        end_wine_server "$template"
        echo "wineboot -i ended with status $status$([ "$status" -eq 124 ] && echo " (240 s passed)");" \
            "the last lines it wrote:" >&2
        tail -n 20 "$log" >&2
        rm -f "$log"
        fail "wineboot could not make the Wine template prefix $template"
    fi
    rm -f "$log"
    # The server saves the registry as it ends.
    if ! run_template_step "$template" 60 wineserver -w; then
        end_wine_server "$template"
        fail "the Wine server of the template prefix $template did not end within 60 s"
    fi
    if [ ! -f "$template/system.reg" ] || [ ! -f "$template/user.reg" ]; then
        fail "wineboot left the Wine template prefix $template without its registry"
    fi
    touch "$template/.ready"
}

# Runs the set-up step COMMAND ($3...) in the template prefix $1, for at most
# $2 seconds. The step and every Wine process it starts hold the template's
# lock (they inherit it), so a script that ends during the step, however it
# ends, ends them too: at its exit, or through the guard when it is killed.
# The step runs in the background, so that a signal ends the script at once.
run_template_step() {
    local template=$1 limit=$2 pid started
    shift 2
    WINEPREFIX="$template" timeout "$limit" "$@" &
    pid=$!
    started=$(process_start_time "$pid")
    # No start time: the step has ended already.
    if [ -n "$started" ]; then
        on_exit end_template_step "$template" "$pid" "$started"
        on_kill end_template_step "$template" "$pid" "$started"
    fi
    wait "$pid"
}

# Ends the set-up step $2 (started at $3) of the template prefix $1 while it
# runs, with every Wine process of the template, and waits at most 20 s for
# the step to end.
end_template_step() {
    local template=$1 pid=$2 started=$3 deadline=$((SECONDS + 20))
    still_running "$pid" "$started" || return 0
    # timeout passes the signal on to the step.
    kill -TERM "$pid" 2>/dev/null
    end_wine_server "$template"
    while still_running "$pid" "$started" && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
}

# Ends every Wine process of the prefix $1 and its Wine server, and waits
# for the server to end.
end_wine_server() {
    WINEPREFIX="$1" timeout 20 wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX="$1" timeout 20 wineserver -w >/dev/null 2>&1 || true
}

stop_wine_prefix() { end_wine_server "$work/prefix"; }

windows_path() {
    local path=$1
    printf 'Z:%s' "${path//\//\\}"
}

register_com_servers() {
    local limit=$1 server
    shift
    mkdir -p "$work/servers"
    for server in "$@"; do
        cp "$server" "$work/servers/"
        timeout "$limit" "$wine_cmd" regsvr32 /s "$(windows_path "$work/servers/$(basename "$server")")" ||
            fail "regsvr32 could not register $(basename "$server")"
    done
}

stdout_text() { tr -d '\r' <"$work/out"; }
