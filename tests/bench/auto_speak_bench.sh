#!/usr/bin/env bash
# The cost of one Auto.speak under Wine with all eight Windows back-ends
# constructed and only SAPI 5 active (over the fake client libraries and the
# fake COM servers): the median of 1,000 calls, and each back-end's share.
# It starts a private X server, which the window lookup needs under Wine.
#
# Usage: auto_speak_bench.sh <windows-x64 build folder>
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../e2e/lib/scratch.sh
source "$here/../e2e/lib/scratch.sh"
# shellcheck source=../e2e/lib/xvfb.sh
source "$here/../e2e/lib/xvfb.sh"
[ $# -eq 1 ] || usage "<windows-x64 build folder>"
bench="$1/tests/bin/auto_speak_bench.exe"
[ -f "$bench" ] || fail "$bench is not built"

start_xvfb
"$here/../../cmake/run-under-wine.sh" "$bench"
