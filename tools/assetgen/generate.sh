#!/usr/bin/env bash
# Regenerates every generated asset under assets/ and the contact sheet docs/art/preview.png.
# Deterministic: the same sources give the same bytes on every run.
# Needs Debian's python3 with python3-pil and python3-numpy (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")"
PY=/usr/bin/python3

run() {
  if [ -f "$1.py" ]; then
    echo "assetgen: $1"
    "$PY" "$1.py"
  fi
}

# world: terrain, objects, building, furniture, drill holes
run terrain
run objects
run building
run furniture
run holes

# character, icons, cursor, sounds, translations, font
run character
run icons
run sounds
run i18n
run font

# contact sheet last: it shows whatever the steps above produced
run preview
