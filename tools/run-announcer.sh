#!/usr/bin/env bash
# Sets up this machine (missing Debian packages, the Linux build) and starts
# the announcer. Stop it with Ctrl+C.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

tools/install-packages.sh
cmake --preset linux >/dev/null
cmake --build --preset linux --target pointer_herald
exec build/linux/src/pointer_herald
