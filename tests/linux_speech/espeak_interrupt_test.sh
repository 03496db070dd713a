#!/bin/bash
# shellcheck source-path=SCRIPTDIR
# eSpeak NG's audio (captured by ALSA's file plugin) when a short text
# interrupts a long one: the long text is cut off and the short one is heard
# to its end; without interrupt the short text waits for the long one.
#   espeak_interrupt_test.sh SPEECH_DRIVER WORK_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../e2e/lib/scratch.sh
source "$here/../e2e/lib/scratch.sh"
# shellcheck source=../e2e/lib/program.sh
source "$here/../e2e/lib/program.sh"
# shellcheck source=../e2e/lib/espeak_capture.sh
source "$here/../e2e/lib/espeak_capture.sh"
[ $# -eq 2 ] || usage "SPEECH_DRIVER WORK_DIR"
use_program "$1"
work=$2
rm -rf "$work"
mkdir -p "$work"

# Generous: the machine may be small and busy.
readonly START_TIMEOUT=60
readonly SETTLE_TIMEOUT=60
# The capture has all the audio once it has not grown for this long.
readonly QUIET_SECONDS=5

# eSpeak NG alone speaks: the Speech Dispatcher back-end is never made, and
# its address, should anything read it, is one where nothing listens.
export SPEECHD_ADDRESS=unix_socket:$work/nobody.sock
espeak_capture_setup "$work/espeak"

long_text="The pointer rests near the top left corner of the screen, then wanders slowly to the \
right across the title bar, down past the menu and the tool bar, over a long list of files and \
folders, and on to the bottom edge, where it waits a while before it sets off again. Every \
position it passes could be spoken, one after the other, but only the newest one matters to the \
person listening, so each new position should cut off the one that came before it. This text is \
only here to keep the speech engine busy for a good long time, much longer than any position \
would ever take to say."
short_text="101, 200"

capture_size() { stat -c %s "$ESPEAK_CAPTURE_FILE"; }

# eSpeak NG writes faster than it plays (the file plugin's slave discards at
# once), so all the audio is there once the capture has begun and then not
# grown for QUIET_SECONDS.
wait_for_capture_to_settle() {
    local deadline=$((SECONDS + SETTLE_TIMEOUT)) size last=0 quiet_since=$SECONDS
    while :; do
        size=$(capture_size)
        if [ "$size" != "$last" ]; then
            last=$size
            quiet_since=$SECONDS
        elif [ "$size" -gt 0 ] && [ $((SECONDS - quiet_since)) -ge "$QUIET_SECONDS" ]; then
            return 0
        fi
        [ "$SECONDS" -lt "$deadline" ] ||
            fail "the capture did not settle within $SETTLE_TIMEOUT s ($size bytes)"
        kill -0 "$program_pid" 2>/dev/null ||
            fail "the driver ended while eSpeak NG spoke: $(cat "$work/out" "$work/err")"
        sleep 0.2
    done
}

# Speaks TEXTS through the driver (with its other ARGS) and sets captured to
# the seconds of audio that reached the device.
capture_speech() {  # ARGS... TEXTS...
    espeak_capture_reset
    # The driver waits far longer than the audio takes; it is stopped once the
    # audio has arrived.
    launch_program espeak_capture_exec "$program" --backend "Linux ESpeak" --wait 600000 "$@"
    local deadline=$((SECONDS + START_TIMEOUT))
    until grep -q '^chosen: ' "$work/out"; do
        kill -0 "$program_pid" 2>/dev/null || fail "the driver ended: $(cat "$work/out" "$work/err")"
        [ "$SECONDS" -lt "$deadline" ] || fail "the driver chose no back-end within $START_TIMEOUT s"
        sleep 0.05
    done
    [ "$(cat "$work/out")" = "chosen: Linux ESpeak" ] ||
        fail "the driver did not speak through eSpeak NG alone: $(cat "$work/out")"
    wait_for_capture_to_settle
    stop_program
    [ ! -s "$work/err" ] || fail "the driver reported: $(cat "$work/err")"
    captured=$(capture_seconds)
}

# How loud FILE's last SECONDS are: the RMS amplitude of each 50 ms, counted
# back from the end.
envelope() {  # FILE SECONDS
    sox -t raw -r 22050 -e signed -b 16 -c 1 "$1" -t dat - trim "-$2" 2>/dev/null |
        awk '!/^;/ { v[n++] = $2 }
             END { w = 1102
                   for (e = n; e >= w; e -= w) {
                       s = 0
                       for (i = e - w; i < e; i++) s += v[i] * v[i]
                       print sqrt(s / w)
                   } }'
}

# How far the last SECONDS of FILE-B sound from those of FILE-A: the sum of
# the differences of their envelopes over the sum of A's (0: alike). A pause
# may come out 50 ms longer in one of them, so each step of A is set against
# the nearest of B's at the same place, one before and one after.
envelope_distance() {  # FILE-A FILE-B SECONDS
    paste <(envelope "$1" "$3") <(envelope "$2" "$3") |
        awk '{ a[NR] = $1; b[NR] = $2 }
             END { for (i = 1; i <= NR; i++) {
                       best = a[i]
                       for (j = i - 1; j <= i + 1; j++) {
                           if (!(j in b) || b[j] == "") continue
                           d = a[i] - b[j]
                           if (d < 0) d = -d
                           if (d < best) best = d
                       }
                       sum += best
                       total += a[i]
                   }
                   print (total > 0 ? sum / total : 1) }'
}

holds() {  # DESCRIPTION AWK-CONDITION
    if awk "BEGIN { exit !($2) }"; then
        echo "ok: $1"
    else
        fail "$1 ($2)"
    fi
}

# The references: each text alone, in full.
capture_speech "$long_text"
long_alone=$captured
holds "the long text alone is long ($long_alone s)" "$long_alone > 15"
capture_speech "$short_text"
short_alone=$captured
holds "the short text alone is heard ($short_alone s, RMS $(capture_rms))" \
    "$short_alone > 0.5 && $(capture_rms) > 0.01"
cp "$ESPEAK_CAPTURE_FILE" "$work/short_alone.raw"

# The short text interrupts: the long one is cut off, the short one is heard
# to its end, and the capture ends with it.
capture_speech --interrupt "$long_text" "$short_text"
interrupted=$captured
holds "the interrupted long text is cut off ($interrupted s against $long_alone s alone)" \
    "$interrupted < $long_alone / 2"
holds "the short text is heard in full after it ($interrupted s, $short_alone s alone)" \
    "$interrupted >= 0.9 * $short_alone"
# eSpeak NG speaks a text alike each time (0.02 apart, once interrupted);
# another text as long, "200, 101", lies 0.3 away, and even one that differs
# in a single word, "102, 200", 0.06.
distance=$(envelope_distance "$work/short_alone.raw" "$ESPEAK_CAPTURE_FILE" "$short_alone")
holds "the capture ends with the short text (distance $distance)" "$distance < 0.15"

# Without interrupt the short text waits: nothing of the long one is lost, so
# the cut above is the interrupt's and not the capture's.
capture_speech "$long_text" "$short_text"
holds "without interrupt both texts are heard ($captured s, $long_alone s + $short_alone s alone)" \
    "$captured >= 0.9 * ($long_alone + $short_alone)"
