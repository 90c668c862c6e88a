#!/usr/bin/python3
"""Tests of the certificate checker on small hand-made certificates, good and broken."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_certificate.py")

INSTANCE = {
    "objective": "bin-packing",
    "bin_types": [
        {"x": 100, "y": 50, "copies": 2, "defects": [{"x": 90, "y": 0, "width": 10, "height": 10}]},
        {"x": 30, "y": 30, "eligibility_ids": [7]},
    ],
    "item_types": [
        {"x": 40, "y": 20, "copies": 2},
        {"x": 10, "y": 30, "oriented": True, "group_id": 1},
        {"x": 5, "y": 5, "eligibility_id": 7},
    ],
}

GOOD = "\n".join([
    "TYPE,ID,COPIES,BIN,X,Y,LX,LY,GROUP_ID",
    "BIN,0,1,0,0,0,100,50,",
    "DEFECT,0,1,0,90,0,10,10,",
    "ITEM,0,1,0,0,0,40,20,0",
    "ITEM,0,1,0,40,0,20,40,0",   # turned
    "ITEM,1,1,0,60,0,10,30,1",   # touches the turned item along x = 60
    "BIN,1,1,1,0,0,30,30,",
    "ITEM,2,1,1,0,0,5,5,0",
]) + "\n"


def run(instance, certificate, *options):
    with tempfile.TemporaryDirectory() as folder:
        instance_path = os.path.join(folder, "instance.json")
        certificate_path = os.path.join(folder, "certificate.csv")
        with open(instance_path, "w", encoding="utf-8") as handle:
            json.dump(instance, handle)
        with open(certificate_path, "w", encoding="utf-8") as handle:
            handle.write(certificate)
        result = subprocess.run([sys.executable, CHECKER, *options, instance_path, certificate_path],
                                capture_output=True, text=True, check=False)
    return result.returncode, result.stdout + result.stderr


def replaced(certificate, old, new):
    assert old in certificate, old
    return certificate.replace(old, new)


class CheckCertificate(unittest.TestCase):
    def test_a_good_certificate_passes(self):
        code, text = run(INSTANCE, GOOD)
        self.assertEqual(code, 0, text)
        self.assertIn("4 items placed", text)

    def test_an_engine_answer_and_a_request_are_read_too(self):
        answer = json.dumps({"certificate": GOOD, "output": {"Solution": {"NumberOfItems": 4, "NumberOfBins": 2}}})
        code, text = run({"seconds": 5, "instance": INSTANCE}, answer)
        self.assertEqual(code, 0, text)
        wrong = json.dumps({"certificate": GOOD, "output": {"Solution": {"NumberOfItems": 3, "NumberOfBins": 2}}})
        code, text = run(INSTANCE, wrong)
        self.assertEqual(code, 1)
        self.assertIn("NumberOfItems", text)

    def test_broken_certificates_fail_with_the_reason(self):
        cases = [
            ("overlap", "ITEM,1,1,0,60,0,10,30,1", "ITEM,1,1,0,59,0,10,30,1", "overlap"),
            ("outside the bin", "ITEM,0,1,0,0,0,40,20,0", "ITEM,0,1,0,0,31,40,20,0", "leaves bin"),
            ("negative position", "ITEM,0,1,0,0,0,40,20,0", "ITEM,0,1,0,-1,0,40,20,0", "leaves bin"),
            ("on a defect", "ITEM,1,1,0,60,0,10,30,1", "ITEM,1,1,0,85,5,10,30,1", "defect"),
            ("turned though oriented", "ITEM,1,1,0,60,0,10,30,1", "ITEM,1,1,0,60,0,30,10,1", "may not turn"),
            ("wrong size", "ITEM,0,1,0,0,0,40,20,0", "ITEM,0,1,0,0,0,40,21,0", "is not item type"),
            ("wrong group", "ITEM,1,1,0,60,0,10,30,1", "ITEM,1,1,0,60,0,10,30,0", "group"),
            ("missing defect row", "DEFECT,0,1,0,90,0,10,10,\n", "", "lists 0 defects"),
            ("moved defect", "DEFECT,0,1,0,90,0,10,10,", "DEFECT,0,1,0,80,0,10,10,", "does not match defect"),
            ("bin size", "BIN,1,1,1,0,0,30,30,", "BIN,1,1,1,0,0,30,31,", "does not match bin type"),
            ("bin used too often", "BIN,0,1,0,0,0,100,50,", "BIN,0,3,0,0,0,100,50,", "used 3 times"),
            ("ineligible bin", "BIN,1,1,1,0,0,30,30,\nITEM,2", "BIN,0,1,1,0,0,100,50,\nDEFECT,0,1,1,90,0,10,10,\nITEM,2",
             "does not accept"),
            ("item missing", "ITEM,2,1,1,0,0,5,5,0\n", "", "placed 0 times instead of 1"),
            ("item twice", "ITEM,2,1,1,0,0,5,5,0\n", "ITEM,2,1,1,0,0,5,5,0\nITEM,2,1,1,10,10,5,5,0\n",
             "placed 2 times"),
            ("bins out of order", "BIN,1,1,1,", "BIN,1,1,2,", "where bin 1 was due"),
            ("copies of the row", "ITEM,2,1,1,0,0,5,5,0", "ITEM,2,2,1,0,0,5,5,0", "does not belong"),
            ("header", "TYPE,ID,COPIES", "TYPE,ID,COUNT", "header"),
            ("not a number", "ITEM,2,1,1,0,0,5,5,0", "ITEM,2,1,1,0,zero,5,5,0", "not an integer"),
        ]
        for name, old, new, reason in cases:
            with self.subTest(name):
                code, text = run(INSTANCE, replaced(GOOD, old, new))
                self.assertEqual(code, 1, name + ": " + text)
                self.assertIn(reason, text)

    def test_a_knapsack_may_leave_items_out_but_not_below_their_minimum(self):
        instance = {
            "objective": "knapsack",
            "bin_types": [{"x": 10, "y": 10}],
            "item_types": [{"x": 5, "y": 5, "copies": 3}, {"x": 2, "y": 2, "copies": 2, "copies_min": 1}],
        }
        certificate = "TYPE,ID,COPIES,BIN,X,Y,LX,LY,GROUP_ID\nBIN,0,1,0,0,0,10,10,\nITEM,1,1,0,0,0,2,2,0\n"
        self.assertEqual(run(instance, certificate)[0], 0)
        code, text = run(instance, "TYPE,ID,COPIES,BIN,X,Y,LX,LY,GROUP_ID\n")
        self.assertEqual(code, 1)
        self.assertIn("at least 1 required", text)

    def test_a_partial_solution_passes_only_when_allowed(self):
        partial = replaced(GOOD, "ITEM,2,1,1,0,0,5,5,0\n", "")
        code, text = run(INSTANCE, partial)
        self.assertEqual(code, 1)
        self.assertIn("placed 0 times instead of 1", text)
        code, text = run(INSTANCE, partial, "--partial")
        self.assertEqual(code, 0, text)
        code, text = run(INSTANCE, "TYPE,ID,COPIES,BIN,X,Y,LX,LY,GROUP_ID\n", "--partial")
        self.assertEqual(code, 0, text)
        # Placements are still checked, and so are the copies that exist.
        twice = replaced(GOOD, "ITEM,2,1,1,0,0,5,5,0\n", "ITEM,2,1,1,0,0,5,5,0\nITEM,2,1,1,10,10,5,5,0\n")
        code, text = run(INSTANCE, twice, "--partial")
        self.assertEqual(code, 1)
        self.assertIn("placed 2 times, 1 exist", text)
        code, text = run(INSTANCE, replaced(partial, "ITEM,0,1,0,0,0,40,20,0", "ITEM,0,1,0,0,31,40,20,0"), "--partial")
        self.assertEqual(code, 1)
        self.assertIn("leaves bin", text)


if __name__ == "__main__":
    unittest.main()
