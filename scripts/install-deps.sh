#!/usr/bin/env bash
# Installs the Debian 12 packages of Tidelark. Safe to run again.
#   scripts/install-deps.sh runtime   what building and running the game and the server need
#   scripts/install-deps.sh test      what the tests and benchmarks need on top (database, display, test libraries)
#   scripts/install-deps.sh           both
set -euo pipefail
runtime=(
  build-essential cmake pkg-config ccache
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev fonts-dejavu-core libbox2d-dev
  nlohmann-json3-dev libcurl4-openssl-dev libcpp-httplib-dev libmicrohttpd-dev libsqlite3-dev libpq-dev
  libssl-dev libtinygltf-dev libtweeny-dev libglm-dev libcli11-dev librsvg2-dev libsndfile1-dev
  espeak-ng libstb-dev libnotify-dev
  libegl-mesa0 libgl1-mesa-dri libgles2
)
test=(
  postgresql wrk xvfb
  googletest libgtest-dev libgmock-dev libbenchmark-dev
)
lists=("$@")
[ ${#lists[@]} -eq 0 ] && lists=(runtime test)
packages=()
for list in "${lists[@]}"; do
  case "$list" in
    runtime) packages+=("${runtime[@]}") ;;
    test) packages+=("${test[@]}") ;;
    *) echo "install-deps.sh: unknown list \"$list\" (runtime or test)" >&2; exit 2 ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
