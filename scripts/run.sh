#!/usr/bin/env bash
# Sets up, builds the release program and starts it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Paths relative to the checkout, so every clone shares the cached objects.
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
cmake --preset release >/dev/null
cmake --build --preset release
exec "$top/build/release/app/velmora_desktop" "$@"
