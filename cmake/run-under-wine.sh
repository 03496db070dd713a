#!/usr/bin/env bash
# Runs a Windows program under Wine in a fresh prefix of its own, copied from a
# template prefix that is initialised once (wineboot -i) and then reused.
# Usage: run-under-wine.sh program.exe [arguments...]
# PH_WINE_WRAPPER, when set, names a program that is run in Wine's place with
# the Wine command and the arguments after it (a profiler's launcher, say).
set -uo pipefail

wine_cmd=$(command -v wine64 || command -v wine) || {
    echo "run-under-wine: Wine is not installed" >&2
    exit 127
}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

template="${PH_WINE_TEMPLATE:-${TMPDIR:-/tmp}/pointer_herald-wine-template-$(id -u)}"
{
    flock 9
    if [ ! -f "$template/.ready" ]; then
        rm -rf "$template"
        WINEPREFIX="$template" wineboot -i >/dev/null 2>&1
        WINEPREFIX="$template" wineserver -w
        touch "$template/.ready"
    fi
} 9>"$template.lock"

prefix=$(mktemp -d "${TMPDIR:-/tmp}/pointer_herald-wine-XXXXXX")
cleanup() {
    WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1
    rm -rf "$prefix"
}
trap cleanup EXIT
cp -a "$template/." "$prefix/"
rm -f "$prefix/.ready"

WINEPREFIX="$prefix" ${PH_WINE_WRAPPER:+"$PH_WINE_WRAPPER"} "$wine_cmd" "$@"
status=$?
exit $status
