#!/usr/bin/python3
"""Both subset-sum solvers against a reference built on Python's integer shifts, on generated
instances (fixed seed, up to 200 items, weights up to 1,000, groups of 1 to 4 items, capacities
from 0 past the total weight and around word boundaries).

Usage: word_ram_reference_test.py DRIVER
"""

import json
import random
import subprocess
import sys
import unittest

DRIVER = None


def largest_sum(groups, capacity, one_per_group):
    """Bit s of `reach` is set when the sum s is reachable; the shift adds a weight to all."""
    mask = (1 << (capacity + 1)) - 1
    reach = 1
    for group in groups:
        before = reach
        for weight in group:
            reach |= ((before if one_per_group else reach) << weight) & mask
    return reach.bit_length() - 1


def generated_questions():
    generator = random.Random(20240611)
    questions = []
    for index in range(240):
        groups = [[generator.randint(0 if index % 7 == 0 else 1, 1000) for _ in range(generator.randint(1, 4))]
                  for _ in range(generator.randint(1, 60))]
        total = sum(sum(group) for group in groups)
        kind = index % 6
        if kind == 0:
            capacity = generator.randint(0, 64)
        elif kind == 1:
            capacity = 64 * generator.randint(1, 40) + generator.choice([-1, 0, 1])
        elif kind == 2:
            capacity = total + generator.randint(0, 100)
        else:
            capacity = generator.randint(0, max(total, 1))
        questions.append({"capacity": capacity, "groups": groups})
    # Even weights and an odd capacity: the capacity is never reached, every item is read.
    for items in (50, 200):
        groups = [[2 * generator.randint(1, 500)] for _ in range(items)]
        questions.append({"capacity": 2 * sum(group[0] for group in groups) // 3 + 1, "groups": groups})
    return questions


class WordRamReference(unittest.TestCase):
    def test_both_solvers_equal_the_reference(self):
        questions = generated_questions()
        text = "".join(json.dumps(question) + "\n" for question in questions)
        result = subprocess.run([DRIVER], input=text.encode(), capture_output=True, check=True, timeout=120)
        answers = [json.loads(line) for line in result.stdout.decode().splitlines()]
        self.assertEqual(len(answers), len(questions))
        for question, answer in zip(questions, answers):
            groups, capacity = question["groups"], question["capacity"]
            self.assertEqual(answer["subset_sum"], largest_sum(groups, capacity, False), question)
            self.assertEqual(answer["multiple_choice"], largest_sum(groups, capacity, True), question)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.stderr.write(__doc__)
        sys.exit(2)
    DRIVER = sys.argv.pop(1)
    unittest.main()
