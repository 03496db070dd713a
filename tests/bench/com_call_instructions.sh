#!/usr/bin/env bash
# The same three kinds of COM call as com_call_bench.sh, counted in
# instructions instead of timed: each kind is made 20,000 times in a run of
# its own under Valgrind's callgrind inside Wine, and a run that makes no
# call is taken off. A count does not move with the machine's load, so it
# compares the kinds where the timed medians are too noisy. Informative only
# (the budget is the timed one); prints instructions per call and the ratio.
#
# Usage: com_call_instructions.sh <windows-x64 build folder>
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../e2e/lib/scratch.sh
source "$here/../e2e/lib/scratch.sh"
[ $# -eq 1 ] || usage "<windows-x64 build folder>"
bench="$1/tests/bin/com_call_bench.exe"
[ -f "$bench" ] || fail "$bench is not built"
command -v valgrind >/dev/null || fail "valgrind is not installed (Debian: valgrind)"
readonly CALLS=20000

make_scratch_dir com-call-instructions
# Wine's own helper processes are not followed; each process's counts go to
# a file of its own. (work is set by make_scratch_dir.)
# shellcheck disable=SC2154
cat >"$work/callgrind-wine" <<EOF
#!/bin/sh
exec valgrind --tool=callgrind --trace-children=yes --trace-children-skip='*wineserver*' \\
    --trace-children-skip-by-arg='*winedevice.exe*,*explorer.exe*,*services.exe*,*plugplay.exe*,*rpcss.exe*,*svchost.exe*,*conhost.exe*,*wineboot.exe*,*winemenubuilder.exe*' \\
    --callgrind-out-file="$work/\$PH_RUN.%p" "\$@"
EOF
chmod +x "$work/callgrind-wine"

# Instructions of the bench's own process in a run of COUNT calls of KIND.
# Callgrind now and then fails an assertion of its own on one of the signals
# Wine sends; such a run is made again, up to three times in all.
instructions() {
    local kind=$1 count=$2 attempt run file best total
    for attempt in 1 2 3; do
        run="$kind-$count-$attempt"
        best=0
        PH_RUN=$run PH_WINE_WRAPPER="$work/callgrind-wine" \
            "$here/../../cmake/run-under-wine.sh" "$bench" --only "$kind" "$count" \
            >"$work/$run.log" 2>&1 || continue
        for file in "$work/$run".*; do
            grep -q '^cmd: .*com_call_bench.exe' "$file" || continue
            total=$(sed -n 's/^totals: //p' "$file")
            [ "${total:-0}" -gt "$best" ] && best=$total
        done
        [ "$best" -gt 0 ] && { echo "$best"; return 0; }
    done
    fail "the $kind run failed three times: $(tail -5 "$work/$run.log")"
}

base=$(instructions by-name 0)
declare -A per_call
for kind in by-name by-dispid direct; do
    per_call[$kind]=$((($(instructions "$kind" "$CALLS") - base) / CALLS))
done
echo "calls: $CALLS of each kind, each kind in a run of its own"
echo "by name through the wrapper cache: ${per_call[by-name]} instructions a call"
echo "the client's own Invoke with a known DISPID: ${per_call[by-dispid]} instructions a call"
echo "direct Invoke with a known DISPID: ${per_call[direct]} instructions a call"
awk -v n="${per_call[by-name]}" -v d="${per_call[direct]}" 'BEGIN { printf "ratio: %.2f\n", n / d }'
