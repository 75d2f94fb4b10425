#!/bin/bash
# The client benchmark scene, from a fresh world with a fixed seed:
#   - a local server (seed "bench") in a temporary folder;
#   - night by /time, and a walled room with a floor east of the spawn (scene_builder);
#   - 10 headless players walking around the spawn (tools/bots, crowd spread, no harvesting);
#   - the client at 1280 x 720 under Xvfb, walking a square route (MOREVANTH_BENCH_ROUTE),
#     measured by --benchmark for SECONDS at zoom 1, then at zoom 0.5, then by day at zoom 1.
# Prints each run's benchmark report and terrain line; logs stay in the work folder
# when KEEP=1.
#   tools/client_bench/run_scene.sh BUILD_DIR [SECONDS]
set -eu
build=${1:?usage: run_scene.sh BUILD_DIR [SECONDS]}
seconds=${2:-30}
build=$(cd "$build" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/morevanth-bench-XXXXXX)
port=${BENCH_PORT:-6401}
ln -s "$root/assets" "$work/assets"
cd "$work"

pids=()
cleanup() {
  # TERM, not INT: a script's background jobs ignore SIGINT, and the bots
  # (which install no handler) would keep the script waiting for ever.
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  if [ "${KEEP:-0}" = 1 ]; then echo "logs kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

"$build/bin/server" --port "$port" --new-world --seed bench >server.log 2>&1 &
pids+=($!)
i=0
until (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; do
  i=$((i + 1))
  [ $i -lt 300 ] || { echo "server did not start"; cat server.log; exit 1; }
  sleep 0.1
done

"$build/bin/scene_builder" --port "$port" --time night --room
"$build/bin/bots" --port "$port" -n 10 -d 3600 --spread crowd --area 700 --no-harvest --chat-interval 0 \
  --prefix walker >bots.log 2>&1 &
pids+=($!)
sleep 5  # the walkers log in and spread out

run_client() {
  local label=$1 zoom=$2
  echo "=== $label (zoom $zoom, ${seconds} s; load average before: $(cut -d' ' -f1-3 /proc/loadavg)) ==="
  MOREVANTH_BENCH_ROUTE=square MOREVANTH_BENCH_ZOOM=$zoom SDL_AUDIODRIVER=dummy \
    xvfb-run -a -s '-screen 0 1280x720x24' \
    "$build/bin/client" --connect "127.0.0.1:$port" --username bench --benchmark "$seconds" >"client_$label.log" 2>&1 || true
  grep -E 'Duration:|GPU:|Avg FPS:|1% Low FPS:|Min FPS:|Avg Frame:|Max Frame:|Peak Memory:|Sprites:|Entities:|Chunks:|Terrain:|Update step:|Update max:|Created:|Input:|sounds decoded' \
    "client_$label.log" || tail -20 "client_$label.log"
}

run_client night_zoom1 1
run_client night_zoom05 0.5
"$build/bin/scene_builder" --port "$port" --time day
run_client day_zoom1 1
