#!/bin/bash
# One load measurement: a fresh server in a temporary folder (metrics endpoint
# on), the bots against it, then the server stopped. Extra arguments go to bots.
# With --spread areas the bots are first placed into the world file (see bots --place-into).
#   tools/bots/load_run.sh build-release -n 100 --spread areas -d 60
set -eu
build=${1:?usage: load_run.sh BUILD_DIR [bots options]}
shift
build=$(cd "$build" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/morevanth-load-XXXXXX)
port=${LOAD_PORT:-6301}
metrics=$((port + 10))
ln -s "$root/assets" "$work/assets"
cd "$work"
# Spread bots start as saved players in their own areas: walking there from the
# spawn takes minutes and many never arrive (lakes), which would measure a crowd.
case " $* " in
  *" areas "* | *"--spread=areas"*)
    "$build/bin/bots" --place-into "$work/world.db" --world-seed load "$@"
    world=()
    ;;
  *) world=(--new-world --seed load) ;;
esac
MOREVANTH_METRICS_PORT=$metrics "$build/bin/server" --port "$port" "${world[@]}" >server.log 2>&1 &
server=$!
trap 'rm -rf "$work"' EXIT
i=0
until (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; do
  i=$((i + 1))
  [ $i -lt 200 ] || { echo "server did not start"; cat server.log; exit 1; }
  sleep 0.1
done
status=0
"$build/bin/bots" --port "$port" --metrics-port "$metrics" --server-pid "$server" "$@" || status=$?
kill -INT $server 2>/dev/null || true
server_status=0
wait $server || server_status=$?
if [ $server_status -ne 0 ]; then
  echo "server ended with status $server_status; the end of its log:"
  tail -40 server.log
  status=1
fi
exit $status
