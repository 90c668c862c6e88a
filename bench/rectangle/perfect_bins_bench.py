#!/usr/bin/python3
"""Perfect packings of several bins: can the rectangle engine fill every bin without waste?

Usage: perfect_bins_bench.py [--solver PATH] [--seconds 10] [--pinwheels] [--only 0,5-9]
                             [--write-instances DIR] [--output results/perfect_bins.json]

Generates 60 bin-packing instances from a fixed seed, each the pieces of 3, 4 or 5 bins of
10^6 x 10^6 (20 instances of each) tiled perfectly, 24 to 41 pieces per bin (drawn per bin).
A bin is tiled by recursive random splits: a piece drawn with a chance that follows its area is
cut straight across, along a side drawn with a chance that follows its length, at a uniform
point that leaves both parts at least a fiftieth of the bin long. These are the tilings of the
zero-waste set of the shared benchmark data (guillotine ones); the packings the engine looks for
are free of that restriction. With --pinwheels the first split of every bin, and a third of the
later ones where a piece is large enough, is a pinwheel instead (five pieces turning around a
centre, no cut running through the piece), so that no tiling is guillotine; that set is harder.
Every piece becomes an item type that may turn, listed in a random orientation; pieces of the
same shape are copies of one type. The instance offers five bins more than it needs, so the
optimum is the area bound.

Runs the solver (the release engine brennholt_rectangle by default; rectangle_engine_solve
answers the same request and adds the time to the best packing and the algorithm that found it)
once per instance, one run at a time, checks every certificate with the independent checker, and
counts the instances answered optimally: bins equal to the area bound and a valid certificate.
Pin the run to the cores it may use (taskset -c 5,6 perfect_bins_bench.py). Writes every figure
as JSON to the output path; exits 1 when a certificate fails.
"""

import argparse
import json
import os
import random
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
from check_certificate import check_answer  # noqa: E402  (the independent checker)
from tree_search_bench import run_solver, write_results  # noqa: E402

DEFAULT_SOLVER = os.path.join(SOURCE_DIR, "build", "bench", "binaries", "brennholt_rectangle")
DEFAULT_OUTPUT = os.path.join(HERE, "results", "perfect_bins.json")

SEED = 79
BIN_SIDE = 1000000
BIN_COUNTS = (3, 4, 5)
INSTANCES_PER_BIN_COUNT = 20
PIECES_PER_BIN = (24, 41)
SPARE_BINS = 5
# No piece side below this.
MIN_SIDE = BIN_SIDE // 50
PINWHEEL_PROBABILITY = 1.0 / 3.0


def piece_area(piece):
    return piece[2] * piece[3]


def straight_cut(rng, piece):
    """Two pieces from a cut across a side long enough, drawn with a chance that follows its length."""
    x, y, w, h = piece
    can_x, can_y = w >= 2 * MIN_SIDE, h >= 2 * MIN_SIDE
    cut_x = can_x and (not can_y or rng.random() * (w + h) < w)
    if cut_x:
        at = rng.randint(MIN_SIDE, w - MIN_SIDE)
        return [(x, y, at, h), (x + at, y, w - at, h)]
    at = rng.randint(MIN_SIDE, h - MIN_SIDE)
    return [(x, y, w, at), (x, y + at, w, h - at)]


def pinwheel(rng, piece):
    """Five pieces: four arms turning around a centre piece, mirrored at random."""
    x, y, w, h = piece
    a = rng.randint(MIN_SIDE, w - 2 * MIN_SIDE)
    b = rng.randint(a + MIN_SIDE, w - MIN_SIDE)
    c = rng.randint(MIN_SIDE, h - 2 * MIN_SIDE)
    d = rng.randint(c + MIN_SIDE, h - MIN_SIDE)
    # In local coordinates: bottom-left arm [0,b]x[0,c], right arm [b,w]x[0,d], top arm
    # [a,w]x[d,h], left arm [0,a]x[c,h], centre [a,b]x[c,d].
    local = [(0, 0, b, c), (b, 0, w - b, d), (a, d, w - a, h - d), (0, c, a, h - c), (a, c, b - a, d - c)]
    if rng.random() < 0.5:
        local = [(w - px - pw, py, pw, ph) for px, py, pw, ph in local]
    return [(x + px, y + py, pw, ph) for px, py, pw, ph in local]


def can_pinwheel(piece):
    return piece[2] >= 3 * MIN_SIDE and piece[3] >= 3 * MIN_SIDE


def can_cut(piece):
    return piece[2] >= 2 * MIN_SIDE or piece[3] >= 2 * MIN_SIDE


def tile_bin(rng, number_of_pieces, pinwheels):
    """The pieces (x, y, w, h) of one bin."""
    whole = (0, 0, BIN_SIDE, BIN_SIDE)
    pieces = pinwheel(rng, whole) if pinwheels else [whole]
    while len(pieces) < number_of_pieces:
        candidates = [p for p in pieces if can_cut(p)]
        piece = rng.choices(candidates, weights=[piece_area(p) for p in candidates])[0]
        pieces.remove(piece)
        if (pinwheels and number_of_pieces - len(pieces) >= 5 and can_pinwheel(piece)
                and rng.random() < PINWHEEL_PROBABILITY):
            pieces.extend(pinwheel(rng, piece))
        else:
            pieces.extend(straight_cut(rng, piece))
    assert sum(piece_area(p) for p in pieces) == BIN_SIDE * BIN_SIDE
    return pieces


def make_instance(rng, number_of_bins, pinwheels):
    shapes = {}
    order = []
    for _ in range(number_of_bins):
        for _, _, w, h in tile_bin(rng, rng.randint(*PIECES_PER_BIN), pinwheels):
            key = (min(w, h), max(w, h))
            if key not in shapes:
                shapes[key] = [(w, h) if rng.random() < 0.5 else (h, w), 0]
                order.append(key)
            shapes[key][1] += 1
    item_types = [{"x": shapes[key][0][0], "y": shapes[key][0][1], "copies": shapes[key][1]} for key in order]
    rng.shuffle(item_types)
    return {
        "objective": "bin-packing",
        "bin_types": [{"x": BIN_SIDE, "y": BIN_SIDE, "copies": number_of_bins + SPARE_BINS}],
        "item_types": item_types,
    }


def generate(pinwheels=False):
    """The 60 instances, each with its name and number of bins, always the same."""
    rng = random.Random(SEED + (1 if pinwheels else 0))
    instances = []
    for number_of_bins in BIN_COUNTS:
        for index in range(INSTANCES_PER_BIN_COUNT):
            name = "{}{}_{:02d}".format("pw" if pinwheels else "pb", number_of_bins, index)
            instances.append((name, number_of_bins, make_instance(rng, number_of_bins, pinwheels)))
    return instances


def measure(solver, name, number_of_bins, instance, seconds):
    request = {"seconds": seconds, "instance": instance}
    started = time.monotonic()
    code, line, peak_mib = run_solver(solver, request)
    wall = time.monotonic() - started
    items = sum(item_type["copies"] for item_type in instance["item_types"])
    row = {"instance": name, "bins_needed": number_of_bins, "items": items, "seconds": seconds,
           "wall_seconds": round(wall, 2), "peak_mib": round(peak_mib, 1)}
    if code != 0:
        row["error"] = line.decode("utf-8", "replace").strip()
        return row
    answer = json.loads(line)
    output = answer["output"]
    row["bins"] = output["Solution"].get("NumberOfBins", 0)
    row["items_placed"] = output["Solution"].get("NumberOfItems", 0)
    row["engine_bound"] = output["BinPackingBound"]
    for key in ("time_to_best", "found_by"):
        if key in answer:
            row[key] = answer[key]
    row["certificate_ok"], row["checker"] = check_answer(request, line.decode("utf-8"))
    row["optimal"] = row["certificate_ok"] and row["bins"] == number_of_bins
    return row


def selected(instances, only):
    if not only:
        return instances
    wanted = set()
    for part in only.split(","):
        low, _, high = part.partition("-")
        wanted.update(range(int(low), int(high or low) + 1))
    return [instance for position, instance in enumerate(instances) if position in wanted]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--solver", default=DEFAULT_SOLVER)
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--pinwheels", action="store_true", help="the non-guillotine set")
    parser.add_argument("--only", default="", help="positions in the list, e.g. 0,5-9")
    parser.add_argument("--write-instances", default="", help="write the instances here and stop")
    parser.add_argument("--output", default=DEFAULT_OUTPUT)
    arguments = parser.parse_args()

    instances = selected(generate(arguments.pinwheels), arguments.only)
    if arguments.write_instances:
        os.makedirs(arguments.write_instances, exist_ok=True)
        for name, _, instance in instances:
            with open(os.path.join(arguments.write_instances, name + ".json"), "w", encoding="utf-8") as handle:
                json.dump(instance, handle)
        return 0

    seconds = int(arguments.seconds) if arguments.seconds.is_integer() else arguments.seconds
    load_at_start = os.getloadavg()
    started = time.time()
    rows = []
    for name, number_of_bins, instance in instances:
        row = measure(arguments.solver, name, number_of_bins, instance, seconds)
        rows.append(row)
        if "error" in row:
            status = row["error"]
        else:
            status = "optimal" if row["optimal"] else "{} bins".format(row["bins"])
            if not row["certificate_ok"]:
                status += ", CERTIFICATE FAILED " + row["checker"]
        print("{:<8} {} bins, {:>3} items: {} ({} s{})".format(
            name, number_of_bins, row["items"], status, row["wall_seconds"],
            ", " + row["found_by"] if row.get("found_by") else ""), file=sys.stderr, flush=True)

    optimal = sum(1 for row in rows if row.get("optimal"))
    by_bins = {}
    for row in rows:
        counts = by_bins.setdefault(row["bins_needed"], [0, 0])
        counts[0] += 1 if row.get("optimal") else 0
        counts[1] += 1
    print("optimal {}/{} at {} s ({})".format(optimal, len(rows), seconds, ", ".join(
        "{} bins {}/{}".format(bins, counts[0], counts[1]) for bins, counts in sorted(by_bins.items()))))
    try:
        cores = sorted(os.sched_getaffinity(0))
    except AttributeError:
        cores = []
    document = {
        "solver": os.path.relpath(arguments.solver, SOURCE_DIR),
        "seed": SEED,
        "pinwheels": arguments.pinwheels,
        "seconds": seconds,
        "date": time.strftime("%Y-%m-%dT%H:%M:%S%z"),
        "cores": cores,
        "load_average_at_start": load_at_start,
        "load_average_at_end": os.getloadavg(),
        "wall_seconds": round(time.time() - started, 1),
        "optimal": optimal,
        "instances": len(rows),
        "runs": rows,
    }
    return write_results(arguments.output, document)


if __name__ == "__main__":
    sys.exit(main())
