#!/usr/bin/env bash
# Builds the fuzz targets and runs each a few seconds over its committed corpus, so that an
# entry that now crashes, hangs or runs out of memory fails the run. What the short runs find
# goes to a scratch folder; bench/fuzz/run_long.sh grows the corpus.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
source fuzz/targets.sh
seconds="${BRENNHOLT_FUZZ_SECONDS:-3}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
bin="$top/build/fuzz/fuzzers"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failed=0
for entry in "${fuzz_targets[@]}"; do
  target=${entry%%:*} dict=${entry#*:}
  mkdir -p "$scratch/$target"
  log="$scratch/$target.log"
  if "$bin/${target}_fuzz" "${fuzz_limits[@]}" -max_total_time="$seconds" -dict="fuzz/dict/$dict.dict" \
      -artifact_prefix="$scratch/$target-" "$scratch/$target" "fuzz/corpus/$target" >"$log" 2>&1; then
    echo "fuzz $target: $(grep -a -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1)"
  else
    failed=1
    echo "fuzz $target FAILED:"
    tail -n 40 "$log"
    for found in "$scratch/$target"-*; do [ -e "$found" ] && echo "input: $(base64 -w0 "$found" | head -c 2000)"; done
  fi
done
exit "$failed"
