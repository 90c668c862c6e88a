#!/usr/bin/python3
"""Density benchmark of the irregular-nesting engine on the shared strip instances.

Runs one engine build on every instance of the benchmark folder, once per seed, each in a
fresh folder with the given time limit and worker count; checks every final solution with
the independent feasibility check (check_feasible.py, shapely); prints one table with, per
instance, the median density over the seeds (and its range), the median strip length, the
median wall time and the largest peak memory (resident set) of the runs; writes every run's
figures to results/strip_bench.json.

Usage: strip_bench.py [--build DIR] [--program NAME] [--time SECONDS] [--workers N]
                      [--seeds S ...] [--instances DIR] [--only NAME ...] [--early-termination]

Exits 1 when a run fails or a solution is not feasible.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
PYTHON = "/usr/bin/python3"

# Approximate best densities published for these instances (per cent), for comparison only.
REFERENCE_DENSITY = {
    "albano": 89.5, "dagli": 89.0, "fu": 92.0, "mao": 85.5, "marques": 90.0,
    "shirts": 88.5, "swim": 75.0, "trousers": 91.0, "dighe1": 100.0, "dighe2": 100.0,
}


def run_once(program, instance, folder, time_limit, workers, seed, early):
    """Runs the engine in `folder`; returns (exit code, wall seconds, peak RSS in MiB)."""
    (folder / "input.json").write_bytes(instance.read_bytes())
    arguments = [str(program), "-i", "input.json", "-t", str(time_limit), "-s", str(seed),
                 "--workers", str(workers)]
    if early:
        arguments.append("-x")
    start = time.monotonic()
    with open(folder / "stdout.txt", "wb") as out, open(folder / "stderr.txt", "wb") as err:
        child = subprocess.Popen(arguments, cwd=folder, stdout=out, stderr=err,
                                 stdin=subprocess.DEVNULL)
        guard = time_limit * 3 + 120
        while True:
            pid, status, usage = os.wait4(child.pid, os.WNOHANG)
            if pid == child.pid:
                break
            if time.monotonic() - start > guard:
                child.kill()
            time.sleep(0.05)
    seconds = time.monotonic() - start
    code = os.waitstatus_to_exitcode(status)
    return code, seconds, usage.ru_maxrss / 1024.0


def feasible(solution_file):
    check = subprocess.run([PYTHON, "-W", "ignore", str(HERE / "check_feasible.py"),
                            str(solution_file)], capture_output=True, text=True)
    return check.returncode == 0, (check.stdout + check.stderr).strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=str(ROOT / "build" / "release"))
    parser.add_argument("--program", default="tivver_match")
    parser.add_argument("--time", type=int, default=60, help="time limit per run (-t)")
    parser.add_argument("--workers", type=int, default=os.cpu_count())
    parser.add_argument("--seeds", type=int, nargs="+", default=[1, 2, 3])
    parser.add_argument("--instances", default=str(ROOT.parent / "shared" / "bench-data" / "strip"))
    parser.add_argument("--only", nargs="*", help="instance names to run (default: all)")
    parser.add_argument("--early-termination", action="store_true", help="pass -x")
    args = parser.parse_args()

    # The build places the engines in binaries/; older build folders have them in tivver/.
    placed = Path(args.build) / "binaries" / args.program
    program = (placed if placed.exists() else Path(args.build) / "tivver" / args.program).resolve()
    if not os.access(program, os.X_OK):
        sys.exit(f"missing engine program {program}")
    instances = sorted(Path(args.instances).glob("*.json"))
    if args.only:
        instances = [i for i in instances if i.stem in args.only]
    if not instances:
        sys.exit(f"no instance in {args.instances}")

    load_before = os.getloadavg()
    runs, failures = [], 0
    with tempfile.TemporaryDirectory(prefix="tivver-strip-bench-") as work:
        for instance in instances:
            name = json.loads(instance.read_text())["name"]
            for seed in args.seeds:
                folder = Path(work) / f"{instance.stem}-{seed}"
                folder.mkdir()
                code, seconds, memory = run_once(program, instance, folder, args.time,
                                                 args.workers, seed, args.early_termination)
                row = {"instance": name, "seed": seed, "exit_code": code,
                       "seconds": round(seconds, 3), "peak_memory_mib": round(memory, 1)}
                solution_file = folder / "output" / f"final_{name}.json"
                if code == 0 and solution_file.exists():
                    solution = json.loads(solution_file.read_text())["solution"]
                    row["density"] = solution["density"]
                    row["strip_width"] = solution["strip_width"]
                    row["feasible"], report = feasible(solution_file)
                    if not row["feasible"]:
                        failures += 1
                        print(f"INFEASIBLE {name} seed {seed}: {report}", file=sys.stderr)
                else:
                    failures += 1
                    error = (folder / "stderr.txt").read_text(errors="replace")[:300]
                    print(f"FAILED {name} seed {seed}: exit {code}: {error}", file=sys.stderr)
                runs.append(row)
                print(f"  {name:<10} seed {seed}: exit {code}, {seconds:7.1f} s, "
                      f"density {row.get('density', float('nan')) * 100:6.2f} %, "
                      f"feasible {row.get('feasible')}", file=sys.stderr, flush=True)

    print(f"\nengine {args.program}, -t {args.time}, --workers {args.workers}, seeds "
          f"{' '.join(map(str, args.seeds))}, load average before {load_before[0]:.1f}, "
          f"after {os.getloadavg()[0]:.1f} ({os.cpu_count()} cores)")
    header = (f"{'instance':<10} {'density %':>9} {'range %':>13} {'ref %':>6} "
              f"{'strip length':>12} {'time s':>7} {'peak MiB':>8} {'feasible':>8}")
    print(header)
    print("-" * len(header))
    for name in dict.fromkeys(r["instance"] for r in runs):
        done = [r for r in runs if r["instance"] == name and "density" in r]
        if not done:
            print(f"{name:<10} {'failed':>9}")
            continue
        densities = [r["density"] * 100 for r in done]
        reference = REFERENCE_DENSITY.get(name)
        print(f"{name:<10} {statistics.median(densities):9.2f} "
              f"{min(densities):6.2f}-{max(densities):6.2f} "
              f"{reference if reference is not None else '':>6} "
              f"{statistics.median(r['strip_width'] for r in done):12.3f} "
              f"{statistics.median(r['seconds'] for r in done):7.1f} "
              f"{max(r['peak_memory_mib'] for r in done):8.1f} "
              f"{str(sum(r['feasible'] for r in done)) + '/' + str(len(done)):>8}")

    results = HERE / "results" / "strip_bench.json"
    results.parent.mkdir(exist_ok=True)
    results.write_text(json.dumps({
        "program": args.program, "time_limit_sec": args.time, "workers": args.workers,
        "seeds": args.seeds, "load_average_before": load_before, "cores": os.cpu_count(),
        "date": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime()), "runs": runs}, indent=2))
    print(f"results: {results}")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
