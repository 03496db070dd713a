#!/usr/bin/env bash
# The template Wine prefix that the Windows tests copy, as cmake/run-under-wine.sh
# makes it (tests/e2e/lib/wine.sh). When wineboot fails, or leaves no
# registry, the run fails with status 1 and says why on standard error, with
# what wineboot wrote; the program is not run, the template is not marked
# ready and its lock is free. The next run makes the template anew, marks it
# ready and runs the program in a copy of it, with the program's own exit
# status.
#
# The template is one of the test's own (PH_WINE_TEMPLATE), and each failing
# wineboot a stand-in first on the search path.
#
# Usage: windows_wine_template_e2e.sh
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib/scratch.sh
source "$here/lib/scratch.sh"
# shellcheck source=lib/wine.sh
source "$here/lib/wine.sh"
[ $# -eq 0 ] || usage ""
run_under_wine="$here/../../cmake/run-under-wine.sh"

make_scratch_dir pointer_herald-wine-template-e2e
export PH_WINE_TEMPLATE="$work/template"
on_exit end_wine_server "$PH_WINE_TEMPLATE"
on_kill end_wine_server "$PH_WINE_TEMPLATE"

# Runs "exit 7" in Wine's command prompt through run-under-wine.sh, at most
# $1 seconds, with the search path $2; sets status.
run_exit_7() {
    status=0
    PATH=$2 timeout "$1" "$run_under_wine" cmd /c "exit 7" >"$work/out" 2>"$work/err" || status=$?
}

# --- A failed wineboot: reported, the template left unmarked --------------
mkdir "$work/bin"
# Each case: the stand-in's body, then the lines its failure is reported with.
# shellcheck disable=SC2016 # the bodies expand as the stand-in runs
failing_wineboots=(
    'echo "stand-in wineboot: cannot set up the prefix" >&2; exit 3'
    "wineboot -i ended with status 3
stand-in wineboot: cannot set up the prefix
wineboot could not make the Wine template prefix $PH_WINE_TEMPLATE"
    'mkdir -p "$WINEPREFIX"; exit 0'
    "wineboot left the Wine template prefix $PH_WINE_TEMPLATE without its registry"
)
for ((i = 0; i < ${#failing_wineboots[@]}; i += 2)); do
    case_name="wineboot: ${failing_wineboots[i]}"
    printf '#!/bin/sh\n%s\n' "${failing_wineboots[i]}" >"$work/bin/wineboot"
    chmod +x "$work/bin/wineboot"
    run_exit_7 120 "$work/bin:$PATH"
    [ "$status" -eq 1 ] || fail "status $status, not 1; standard error: $(cat "$work/err")"
    while IFS= read -r line; do
        grep -qF -- "$line" "$work/err" || fail "no \"$line\" on standard error: $(cat "$work/err")"
    done <<<"${failing_wineboots[i + 1]}"
    [ ! -e "$PH_WINE_TEMPLATE/.ready" ] || fail "the template is marked ready"
    flock -n "$PH_WINE_TEMPLATE.lock" true || fail "the template's lock is still held"
    echo "ok: $case_name: reported, the template left unmarked"
done
case_name=

# --- The next run makes it anew --------------------------------------------
# Generous: wineboot sets up a prefix in tens of seconds, more on a busy machine.
run_exit_7 400 "$PATH"
[ "$status" -eq 7 ] ||
    fail "after failed attempts: status $status, not the program's 7; standard error: $(cat "$work/err")"
[ -f "$PH_WINE_TEMPLATE/.ready" ] || fail "the template made after failed attempts is not marked ready"
echo "ok: the next run makes the template, marks it ready and runs the program"

echo "windows_wine_template_e2e: all checks passed"
