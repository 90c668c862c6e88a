#!/usr/bin/env bash
# Sets up, builds and runs every test: unit tests (ctest), page tests (node) and browser tests.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
bash scripts/setup.sh

# The compiler cache lives outside the checkout, so a fresh clone still finds it.
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
# Paths relative to the checkout, so every clone shares the cached objects.
export CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
cmake --preset dev >/dev/null
cmake --build --preset dev

# The fuzz targets build (with clang) beside the tests below, at low priority: the browser tests
# leave most of the machine idle while they wait for pages.
fuzz_log=$(mktemp)
( nice -n 19 cmake --preset fuzz >/dev/null && nice -n 19 cmake --build --preset fuzz ) >"$fuzz_log" 2>&1 &
fuzz_build=$!
trap 'kill "$fuzz_build" 2>/dev/null || true; rm -f "$fuzz_log"' EXIT

# The desktop's own libraries (GTK, WebKit) keep memory until exit on purpose.
export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0"
ctest --preset dev -j "$(nproc)"

# Page tests (jsdom, one process each) and browser tests against the program just built; each
# browser-test file starts its own program on its own port and user folder, so a few run at once.
export BRENNHOLT_BUILD_DIR="$top/build/dev"
node --test --test-concurrency="$(nproc)" web/tests/
node --test --test-concurrency="${BRENNHOLT_BROWSER_TESTS_AT_ONCE:-3}" tests/e2e/

# Every reader's fuzz target over its corpus for a few seconds each.
if ! wait "$fuzz_build"; then
  cat "$fuzz_log"
  exit 1
fi
bash fuzz/run_short.sh
