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
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

step() { printf '\n==== %s\n' "$*"; }

step "Debian packages"
tools/install-packages.sh packages-run.txt packages-test.txt

step "Formatting"
git ls-files '*.cpp' '*.hpp' '*.c' '*.h' | xargs clang-format --dry-run -Werror

jobs=$(nproc)
for preset in linux linux-sanitize windows-x64 windows-x86; do
    step "Build: $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
done

step "Tests: linux"
ctest --preset linux
step "Tests: linux-sanitize"
ctest --preset linux-sanitize
step "Tests: windows-x64 (under Wine)"
ctest --preset windows-x64

step "Build: fuzz (clang, libFuzzer)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
step "Fuzz: each target for a few seconds from its seed corpus"
ctest --preset fuzz

step "All tests passed"
