#!/usr/bin/python3
"""The engine program on single-bin knapsacks of small items, which its optimiser packs with the
maximal-spaces search: every answer must pass the independent certificate checker.

Usage: maximal_spaces_engine_test.py ENGINE
"""

import json
import os
import random
import subprocess
import sys
import unittest

ENGINE = None
SOURCE_DIR = os.environ.get("BRENNHOLT_SOURCE_DIR",
                            os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "bench", "rectangle"))
from check_certificate import check_answer  # noqa: E402  (the independent checker)


def small_items_knapsack(seed, **bin_extras):
    """One bin far larger than its items on both sides: the optimiser's case for the search."""
    generator = random.Random(seed)
    items = []
    for index in range(14):
        x, y = generator.randint(800, 3000), generator.randint(800, 3000)
        items.append({"x": x, "y": y, "copies": generator.randint(1, 4), "profit": x * y // 100 + generator.randint(0, 900),
                      "oriented": index % 3 == 0})
    bin_type = {"x": 20000, "y": 15000}
    bin_type.update(bin_extras)
    return {"objective": "knapsack", "bin_types": [bin_type], "item_types": items}


class MaximalSpacesEngine(unittest.TestCase):
    def solve(self, instance):
        request = {"seconds": 1, "instance": instance}
        result = subprocess.run([ENGINE], input=json.dumps(request).encode("utf-8"), capture_output=True,
                                check=False, timeout=60)
        self.assertEqual(result.returncode, 0, result.stdout[:300])
        self.assertEqual(result.stdout.count(b"\n"), 1)
        ok, message = check_answer(request, result.stdout.decode("utf-8"))
        self.assertTrue(ok, message)
        return json.loads(result.stdout)["output"]

    def test_certified_packings(self):
        cases = {
            "plain": small_items_knapsack(1),
            "with defects": small_items_knapsack(2, defects=[{"x": 5000, "y": 4000, "width": 3000, "height": 2500},
                                                            {"x": 0, "y": 12000, "width": 7000, "height": 1000}]),
        }
        for name, instance in cases.items():
            with self.subTest(name):
                output = self.solve(instance)
                solution = output["Solution"]
                self.assertEqual(solution["NumberOfBins"], 1)
                self.assertGreater(solution["ItemProfit"], 0)
                self.assertLessEqual(solution["ItemProfit"], output["KnapsackBound"])


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.stderr.write(__doc__)
        sys.exit(2)
    ENGINE = sys.argv.pop(1)
    unittest.main()
