#!/usr/bin/python3
"""Answers of the engine program on instances that its reduction changes: bins and items fixed
by the reduction, items that carry others, merged item types, a shifted single bin and dropped
bin types must all come back as packings of the request's own instance, which the independent
certificate checker accepts in full.

Usage: reduction_engine_test.py ENGINE
"""

import json
import os
import subprocess
import sys
import unittest

ENGINE = None
SOURCE_DIR = os.environ.get("BRENNHOLT_SOURCE_DIR",
                            os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
sys.path.insert(0, os.path.join(SOURCE_DIR, "bench", "rectangle"))
from check_certificate import check_answer  # noqa: E402  (the independent checker)


def item(x, y, copies=1, oriented=True, **extra):
    return dict(x=x, y=y, copies=copies, oriented=oriented, **extra)


class ReducedInstances(unittest.TestCase):
    def solve(self, instance, partial=False):
        request = {"seconds": 1, "instance": instance}
        result = subprocess.run([ENGINE], input=json.dumps(request).encode("utf-8"), capture_output=True,
                                check=False, timeout=60)
        self.assertEqual(result.returncode, 0, result.stdout[:300])
        line = result.stdout.decode("utf-8")
        ok, message = check_answer(request, line, partial)
        self.assertTrue(ok, message)
        return json.loads(line)["output"]

    def test_packings_map_back_to_the_request(self):
        cases = [
            ("bins filled by the reduction", {
                "objective": "bin-packing", "bin_types": [{"x": 10, "y": 10, "copies": 5}],
                "item_types": [item(10, 10, oriented=False), item(4, 10), item(6, 10)]}, 2),
            ("wide items carrying the items of their strips", {
                "objective": "bin-packing", "bin_types": [{"x": 100, "y": 100, "copies": 10}],
                "item_types": [item(70, 40, 3), item(30, 20, 2), item(40, 70, 2), item(40, 30, 2),
                               item(15, 15, 6, oriented=False)]}, None),
            ("large items with the items that share their bins", {
                "objective": "bin-packing", "bin_types": [{"x": 100, "y": 100, "copies": 4}],
                "item_types": [item(60, 60, 2), item(40, 100, 2), item(60, 40, 2)]}, 2),
            ("pairs and merged item types", {
                "objective": "bin-packing", "bin_types": [{"x": 50, "y": 30, "copies": 8}],
                "item_types": [item(20, 30, 2), item(30, 30, 2), item(10, 10, 3), item(10, 10, 4),
                               item(25, 5, 1)]}, None),
            ("dropped bin types", {
                "objective": "variable-sized-bin-packing",
                "bin_types": [{"x": 10, "y": 10, "cost": 100, "copies": 10},
                              {"x": 12, "y": 12, "cost": 90, "copies": 10}],
                "item_types": [item(5, 5, 6, oriented=False)]}, None),
            ("the rest of a single bin after its edge strips", {
                "objective": "feasibility", "bin_types": [{"x": 100, "y": 50}],
                "item_types": [item(30, 50), item(70, 10), item(10, 10, 7, oriented=False)]}, 1),
            ("an enlarged item", {
                "objective": "bin-packing", "bin_types": [{"x": 10, "y": 10, "copies": 4}],
                "item_types": [item(4, 3), item(5, 3, 2), item(2, 2, 3, oriented=False)]}, None),
        ]
        for name, instance, bins in cases:
            with self.subTest(name):
                output = self.solve(instance)
                if bins is not None:
                    self.assertEqual(output["Solution"]["NumberOfBins"], bins)

    def test_a_knapsack_without_its_dominated_and_losing_items(self):
        output = self.solve({
            "objective": "knapsack", "bin_types": [{"x": 10, "y": 10}],
            "item_types": [item(6, 6, profit=10), item(7, 7, profit=8), item(2, 2, 3, profit=-5, copies_min=1),
                           item(4, 4, 2, profit=3), item(4, 4, 2, profit=3)]}, partial=True)
        self.assertLessEqual(output["Solution"]["ItemProfit"], output["KnapsackBound"] + 1e-9)

    def test_a_single_bin_that_the_reduction_proves_too_small(self):
        request = {"seconds": 1, "instance": {
            "objective": "feasibility", "bin_types": [{"x": 10, "y": 10}],
            "item_types": [item(5, 10, 2), item(3, 3)]}}
        result = subprocess.run([ENGINE], input=json.dumps(request).encode("utf-8"), capture_output=True,
                                check=False, timeout=60)
        self.assertEqual(result.returncode, 0)
        answer = json.loads(result.stdout)
        self.assertTrue(answer["output"]["IsProvenInfeasible"])
        self.assertEqual(answer["certificate"], "TYPE,ID,COPIES,BIN,X,Y,LX,LY,GROUP_ID\n")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.stderr.write(__doc__)
        sys.exit(2)
    ENGINE = sys.argv.pop(1)
    unittest.main()
