# shellcheck shell=bash
# work is set by make_scratch_dir (scratch.sh).
# shellcheck disable=SC2154
# Shared by the end-to-end scripts that run the Windows build (source it after
# scratch.sh).
#
#   start_wine_prefix       makes $work/prefix a fresh Wine prefix, copied from
#                           the template prefix the Wine test runner keeps (and
#                           made here, under the same lock, when it does not
#                           exist yet); exports WINEPREFIX, WINEDEBUG and
#                           WINEDLLOVERRIDES and sets wine_cmd. One Wine server
#                           serves the prefix for the whole script, stopped
#                           when the script exits (see below).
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
# Sourcing it sets PROGRAM_EXIT_POLL (wait_for_exit, program.sh) to 0.1:
# under Wine the program is looked at less often while it stops.

# shellcheck disable=SC2034 # read by wait_for_exit
PROGRAM_EXIT_POLL=0.1

start_wine_prefix() {
    wine_cmd=$(command -v wine64 || command -v wine) || fail "Wine is not installed"
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    local template="${PH_WINE_TEMPLATE:-${TMPDIR:-/tmp}/pointer_herald-wine-template-$(id -u)}"
    {
        flock -w 240 9 || fail "timed out waiting for the Wine template prefix lock"
        if [ ! -f "$template/.ready" ]; then
            rm -rf "$template"
            WINEPREFIX="$template" timeout 240 wineboot -i >/dev/null 2>&1 ||
                fail "wineboot could not initialise $template"
            WINEPREFIX="$template" timeout 60 wineserver -w
            touch "$template/.ready"
        fi
    } 9>"$template.lock"
    mkdir "$work/prefix"
    on_exit stop_wine_prefix
    cp -a "$template/." "$work/prefix/"
    rm -f "$work/prefix/.ready"
    export WINEPREFIX="$work/prefix"
    # Debian's wineserver wrapper starts the server with -p0: it begins to shut
    # down, and then ends every process still attached to it, as soon as no
    # program runs, so each program run of a script would meet a server that
    # is starting or stopping. One persistent server for the whole script
    # takes that out of every run.
    wineserver -p || fail "cannot start the Wine server of $WINEPREFIX"
}

stop_wine_prefix() {
    WINEPREFIX="$work/prefix" timeout 20 wineserver -k >/dev/null 2>&1 || true
}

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
