# shellcheck shell=bash
# Shared by the end-to-end scripts that run the 64-bit Windows build (source
# it after scratch.sh): a program folder as it ships.
#
#   make_program_folder APP PROGRAM NVDA PC_TALKER ZDSR
#                       makes the folder APP (with its parents) holding
#                       PROGRAM as pointer_herald.exe and, in vox_relay\lib,
#                       the three client libraries the 64-bit program needs:
#                       NVDA, PC_TALKER and ZDSR under the names their readers
#                       give them.

make_program_folder() {
    [ $# -eq 5 ] || fail "make_program_folder APP PROGRAM NVDA PC_TALKER ZDSR"
    local app=$1
    mkdir -p "$app/vox_relay/lib"
    cp "$2" "$app/pointer_herald.exe"
    cp "$3" "$app/vox_relay/lib/nvdaControllerClient64.dll"
    cp "$4" "$app/vox_relay/lib/pctkusr64.dll"
    cp "$5" "$app/vox_relay/lib/ZDSRAPI_x64.dll"
}
