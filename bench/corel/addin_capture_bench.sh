#!/bin/sh
# Builds and runs the add-in capture benchmark under mono (needs mono-devel).
#   sh bench/corel/addin_capture_bench.sh [rounds]
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
out=${BRENNHOLT_BENCH_OUT:-$top/build/bench/addin}
mkdir -p "$out"
mcs -nologo -optimize+ -target:library -sdk:4 -out:"$out/BrennholtCorelToolbar.Core.dll" "$top"/corel/addin/Core/*.cs
mcs -nologo -optimize+ -target:exe -sdk:4 -r:"$out/BrennholtCorelToolbar.Core.dll" -main:AddinCaptureBench \
  -out:"$out/AddinCaptureBench.exe" "$top"/bench/corel/addin_capture_bench.cs "$top"/corel/addin/tests/*.cs
cd "$out" && mono AddinCaptureBench.exe "${1:-10}"
