# Captures eSpeak NG's audio (source it): a test HOME whose .asoundrc makes
# ALSA's default device a file, and sox to measure what was written.
#
#   espeak_capture_setup DIR  makes DIR/home and the capture file DIR/audio.raw
#   alsa_file_home HOME FILE  makes HOME with an .asoundrc whose default
#                             ALSA device writes to FILE (espeak_capture_setup
#                             uses it; a FIFO there makes a device whose
#                             opening blocks)
#   espeak_capture_env CMD... runs CMD with that HOME and without the sound
#                             server variables, so that pcaudiolib cannot
#                             reach PulseAudio and falls back to ALSA
#   espeak_capture_exec CMD...
#                             the same, replacing the shell (for a process
#                             whose id must be the command's own)
#   espeak_capture_reset      empties the capture file
#   capture_seconds           seconds of audio captured
#   capture_rms               RMS amplitude of the capture
#   capture_is_audible        true when the capture is not silent
#   wait_until_audible SECONDS
#                             waits at most SECONDS until the capture is not
#                             silent, else fails (fail, from scratch.sh)

espeak_capture_setup() {
    ESPEAK_CAPTURE_HOME=$1/home
    ESPEAK_CAPTURE_FILE=$1/audio.raw
    alsa_file_home "$ESPEAK_CAPTURE_HOME" "$ESPEAK_CAPTURE_FILE"
    espeak_capture_reset
}

alsa_file_home() {
    mkdir -p "$1"
    cat >"$1/.asoundrc" <<CONF
pcm.!default {
    type file
    slave.pcm "null"
    file "$2"
    format "raw"
}
CONF
}

espeak_capture_env() {
    env -u XDG_RUNTIME_DIR -u PULSE_SERVER -u PULSE_RUNTIME_PATH HOME="$ESPEAK_CAPTURE_HOME" "$@"
}

espeak_capture_exec() {
    exec env -u XDG_RUNTIME_DIR -u PULSE_SERVER -u PULSE_RUNTIME_PATH HOME="$ESPEAK_CAPTURE_HOME" "$@"
}

espeak_capture_reset() {
    : >"$ESPEAK_CAPTURE_FILE"
}

# eSpeak NG plays 16-bit mono at 22050 Hz.
capture_stat() {
    [ -s "$ESPEAK_CAPTURE_FILE" ] || { echo 0; return; }
    sox -t raw -r 22050 -e signed -b 16 -c 1 "$ESPEAK_CAPTURE_FILE" -n stat 2>&1 |
        awk -v key="$1" -F: '$1 ~ key { gsub(/ /, "", $2); print $2 }'
}

capture_seconds() { capture_stat "Length"; }
capture_rms() { capture_stat "RMS     amplitude"; }

capture_is_audible() {
    awk -v rms="$(capture_rms)" 'BEGIN { exit !(rms > 0.01) }'
}

wait_until_audible() {
    local deadline=$((SECONDS + $1))
    until capture_is_audible; do
        [ "$SECONDS" -lt "$deadline" ] ||
            fail "eSpeak NG made no sound within $1 s (RMS $(capture_rms))"
        sleep 0.1
    done
}
