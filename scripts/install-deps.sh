#!/usr/bin/env bash
# Installs every Debian package the project needs; does nothing (quickly) when all are present.
# This is the only place where packages are named.
set -euo pipefail

PACKAGES=(
  # toolchain (ccache makes a rebuild from a fresh clone cheap)
  cmake ninja-build pkg-config g++ clang libclang-rt-14-dev clang-format ccache
  # libraries of both programs
  libmsgpack-cxx-dev nlohmann-json3-dev libssl-dev libfmt-dev libcli11-dev
  # server
  libsqlite3-dev sqlite3 libgeos-dev libasio-dev libtinyxml2-dev
  # client
  libsdl2-dev libsdl2-mixer-dev libfreetype-dev libepoxy-dev libglm-dev libstb-dev
  # tests and benchmarks; window tests run under Xvfb on Mesa's software renderer,
  # driven by xdotool and photographed with ImageMagick
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri mesa-utils xdotool imagemagick
  # asset generator and asset checks
  python3 python3-pil python3-numpy vorbis-tools lame sox fonts-liberation2
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
