#!/usr/bin/python3
"""Independent check of a rectangle packing certificate against its instance.

Usage: check_certificate.py [--partial] INSTANCE CERTIFICATE

INSTANCE    the instance JSON, or an engine request {"instance": ..., "seconds": ...}
CERTIFICATE the certificate CSV, or the engine's answer line {"certificate": ..., "output": ...};
            "-" reads it from standard input
--partial   the solution may leave items out (the engine answers the best solution it has, which
            is incomplete when the search ends before every item is placed); every placement must
            still be valid and no item type may be placed more often than it exists

Checks that every bin and defect row matches the instance, that every item lies inside its
bin, off the bin's defects and off every other item of its bin, is turned only when its type
may turn and is placed in a bin type that accepts it, that bins of a type are not used more
often than they exist, and that the placed copies of each item type are within its bounds
(all of them except for the knapsack objective). With an answer line, the solution's item and
bin counts must agree with the certificate.

Prints one summary line and exits 0 when everything holds; otherwise lists the problems on
standard error and exits 1. Shares no code with the engine.
"""

import json
import sys

HEADER = "TYPE,ID,COPIES,BIN,X,Y,LX,LY,GROUP_ID"
KNAPSACK_WORDS = {"knapsack", "Knapsack", "KP"}
MAX_REPORTED = 25


class Problems:
    def __init__(self):
        self.items = []

    def add(self, text):
        self.items.append(text)

    def __bool__(self):
        return bool(self.items)


def read_json(path):
    with open(path, encoding="utf-8") as handle:
        return json.load(handle)


def as_list(value):
    """The instance format walks objects over their values in key order, a lone value as one."""
    if value is None:
        return []
    if isinstance(value, list):
        return value
    if isinstance(value, dict):
        return [value[key] for key in sorted(value)]
    return [value]


def integer(value):
    if isinstance(value, bool):
        return int(value)
    if isinstance(value, float):
        return int(value)  # truncated toward zero, as the engine reads it
    return value


def load_instance(document):
    if isinstance(document, dict) and "instance" in document and "objective" not in document:
        document = document["instance"]
    bins = []
    for bin_type in as_list(document.get("bin_types")):
        bins.append({
            "x": integer(bin_type["x"]),
            "y": integer(bin_type["y"]),
            "copies": integer(bin_type.get("copies", 1)),
            "eligibility": [integer(e) for e in as_list(bin_type.get("eligibility_ids"))],
            "defects": [(integer(d["x"]), integer(d["y"]), integer(d["width"]), integer(d["height"]))
                        for d in as_list(bin_type.get("defects"))],
        })
    items = []
    for item_type in as_list(document.get("item_types")):
        items.append({
            "x": integer(item_type["x"]),
            "y": integer(item_type["y"]),
            "oriented": bool(item_type.get("oriented", False)),
            "copies": integer(item_type.get("copies", 1)),
            "copies_min": integer(item_type.get("copies_min", -1)),
            "group_id": integer(item_type.get("group_id", 0)),
            "eligibility_id": integer(item_type.get("eligibility_id", -1)),
        })
    knapsack = document.get("objective") in KNAPSACK_WORDS
    return bins, items, knapsack


def load_certificate(path):
    if path == "-":
        text = sys.stdin.read()
    else:
        with open(path, encoding="utf-8") as handle:
            text = handle.read()
    return parse_certificate(text)


def parse_certificate(text):
    """The certificate and output of an engine answer line, or a bare CSV certificate."""
    stripped = text.lstrip()
    if stripped.startswith("{"):
        answer = json.loads(stripped)
        if "certificate" not in answer:
            raise ValueError("the answer has no certificate: %s" % stripped[:200])
        return answer["certificate"], answer.get("output")
    return text, None


def overlap(a, b):
    """Rectangles (x, y, width, height) that share a positive area; touching edges do not."""
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def overlapping_pairs(rectangles):
    """Pairs of indices whose rectangles overlap: a sweep along x over the rectangles sorted by x."""
    order = sorted(range(len(rectangles)), key=lambda i: rectangles[i][0])
    active = []
    pairs = []
    for i in order:
        x = rectangles[i][0]
        active = [j for j in active if rectangles[j][0] + rectangles[j][2] > x]
        for j in active:
            if overlap(rectangles[i], rectangles[j]):
                pairs.append((j, i))
        active.append(i)
    return pairs


def check(bins, items, knapsack, certificate, output, partial=False):
    problems = Problems()
    lines = certificate.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if not lines or lines[0] != HEADER:
        problems.add("the first line is not the header %s" % HEADER)
        return problems, None

    placed = [0] * len(items)
    used_bins = [0] * len(bins)
    bin_rows = 0
    bin_copies_total = 0
    item_rows = 0
    current = None  # (position, bin type id, copies, defect rows seen, placements)

    def close_bin():
        if current is None:
            return
        position, bin_type_id, _, defects_seen, placements = current
        if defects_seen != len(bins[bin_type_id]["defects"]):
            problems.add("bin %d lists %d defects, its bin type has %d"
                         % (position, defects_seen, len(bins[bin_type_id]["defects"])))
        for first, second in overlapping_pairs([p[1] for p in placements]):
            problems.add("bin %d: item rows %d and %d overlap" % (position, placements[first][0], placements[second][0]))
        for line_number, rectangle in placements:
            for defect in bins[bin_type_id]["defects"]:
                if overlap(rectangle, defect):
                    problems.add("line %d: item lies on a defect %s of bin %d" % (line_number, defect, position))

    for line_number, line in enumerate(lines[1:], start=2):
        fields = line.split(",")
        if len(fields) != 9:
            problems.add("line %d: %d fields instead of 9: %r" % (line_number, len(fields), line))
            continue
        kind = fields[0]
        try:
            numbers = [int(f) for f in fields[1:8]]
        except ValueError:
            problems.add("line %d: a field that is not an integer: %r" % (line_number, line))
            continue
        type_id, copies, position, x, y, length_x, length_y = numbers
        if kind == "BIN":
            close_bin()
            if position != bin_rows:
                problems.add("line %d: bin %d where bin %d was due" % (line_number, position, bin_rows))
            bin_rows += 1
            if not 0 <= type_id < len(bins):
                problems.add("line %d: unknown bin type %d" % (line_number, type_id))
                current = None
                continue
            bin_type = bins[type_id]
            if (x, y, length_x, length_y) != (0, 0, bin_type["x"], bin_type["y"]) or fields[8] != "":
                problems.add("line %d: bin row does not match bin type %d (%d x %d)"
                             % (line_number, type_id, bin_type["x"], bin_type["y"]))
            if copies < 1:
                problems.add("line %d: bin copies %d" % (line_number, copies))
            used_bins[type_id] += copies
            bin_copies_total += copies
            current = (position, type_id, copies, 0, [])
        elif kind == "DEFECT":
            if current is None:
                problems.add("line %d: defect row outside a bin" % line_number)
                continue
            bin_position, bin_type_id, bin_copies, defects_seen, placements = current
            expected = bins[bin_type_id]["defects"]
            if type_id != defects_seen or defects_seen >= len(expected) or \
                    (x, y, length_x, length_y) != expected[defects_seen]:
                problems.add("line %d: defect row does not match defect %d of bin type %d"
                             % (line_number, defects_seen, bin_type_id))
            if position != bin_position or copies != bin_copies or fields[8] != "":
                problems.add("line %d: defect row does not belong to bin %d" % (line_number, bin_position))
            current = (bin_position, bin_type_id, bin_copies, defects_seen + 1, placements)
        elif kind == "ITEM":
            item_rows += 1
            if current is None:
                problems.add("line %d: item row outside a bin" % line_number)
                continue
            bin_position, bin_type_id, bin_copies, _, placements = current
            if position != bin_position or copies != bin_copies:
                problems.add("line %d: item row does not belong to bin %d (copies %d)"
                             % (line_number, bin_position, bin_copies))
            if not 0 <= type_id < len(items):
                problems.add("line %d: unknown item type %d" % (line_number, type_id))
                continue
            item = items[type_id]
            bin_type = bins[bin_type_id]
            if (length_x, length_y) == (item["x"], item["y"]):
                pass
            elif (length_x, length_y) == (item["y"], item["x"]):
                if item["oriented"]:
                    problems.add("line %d: item type %d may not turn" % (line_number, type_id))
            else:
                problems.add("line %d: size %d x %d is not item type %d (%d x %d)"
                             % (line_number, length_x, length_y, type_id, item["x"], item["y"]))
            if fields[8] != str(item["group_id"]):
                problems.add("line %d: group %r, item type %d has group %d"
                             % (line_number, fields[8], type_id, item["group_id"]))
            if x < 0 or y < 0 or x + length_x > bin_type["x"] or y + length_y > bin_type["y"]:
                problems.add("line %d: item leaves bin %d (%d x %d)"
                             % (line_number, bin_position, bin_type["x"], bin_type["y"]))
            if item["eligibility_id"] != -1 and item["eligibility_id"] not in bin_type["eligibility"]:
                problems.add("line %d: bin type %d does not accept item type %d" % (line_number, bin_type_id, type_id))
            placed[type_id] += bin_copies
            placements.append((line_number, (x, y, length_x, length_y)))
        else:
            problems.add("line %d: unknown row type %r" % (line_number, kind))
    close_bin()

    total_items = sum(max(item["copies"], 0) for item in items)
    for bin_type_id, bin_type in enumerate(bins):
        available = total_items if bin_type["copies"] == -1 else bin_type["copies"]
        if used_bins[bin_type_id] > available:
            problems.add("bin type %d used %d times, %d exist" % (bin_type_id, used_bins[bin_type_id], available))
    for item_type_id, item in enumerate(items):
        count = placed[item_type_id]
        if item["copies"] != -1 and count > item["copies"]:
            problems.add("item type %d placed %d times, %d exist" % (item_type_id, count, item["copies"]))
        if not knapsack and not partial and count != item["copies"]:
            problems.add("item type %d placed %d times instead of %d" % (item_type_id, count, item["copies"]))
        if knapsack and not partial and count < max(item["copies_min"], 0):
            problems.add("item type %d placed %d times, at least %d required"
                         % (item_type_id, count, item["copies_min"]))

    if output is not None:
        solution = output.get("Solution", {})
        if solution.get("NumberOfItems") != sum(placed):
            problems.add("output NumberOfItems %r, certificate %d" % (solution.get("NumberOfItems"), sum(placed)))
        if solution.get("NumberOfBins") != bin_copies_total:
            problems.add("output NumberOfBins %r, certificate %d" % (solution.get("NumberOfBins"), bin_copies_total))

    summary = "ok: %d bins (%d with copies), %d item rows, %d items placed" % (
        bin_rows, bin_copies_total, item_rows, sum(placed))
    return problems, summary


def check_answer(request, answer_text, partial=False):
    """Checks an engine answer line against its request (a parsed JSON document).

    Returns (True, summary) or (False, the problems found), for callers in other scripts."""
    try:
        bins, items, knapsack = load_instance(request)
        certificate, output = parse_certificate(answer_text)
    except (ValueError, KeyError, TypeError) as error:
        return False, "cannot read the input: %s" % error
    problems, summary = check(bins, items, knapsack, certificate, output, partial)
    if problems:
        return False, "\n".join(problems.items[:MAX_REPORTED])
    return True, summary


def main(arguments):
    arguments = list(arguments[1:])
    partial = "--partial" in arguments
    if partial:
        arguments.remove("--partial")
    if len(arguments) != 2:
        sys.stderr.write(__doc__)
        return 2
    try:
        bins, items, knapsack = load_instance(read_json(arguments[0]))
        certificate, output = load_certificate(arguments[1])
    except (OSError, ValueError, KeyError, TypeError) as error:
        sys.stderr.write("cannot read the input: %s\n" % error)
        return 2
    problems, summary = check(bins, items, knapsack, certificate, output, partial)
    if problems:
        for text in problems.items[:MAX_REPORTED]:
            sys.stderr.write(text + "\n")
        if len(problems.items) > MAX_REPORTED:
            sys.stderr.write("... and %d more\n" % (len(problems.items) - MAX_REPORTED))
        return 1
    print(summary)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
