#!/usr/bin/python3
"""Tests of the one-dimensional packing checker on hand-made results for a committed instance:
the packing its generator cut, and packings broken in each way the checker must catch."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECKER = os.path.join(HERE, "check_onedimensional.py")

with open(os.path.join(HERE, "onedimensional", "triplets.json")) as file:
    INSTANCE = json.load(file)["instances"][0]
# The generator writes each bin's three items one after another.
CUT = [INSTANCE["lengths"][i:i + 3] for i in range(0, len(INSTANCE["lengths"]), 3)]


def check(packing, bins=None, seconds=10):
    run = {"set": "triplets", "name": INSTANCE["name"], "seconds": seconds, "optimum": INSTANCE["optimum"],
           "bins": len(packing) if bins is None else bins, "bound": 0, "time_to_best": 0.5, "nodes": 10,
           "elapsed": 1.0, "nodes_per_second": 10.0, "packing": packing}
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "results.json")
        with open(path, "w") as file:
            json.dump({"runs": [run]}, file)
        result = subprocess.run([sys.executable, CHECKER, path], capture_output=True, text=True, check=False)
    return result.returncode, result.stdout


class OneDimensionalChecker(unittest.TestCase):
    def test_the_cut_packing_is_valid_and_optimal(self):
        code, text = check(CUT)
        self.assertEqual(code, 0, text)
        self.assertIn("all valid, targets met", text)

    def test_one_bin_over_the_optimum_meets_the_target(self):
        split = [bin_lengths[:] for bin_lengths in CUT[:-1]] + [CUT[-1][:2], CUT[-1][2:]]
        code, text = check(split)
        self.assertEqual(code, 0, text)

    def test_broken_packings_are_caught(self):
        over = [bin_lengths[:] for bin_lengths in CUT]
        over[0].append(over[1].pop())
        cases = {
            "above the capacity": (over, None),
            "an item missing": (CUT[:-1] + [CUT[-1][:2]], None),
            "an item twice": (CUT[:-1] + [CUT[-1] + [CUT[-1][0]]], None),
            "bins miscounted": (CUT, len(CUT) - 1),
            "more than one bin over the optimum": (CUT[:-2] + [[x] for x in CUT[-2] + CUT[-1]][:4] + [CUT[-1][1:]], None),
        }
        for name, (packing, bins) in cases.items():
            with self.subTest(name):
                code, text = check(packing, bins)
                self.assertEqual(code, 1, text)
                self.assertIn("FAILED", text)


if __name__ == "__main__":
    unittest.main()
