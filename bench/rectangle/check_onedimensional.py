#!/usr/bin/python3
"""Checks the packings that onedimensional_bench wrote, against the instance files alone, and
prints the figures of every time limit: bins over the optimum, time to best, nodes per second.

Every packing must hold each instance length exactly as often as the instance lists it, no bin
above the capacity, and as many bins as the run reports. Targets at the longest time limit:
every instance within one bin of the optimum, and the optimum on at least 80 % of the cut-bin
instances. Exits 1 when a packing is wrong or a target is missed.

Usage: check_onedimensional.py RESULTS.json
"""

import collections
import json
import os
import statistics
import sys

FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "onedimensional")


def load_instances():
    instances = {}
    for set_name in ("triplets", "cut_bins"):
        with open(os.path.join(FOLDER, set_name + ".json")) as file:
            for instance in json.load(file)["instances"]:
                instances[instance["name"]] = instance
    return instances


def packing_errors(instance, run):
    errors = []
    packing = run["packing"]
    if run["bins"] != len(packing):
        errors.append(f"reports {run['bins']} bins but packs {len(packing)}")
    for position, bin_lengths in enumerate(packing):
        if sum(bin_lengths) > instance["capacity"]:
            errors.append(f"bin {position} holds {sum(bin_lengths)} > {instance['capacity']}")
    packed = collections.Counter(length for bin_lengths in packing for length in bin_lengths)
    if packed != collections.Counter(instance["lengths"]):
        errors.append("the packed lengths differ from the instance's")
    if len(packing) < instance["optimum"]:
        errors.append(f"{len(packing)} bins, fewer than the optimum {instance['optimum']}")
    return errors


def family(name):
    return name.rsplit("_", 1)[0]


def main():
    with open(sys.argv[1]) as file:
        runs = json.load(file)["runs"]
    instances = load_instances()
    failed = False
    for run in runs:
        errors = packing_errors(instances[run["name"]], run)
        if errors:
            failed = True
            print(f"WRONG {run['name']} at {run['seconds']} s: " + "; ".join(errors))

    print(f"{'group':<16}{'limit':>6}{'n':>4}{'optimal':>9}{'+1':>4}{'+2..':>6}"
          f"{'mean extra':>12}{'mean best s':>13}{'max best s':>12}{'nodes/s':>12}")
    groups = collections.defaultdict(list)
    for run in runs:
        groups[(family(run["name"]), run["seconds"])].append(run)
    for (group, seconds), members in sorted(groups.items(), key=lambda item: (item[0][1], item[0][0])):
        extra = [run["bins"] - run["optimum"] for run in members]
        print(f"{group:<16}{seconds:>6g}{len(members):>4}{extra.count(0):>9}{extra.count(1):>4}"
              f"{sum(1 for e in extra if e >= 2):>6}{statistics.mean(extra):>12.2f}"
              f"{statistics.mean(run['time_to_best'] for run in members):>13.3f}"
              f"{max(run['time_to_best'] for run in members):>12.3f}"
              f"{statistics.mean(run['nodes_per_second'] for run in members):>12.0f}")

    longest = max(run["seconds"] for run in runs)
    final = [run for run in runs if run["seconds"] == longest]
    beyond_one = [run["name"] for run in final if run["bins"] - run["optimum"] > 1]
    cut = [run for run in final if run["set"] == "cut_bins"]
    optimal_share = sum(run["bins"] == run["optimum"] for run in cut) / len(cut) if cut else 1.0
    print(f"at {longest:g} s: {len(final) - len(beyond_one)}/{len(final)} within one bin of the optimum; "
          f"optimum on {optimal_share:.0%} of the cut-bin instances")
    if beyond_one:
        print("more than one bin over the optimum: " + ", ".join(beyond_one))
        failed = True
    if optimal_share < 0.8:
        failed = True
    print("packings checked: " + ("FAILED" if failed else "all valid, targets met"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
