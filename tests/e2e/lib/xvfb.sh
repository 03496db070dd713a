# shellcheck shell=bash
# Shared by the end-to-end scripts (source it after scratch.sh): a private X
# server.
#
#   start_xvfb          starts Xvfb on a free display and exports DISPLAY;
#                       it is stopped when the sourcing script exits (on_exit).
#   stop_xvfb           stops it now.
#   move_pointer X Y    moves the real X pointer.

start_xvfb() {
    local display
    for display in $(seq 90 190); do
        [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ] && continue
        # -noreset: without it the pointer jumps back to the centre whenever
        # the last client disconnects.
        Xvfb ":$display" -noreset -nolisten tcp -screen 0 1920x1080x24 >/dev/null 2>&1 &
        XVFB_PID=$!
        local waited
        for waited in $(seq 1 100); do
            if [ -e "/tmp/.X11-unix/X$display" ] && DISPLAY=":$display" xdotool getmouselocation >/dev/null 2>&1; then
                export DISPLAY=":$display"
                on_exit stop_xvfb
                return 0
            fi
            kill -0 "$XVFB_PID" 2>/dev/null || break
            sleep 0.1
        done
        kill "$XVFB_PID" 2>/dev/null
    done
    fail "could not start Xvfb"
}

stop_xvfb() {
    [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
}

move_pointer() {
    xdotool mousemove "$1" "$2" || fail "xdotool could not move the pointer to $1, $2"
}
