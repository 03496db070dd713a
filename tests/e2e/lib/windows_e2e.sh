# shellcheck shell=bash
# The libraries of the end-to-end scripts that run the Windows build under
# Wine and Xvfb (source it first): scratch.sh, program.sh, xvfb.sh, wine.sh,
# exit_code.sh, call_log.sh and program_folder.sh, in that order. The source= paths below are from tests/e2e, as in
# the scripts: run shellcheck -x there.
#
#   start_windows_run NAME  makes the scratch folder (make_scratch_dir NAME),
#                           starts Xvfb (start_xvfb) and a fresh Wine prefix
#                           (start_wine_prefix): what every such script runs in.

windows_e2e_lib=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=lib/scratch.sh
source "$windows_e2e_lib/scratch.sh"
# shellcheck source=lib/program.sh
source "$windows_e2e_lib/program.sh"
# shellcheck source=lib/xvfb.sh
source "$windows_e2e_lib/xvfb.sh"
# shellcheck source=lib/wine.sh
source "$windows_e2e_lib/wine.sh"
# shellcheck source=lib/exit_code.sh
source "$windows_e2e_lib/exit_code.sh"
# shellcheck source=lib/call_log.sh
source "$windows_e2e_lib/call_log.sh"
# shellcheck source=lib/program_folder.sh
source "$windows_e2e_lib/program_folder.sh"

start_windows_run() {
    make_scratch_dir "$1"
    start_xvfb
    start_wine_prefix
}
