#!/bin/bash
# Runs every strip instance of the shared benchmark set in each of the four engine builds and
# checks what each run leaves behind:
#   - exit code 0, with output/final_<name>.json and output/final_<name>.svg;
#   - the live builds also write output/sols_<name>/*.svg and data/live/.live_solution.svg,
#     the other builds nothing else;
#   - every final JSON passes the independent feasibility check (check_feasible.py, shapely);
#   - every drawing is well-formed XML (xmllint --noout);
#   - every final drawing opens in Chromium with one item reference per placed copy
#     (open_drawings.mjs).
# Prints one line per run and a summary, and writes the figures to results/run_all_builds.json.
#
# Usage: bench/strip/run_all_builds.sh [BUILD_DIR]      (default: build/release)
# Environment: TIME_LIMIT seconds per run (default 2), SEED (default 1),
#              INSTANCES folder (default ../shared/bench-data/strip beside the checkout).
set -u -o pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build_dir=$(cd "${1:-$root/build/release}" && pwd) || exit 2
time_limit=${TIME_LIMIT:-2}
seed=${SEED:-1}
instances=${INSTANCES:-$root/../shared/bench-data/strip}
results_file=$here/results/run_all_builds.json
python=/usr/bin/python3
programs=(tivver_match tivver_live_match tivver_legacy_match tivver_legacy_live_match)

for program in "${programs[@]}"; do
  if [[ ! -x $build_dir/tivver/$program ]]; then
    echo "missing $build_dir/tivver/$program (build all four engine programs first)" >&2
    exit 2
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tivver-all-builds-XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
rows=()

fail() {
  echo "  FAIL $1" >&2
  failures=$((failures + 1))
}

# The files below a run folder, one relative path a line, sorted.
files_of() { (cd "$1" && find . -type f | sed 's|^\./||' | sort); }

for program in "${programs[@]}"; do
  for input in "$instances"/*.json; do
    name=$("$python" -c 'import json, sys; print(json.load(open(sys.argv[1]))["name"])' "$input")
    run="$work/$program/$(basename "$input" .json)"
    mkdir -p "$run"
    cp "$input" "$run/input.json"
    start=$(date +%s.%N)
    # A generous guard: the run itself ends at its time limit plus its starting layout.
    (cd "$run" && timeout --kill-after=10 $((time_limit * 3 + 120)) \
      "$build_dir/tivver/$program" -i input.json -t "$time_limit" -s "$seed" >stdout.txt 2>stderr.txt)
    code=$?
    seconds=$(printf '%.3f' "$(echo "$(date +%s.%N) - $start" | bc)")
    [[ $code -eq 0 ]] || fail "$program $name: exit code $code: $(head -c 300 "$run/stderr.txt")"

    expected=$(printf '%s\n' input.json output/final_"$name".json output/final_"$name".svg \
      output/log.txt stderr.txt stdout.txt | sort)
    actual=$(files_of "$run" | grep -v -e '^output/sols_' -e '^data/live/')
    [[ $actual == "$expected" ]] || fail "$program $name: files $(echo $actual)"
    live_files=$(files_of "$run" | grep -c -e '^data/live/\.live_solution\.svg$' -e "^output/sols_$name/.*\.svg$")
    if [[ $program == *live* ]]; then
      [[ -f $run/data/live/.live_solution.svg ]] || fail "$program $name: no live drawing"
      ls "$run/output/sols_$name"/*.svg >/dev/null 2>&1 || fail "$program $name: no intermediate drawing"
    else
      [[ $live_files -eq 0 && ! -e $run/data ]] || fail "$program $name: a build without live drawings wrote some"
    fi
    width=$("$python" -c 'import json, sys; s = json.load(open(sys.argv[1]))["solution"]; print(s["strip_width"], s["density"])' \
      "$run/output/final_$name.json" 2>/dev/null || echo "null null")
    read -r strip_width density <<<"$width"
    printf '%-26s %-10s exit %d  %6s s  width %-12s density %s\n' "$program" "$name" "$code" "$seconds" "$strip_width" "$density"
    rows+=("{\"program\": \"$program\", \"instance\": \"$name\", \"exit_code\": $code, \"seconds\": $seconds, \"strip_width\": $strip_width, \"density\": $density}")
  done
done

echo "--- feasibility of every final JSON (shapely)"
"$python" -W ignore "$here/check_feasible.py" "$work"/*/*/output/final_*.json >"$work/feasible.txt" 2>&1 \
  || fail "feasibility: $(grep -v '^OK' "$work/feasible.txt" | head -20)"
echo "$(grep -c '^OK' "$work/feasible.txt") feasible"

echo "--- every drawing is well-formed XML (xmllint)"
drawings=$(find "$work" -name '*.svg' | wc -l)
find "$work" -name '*.svg' -print0 | xargs -0 xmllint --noout 2>"$work/xmllint.txt" \
  || fail "xmllint: $(head -20 "$work/xmllint.txt")"
echo "$drawings drawings checked"

echo "--- every final drawing opens in Chromium"
node "$here/open_drawings.mjs" "$work"/*/*/output/final_*.svg >"$work/chromium.txt" 2>&1 \
  || fail "chromium: $(grep -v '^OK' "$work/chromium.txt" | head -20)"
echo "$(grep -c '^OK' "$work/chromium.txt") opened"

mkdir -p "$(dirname "$results_file")"
{
  echo "{"
  echo "  \"time_limit_sec\": $time_limit, \"seed\": $seed, \"failures\": $failures,"
  echo "  \"host\": \"$(uname -srm)\", \"date\": \"$(date -u +%Y-%m-%dT%H:%M:%SZ)\","
  echo "  \"runs\": ["
  (IFS=$'\n'; echo "${rows[*]}") | sed -e 's/^/    /' -e '$!s/$/,/'
  echo "  ]"
  echo "}"
} >"$results_file"
echo "results: $results_file"

if [[ $failures -ne 0 ]]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "all ${#programs[@]} builds ran every instance; all checks passed"
