# shellcheck shell=bash
# Shared by the end-to-end scripts (source it after scratch.sh): a private X
# server.
#
#   start_xvfb [SCREENS]
#                       starts Xvfb on a display it picks and exports DISPLAY;
#                       it is stopped when the sourcing script exits (on_exit).
#                       SCREENS (default 1) X screens of 1920x1080 each, each
#                       with a root window of its own (no Xinerama); DISPLAY
#                       names the display, whose default screen is screen 0.
#   stop_xvfb           stops it now.
#   move_pointer X Y [SCREEN]
#                       moves the real X pointer, on screen SCREEN (default 0).

start_xvfb() {
    # The server picks a free display itself and writes its number to fd 3
    # (-displayfd), so that scripts started side by side never share one.
    local display_file display="" screens=() screen
    for ((screen = 0; screen < ${1:-1}; screen++)); do
        screens+=(-screen "$screen" 1920x1080x24)
    done
    display_file=$(mktemp "${TMPDIR:-/tmp}/xvfb-display-XXXXXX")
    # -noreset: without it the pointer jumps back to the centre whenever
    # the last client disconnects.
    Xvfb -displayfd 3 -noreset -nolisten tcp "${screens[@]}" \
        3>"$display_file" >/dev/null 2>&1 &
    XVFB_PID=$!
    on_exit stop_xvfb
    for _ in $(seq 1 200); do
        [ -n "$display" ] || display=$(head -n 1 "$display_file" 2>/dev/null || true)
        if [ -n "$display" ] && DISPLAY=":$display" xdotool getmouselocation >/dev/null 2>&1; then
            rm -f "$display_file"
            export DISPLAY=":$display"
            return 0
        fi
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$display_file"
    fail "could not start Xvfb"
}

stop_xvfb() {
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
}

move_pointer() {
    xdotool mousemove --screen "${3:-0}" "$1" "$2" ||
        fail "xdotool could not move the pointer to $1, $2 on screen ${3:-0}"
}
