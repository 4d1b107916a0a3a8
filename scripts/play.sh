#!/usr/bin/env bash
# Installs what the game and the server need, builds them, starts a local tidelark-server on an
# embedded SQLite store and runs the game against it. Extra arguments go to the game.
#
#   TIDELARK_PORT   the server's port on 127.0.0.1 (default 8700)
#   TIDELARK_HOME   the data folder: the player's files (game/), the server's database and mail
#                   outbox (server/, server.log) and the screenshots (screens/)
#                   (default $XDG_DATA_HOME/tidelark, that is ~/.local/share/tidelark)
#
# With no display the game runs without a window and rewrites a picture of its screen every few
# seconds. Ctrl-C stops the game and the server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
port=${TIDELARK_PORT:-8700}
home=${TIDELARK_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/tidelark}
shot_seconds=5

scripts/install-deps.sh runtime

build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTL_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

mkdir -p "$home"
server_log="$home/server.log"
"$build/server/tidelark-server" --config server/config/dev.json --data-dir "$home/server" \
  --listen "127.0.0.1:$port" --content "$build/content" >"$server_log" 2>&1 &
server_pid=$!
stop_server() {
  if kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
}
trap stop_server EXIT
trap 'exit 130' INT TERM
# The game asks the server for its configuration at once; wait until it listens.
for _ in $(seq 100); do
  grep -q "listening on" "$server_log" 2>/dev/null && break
  if ! kill -0 "$server_pid" 2>/dev/null; then
    echo "play.sh: the server did not start (port $port in use? set TIDELARK_PORT); its log:" >&2
    cat "$server_log" >&2
    exit 1
  fi
  sleep 0.1
done

api="http://127.0.0.1:$port/"
args=(--data-dir "$home/game" --api "$api" --content-server "${api}content/catalog.json")
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  shots="$home/screens"
  mkdir -p "$shots"
  echo "No display: the game runs without a window against the server at $api and writes its screen to $shots/screen.png every ${shot_seconds} s; Ctrl-C stops both."
  # No window and no sound device: SDL's dummy drivers; frames still run in real time.
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    "$build/app/tidelark" "${args[@]}" --screenshot "$shots/screen.png" --screenshot-every "$shot_seconds" "$@"
else
  "$build/app/tidelark" "${args[@]}" "$@"
fi
