#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game server (arguments are passed on).
#   scripts/run.sh [--port 5555] [--new-world] [--seed TEXT]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh release
if [ -x build/release/bin/server ]; then
  exec build/release/bin/server "$@"
fi
echo "The server program is not built yet; running the test suite's smoke target instead."
exec ctest --test-dir build/release --output-on-failure -R Smoke
