# shellcheck shell=bash
# The libraries of the end-to-end scripts that run the Linux build (source it
# first): scratch.sh, program.sh, xvfb.sh, speechd.sh and espeak_capture.sh,
# in that order. The source= paths below are from tests/e2e, as in
# the scripts: run shellcheck -x there.

linux_e2e_lib=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=lib/scratch.sh
source "$linux_e2e_lib/scratch.sh"
# shellcheck source=lib/program.sh
source "$linux_e2e_lib/program.sh"
# shellcheck source=lib/xvfb.sh
source "$linux_e2e_lib/xvfb.sh"
# shellcheck source=lib/speechd.sh
source "$linux_e2e_lib/speechd.sh"
# shellcheck source=lib/espeak_capture.sh
source "$linux_e2e_lib/espeak_capture.sh"
