#!/usr/bin/env bash
# A COM call by name through the wrapper cache against a direct Invoke with a
# known DISPID, on the fake automation server under Wine: the median of
# 10,000 calls of each (budget: by name at most 1.2 times the direct call).
# Exits 1 when the budget is exceeded.
#
# Usage: com_call_bench.sh <windows-x64 build folder>
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ $# -eq 1 ] || { echo "usage: $0 <windows-x64 build folder>" >&2; exit 2; }
bench="$1/tests/bin/com_call_bench.exe"
[ -f "$bench" ] || { echo "$bench is not built" >&2; exit 2; }
readonly MAX_RATIO=1.2

output=$("$here/../../cmake/run-under-wine.sh" "$bench")
echo "$output"
ratio=$(sed -n 's/^ratio: //p' <<<"$output")
[ -n "$ratio" ] || { echo "no ratio measured" >&2; exit 1; }
if awk -v r="$ratio" -v max="$MAX_RATIO" 'BEGIN { exit !(r <= max) }'; then
    echo "within budget (at most $MAX_RATIO)"
else
    echo "over budget (at most $MAX_RATIO)"
    exit 1
fi
