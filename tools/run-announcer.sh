#!/usr/bin/env bash
# Sets up this machine (the Debian packages that running needs, then the
# Linux build of the program alone) and starts the announcer as the desktop
# user, who owns the display and the sound. Stop it with Ctrl+C.
#
# Run it as the desktop user: it asks for root (sudo) only to install missing
# packages. Started with sudo, it installs as root and then builds and runs
# as the user who called sudo.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

tools/install-packages.sh packages-run.txt

if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    user_id=$(id -u "$SUDO_USER")
    # sudo resets the session's variables; the display and the sound server
    # are found through these.
    exec sudo -u "$SUDO_USER" -H \
        DISPLAY="${DISPLAY:-:0}" XAUTHORITY="${XAUTHORITY:-}" \
        XDG_RUNTIME_DIR="/run/user/$user_id" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=/run/user/$user_id/bus" \
        bash tools/run-announcer.sh
fi

cmake --preset linux-program >/dev/null
cmake --build --preset linux-program --target pointer_herald
exec build/linux-program/src/pointer_herald
