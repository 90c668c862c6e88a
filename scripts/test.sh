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
# The desktop's own libraries (GTK, WebKit) keep memory until exit on purpose.
export LSAN_OPTIONS="suppressions=$top/scripts/lsan.supp:print_suppressions=0"
ctest --preset dev -j "$(nproc)"
# Every reader's fuzz target over its corpus for a few seconds each.
bash fuzz/run_short.sh

# Page tests and browser tests against the program just built.
export BRENNHOLT_BUILD_DIR="$top/build/dev"
suites=()
for dir in web/tests tests/e2e; do [ -d "$dir" ] && suites+=("$dir/"); done
node --test --test-concurrency=1 "${suites[@]}"
