#!/usr/bin/python3
"""The engine program as the desktop program runs it: a request on standard input, exactly one
answer line on standard output, exit code 0 or 1. Every answer with a certificate must pass the
independent certificate checker.

Usage: engine_program_test.py ENGINE
"""

import concurrent.futures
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
BENCH_DATA = os.path.join(SOURCE_DIR, "..", "shared", "bench-data", "rect")
INPUT_LIMIT = 67108864


def run_engine(request_bytes):
    result = subprocess.run([ENGINE], input=request_bytes, capture_output=True, check=False, timeout=120)
    return result.returncode, result.stdout


def one_line(test, stdout):
    """The answer: exactly one JSON line, valid UTF-8."""
    test.assertTrue(stdout.endswith(b"\n"), stdout[:200])
    test.assertEqual(stdout.count(b"\n"), 1, stdout[:200])
    return json.loads(stdout.decode("utf-8"))


def check_certificate(test, request, stdout, partial=True):
    # The engine answers its best solution, which leaves items out when no search found a
    # complete one in time.
    ok, message = check_answer(request, stdout.decode("utf-8"), partial)
    test.assertTrue(ok, message)


class EngineProgram(unittest.TestCase):
    def answer(self, request):
        code, stdout = run_engine(json.dumps(request).encode("utf-8"))
        answer = one_line(self, stdout)
        self.assertEqual(code, 0, answer)
        self.assertEqual(sorted(answer), ["certificate", "output"])
        check_certificate(self, request, stdout)
        return answer

    def test_an_empty_bin_packing_request(self):
        code, stdout = run_engine(b'{"seconds":1,"instance":{"objective":"bin-packing"}}')
        self.assertEqual(code, 0)
        self.assertTrue(stdout.startswith(
            b'{"certificate":"TYPE,ID,COPIES,BIN,X,Y,LX,LY,GROUP_ID\\n","output":{"BinPackingBound":0,'
            b'"IsProvenInfeasible":false,"KnapsackBound":null,"OpenDimensionXBound":0,"OpenDimensionYBound":0,'
            b'"Solution":{'), stdout)
        answer = one_line(self, stdout)
        self.assertEqual(answer["output"]["VariableSizedBinPackingBound"], 0)

    def test_a_desktop_request(self):
        request = {"seconds": 1, "instance": {
            "objective": "bin-packing-with-leftovers", "leftover_mode": "x",
            "bin_types": [{"x": 300200, "y": 150200, "copies": 4}],
            "item_types": [{"x": 10100, "y": 20100, "copies": 12, "oriented": False},
                           {"x": 50100, "y": 5100, "copies": 3, "oriented": True}]}}
        answer = self.answer(request)
        self.assertFalse(answer["output"]["IsProvenInfeasible"])

    def test_bound_methods_print_nothing_but_the_answer(self):
        # A sheet knapsack of at most 100 x 100 (the bar relaxation), an oriented bin packing of
        # few parts (conservative scales) and a bin packing whose column generation prices
        # knapsacks with the optimiser: the solvers beneath write nothing of their own. (The
        # Benders decomposition of a dual pricing, which these short runs seldom reach, is
        # checked for silence in column_generation_heuristic_test.cpp.)
        sheet = {"objective": "knapsack", "bin_types": [{"x": 30, "y": 20}],
                 "item_types": [{"x": 4 + (5 * k) % 13, "y": 3 + (7 * k) % 11, "profit": 10 + (13 * k) % 40,
                                 "copies": 2, "oriented": k % 2 == 0} for k in range(10)]}
        requests = [
            {"seconds": 2, "instance": sheet},
            {"seconds": 2, "instance": {"objective": "bin-packing", "bin_types": [{"x": 10, "y": 10, "copies": 5}],
                                        "item_types": [{"x": 6, "y": 6, "copies": 4, "oriented": True}]}},
            {"seconds": 2, "instance": {"objective": "bin-packing",
                                        "bin_types": [{"x": 100, "y": 100, "copies": 30}],
                                        "item_types": [{"x": 20 + (7 * k) % 25, "y": 25 + (11 * k) % 30, "copies": 7,
                                                        "oriented": True} for k in range(6)]}},
        ]
        for request in requests:
            answer = self.answer(request)
            self.assertFalse(answer["output"]["IsProvenInfeasible"])
        # Four squares of 6 in bins of 10: conservative scales prove 4 bins.
        self.assertEqual(self.answer(requests[1])["output"]["BinPackingBound"], 4)

    def test_an_item_larger_than_every_bin(self):
        request = {"seconds": 1, "instance": {
            "objective": "bin-packing", "bin_types": [{"x": 100, "y": 100, "copies": 3}],
            "item_types": [{"x": 50, "y": 50, "copies": 4}, {"x": 101, "y": 10, "oriented": True}]}}
        answer = self.answer(request)
        self.assertTrue(answer["output"]["IsProvenInfeasible"])
        self.assertEqual(answer["certificate"], "TYPE,ID,COPIES,BIN,X,Y,LX,LY,GROUP_ID\n")

    def test_benchmark_instances_get_certified_packings(self):
        """Complete packings for bin packing (strict check), the best profit for knapsack, in the
        shortest time limit. A few instances of each set; bench/rectangle/tree_search_bench.py
        checks every one at longer limits."""
        names = ["zw01", "zw05", "zw12", "okp1", "ngcutap01", "ngcutap21"]

        def solve(name):
            with open(os.path.join(BENCH_DATA, name + ".json"), encoding="utf-8") as handle:
                instance = json.load(handle)
            request = {"seconds": 1, "instance": instance}
            return name, request, run_engine(json.dumps(request).encode("utf-8"))

        if not os.path.isdir(BENCH_DATA):
            self.skipTest("benchmark instances not present")
        with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
            results = list(pool.map(solve, names))
        for name, request, (code, stdout) in results:
            with self.subTest(name):
                answer = one_line(self, stdout)
                self.assertEqual(code, 0, answer)
                check_certificate(self, request, stdout, partial=False)
                output = answer["output"]
                solution = output["Solution"]
                if request["instance"]["objective"] == "knapsack":
                    self.assertGreater(solution["ItemProfit"], 0)
                    self.assertLessEqual(solution["ItemProfit"], output["KnapsackBound"])
                else:
                    self.assertGreaterEqual(solution["NumberOfBins"], output["BinPackingBound"])
                    self.assertGreater(output["BinPackingBound"], 0)

    def test_errors_are_one_line_and_exit_code_1(self):
        cases = [
            (b'{"seconds":0.5,"instance":{"objective":"bin-packing"}}', "Time limit"),
            (b'{"seconds":1}', "missing key instance"),
            (b'{"seconds":1,"instance":{"objective":"bin-packing"}} trailing', "parse error at line 1"),
            (b'{"seconds":1,"instance":"\xff"}', "parse error at line 1"),
            (b"", "parse error at line 1"),
            (b'{"seconds":1,"instance":' + b"[" * 100000 + b"]" * 100000 + b"}", "Input nesting limit"),
        ]
        for request, error in cases:
            with self.subTest(request[:40]):
                code, stdout = run_engine(request)
                self.assertEqual(code, 1)
                answer = one_line(self, stdout)
                self.assertEqual(list(answer), ["error"])
                self.assertTrue(answer["error"].startswith(error), answer["error"])

    def test_the_input_limit(self):
        request = b'{"seconds":1,"instance":{"objective":"bin-packing"}}'
        request += b" " * (INPUT_LIMIT - len(request))
        code, stdout = run_engine(request)
        self.assertEqual(code, 0, stdout[:200])
        code, stdout = run_engine(request + b" ")
        self.assertEqual(code, 1)
        self.assertEqual(one_line(self, stdout), {"error": "Input limit"})


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.stderr.write(__doc__)
        sys.exit(2)
    ENGINE = sys.argv.pop(1)
    unittest.main()
