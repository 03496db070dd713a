#!/usr/bin/env bash
# Sets up this machine and runs every test: formatting, the Linux build (unit,
# integration and end-to-end tests), the Linux suites under AddressSanitizer
# and UndefinedBehaviorSanitizer, the 64-bit Windows build under Wine (unit and
# end-to-end tests), the 32-bit Windows build (compiled only: 32-bit
# programs cannot run on these machines) and a short run of every fuzz target
# (clang's libFuzzer, under AddressSanitizer and UndefinedBehaviorSanitizer).
#
# Installs what it lacks with apt-get (as root, or through sudo). Run as root,
# the tests that hide a speech library from the program use a private mount
# namespace; run as another user, a user namespace of their own.
#
# The Linux suites run as a scratch user (tools/lib/scratch_user.sh) whose
# default Speech Dispatcher addresses are held by a server that never
# answers: the run fails if anything connects there or tries to start a
# Speech Dispatcher itself. After each group of tests, the run fails if a
# process it started is still running (tools/lib/suite_processes.sh); such
# processes, and those of a run that stops early, are ended.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
source tools/lib/suite_processes.sh
source tools/lib/scratch_user.sh

step() { printf '\n==== %s\n' "$*"; }

# However the run ends: the scratch user removed, with a report of what
# reached its Speech Dispatcher addresses, and whatever the run started and
# left reported and ended.
finish() {
    local status=$?
    if ! stop_scratch_user; then status=1; fi
    if [ -n "${PH_TEST_RUN:-}" ] && ! check_no_leftovers "the test command"; then status=1; fi
    exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

step "Debian packages"
tools/install-packages.sh packages-run.txt packages-test.txt

# From here on every process the run starts carries the mark.
mark_suite_processes

step "Formatting"
git ls-files '*.cpp' '*.hpp' '*.c' '*.h' | xargs clang-format --dry-run -Werror

jobs=$(nproc)
for preset in linux linux-sanitize windows-x64 windows-x86; do
    step "Build: $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
done

# The watch server is a test program of the linux build.
start_scratch_user build/linux/tests/bin/silent_server
step "Tests: linux (as a scratch user)"
as_scratch_user ctest --preset linux
step "Tests: linux-sanitize (as a scratch user)"
as_scratch_user ctest --preset linux-sanitize
step "Check: the Linux suites left the user's Speech Dispatcher alone and nothing running"
stop_scratch_user
check_no_leftovers "the Linux suites"

step "Tests: windows-x64 (under Wine)"
ctest --preset windows-x64
check_no_leftovers "the windows-x64 suite"

step "Build: fuzz (clang, libFuzzer)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
step "Fuzz: each target for a few seconds from its seed corpus"
ctest --preset fuzz
check_no_leftovers "the fuzz runs"

step "All tests passed"
