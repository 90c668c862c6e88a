#!/usr/bin/python3
"""The bounds of the engine program against known optima: on every benchmark instance of
../shared/bench-data/rect/, no bound passes the optimum (the area bound of a zw instance is its
optimum; the published optima of the knapsack sets), no bound passes the engine's own answer,
and every certificate passes the independent checker. Also the engine's cheap bounds on two
made-up bin-packing cases: squares whose dual feasible functions prove the optimum, so that
the engine answers before its limit, and strips whose area bound only the one-dimensional
relaxation raises.

Usage: bounds_engine_test.py ENGINE
"""

import concurrent.futures
import glob
import json
import math
import os
import subprocess
import sys
import unittest

ENGINE = None
SOURCE_DIR = os.environ.get("BRENNHOLT_SOURCE_DIR",
                            os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "bench", "rectangle"))
from check_certificate import check_answer  # noqa: E402  (the independent checker)
from tree_search_bench import PUBLISHED_OPTIMA, area_bound  # noqa: E402
# Beside the checkout, or beside the folder of worktrees.
BENCH_DATA = next((path for path in (os.path.join(SOURCE_DIR, "..", "shared", "bench-data", "rect"),
                                     os.path.join(SOURCE_DIR, "..", "..", "shared", "bench-data", "rect"))
                   if os.path.isdir(path)), "")
# Fekete and Schepers (1997), the optima of the orthogonal knapsack instances.
KNAPSACK_OPTIMA = dict(PUBLISHED_OPTIMA, okp1=27718, okp2=22502, okp3=24019, okp4=32893, okp5=27923)


def solve(request, timeout=300):
    result = subprocess.run([ENGINE], input=json.dumps(request).encode("utf-8"), capture_output=True,
                            check=False, timeout=timeout)
    return result.returncode, result.stdout.decode("utf-8")


class EngineBounds(unittest.TestCase):
    def answer(self, request, partial=True):
        code, stdout = solve(request)
        self.assertEqual(code, 0, stdout[:300])
        ok, message = check_answer(request, stdout, partial)
        self.assertTrue(ok, message)
        return json.loads(stdout)["output"]

    def test_no_bound_passes_a_known_optimum(self):
        paths = sorted(glob.glob(os.path.join(BENCH_DATA, "*.json")))
        if not paths:
            self.skipTest("benchmark instances not present")

        def run(path):
            with open(path, encoding="utf-8") as handle:
                instance = json.load(handle)
            request = {"seconds": 1, "instance": instance}
            return os.path.basename(path)[:-5], request, solve(request)

        with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
            results = list(pool.map(run, paths))
        for name, request, (code, stdout) in results:
            with self.subTest(name):
                self.assertEqual(code, 0, stdout[:300])
                ok, message = check_answer(request, stdout, partial=True)
                self.assertTrue(ok, message)
                output = json.loads(stdout)["output"]
                solution = output["Solution"]
                self.assertFalse(output["IsProvenInfeasible"])
                if request["instance"]["objective"] == "knapsack":
                    self.assertGreaterEqual(output["KnapsackBound"], solution["ItemProfit"] - 1e-6)
                    if name in KNAPSACK_OPTIMA:
                        self.assertLessEqual(solution["ItemProfit"], KNAPSACK_OPTIMA[name])
                        self.assertGreaterEqual(output["KnapsackBound"], KNAPSACK_OPTIMA[name] - 1e-6)
                else:
                    # The zw instances were cut from as many bins as their area needs.
                    self.assertEqual(output["BinPackingBound"], area_bound(request["instance"]))
                    if solution["NumberOfItems"] == sum(item.get("copies", 1)
                                                        for item in request["instance"]["item_types"]):
                        self.assertLessEqual(output["BinPackingBound"], solution["NumberOfBins"])

    def test_squares_are_answered_once_the_bound_is_met(self):
        # 100 squares of 40 on sheets of 100: the area says 16, the dual feasible functions 25,
        # which four squares a sheet reach.
        request = {"seconds": 60, "instance": {
            "objective": "bin-packing", "bin_types": [{"x": 100, "y": 100, "copies": 100}],
            "item_types": [{"x": 40, "y": 40, "copies": 100}]}}
        output = self.answer(request, partial=False)
        self.assertEqual(output["BinPackingBound"], 25)
        self.assertEqual(output["Solution"]["NumberOfBins"], 25)
        # The bound met, the engine stops long before its minute.
        self.assertLess(output["Time"], 30)

    def test_strips_get_the_bound_of_the_one_dimensional_relaxation(self):
        # 300 full-height strips 40 wide on sheets 100 wide: the area says 120 sheets, but
        # only two strips fit a sheet.
        request = {"seconds": 5, "instance": {
            "objective": "bin-packing", "bin_types": [{"x": 100, "y": 50, "copies": 300}],
            "item_types": [{"x": 40, "y": 50, "copies": 300, "oriented": True}]}}
        output = self.answer(request, partial=False)
        self.assertEqual(output["BinPackingBound"], 150)
        self.assertEqual(output["Solution"]["NumberOfBins"], 150)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.stderr.write(__doc__)
        sys.exit(2)
    ENGINE = sys.argv.pop(1)
    unittest.main()
