#!/usr/bin/env bash
# Installs what the game needs, builds it, starts a local tidelark-server on an embedded SQLite store
# and opens the game against it (headless when there is no display). Extra arguments go to the game.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh

build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

data=${TIDELARK_HOME:-$HOME/.local/share/tidelark}
mkdir -p "$data"
server_pid=""
if [ -x "$build/server/tidelark-server" ]; then
  server_log="$data/server.log"
  "$build/server/tidelark-server" --config server/config/dev.json --data-dir "$data/server" \
    --listen 127.0.0.1:8700 --content "$build/content" >"$server_log" 2>&1 &
  server_pid=$!
  trap 'kill $server_pid 2>/dev/null || true' EXIT
  # The game asks the server for its configuration at once; wait until it listens.
  for _ in $(seq 100); do
    grep -q "listening on" "$server_log" 2>/dev/null && break
    kill -0 "$server_pid" 2>/dev/null || { cat "$server_log"; exit 1; }
    sleep 0.1
  done
fi

args=()
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  args+=(--headless)
fi
if [ -n "$server_pid" ]; then
  args+=(--content-server http://127.0.0.1:8700/content/catalog.json)
fi
"$build/app/tidelark" --data-dir "$data/game" "${args[@]}" "$@"
