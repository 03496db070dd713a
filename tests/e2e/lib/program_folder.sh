# shellcheck shell=bash
# Shared by the end-to-end scripts that run the 64-bit Windows build (source
# it after scratch.sh): a program folder as it ships.
#
#   take_program_folder_files PROGRAM NVDA PC_TALKER ZDSR
#                       the files of that folder, as a script is given them:
#                       fails unless each is a file, and sets program,
#                       fake_nvda, fake_pc_talker and fake_zdsr to them, made
#                       absolute.
#   make_program_folder APP PROGRAM NVDA PC_TALKER ZDSR
#                       makes the folder APP (with its parents) holding
#                       PROGRAM as pointer_herald.exe and, in vox_relay\lib,
#                       the three client libraries the 64-bit program needs:
#                       NVDA, PC_TALKER and ZDSR under the names their readers
#                       give them.
#   make_program_folder --own-names APP PROGRAM LIBRARY...
#                       the same folder, each LIBRARY copied into vox_relay\lib
#                       under its own name.
#   use_nvda_alone LOG  sets the fakes of the three libraries (their
#                       environment) for NVDA alone: NVDA runs and logs its
#                       calls to LOG, opened through the Windows file API;
#                       PC-Talker and ZDSR do not run and log nothing. Needs
#                       wine.sh (windows_path).

# shellcheck disable=SC2034 # the variables are the sourcing script's
take_program_folder_files() {
    [ $# -eq 4 ] || fail "take_program_folder_files PROGRAM NVDA PC_TALKER ZDSR"
    local file
    for file in "$@"; do [ -f "$file" ] || fail "no file at $file"; done
    program=$(realpath "$1")
    fake_nvda=$(realpath "$2")
    fake_pc_talker=$(realpath "$3")
    fake_zdsr=$(realpath "$4")
}

make_program_folder() {
    if [ "${1:-}" = --own-names ]; then
        [ $# -ge 3 ] || fail "make_program_folder --own-names APP PROGRAM LIBRARY..."
        shift
        local app=$1 library
        make_program_folder_itself "$app" "$2"
        shift 2
        for library in "$@"; do cp "$library" "$app/vox_relay/lib/"; done
        return 0
    fi
    [ $# -eq 5 ] || fail "make_program_folder APP PROGRAM NVDA PC_TALKER ZDSR"
    local app=$1
    make_program_folder_itself "$app" "$2"
    cp "$3" "$app/vox_relay/lib/nvdaControllerClient64.dll"
    cp "$4" "$app/vox_relay/lib/pctkusr64.dll"
    cp "$5" "$app/vox_relay/lib/ZDSRAPI_x64.dll"
}

# The folder APP with PROGRAM as pointer_herald.exe and an empty vox_relay\lib.
make_program_folder_itself() {
    mkdir -p "$1/vox_relay/lib"
    cp "$2" "$1/pointer_herald.exe"
}

use_nvda_alone() {
    export FAKE_PCTK_STATUS=0 FAKE_ZDSR_STATE=2
    unset FAKE_PCTK_LOG FAKE_ZDSR_LOG
    FAKE_NVDA_LOG=$(windows_path "$1")
    export FAKE_NVDA_LOG
    unset FAKE_NVDA_RUNNING FAKE_NVDA_RESULT
}
