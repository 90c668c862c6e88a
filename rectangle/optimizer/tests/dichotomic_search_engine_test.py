#!/usr/bin/python3
"""The engine program on variable-sized requests (two sheet sizes with costs, many small parts
with few copies each), which its optimiser answers with the dichotomic search beside the
sequential knapsack: every answer must pack every part and pass the independent certificate
checker.

Usage: dichotomic_search_engine_test.py ENGINE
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


def variable_sized_request(seed):
    generator = random.Random(seed)
    parts = [{"x": generator.randint(100, 400), "y": generator.randint(100, 400),
              "copies": generator.randint(1, 3), "oriented": generator.random() < 0.3} for _ in range(40)]
    sheets = [{"x": 3000, "y": 1500, "cost": 60, "copies": 6}, {"x": 2500, "y": 1250, "cost": 40, "copies": 6}]
    return {"seconds": 3, "instance": {"objective": "variable-sized-bin-packing", "bin_types": sheets,
                                       "item_types": parts}}


class DichotomicSearchEngine(unittest.TestCase):
    def test_certified_variable_sized_packings(self):
        for seed in (1, 2):
            with self.subTest(seed=seed):
                request = variable_sized_request(seed)
                result = subprocess.run([ENGINE], input=json.dumps(request).encode("utf-8"), capture_output=True,
                                        check=False, timeout=60)
                self.assertEqual(result.returncode, 0, result.stdout[:300])
                self.assertEqual(result.stdout.count(b"\n"), 1)
                ok, message = check_answer(request, result.stdout.decode("utf-8"), partial=False)
                self.assertTrue(ok, message)
                output = json.loads(result.stdout)["output"]
                parts = sum(part["copies"] for part in request["instance"]["item_types"])
                self.assertEqual(output["Solution"]["NumberOfItems"], parts)
                self.assertLessEqual(output["VariableSizedBinPackingBound"], output["Solution"]["BinCost"])


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.stderr.write(__doc__)
        sys.exit(2)
    ENGINE = sys.argv.pop(1)
    unittest.main()
