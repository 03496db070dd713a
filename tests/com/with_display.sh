#!/usr/bin/env bash
# Runs a Windows test program under Wine (run-under-wine.sh: a prefix of its
# own) with a private X server, which windows made under Wine need.
#
# Usage: with_display.sh <program.exe> [arguments...]
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=../e2e/lib/scratch.sh
source "$here/../e2e/lib/scratch.sh"
# shellcheck source=../e2e/lib/xvfb.sh
source "$here/../e2e/lib/xvfb.sh"
[ $# -ge 1 ] || usage "<program.exe> [arguments...]"

start_xvfb
status=0
"$here/../../cmake/run-under-wine.sh" "$@" || status=$?
exit "$status"
