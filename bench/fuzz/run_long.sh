#!/usr/bin/env bash
# Longer fuzz runs: every target for MINUTES (default 10), two targets at a time, one core each.
# Inputs that reach new coverage are merged into fuzz/corpus/<target>/ (commit them); crashes,
# hangs and runaway allocations land in build/fuzz/findings/. Reports each target's
# executions per second, coverage (edges and features) and what it found.
#   bash bench/fuzz/run_long.sh [MINUTES] [TARGET...]
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cd "$top"
source fuzz/targets.sh
minutes="${1:-10}"
shift || true
parallel="${BRENNHOLT_FUZZ_PARALLEL:-2}"

export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}" CCACHE_BASEDIR="$top" CCACHE_NOHASHDIR=1
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
bin="$top/build/fuzz/fuzzers"
work="$top/build/fuzz/long"
findings="$top/build/fuzz/findings"
mkdir -p "$work" "$findings"

run_target() {
  local target=$1 dict=$2
  rm -rf "${work:?}/$target"
  mkdir -p "$work/$target"
  "$bin/${target}_fuzz" "${fuzz_limits[@]}" -max_total_time=$((minutes * 60)) -print_final_stats=1 \
    -dict="fuzz/dict/$dict.dict" -artifact_prefix="$findings/$target-" \
    "$work/$target" "fuzz/corpus/$target" >"$work/$target.log" 2>&1 || true
  # Only inputs that add coverage join the committed corpus.
  "$bin/${target}_fuzz" -merge=1 "fuzz/corpus/$target" "$work/$target" >"$work/$target.merge.log" 2>&1 || true
}

selected=("$@")
for entry in "${fuzz_targets[@]}"; do
  target=${entry%%:*}
  if [ ${#selected[@]} -gt 0 ] && [[ ! " ${selected[*]} " == *" $target "* ]]; then continue; fi
  run_target "$target" "${entry#*:}" &
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
done
wait

printf '%-18s %10s %8s %9s %8s %s\n' target "exec/s" edges features corpus findings
for entry in "${fuzz_targets[@]}"; do
  target=${entry%%:*}
  log="$work/$target.log"
  [ -f "$log" ] || continue
  last=$(grep -a -E '^#[0-9]+[[:space:]]' "$log" | tail -1)
  eps=$(grep -a -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corpus=$(find "fuzz/corpus/$target" -type f | wc -l)
  found=$(find "$findings" -maxdepth 1 -type f -name "$target-*" | wc -l)
  printf '%-18s %10s %8s %9s %8s %s\n' "$target" "${eps:-?}" "${cov:-?}" "${ft:-?}" "$corpus" "$found"
done
