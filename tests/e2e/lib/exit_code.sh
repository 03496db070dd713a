# shellcheck shell=bash
# work, wine_cmd and program_pid are set by scratch.sh, wine.sh and program.sh.
# shellcheck disable=SC2154
# The exit code of the Windows program under test, as Windows gives it, for
# the end-to-end scripts (source it after program.sh and wine.sh).
#
# Under Wine the status of the program's Unix process is not always its exit
# code: once a program has ended, the Wine server gives its process about
# half a second to go and then kills it (status 137), and on a busy machine
# the process can take longer. So the program's process is held open by
# exit_code_holder.exe (PH_EXIT_CODE_HOLDER names it;
# tests/fixtures/exit_code_holder), which keeps the code Windows gives it
# and writes it to $work/exit-code once the program has ended.
#
#   send_interrupt PID SECONDS
#                           program.sh's, after the holder has taken hold of
#                           the running program, before the first Ctrl+C of
#                           a run (the program is then the one process of the
#                           prefix named WINDOWS_PROGRAM_IMAGE).
#   launch_held_program EXE launches the Windows program EXE through the holder
#                           (launch_program), for a run that ends by itself.
#   wait_for_exit SECONDS   program.sh's; for a program held, exit_status is
#                           the low byte of the code the holder wrote (as the
#                           status of the Unix process holds it when nothing
#                           kills it), and a note on standard error says when
#                           the two differ for a program held while it ran.

WINDOWS_PROGRAM_IMAGE=pointer_herald.exe
# Generous: a Wine program starts in seconds, more on a busy machine.
readonly EXIT_CODE_HOLD_TIMEOUT=60
# The program (program_pid) whose exit code is held, the holder, and where
# it reports what went wrong.
held_program=''
holder_pid=''
holder_err=''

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
    # (Started by the holder, the program has no Unix status of its own here.)
    if [ "$holder_pid" != "$pid" ] && [ "$((code & 0xFF))" -ne "$exit_status" ]; then
        echo "note: the program ended with exit code $code; its Unix process with status $exit_status" >&2
    fi
    exit_status=$((code & 0xFF))
}
