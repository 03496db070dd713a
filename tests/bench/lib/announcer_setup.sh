# shellcheck shell=bash
# work is set by make_scratch_dir (scratch.sh); e2e is the end-to-end folder.
# The variables and functions set here are used by the sourcing script.
# shellcheck disable=SC2154,SC2034,SC2317
# Shared by the benchmark scripts (source it after scratch.sh, program.sh and
# xvfb.sh, with Xvfb started): the announcer and the bare poll set up to run
# against one speech output.
#
#   setup_announcer MODE BUILD_DIR
#       MODE speech-dispatcher  build/linux; a private Speech Dispatcher that
#                               records what it is given, running and active
#       MODE espeak             build/linux; no Speech Dispatcher to reach
#                               (nothing listens at the address, and the
#                               client library's autospawn is off: see
#                               speechd.sh), so eSpeak NG is active, its
#                               sound written to a file
#       MODE wine               build/windows-x64 in a fresh Wine prefix; the
#                               program folder as it ships, with the fake
#                               client libraries, NVDA running and active
#     Sets announcer and reference (commands, arrays; the announcer's runs in
#     the background with the id of the program itself), announcer_env and
#     announcer_program (the same command as an environment-setting prefix,
#     possibly empty, and the program, for a tool that starts it) and
#     speech_so_far (a
#     function printing how much the active output has been given to say:
#     texts for Speech Dispatcher and NVDA, seconds of sound for eSpeak NG).

setup_announcer() {
    local mode=$1 build
    build=$(realpath "$2")
    case "$mode" in
        speech-dispatcher | espeak)
            [ -x "$build/src/pointer_herald" ] || fail "no Linux build in $build"
            announcer_program=("$build/src/pointer_herald")
            announcer_env=()
            reference=("$build/tests/bin/bare_poll")
            # shellcheck source=../../e2e/lib/speechd.sh
            source "$e2e/lib/speechd.sh"
            if [ "$mode" = speech-dispatcher ]; then
                on_exit stop_speechd
                start_speechd "$work/speechd"
                speech_so_far() { wc -l <"$SPEECHD_SPOKEN"; }
            else
                # shellcheck source=../../e2e/lib/espeak_capture.sh
                source "$e2e/lib/espeak_capture.sh"
                espeak_capture_setup "$work/espeak"
                export SPEECHD_ADDRESS="unix_socket:$work/no-speech-dispatcher.sock"
                announcer_env=(espeak_capture_env)
                speech_so_far() { capture_seconds; }
            fi
            ;;
        wine)
            [ -f "$build/src/pointer_herald.exe" ] || fail "no Windows build in $build"
            # shellcheck source=../../e2e/lib/wine.sh
            source "$e2e/lib/wine.sh"
            start_wine_prefix
            local libraries="$build/tests/bin/vox_relay/lib" app="$work/app" file
            mkdir -p "$app/vox_relay/lib"
            cp "$build/src/pointer_herald.exe" "$app/"
            for file in nvdaControllerClient64.dll pctkusr64.dll ZDSRAPI_x64.dll; do
                cp "$libraries/$file" "$app/vox_relay/lib/"
            done
            nvda_log="$work/nvda.log"
            # The fake library opens its log through the Windows file API.
            FAKE_NVDA_LOG=$(windows_path "$nvda_log")
            export FAKE_NVDA_LOG FAKE_PCTK_STATUS=0 FAKE_ZDSR_STATE=2
            unset FAKE_NVDA_RUNNING FAKE_NVDA_RESULT FAKE_PCTK_LOG FAKE_ZDSR_LOG
            announcer_program=("$wine_cmd" "$app/pointer_herald.exe")
            announcer_env=()
            reference=("$wine_cmd" "$build/tests/bin/bare_poll.exe")
            speech_so_far() {
                if [ -f "$nvda_log" ]; then grep -c '^speakText ' "$nvda_log" || true; else echo 0; fi
            }
            ;;
        *) usage "speech-dispatcher|espeak|wine BUILD_DIR" ;;
    esac
    if [ ${#announcer_env[@]} -eq 0 ]; then
        announcer=("${announcer_program[@]}")
    else
        announcer=(espeak_capture_exec "${announcer_program[@]}")
    fi
}
