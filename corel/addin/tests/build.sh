#!/bin/sh
# Builds the add-in's portable core, the fake CorelDRAW and the test runner with mono's
# C# compiler into OUT (default: ./addin-build), then runs the tests. A second argument
# "build" only builds, "run" only runs what an earlier build made (so that tests using the
# built files are never met by a rebuild). Exits 77 (skipped) when mono is not installed.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-addin-build}
if ! command -v mcs >/dev/null 2>&1 || ! command -v mono >/dev/null 2>&1; then
  echo "SKIPPED: mono (mcs, mono) is not installed; install mono-devel to build and test the CorelDRAW add-in core"
  exit 77
fi
mode=${2:-all}
mkdir -p "$out"
if [ "$mode" != run ]; then
mcs -nologo -warnaserror -target:library -sdk:4 -out:"$out/BrennholtCorelToolbar.Core.dll" "$here"/Core/*.cs
mcs -nologo -warnaserror -target:exe -sdk:4 -r:"$out/BrennholtCorelToolbar.Core.dll" -out:"$out/BrennholtAddinTests.exe" "$here"/tests/*.cs
fi
[ "$mode" = build ] && exit 0
cd "$out" && mono BrennholtAddinTests.exe
