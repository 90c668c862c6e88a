#!/usr/bin/python3
"""Writes the one-dimensional bin-packing benchmark sets, whose optimum is known by
construction, into bench/rectangle/onedimensional/.

- triplets.json: bins of 1000 cut into three items (the first in [380, 490], the second in
  [250, (1000 - first) / 2], the third the rest); n = 60, 120, 249, 501, ten instances each.
  The items fill n / 3 bins exactly, so the optimum is n / 3.
- cut_bins.json: bins of 150 cut into pieces of 20 to 100, and bins of 100000 cut into 3 to 9
  pieces, with n from 120 to 1000 items; the optimum is the number of bins cut.

The random stream is our own: splitmix64 from a fixed seed, an integer in [lo, hi] taken as
lo + (next % (hi - lo + 1)). The files are committed; run this again only to change the sets.
"""

import json
import os

MASK = (1 << 64) - 1


class Stream:
    def __init__(self, seed):
        self.state = seed & MASK

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        return z ^ (z >> 31)

    def integer(self, lo, hi):
        return lo + self.next() % (hi - lo + 1)


def triplet_instance(stream, n):
    lengths = []
    for _ in range(n // 3):
        first = stream.integer(380, 490)
        second = stream.integer(250, (1000 - first) // 2)
        lengths += [first, second, 1000 - first - second]
    return {"capacity": 1000, "optimum": n // 3, "lengths": lengths}


def cut_small_bin(stream):
    """150 cut into pieces of 20 to 100."""
    pieces, remaining = [], 150
    while remaining > 0:
        if remaining <= 100 and (remaining < 40 or stream.integer(0, 2) == 0):
            piece = remaining
        else:
            piece = stream.integer(20, min(100, remaining - 20))
        pieces.append(piece)
        remaining -= piece
    return pieces


def cut_large_bin(stream):
    """100000 cut at 2 to 8 distinct points into 3 to 9 pieces."""
    count = stream.integer(3, 9)
    cuts = set()
    while len(cuts) < count - 1:
        cuts.add(stream.integer(1, 99999))
    points = [0] + sorted(cuts) + [100000]
    return [b - a for a, b in zip(points, points[1:])]


def cut_instance(stream, capacity, cut, target):
    lengths, bins = [], 0
    while len(lengths) < target:
        lengths += cut(stream)
        bins += 1
    stream_order = list(range(len(lengths)))
    # The cut order would hand the search its answer: shuffle (Fisher-Yates on our stream).
    for i in range(len(stream_order) - 1, 0, -1):
        j = stream.integer(0, i)
        stream_order[i], stream_order[j] = stream_order[j], stream_order[i]
    return {"capacity": capacity, "optimum": bins, "lengths": [lengths[i] for i in stream_order]}


def main():
    stream = Stream(20240611)
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "onedimensional")
    os.makedirs(folder, exist_ok=True)

    triplets = []
    for n in (60, 120, 249, 501):
        for index in range(10):
            instance = triplet_instance(stream, n)
            instance["name"] = f"t{n}_{index}"
            triplets.append(instance)

    cut_bins = []
    for family, capacity, cut in (("c150", 150, cut_small_bin), ("c100000", 100000, cut_large_bin)):
        for target in (120, 250, 500, 990):
            for index in range(5):
                instance = cut_instance(stream, capacity, cut, target)
                instance["name"] = f"{family}_{target}_{index}"
                cut_bins.append(instance)

    for name, instances in (("triplets", triplets), ("cut_bins", cut_bins)):
        with open(os.path.join(folder, name + ".json"), "w") as file:
            json.dump({"instances": [{"name": i["name"], "capacity": i["capacity"], "optimum": i["optimum"],
                                      "lengths": i["lengths"]} for i in instances]}, file, separators=(",", ":"))
            file.write("\n")


if __name__ == "__main__":
    main()
