#!/usr/bin/python3
"""Packings of the rectangle engine on the benchmark instances, per time limit.

Usage: tree_search_bench.py [--solver PATH] [--seconds 1,10,60] [--instances DIR]
                            [--only NAME,...] [--output results/tree_search.json]

--only takes instance names or shell patterns ("zw*,ngcutap0*,ngcutap1[0-2]").

Runs rectangle_engine_solve (the engine's optimisation with the time to the best solution) once
per instance and time limit, one run at a time, checks every certificate with the independent
checker (strict where the objective needs every item), and prints one row per instance:

- value: the bins of a bin-packing instance, the profit of a knapsack instance;
- bound: for bin packing the area bound (total item area over the bin area, rounded up), whose
  value is the optimum of the zw set; for knapsack the published optimum where known, else the
  engine's own upper bound (marked "~");
- gap: value against bound in percent;
- time to best (s) and peak memory (MiB) of the run;
- found by: the comment of the algorithm whose solution is the answer ("TS ..." tree search,
  "TSMS ..." maximal-spaces tree search, "SSK q ..." sequential single knapsack, "SVC it ..."
  sequential value correction, "CG ..." column generation).

Writes every figure as JSON to the output path. Exits 1 when a certificate fails.
"""

import argparse
import fnmatch
import json
import math
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
from check_certificate import check_answer  # noqa: E402  (the independent checker)
DEFAULT_INSTANCES = os.path.normpath(os.path.join(SOURCE_DIR, "..", "shared", "bench-data", "rect"))
DEFAULT_SOLVER = os.path.join(SOURCE_DIR, "build", "bench", "bench", "rectangle", "rectangle_engine_solve")
DEFAULT_OUTPUT = os.path.join(HERE, "results", "tree_search.json")

# Optima of the first twelve non-guillotine knapsack problems (Beasley 1985, Table 1).
PUBLISHED_OPTIMA = {
    "ngcutap01": 164, "ngcutap02": 230, "ngcutap03": 247, "ngcutap04": 268, "ngcutap05": 358,
    "ngcutap06": 289, "ngcutap07": 430, "ngcutap08": 834, "ngcutap09": 924, "ngcutap10": 1452,
    "ngcutap11": 1688, "ngcutap12": 1865,
}
KNAPSACK_WORDS = {"knapsack", "Knapsack", "KP"}


def as_list(value):
    if value is None:
        return []
    if isinstance(value, dict):
        return [value[key] for key in sorted(value)]
    return value if isinstance(value, list) else [value]


def area_bound(instance):
    """Bins of the largest type that the items' area needs at least."""
    item_area = sum(item["x"] * item["y"] * item.get("copies", 1) for item in as_list(instance.get("item_types")))
    bin_area = max(bin_type["x"] * bin_type["y"] for bin_type in as_list(instance.get("bin_types")))
    return math.ceil(item_area / bin_area)


def run_solver(solver, request):
    """The answer and the peak resident memory (MiB) of one run."""
    with tempfile.TemporaryFile() as request_file:
        request_file.write(json.dumps(request).encode("utf-8"))
        request_file.seek(0)
        process = subprocess.Popen([solver], stdin=request_file, stdout=subprocess.PIPE)
        output = process.stdout.read()
        process.stdout.close()
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
    return process.returncode, output, usage.ru_maxrss / 1024.0


def check(request, answer_line, partial):
    return check_answer(request, answer_line.decode("utf-8"), partial)


def measure(solver, name, instance, seconds):
    request = {"seconds": seconds, "instance": instance}
    knapsack = instance.get("objective") in KNAPSACK_WORDS
    code, line, peak_mib = run_solver(solver, request)
    row = {"instance": name, "seconds": seconds, "peak_mib": round(peak_mib, 1)}
    if code != 0:
        row["error"] = line.decode("utf-8", "replace").strip()
        return row
    answer = json.loads(line)
    solution = answer["output"]["Solution"]
    row["time_to_best"] = round(answer["time_to_best"], 3)
    row["found_by"] = answer.get("found_by", "")
    row["certificate_ok"], row["checker"] = check(request, line, partial=knapsack)
    if knapsack:
        row["value"] = solution.get("ItemProfit", 0)
        row["engine_bound"] = answer["output"]["KnapsackBound"]
        row["bound"] = PUBLISHED_OPTIMA.get(name)
        row["bound_is_published"] = row["bound"] is not None
        if row["bound"] is None and row["engine_bound"] is not None:
            row["bound"] = math.floor(row["engine_bound"])
        if row["bound"]:
            row["gap_percent"] = round(100.0 * (row["bound"] - row["value"]) / row["bound"], 2)
    else:
        row["value"] = solution.get("NumberOfBins", 0)
        row["bound"] = area_bound(instance)
        row["engine_bound"] = answer["output"]["BinPackingBound"]
        row["gap_percent"] = round(100.0 * (row["value"] - row["bound"]) / row["bound"], 2)
    return row


def write_results(path, document):
    """Writes the figures as JSON; the exit code: 1 when a run failed or its certificate did not check."""
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="utf-8") as handle:
        json.dump(document, handle, indent=2)
        handle.write("\n")
    failed = [row for row in document["runs"] if "error" in row or not row["certificate_ok"]]
    return 1 if failed else 0


def text(value):
    if value is None:
        return "-"
    if isinstance(value, float):
        return str(int(value)) if value.is_integer() else "{:.4g}".format(value)
    return str(value)


def print_table(rows, limits):
    print("{:<11}".format("instance") + "".join(
        "{:>9}{:>7}{:>8}{:>10}{:>9}".format("value", "bound", "gap %", "best (s)", "MiB") for _ in limits))
    print(" " * 11 + "".join("{:>43}".format("--- {} s ---".format(seconds)) for seconds in limits))
    for name in sorted({row["instance"] for row in rows}):
        cells = []
        for seconds in limits:
            row = next((r for r in rows if r["instance"] == name and r["seconds"] == seconds), None)
            if row is None or "error" in row:
                cells.append("{:>43}".format("error" if row else "-"))
                continue
            mark = "" if row["certificate_ok"] else "!"
            bound = text(row["bound"]) if row.get("bound_is_published", True) else "~" + text(row["bound"])
            cells.append("{:>9}{:>7}{:>8}{:>10}{:>9}".format(
                text(row["value"]) + mark, bound, text(row.get("gap_percent")),
                text(row["time_to_best"]), text(row["peak_mib"])))
        print("{:<11}".format(name) + "".join(cells))


def summary(rows, limits):
    for seconds in limits:
        at_limit = [r for r in rows if r["seconds"] == seconds and "error" not in r]
        zw = [r for r in at_limit if r["instance"].startswith("zw")]
        ngcut = [r for r in at_limit if r["instance"] in PUBLISHED_OPTIMA]
        optimal_zw = sum(1 for r in zw if r["value"] == r["bound"])
        ngcut_optimal = sum(1 for r in ngcut if r["value"] >= r["bound"])
        ngcut_close = sum(1 for r in ngcut if r.get("gap_percent", 100) <= 2.0)
        print("{} s: zw at the area bound {}/{}; ngcutap01-12 optimal {}/{}, within 2 % {}/{}".format(
            seconds, optimal_zw, len(zw), ngcut_optimal, len(ngcut), ngcut_close, len(ngcut)))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--solver", default=DEFAULT_SOLVER)
    parser.add_argument("--seconds", default="1,10,60")
    parser.add_argument("--instances", default=DEFAULT_INSTANCES)
    parser.add_argument("--only", default="")
    parser.add_argument("--output", default=DEFAULT_OUTPUT)
    arguments = parser.parse_args()

    limits = [float(value) if "." in value else int(value) for value in arguments.seconds.split(",")]
    names = sorted(file[:-5] for file in os.listdir(arguments.instances) if file.endswith(".json"))
    if arguments.only:
        patterns = arguments.only.split(",")
        names = [name for name in names if any(fnmatch.fnmatchcase(name, pattern) for pattern in patterns)]

    rows = []
    started = time.time()
    for seconds in limits:
        for name in names:
            with open(os.path.join(arguments.instances, name + ".json"), encoding="utf-8") as handle:
                instance = json.load(handle)
            row = measure(arguments.solver, name, instance, seconds)
            rows.append(row)
            status = row.get("error") or ("ok" if row["certificate_ok"] else "CERTIFICATE FAILED " + row["checker"])
            print("{:>4} s {:<11} value {:>8} bound {:>6} best {:>7} s {} ({})".format(
                seconds, name, text(row.get("value")), text(row.get("bound")), text(row.get("time_to_best")),
                status, row.get("found_by", "")), file=sys.stderr, flush=True)

    sys.stderr.flush()
    print_table(rows, limits)
    summary(rows, limits)
    document = {
        "solver": os.path.relpath(arguments.solver, SOURCE_DIR),
        "date": time.strftime("%Y-%m-%dT%H:%M:%S%z"),
        "load_average": os.getloadavg(),
        "cpus": os.cpu_count(),
        "wall_seconds": round(time.time() - started, 1),
        "runs": rows,
    }
    return write_results(arguments.output, document)


if __name__ == "__main__":
    sys.exit(main())
