#!/usr/bin/python3
"""Time limits at scale: both engines on large generated inputs.

Generates every input with a fixed seed, runs each engine on it with the given time limit on
the given cores (taskset), and checks what comes back:
- brennholt_rectangle: one answer line; its certificate must pass
  bench/rectangle/check_certificate.py (bin packings complete, a knapsack any subset);
- tivver: exit 0 with a final solution that passes bench/strip/check_feasible.py, or exit 1
  with a refusal on standard error (the degenerate strip heights).
A run "on time" ends within the limit plus one second. Prints one table (wall time, peak
resident memory, result) and keeps the latest run of each case in results/scale_bench.json.

Usage: scale_bench.py [--build DIR] [--time SECONDS] [--cores LIST] [--only NAME ...]
                      [--tivver PROGRAM] [--busy-loops]

With --busy-loops, one busy loop per listed core runs on the same cores beside every engine run, so
that the engine competes for them as on a loaded desktop.

Exits 1 when a run is late, crashes or gives an invalid answer.
"""

import argparse
import json
import math
import os
import random
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
PYTHON = "/usr/bin/python3"
sys.path.insert(0, str(ROOT / "bench" / "rectangle"))
from check_certificate import check_answer  # noqa: E402  (the independent checker)

SEED = 20261217
MARGIN_SECONDS = 1.0


# --- rectangle inputs -------------------------------------------------------------------------

def rectangle_knapsack(count, bin_x=250000, bin_y=125000):
    rng = random.Random(SEED)
    items = [{"x": rng.randint(50, 2000), "y": rng.randint(50, 2000), "profit": rng.randint(1, 1000)}
             for _ in range(count)]
    for item in items:
        item["profit"] = item["profit"] * item["x"] * item["y"] // 1000 + 1
    return {"objective": "knapsack", "bin_types": [{"x": bin_x, "y": bin_y}], "item_types": items}


def rectangle_bin_packing_copies(copies):
    return {"objective": "bin-packing", "bin_types": [{"x": 250000, "y": 125000, "copies": copies}],
            "item_types": [{"x": 6100, "y": 4300, "copies": copies}]}


def rectangle_bin_packing_types(count):
    rng = random.Random(SEED + 1)
    items = [{"x": rng.randint(1000, 30000), "y": rng.randint(1000, 30000)} for _ in range(count)]
    return {"objective": "bin-packing", "bin_types": [{"x": 250000, "y": 125000, "copies": count}],
            "item_types": items}


# --- tivver inputs ----------------------------------------------------------------------------

def star(vertices, outer, inner):
    points = []
    for i in range(vertices):
        radius = outer if i % 2 == 0 else inner
        angle = 2 * math.pi * i / vertices
        points.append([round(outer + radius * math.cos(angle), 6), round(outer + radius * math.sin(angle), 6)])
    return points


def random_polygon(rng, vertices, size):
    """A star-shaped polygon around its centre: random radii at increasing angles."""
    points = []
    for i in range(vertices):
        angle = 2 * math.pi * (i + rng.random() * 0.5) / vertices
        radius = size * (0.5 + 0.5 * rng.random())
        points.append([round(size + radius * math.cos(angle), 4), round(size + radius * math.sin(angle), 4)])
    return points


def strip_item(item_id, points, demand=1):
    return {"id": item_id, "allowed_orientations": [0.0, 180.0],
            "shape": {"type": "simple_polygon", "data": points}, "demand": demand}


def tivver_star(vertices):
    return {"name": "star%d" % vertices, "strip_height": 4000.0,
            "items": [strip_item(0, star(vertices, 1000.0, 800.0))]}


def tivver_detailed_item(vertices, small):
    """A traced logo of a sign shop: a star of vertices / 2 spikes 20 deep (radius 100) beside
    small parts, in a strip of 400."""
    rng = random.Random(SEED + 5)
    items = [strip_item(0, star(vertices, 100.0, 80.0))]
    items += [strip_item(i + 1, random_polygon(rng, 10, rng.uniform(5.0, 20.0))) for i in range(small)]
    return {"name": "detailed%d" % vertices, "strip_height": 400.0, "items": items}


def tivver_demand(demand):
    rng = random.Random(SEED + 2)
    return {"name": "demand%d" % demand, "strip_height": 4000.0,
            "items": [strip_item(0, random_polygon(rng, 12, 40.0), demand)]}


def tivver_many(count):
    rng = random.Random(SEED + 3)
    return {"name": "items%d" % count, "strip_height": 4000.0,
            "items": [strip_item(i, random_polygon(rng, 10, rng.uniform(10.0, 60.0))) for i in range(count)]}


def tivver_unit_square(height, name):
    return {"name": name, "strip_height": height,
            "items": [{"id": 0, "demand": 1, "shape": {"type": "rectangle",
                                                       "data": {"x_min": 0, "y_min": 0, "width": 1, "height": 1}}}]}


def tivver_strip_height(height, name):
    rng = random.Random(SEED + 4)
    return {"name": name, "strip_height": height,
            "items": [strip_item(i, random_polygon(rng, 8, 50.0)) for i in range(4)]}


# (name, engine, input, own time limit or None for --time)
CASES = [
    ("rect-knapsack-100k-types", "rectangle", lambda: rectangle_knapsack(100000)),
    ("rect-knapsack-100k-types-1s", "rectangle", lambda: rectangle_knapsack(100000), 1.0),
    # A bin that holds about a tenth of the items: the searches and bounds all have work.
    ("rect-knapsack-100-types-5s", "rectangle", lambda: rectangle_knapsack(100, 6000, 3000), 5.0),
    ("rect-bin-packing-100k-copies", "rectangle", lambda: rectangle_bin_packing_copies(100000)),
    ("rect-bin-packing-100k-types", "rectangle", lambda: rectangle_bin_packing_types(100000)),
    # The most items a request may carry: reading it and writing the answer take seconds.
    ("rect-bin-packing-1m-types", "rectangle", lambda: rectangle_bin_packing_types(1000000)),
    ("tivver-star-200k", "tivver", lambda: tivver_star(200000), 30.0),
    ("tivver-star-50k-with-20", "tivver", lambda: tivver_detailed_item(50000, 20)),
    ("tivver-demand-5000", "tivver", lambda: tivver_demand(5000)),
    ("tivver-items-5000", "tivver", lambda: tivver_many(5000)),
    ("tivver-strip-1e-9", "tivver", lambda: tivver_strip_height(1e-9, "strip_tiny")),
    ("tivver-strip-1e30", "tivver", lambda: tivver_strip_height(1e30, "strip_huge")),
    ("tivver-strip-1e4-unit-square", "tivver", lambda: tivver_unit_square(1e4, "strip_tall")),
]


def kill_engine(timer_pid):
    """Kills the engine that GNU time started, so that time still reports its peak."""
    try:
        children = Path("/proc/%d/task/%d/children" % (timer_pid, timer_pid)).read_text().split()
    except OSError:
        children = []
    for pid in children:
        os.kill(int(pid), signal.SIGKILL)
    if not children:
        os.killpg(timer_pid, signal.SIGKILL)


def start_busy_loops(cores):
    """One spinning process pinned to each core; answers their processes."""
    loops = []
    for core in cores.split(","):
        loops.append(subprocess.Popen(["taskset", "-c", core, "/bin/sh", "-c", "while :; do :; done"],
                                      start_new_session=True))
    return loops


def stop_busy_loops(loops):
    for loop in loops:
        loop.kill()
        loop.wait()


def run(arguments, cores, stdin_bytes, folder, guard):
    """Runs one engine; answers (exit code, wall seconds, peak RSS MiB, stdout, stderr).

    The peak is measured by GNU time, which starts the engine from its own small process: a
    child that this script started itself would report at least this script's resident size,
    which the generated inputs make larger than a small engine run (vfork and exec keep the
    larger of the two peaks).
    """
    command = ["/usr/bin/time", "-f", "%M", "-o", str(folder / "peak_kib")] + \
        (["taskset", "-c", cores] if cores else []) + arguments
    with open(folder / "stdin", "wb") as handle:
        handle.write(stdin_bytes)
    start = time.monotonic()
    with open(folder / "stdin", "rb") as source, open(folder / "stdout", "wb") as out, \
            open(folder / "stderr", "wb") as err:
        child = subprocess.Popen(command, cwd=folder, stdin=source, stdout=out, stderr=err,
                                 start_new_session=True)
        while child.poll() is None:
            if time.monotonic() - start > guard:
                kill_engine(child.pid)
            time.sleep(0.02)
    seconds = time.monotonic() - start
    # GNU time passes the exit status on and writes "Command terminated by signal N" (or
    # "Command exited with non-zero status N") before the peak in KiB.
    report = (folder / "peak_kib").read_text().split() if (folder / "peak_kib").exists() else []
    code = child.returncode
    if "signal" in report:
        code = -int(report[report.index("signal") + 1])
    peak = int(report[-1]) / 1024.0 if report and report[-1].isdigit() else None
    return (code, seconds, peak, (folder / "stdout").read_bytes(), (folder / "stderr").read_bytes())


def run_rectangle(program, instance, limit, cores, folder):
    request = {"seconds": limit, "instance": instance}
    code, seconds, memory, stdout, stderr = run([str(program)], cores, json.dumps(request).encode(), folder,
                                                limit * 5 + 60)
    row = {"exit_code": code, "seconds": round(seconds, 2), "peak_memory_mib": None if memory is None else round(memory, 1)}
    if code != 0:
        row["result"] = "exit %d: %s" % (code, (stdout + stderr).decode(errors="replace")[:200])
        row["valid"] = False
        return row
    partial = instance["objective"] == "knapsack"
    ok, message = check_answer(request, stdout.decode("utf-8"), partial)
    answer = json.loads(stdout)
    solution = answer["output"]["Solution"]
    if instance["objective"] == "knapsack":
        row["result"] = "profit %s, %s items" % (solution.get("ItemProfit"), solution.get("NumberOfItems"))
    else:
        row["result"] = "%s bins (bound %s)" % (solution.get("NumberOfBins"), answer["output"].get("BinPackingBound"))
    row["valid"] = ok
    if not ok:
        row["result"] += "; checker: " + message[:200]
    return row


def run_tivver(program, instance, limit, workers, cores, folder):
    (folder / "input.json").write_text(json.dumps(instance))
    code, seconds, memory, _, stderr = run(
        [str(program), "-i", "input.json", "-t", "%g" % limit, "--workers", str(workers)], cores, b"", folder,
        limit * 5 + 60)
    row = {"exit_code": code, "seconds": round(seconds, 2), "peak_memory_mib": None if memory is None else round(memory, 1)}
    text = stderr.decode(errors="replace").strip().splitlines()
    if code == 0:
        solution_file = folder / "output" / ("final_%s.json" % instance["name"])
        check = subprocess.run([PYTHON, "-W", "ignore", str(ROOT / "bench" / "strip" / "check_feasible.py"),
                                str(solution_file)], capture_output=True, text=True)
        row["valid"] = check.returncode == 0
        density = json.loads(solution_file.read_text())["solution"]["density"] if solution_file.exists() else None
        row["result"] = "density %s" % density if row["valid"] else "infeasible: " + check.stderr[:200]
    elif code == 1 and text:
        # A clear refusal: exit 1 and a message (the degenerate strips).
        row["result"] = "refused: " + text[-1][:200]
        row["valid"] = instance["name"].startswith("strip_")
    else:
        row["result"] = "exit %d: %s" % (code, text[-1][:200] if text else "")
        row["valid"] = False
    return row


def write_results(path, rows):
    """Replaces the runs of the cases just run and keeps the latest run of every other case."""
    ran = {row["case"] for row in rows}
    earlier = json.loads(path.read_text()) if path.exists() else {"runs": []}
    kept = earlier["runs"]
    for row in kept:  # files of one limit for every run carry it once, at the top
        row.setdefault("time_limit", earlier.get("time_limit"))
        row.setdefault("cores", earlier.get("cores"))
    order = [case[0] for case in CASES]
    runs = sorted([r for r in kept if r["case"] not in ran] + rows,
                  key=lambda r: order.index(r["case"]) if r["case"] in order else len(order))
    path.parent.mkdir(exist_ok=True)
    path.write_text(json.dumps({"runs": runs}, indent=1) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(ROOT / "build" / "bench"))
    parser.add_argument("--time", type=float, default=10.0)
    parser.add_argument("--cores", default="0,1", help="taskset core list ('' for none)")
    parser.add_argument("--tivver", default="tivver_match")
    parser.add_argument("--only", nargs="*", help="case names to run (default: all)")
    parser.add_argument("--busy-loops", action="store_true", help="one competing busy loop per core")
    args = parser.parse_args()

    build = Path(args.build)
    def program(name, folder):
        placed = build / "binaries" / name
        return (placed if placed.exists() else build / folder / name).resolve()

    rectangle = program("brennholt_rectangle", "rectangle")
    tivver = program(args.tivver, "tivver")
    workers = len(args.cores.split(",")) if args.cores else os.cpu_count()
    cases = [c for c in CASES if not args.only or c[0] in args.only]
    rows = []
    with tempfile.TemporaryDirectory(prefix="scale-bench-") as work:
        for name, engine, make, *own_limit in cases:
            limit = own_limit[0] if own_limit else args.time
            engine_program = rectangle if engine == "rectangle" else tivver
            if not os.access(engine_program, os.X_OK):
                print("skipped %s: no %s" % (name, engine_program), file=sys.stderr)
                continue
            folder = Path(work) / name
            folder.mkdir()
            instance = make()
            loops = start_busy_loops(args.cores) if args.busy_loops and args.cores else []
            try:
                if engine == "rectangle":
                    row = run_rectangle(engine_program, instance, limit, args.cores, folder)
                else:
                    row = run_tivver(engine_program, instance, limit, workers, args.cores, folder)
            finally:
                stop_busy_loops(loops)
            row["case"] = name
            row["time_limit"] = limit
            row["cores"] = args.cores
            row["load_average"] = round(os.getloadavg()[0], 1)
            row["busy_loops"] = len(loops)
            row["on_time"] = row["seconds"] <= limit + MARGIN_SECONDS
            rows.append(row)
            print("  %-30s %6.1f s %8s MiB  %s" % (name, row["seconds"], row["peak_memory_mib"], row["result"]),
                  file=sys.stderr, flush=True)

    print("\ncores %s of %d" % (args.cores or "all", os.cpu_count()))
    header = "%-30s %7s %8s %9s %6s %7s %6s  %s" % ("case", "limit s", "wall s", "peak MiB", "load", "on time",
                                                    "valid", "result")
    print(header)
    print("-" * len(header))
    for row in rows:
        print("%-30s %7g %8.2f %9s %6.1f %7s %6s  %s" % (row["case"], row["time_limit"], row["seconds"],
                                                         row["peak_memory_mib"], row["load_average"],
                                                         row["on_time"], row["valid"], row["result"]))
    write_results(HERE / "results" / "scale_bench.json", rows)
    return 0 if all(r["on_time"] and r["valid"] for r in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
