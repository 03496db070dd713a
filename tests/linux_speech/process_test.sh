#!/bin/bash
# The Linux back-ends as whole processes: eSpeak NG's audio (captured by
# ALSA's file plugin), a connection that fails, each client library hidden
# from the program in a private mount namespace, and both found by their
# versioned names alone.
#   process_test.sh SPEECH_DRIVER WORK_DIR
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib/speechd.sh"
source "$here/../e2e/lib/espeak_capture.sh"
driver=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
trap stop_speechd EXIT
# Until the private server starts, no server listens at the address.
export SPEECHD_ADDRESS=unix_socket:$work/nobody.sock
failures=0

check() {  # DESCRIPTION EXPECTED ACTUAL
    if [ "$2" == "$3" ]; then
        echo "ok: $1"
    else
        echo "FAIL: $1"
        echo "  expected: $(printf '%q' "$2")"
        echo "  actual:   $(printf '%q' "$3")"
        failures=$((failures + 1))
    fi
}

# A crash or a sanitizer report in the driver fails the test too.
exited_cleanly() {  # DESCRIPTION STATUS
    check "the driver ends with status 0 ($1)" 0 "$2"
}

check_true() {  # DESCRIPTION COMMAND...
    local description=$1
    shift
    if "$@"; then echo "ok: $description"; else echo "FAIL: $description"; failures=$((failures + 1)); fi
}

library_file() {  # the real file behind a library name
    readlink -f "$(ldconfig -p | awk -v name="$1" '$1 == name { print $NF; exit }')"
}

# Runs the driver with the named libraries replaced by an empty file.
run_hiding() {  # "LIBRARY..." DRIVER-ARGS...
    local hidden=$1
    shift
    : >"$work/empty"
    local mounts="" library
    for library in $hidden; do
        mounts+="mount --bind '$work/empty' '$(library_file "$library")' && "
    done
    # As root a private mount namespace will do; another user gets a user
    # namespace of its own, in which it may bind-mount too.
    local namespace=(unshare -m --propagation private)
    [ "$(id -u)" -eq 0 ] || namespace=(unshare -r -m --propagation private)
    espeak_capture_env "${namespace[@]}" \
        bash -c "$mounts exec \"\$@\"" driver "$driver" "$@"
}

# Runs the driver where the loader knows the libraries by their versioned
# names alone, as the runtime packages give them (versioned_names_only.sh).
run_versioned_names_only() {  # DRIVER-ARGS...
    rm -rf "$work/layers"
    mkdir "$work/layers"
    espeak_capture_env "$here/versioned_names_only.sh" "$work/layers" "$driver" "$@"
}

long_text="The quick brown fox jumps over the lazy dog, again and again, while the pointer \
wanders from one corner of the screen to the other and back, and the speech goes on for a \
good while longer than any position ever would."

# eSpeak NG speaks through ALSA's default device, here a file.
espeak_capture_setup "$work/espeak"
# The capture file only gets what ALSA's file plugin flushed before the driver
# exits; on a loaded machine that has once been a first chunk only, so the
# reference length is the longest of up to three runs.
full=0
for attempt in 1 2 3; do
    espeak_capture_reset
    out=$(espeak_capture_env "$driver" --backend "Linux ESpeak" --wait 6000 "$long_text")
    exited_cleanly "the long text" $?
    full=$(capture_seconds)
    awk "BEGIN { exit !($full > 3) }" && break
    echo "note: run $attempt of the long text captured $full s only"
done
check "eSpeak NG alone is chosen" "chosen: Linux ESpeak" "$out"
check_true "eSpeak NG's speech is not silent ($(capture_rms) RMS)" capture_is_audible
check_true "eSpeak NG's speech is long ($full s)" awk "BEGIN { exit !($full > 3) }"

# Silence while the long text plays, then a short one: only the short one is
# heard to its end (the capture keeps what reached the device).
espeak_capture_reset
out=$(espeak_capture_env "$driver" --backend "Linux ESpeak" --silence-after 200 --then "101, 200" \
    --wait 2500 "$long_text")
exited_cleanly "silence" $?
cut=$(capture_seconds)
check "silence while eSpeak NG speaks" "chosen: Linux ESpeak" "$out"
check_true "eSpeak NG speaks again after silence ($(capture_rms) RMS)" capture_is_audible
check_true "silence cuts eSpeak NG short ($cut s against $full s)" \
    awk "BEGIN { exit !($cut > 0.5 && $cut < $full / 2) }"

# No server at the address: one line of libspeechd's reason, then eSpeak NG.
espeak_capture_reset
out=$(espeak_capture_env "$driver" --wait 2000 "101, 200")
exited_cleanly "a failed connection" $?
check "a failed connection prints one line, then Auto picks eSpeak NG" \
    "1 chosen: Linux ESpeak" "$(sed -n 1p <<<"$out" | grep -c "$work/nobody.sock") $(sed -n 2p <<<"$out")"
check "nothing else is printed" 2 "$(wc -l <<<"$out")"
check_true "eSpeak NG spoke instead ($(capture_rms) RMS)" capture_is_audible

start_speechd "$work/speechd" || exit 1

# Each library hidden in turn.
espeak_capture_reset
out=$(run_hiding libspeechd.so.2 --wait 2000 "101, 200")
exited_cleanly "without libspeechd" $?
check "without libspeechd" \
    "Cannot find Speech Dispatcher. Please install libspeechd2 or speech-dispatcher-libs.
chosen: Linux ESpeak" "$out"
check_true "eSpeak NG spoke without libspeechd" capture_is_audible
check "the server heard nothing" "" "$(spoken_texts)"

out=$(run_hiding libespeak-ng.so.1 "101, 200")
exited_cleanly "without libespeak-ng" $?
check "without libespeak-ng" \
    "Cannot find libespeak-ng.so.1. Please install libespeak-ng1 or espeak-ng.
chosen: Linux Speech Dispatcher" "$out"
wait_for_spoken 1
check "Speech Dispatcher spoke without libespeak-ng" "101, 200" "$(spoken_texts)"

out=$(run_hiding "libspeechd.so.2 libespeak-ng.so.1" "101, 200")
exited_cleanly "without either library" $?
check "without either library" \
    "Cannot find Speech Dispatcher. Please install libspeechd2 or speech-dispatcher-libs.
Cannot find libespeak-ng.so.1. Please install libespeak-ng1 or espeak-ng.
chosen: none" "$out"

# Without the -dev packages' unversioned links both libraries still load:
# no "Cannot find" line, eSpeak NG speaks while no server can be reached, and
# Speech Dispatcher once its server runs.
espeak_capture_reset
out=$(SPEECHD_ADDRESS=unix_socket:$work/nobody.sock run_versioned_names_only --wait 2000 "101, 200")
exited_cleanly "by versioned names, no server" $?
check "by versioned names, no server: both libraries load" "" "$(grep "Cannot find" <<<"$out")"
check "by versioned names, no server: the failed connection, then eSpeak NG" \
    "1 chosen: Linux ESpeak 2" \
    "$(sed -n 1p <<<"$out" | grep -c "$work/nobody.sock") $(sed -n 2p <<<"$out") $(wc -l <<<"$out")"
check_true "by versioned names, eSpeak NG spoke ($(capture_rms) RMS)" capture_is_audible

: >"$SPEECHD_SPOKEN"
out=$(run_versioned_names_only "101, 200")
exited_cleanly "by versioned names, with the server" $?
check "by versioned names, Speech Dispatcher is chosen and eSpeak NG loads" \
    "chosen: Linux Speech Dispatcher" "$out"
wait_for_spoken 1
check "by versioned names, Speech Dispatcher spoke" "101, 200" "$(spoken_texts)"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
