#!/usr/bin/env bash
# Photographs the game into docs/screenshots/ on a private Xvfb display: the
# surface by day, the night with the flashlight, the cave layer underground and
# the death screen. The client runs in single-player from a scratch folder (its
# own world.db and account secret), driven with xdotool through chat commands.
#   tools/screenshots/take.sh [BUILD_DIR]     (default build/release; built when missing)
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
BUILD=${1:-build/release}
if [ ! -x "$BUILD/bin/client" ] || [ ! -x "$BUILD/bin/server" ]; then
  BUILD_TARGETS="server client" scripts/build.sh release
  BUILD=build/release
fi
for tool in Xvfb xdotool import sqlite3; do
  command -v "$tool" >/dev/null || { echo "take.sh needs $tool (scripts/install-deps.sh installs it)"; exit 1; }
done

OUT=$ROOT/docs/screenshots
WORK=$(mktemp -d /tmp/morevanth-shots-XXXXXX)
XVFB_PID=""
CLIENT_PID=""
cleanup() {
  [ -n "$CLIENT_PID" ] && kill "$CLIENT_PID" 2>/dev/null && wait "$CLIENT_PID" 2>/dev/null || true
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

# The programs find their data through the folder above their own: a scratch
# root with the real assets keeps the repository's world.db untouched.
mkdir -p "$WORK/bin" "$WORK/config" "$OUT"
cp "$BUILD/bin/client" "$BUILD/bin/server" "$WORK/bin/"
ln -s "$ROOT/assets" "$WORK/assets"

exec 5< <(Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>&1 2>/dev/null & echo "pid $!")
read -r _ XVFB_PID <&5
read -r DISPLAY_NUM <&5
export DISPLAY=":$DISPLAY_NUM"
export SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$WORK/config" HOME="$WORK"
export WORLD_SEED=${WORLD_SEED:-screenshots}
PORT=$((20000 + RANDOM % 20000))

start_client() {
  (cd "$WORK" && exec bin/client --username Photographer --port "$PORT" >>"$WORK/client.log" 2>&1) &
  CLIENT_PID=$!
  for _ in $(seq 1 120); do
    if grep -q "Connected to server" "$WORK/client.log" 2>/dev/null; then break; fi
    sleep 0.5
  done
  grep -q "Connected to server" "$WORK/client.log" || { echo "the client did not connect:"; tail -20 "$WORK/client.log"; exit 1; }
  xdotool search --sync --name "MOREVANTH" windowactivate --sync 2>/dev/null || true
  sleep 4  # chunks, sprites and textures settle
}

stop_client() {
  xdotool key Escape
  for _ in $(seq 1 60); do kill -0 "$CLIENT_PID" 2>/dev/null || break; sleep 0.5; done
  kill "$CLIENT_PID" 2>/dev/null || true
  wait "$CLIENT_PID" 2>/dev/null || true
  CLIENT_PID=""
}

chat() {
  xdotool key t
  sleep 0.4
  xdotool type --delay 40 "$1"
  xdotool key Return
  sleep "${2:-2}"
}

# The world clock is the server's: the photographer says the command in chat.
set_time() {
  chat "/time $1" 3
}

shot() {
  xdotool mousemove "${2:-1200}" "${3:-700}"
  sleep 0.5
  import -window root "$OUT/$1.png"
  echo "wrote docs/screenshots/$1.png"
}

start_client
set_time 12:00
shot surface-day
set_time 23:00
shot night-flashlight
set_time 12:00
chat "/layer 1" 4
shot underground
chat "/layer 0" 3
stop_client

# Dying takes a while in the game; a saved player with one health point and an
# empty stomach dies within seconds of the next login.
sqlite3 "$WORK/world.db" \
  "UPDATE players SET data_json = json_set(data_json, '\$.health', 1.0, '\$.hunger', 0.0) WHERE username = 'Photographer';"
start_client
sleep 12
shot death-screen 640 410  # the mouse over the respawn button
stop_client
