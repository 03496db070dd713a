#!/usr/bin/env bash
# Builds the fuzz preset and runs each fuzz target for SECONDS seconds
# (default 600) from its seed corpus, one after the other:
#   tools/fuzz.sh [SECONDS]
# The short runs of the test suite are `ctest --preset fuzz`.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds=${1:-600}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 3
PH_FUZZ_SECONDS=$seconds ctest --preset fuzz --timeout $((seconds + 300))
