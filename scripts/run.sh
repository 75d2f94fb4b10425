#!/usr/bin/env bash
# Installs what is missing, builds the two programs, and starts the game.
#   scripts/run.sh [client options]     the client in single-player (it starts its own server),
#                                       e.g. --username NAME, --connect HOST:PORT, --benchmark 20
#   scripts/run.sh --server [options]   the dedicated server, e.g. --port 5555 --new-world --seed TEXT
# Without a display (no DISPLAY or WAYLAND_DISPLAY) the dedicated server starts instead of the client.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD_TARGETS="server client" scripts/build.sh release

if [ "${1:-}" = "--server" ]; then
  shift
  exec build/release/bin/server "$@"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): starting the dedicated server instead of the client."
  exec build/release/bin/server
fi
exec build/release/bin/client "$@"
