#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: an optimised build
# and a build under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Window tests: no sound device is needed, and libdbus (loaded by SDL's X11
# driver) keeps one allocation until exit that is not a leak of ours.
export SDL_AUDIODRIVER=dummy
export LSAN_OPTIONS="suppressions=$PWD/tests/client_app/lsan.supp"
jobs="$(nproc)"

for flavour in release asan; do
  echo "=== ${flavour}: build"
  scripts/build.sh "$flavour"
  echo "=== ${flavour}: tests"
  if ! ctest --test-dir "build/$flavour" --output-on-failure --parallel "$jobs" --timeout 600; then
    # The end of a long log is what gets read: repeat what the failed tests printed.
    echo "=== ${flavour}: output of the failed tests"
    python3 scripts/failed_test_output.py "build/$flavour" 100
    exit 8
  fi
done
