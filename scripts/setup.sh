#!/usr/bin/env bash
# Installs everything the build, the program and the tests need. Quick when all is there.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  # build
  build-essential cmake ninja-build ccache pkg-config git
  # libraries
  nlohmann-json3-dev libcpp-httplib-dev libgtk-3-dev libwebkit2gtk-4.1-dev
  libspdlog-dev libfmt-dev libpugixml-dev libcli11-dev libpolyclipping-dev
  coinor-libclp-dev coinor-libcbc-dev libboost-dev libssl-dev zlib1g-dev libicu-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libgeos-dev chromium xvfb x11-utils xauth
  python3 python3-ezdxf python3-shapely python3-scipy python3-skimage python3-pefile jq time inkscape librecad libxml2-utils
  # Inkscape's DXF output extensions, which the DXF fixture script runs
  python3-cssselect python3-lxml python3-numpy
  poppler-utils qpdf admesh mono-devel xsltproc
  # independent solvers that read the MPS files the rectangle engine writes
  glpk-utils coinor-cbc
  # fuzz targets (libFuzzer); clang 19, as clang 14 cannot compile std::expected of libstdc++ 12
  clang-19 libclang-rt-19-dev
)
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm packages of the pages and the browser tests, from the committed lock file.
cd "$top/web"
stamp=node_modules/.lock-stamp
if [ ! -f "$stamp" ] || ! cmp -s package-lock.json "$stamp"; then
  echo "setup: installing npm packages"
  npm ci --no-audit --no-fund --loglevel=error
  cp package-lock.json "$stamp"
fi
