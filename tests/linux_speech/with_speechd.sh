#!/bin/bash
# Runs a command beside a private Speech Dispatcher (see tests/e2e/lib/speechd.sh):
#   with_speechd.sh WORK_DIR SECONDS_PER_TEXT COMMAND...
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib/speechd.sh"
dir=$1 seconds=$2
shift 2
rm -rf "$dir"
trap stop_speechd EXIT
start_speechd "$dir" "$seconds" || exit 1
"$@"
