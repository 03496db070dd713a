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
#   send_interrupt PID SECONDS, wait_for_exit SECONDS
#                           program.sh's, but the exit code of a program sent
#                           Ctrl+C is read from Windows (see below).
#   launch_held_program EXE launches the Windows program EXE (launch_program)
#                           for a run that ends by itself, its exit code read
#                           from Windows (see below).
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
#
# Under Wine the status of the program's Unix process is not always its exit
# code: once a program has ended, the Wine server gives its process about
# half a second to go and then kills it (status 137), and on a busy machine
# the process can take longer. So the program's process is held open by
# exit_code_holder.exe (PH_EXIT_CODE_HOLDER names it;
# tests/fixtures/exit_code_holder), which keeps the code Windows gives it:
# from before the first Ctrl+C of a run (the program is then the one process
# of the prefix named WINDOWS_PROGRAM_IMAGE), or from the start when the
# holder starts it (launch_held_program). wait_for_exit takes exit_status
# from there: the code's low byte, as the status of the Unix process holds
# it when nothing kills it.

# shellcheck disable=SC2034 # read by wait_for_exit
PROGRAM_EXIT_POLL=0.1
WINDOWS_PROGRAM_IMAGE=pointer_herald.exe
# Generous: a Wine program starts in seconds, more on a busy machine.
readonly EXIT_CODE_HOLD_TIMEOUT=60
# The program (program_pid) whose exit code is held, the holder, and where
# it reports what went wrong.
held_program=''
holder_pid=''
holder_err=''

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

send_interrupt() {
    [ "$held_program" = "$program_pid" ] || hold_exit_code
    deliver_interrupt "$@"
}

# The holder, in $exit_code_holder; fails without one.
find_exit_code_holder() {
    exit_code_holder=${PH_EXIT_CODE_HOLDER:-}
    [ -f "$exit_code_holder" ] || fail "PH_EXIT_CODE_HOLDER names no exit_code_holder.exe"
    rm -f "$work/exit-code"
}

launch_held_program() {
    find_exit_code_holder
    launch_program "$wine_cmd" "$exit_code_holder" start "$(windows_path "$1")" \
        "$(windows_path "$work/exit-code")"
    # The holder's own process is the one launched; it writes to the program's streams.
    held_program=$program_pid
    holder_pid=$program_pid
    holder_err="$work/err"
}

# Starts the holder for the running program and waits until it holds it.
hold_exit_code() {
    local deadline=$((SECONDS + EXIT_CODE_HOLD_TIMEOUT))
    find_exit_code_holder
    rm -f "$work/holder-out"
    holder_err="$work/holder-err"
    "$wine_cmd" "$exit_code_holder" hold "$WINDOWS_PROGRAM_IMAGE" "$(windows_path "$work/exit-code")" \
        </dev/null >"$work/holder-out" 2>"$holder_err" &
    holder_pid=$!
    held_program=$program_pid
    until grep -qs '^holding' "$work/holder-out"; do
        kill -0 "$holder_pid" 2>/dev/null ||
            fail "exit_code_holder.exe could not hold the program: $(cat "$holder_err")"
        [ "$SECONDS" -lt "$deadline" ] ||
            fail "exit_code_holder.exe did not hold the program within $EXIT_CODE_HOLD_TIMEOUT s"
        sleep 0.1
    done
}

wait_for_exit() {
    local limit=$1 deadline=$((SECONDS + $1)) held=$held_program pid=$program_pid code
    wait_for_process_exit "$limit"
    held_program=''
    [ -n "$held" ] && [ "$held" = "$pid" ] || return 0
    until [ -s "$work/exit-code" ]; do
        kill -0 "$holder_pid" 2>/dev/null || [ -s "$work/exit-code" ] ||
            fail "exit_code_holder.exe wrote no exit code: $(cat "$holder_err")"
        [ "$SECONDS" -lt "$deadline" ] || fail "exit_code_holder.exe wrote no exit code within $limit s"
        sleep 0.1
    done
    # It ends once it has written the code; its own status says nothing.
    while kill -0 "$holder_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
    if ! kill -0 "$holder_pid" 2>/dev/null; then wait "$holder_pid" 2>/dev/null || true; fi
    code=$(cat "$work/exit-code")
    if [ "$((code & 0xFF))" -ne "$exit_status" ]; then
        echo "note: the program ended with exit code $code; its Unix process with status $exit_status" >&2
    fi
    exit_status=$((code & 0xFF))
}
