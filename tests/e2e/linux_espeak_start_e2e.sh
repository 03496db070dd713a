#!/usr/bin/env bash
# End to end on Linux: eSpeak NG's start never holds the announcer up. Its
# sound device is opened only once it is asked to speak, and never while
# Speech Dispatcher speaks; a PulseAudio server that takes the connection and
# never answers holds start-up no longer than eSpeak NG's own wait, and a
# Ctrl+C while eSpeak NG loads still ends the program with status 1.
#
# Usage: linux_espeak_start_e2e.sh CASE <pointer_herald> <silent_server>
#
# Each CASE is a run of its own:
#   blocking-device-speechd   ALSA's default device a FIFO that nobody reads
#                             (its opening never returns); the test's Speech
#                             Dispatcher speaks each position, Ctrl+C stops in
#                             order.
#   blocking-device-alone     the same device, no Speech Dispatcher reachable,
#                             the pointer at rest: start-up completes, Ctrl+C
#                             stops in order.
#   device-unopened-speechd   ALSA's default device a file: while Speech
#                             Dispatcher speaks, the program holds no
#                             descriptor of it and nothing is written to it.
#   stuck-pulseaudio-speechd  a PulseAudio server that never answers: start-up
#                             goes on past eSpeak NG with its one line, Speech
#                             Dispatcher speaks, Ctrl+C stops in order.
#   stuck-pulseaudio-ctrl-c   the same PulseAudio server, no Speech Dispatcher
#                             reachable: Ctrl+C while eSpeak NG loads ends the
#                             program with status 1 and a report.
#
# The program reaches no sound server and no Speech Dispatcher but the test's
# own: PULSE_SERVER always names a socket of the test (one where nothing
# listens, or the silent server), and SPEECHD_ADDRESS the test's own server or
# a socket where nothing listens. Each case ends by noting what the program
# printed, its status and how long it took.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/linux_e2e.sh
source "$here/lib/linux_e2e.sh"
# shellcheck source=lib/silent_server.sh
source "$here/lib/silent_server.sh"
[ $# -eq 3 ] || usage "CASE <pointer_herald> <silent_server>"
case_name=$1
use_program "$2"
use_silent_server "$3"

# eSpeak NG gets this long to load (its own constant) before it counts as an
# engine that cannot be had.
readonly ESPEAK_PATIENCE=5
readonly NOT_STARTED="eSpeak NG did not start within $ESPEAK_PATIENCE seconds."
readonly ESPEAK_NOT_FOUND="Cannot find libespeak-ng.so.1. Please install libespeak-ng1 or espeak-ng."
# Generous, so that a program held up shows as a failure of its own before
# CTest's timeout: CI machines may be small and busy.
readonly START_TIMEOUT=60
readonly SPEAK_TIMEOUT=30
readonly EXIT_TIMEOUT=30

make_scratch_dir pointer_herald-espeak-start-e2e
launched_at='' start_up_seconds='' run_seconds='' exit_status=''
on_exit note_run
start_xvfb
no_speechd=unix_socket:$work/nobody.sock
# Where nothing listens: pcaudiolib passes over PulseAudio to ALSA at once.
pulse_server=unix:$work/no-pulseaudio/native
sound_home=

# ALSA's default device a FIFO that nobody opens for reading.
use_blocking_device() {
    mkdir -p "$work/fifo"
    mkfifo "$work/fifo/device"
    sound_home=$work/fifo/home
    alsa_file_home "$sound_home" "$work/fifo/device"
}

# ALSA's default device the capture file (espeak_capture.sh).
use_capture_device() {
    espeak_capture_setup "$work/capture"
    sound_home=$ESPEAK_CAPTURE_HOME
}

# PulseAudio's server a silent server of the test's own.
use_stuck_pulseaudio() {
    pulse_socket=$work/pulseaudio/native
    start_silent_server "$pulse_socket"
    pulse_server=unix:$pulse_socket
}

use_speechd() {
    on_exit stop_speechd
    start_speechd "$work/speechd" || fail "could not start speech-dispatcher"
}

# The program with HOME $sound_home (its .asoundrc names ALSA's default
# device) and PulseAudio's server $pulse_server; none of the caller's sound
# settings reach it.
exec_program() {
    exec env -u XDG_RUNTIME_DIR -u XDG_CONFIG_HOME -u PULSE_RUNTIME_PATH -u PULSE_CLIENTCONFIG \
        HOME="$sound_home" PULSE_SERVER="$pulse_server" "$program"
}

# Seconds since the launch, to a tenth.
since_launch() {
    awk -v now="$(date +%s.%N)" -v then="$launched_at" 'BEGIN { printf "%.1f", now - then }'
}

# The pointer at rest where the program starts counting from (0, 0), so that
# nothing is said until it moves.
launch() {
    move_pointer 0 0
    launched_at=$(date +%s.%N)
    launch_program exec_program
}

# Waits until the program polls and notes how long start-up took.
wait_for_start_up() {
    wait_until_polling "$program_pid" "$START_TIMEOUT"
    start_up_seconds=$(since_launch)
}

move_and_expect_spoken() {  # X Y COUNT
    move_pointer "$1" "$2"
    wait_for_spoken "$3" "$SPEAK_TIMEOUT" ||
        fail "after the move to $1, $2 Speech Dispatcher was given '$(spoken_texts)', expected $3 texts"
}

# Sends one Ctrl+C and waits for the end; sets exit_status.
interrupt_and_wait() {
    send_interrupt "$program_pid" "$EXIT_TIMEOUT"
    wait_for_exit "$EXIT_TIMEOUT"
    run_seconds=$(since_launch)
}

expect_status() {
    [ "$exit_status" -eq "$1" ] ||
        fail "status $exit_status, expected $1; stdout: '$(stdout_text)'; stderr: '$(cat "$work/err")'"
}

expect_stdout() {
    [ "$(stdout_text)" = "$1" ] || fail "standard output was '$(stdout_text)', expected '$1'"
}

expect_no_report() {
    [ ! -s "$work/err" ] || fail "unexpected report on standard error: '$(cat "$work/err")'"
}

# However the case ends: what the program printed, how it ended and how long
# it took. A program still running when the case ends is killed first
# (stop_program runs before this).
note_run() {
    [ -n "$launched_at" ] || return 0
    local end
    end="still running $(since_launch) s after its launch, when the test killed it"
    [ -z "$run_seconds" ] || end="status $exit_status, $run_seconds s after its launch"
    echo "note: $case_name: stdout: '$(stdout_text)'; stderr: '$(cat "$work/err")';" \
        "$end; start-up ${start_up_seconds:-not completed}${start_up_seconds:+ s}"
}

# No descriptor of process $1 names the file $2.
expect_no_descriptor_of() {
    local fd target
    for fd in /proc/"$1"/fd/*; do
        target=$(readlink "$fd" 2>/dev/null) || continue
        [ "$target" != "$2" ] || fail "the program holds the sound device open ($fd -> $target)"
    done
}

case "$case_name" in
    blocking-device-speechd)
        use_blocking_device
        use_speechd
        launch
        wait_for_start_up
        move_and_expect_spoken 101 200 1
        move_and_expect_spoken 101 201 2
        [ "$(spoken_texts)" = $'101, 200\n101, 201' ] ||
            fail "Speech Dispatcher was given '$(spoken_texts)'"
        interrupt_and_wait
        expect_status 0
        expect_stdout "Terminating."
        expect_no_report
        echo "ok: $case_name: a sound device that cannot be opened holds nothing up while Speech Dispatcher speaks"
        ;;
    blocking-device-alone)
        use_blocking_device
        export SPEECHD_ADDRESS=$no_speechd
        launch
        wait_for_start_up
        interrupt_and_wait
        expect_status 0
        # libspeechd's reason for the failed connection, then the stop.
        if [ "$(wc -l <"$work/out")" -ne 2 ] || ! head -n 1 "$work/out" | grep -q "$work/nobody.sock" ||
            [ "$(tail -n 1 "$work/out")" != "Terminating." ]; then
            fail "expected the connection error, then 'Terminating.': '$(stdout_text)'"
        fi
        expect_no_report
        echo "ok: $case_name: with eSpeak NG alone, a sound device that cannot be opened does not hold start-up"
        ;;
    device-unopened-speechd)
        use_capture_device
        use_speechd
        launch
        wait_for_start_up
        move_and_expect_spoken 101 200 1
        move_and_expect_spoken 101 201 2
        # Back in the loop after both were said.
        wait_until_polling "$program_pid" "$SPEAK_TIMEOUT"
        expect_no_descriptor_of "$program_pid" "$(realpath "$ESPEAK_CAPTURE_FILE")"
        interrupt_and_wait
        expect_status 0
        expect_stdout "Terminating."
        expect_no_report
        [ ! -s "$ESPEAK_CAPTURE_FILE" ] ||
            fail "eSpeak NG wrote $(stat -c %s "$ESPEAK_CAPTURE_FILE") bytes to the sound device"
        echo "ok: $case_name: while Speech Dispatcher speaks eSpeak NG leaves the sound device alone"
        ;;
    stuck-pulseaudio-speechd)
        use_capture_device
        use_stuck_pulseaudio
        use_speechd
        launch
        wait_for_accepted "$pulse_socket" "$START_TIMEOUT"
        wait_for_start_up
        expect_stdout "$NOT_STARTED"
        move_and_expect_spoken 101 200 1
        [ "$(spoken_texts)" = "101, 200" ] || fail "Speech Dispatcher was given '$(spoken_texts)'"
        interrupt_and_wait
        expect_status 0
        expect_stdout "$NOT_STARTED"$'\n'"Terminating."
        expect_no_report
        echo "ok: $case_name: past a PulseAudio server that never answers, start-up goes on and Speech Dispatcher speaks"
        ;;
    stuck-pulseaudio-ctrl-c)
        use_capture_device
        use_stuck_pulseaudio
        export SPEECHD_ADDRESS=$no_speechd
        launch
        # eSpeak NG's load is under way: pcaudiolib waits for the server.
        wait_for_accepted "$pulse_socket" "$START_TIMEOUT"
        interrupt_and_wait
        expect_status 1
        grep -q '^pointer_herald: .*Ctrl+C' "$work/err" ||
            fail "no error report naming Ctrl+C on standard error: '$(cat "$work/err")'"
        # At most libspeechd's reason for the failed connection and eSpeak NG's
        # not-found line.
        while IFS= read -r line; do
            [[ "$line" == *"$work/nobody.sock"* ]] || [ "$line" = "$ESPEAK_NOT_FOUND" ] ||
                fail "unexpected line on standard output: '$line' (all of it: '$(stdout_text)')"
        done <"$work/out"
        echo "ok: $case_name: Ctrl+C while eSpeak NG loads ends the program with status 1 and a report"
        ;;
    *)
        usage "CASE <pointer_herald> <silent_server> (CASE: see the script)"
        ;;
esac
