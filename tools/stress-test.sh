#!/usr/bin/env bash
# Runs the whole test command RUNS times in a row (default 5) while stress-ng
# keeps every core it may use busy, as on a small shared CI machine. Each run's output
# goes to LOG_DIR/run-N.log (default: a new folder under /tmp); the summary
# says which runs failed. Exits 0 only when every run passed.
#   stress-test.sh [RUNS [LOG_DIR]]
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

runs=${1:-5}
logs=${2:-$(mktemp -d /tmp/pointer_herald-stress-XXXXXX)}
mkdir -p "$logs"

tools/install-packages.sh packages-run.txt packages-test.txt || exit 1

# One hog for each CPU this script may run on (nproc follows its affinity, so
# under taskset the hogs stay on the cores the tests get), not for each CPU
# of the machine.
stress-ng --cpu "$(nproc)" --cpu-load 100 --timeout 0 >/dev/null 2>&1 &
stress_pid=$!
trap 'kill "$stress_pid" 2>/dev/null; wait "$stress_pid" 2>/dev/null' EXIT

failed=()
for run in $(seq 1 "$runs"); do
    started=$SECONDS
    if bash tools/test-all.sh >"$logs/run-$run.log" 2>&1; then
        echo "run $run of $runs: passed ($((SECONDS - started)) s)"
    else
        echo "run $run of $runs: FAILED ($((SECONDS - started)) s), see $logs/run-$run.log"
        failed+=("$run")
    fi
done

if [ ${#failed[@]} -eq 0 ]; then
    echo "all $runs runs passed under load; logs in $logs"
    exit 0
fi
echo "${#failed[@]} of $runs runs failed (runs ${failed[*]}); logs in $logs"
exit 1
