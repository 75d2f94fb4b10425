#!/usr/bin/env bash
# Configures and builds one flavour into build/<flavour>.
#   scripts/build.sh [release|asan] [extra cmake args...]
# BUILD_TARGETS="server client" builds only those targets (default: everything).
set -euo pipefail
cd "$(dirname "$0")/.."

flavour="${1:-release}"
shift || true
case "$flavour" in
  release) args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  asan) args=(-DCMAKE_BUILD_TYPE=Debug -DMOREVANTH_SANITIZE=ON -DMOREVANTH_BENCH=OFF) ;;
  *) echo "unknown flavour: $flavour (release or asan)" >&2; exit 2 ;;
esac

# ccache, keyed on paths relative to the checkout, so a fresh clone elsewhere reuses the objects.
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  args+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S . -B "build/$flavour" -G Ninja "${args[@]}" "$@" >/dev/null
targets=()
for target in ${BUILD_TARGETS:-}; do
  targets+=(--target "$target")
done
cmake --build "build/$flavour" --parallel "$(nproc)" "${targets[@]}"
