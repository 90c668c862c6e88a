"""Checks learned lattices independently of the native code: for each case (a part bitmap,
a gap radius and the lattices the native learning returned) it builds the gap zone with its
own disk and scipy's dilation, and confirms that in a 9 x 9 block of copies of every lattice
no copy reaches into the gap zone of another.

Two ways: every offset between copies of the block is looked up in the table of colliding
offsets (the correlation of the gap zone with the part), and the first lattice of each case
is also painted copy by copy, each copy's own zone tested against the others' pixels.

Reads the JSON list of cases from the file named on the command line; prints every failure
and exits 1 if there is one, 0 if all pass, and 77 when numpy or scipy is missing."""

import json
import math
import sys

try:
    import numpy as np
    from scipy import ndimage, signal
except ImportError:
    sys.exit(77)

BLOCK = 9


def disk(r):
    element = np.zeros((2 * r + 1, 2 * r + 1), dtype=bool)
    for dy in range(-r, r + 1):
        for dx in range(-r, r + 1):
            element[dy + r, dx + r] = dx * dx + dy * dy <= r * r
    return element


def gap_zone(part, r):
    padded = np.pad(part, r)
    return padded if r == 0 else ndimage.binary_dilation(padded, structure=disk(r))


def colliding_offsets(part, zone, r):
    """overlap[dy + r + h - 1, dx + r + w - 1] > 0 when the copy at (dx, dy) touches the zone."""
    h, w = part.shape
    overlap = signal.correlate(zone.astype(float), part.astype(float), mode="full", method="fft")
    return overlap > 0.5, (r + h - 1, r + w - 1)


def block_offsets(v1, v2):
    seen = set()
    for i in range(-(BLOCK - 1), BLOCK):
        for j in range(-(BLOCK - 1), BLOCK):
            if i or j:
                seen.add((i * v1[0] + j * v2[0], i * v1[1] + j * v2[1]))
    return seen


def offsets_are_clear(table, origin, v1, v2):
    for dx, dy in block_offsets(v1, v2):
        if dx == 0 and dy == 0:
            return "degenerate lattice"
        y, x = dy + origin[0], dx + origin[1]
        if 0 <= y < table.shape[0] and 0 <= x < table.shape[1] and table[y, x]:
            return "copies at offset (%d, %d) come closer than the gap" % (dx, dy)
    return None


def painted_block_is_clear(part, r, v1, v2):
    """Paints all copies, then tests each copy's dilated footprint against the others."""
    h, w = part.shape
    corners = [(i * v1[0] + j * v2[0], i * v1[1] + j * v2[1]) for i in range(BLOCK) for j in range(BLOCK)]
    min_x = min(x for x, _ in corners) - r - 1
    min_y = min(y for _, y in corners) - r - 1
    width = max(x for x, _ in corners) - min_x + w + r + 2
    height = max(y for _, y in corners) - min_y + h + r + 2
    labels = np.zeros((height, width), dtype=np.int32)
    ys, xs = np.nonzero(part)
    for k, (x, y) in enumerate(corners, start=1):
        cells = labels[ys + y - min_y, xs + x - min_x]
        if np.any(cells):
            return "copies overlap"
        labels[ys + y - min_y, xs + x - min_x] = k
    zone = gap_zone(part, r)
    for k, (x, y) in enumerate(corners, start=1):
        top, left = y - min_y - r, x - min_x - r
        window = labels[top:top + h + 2 * r, left:left + w + 2 * r]
        intruders = window[zone & (window != 0) & (window != k)]
        if intruders.size:
            return "copy %d reaches into the gap zone of copy %d" % (int(intruders[0]), k)
    return None


def main():
    with open(sys.argv[1]) as f:
        cases = json.load(f)
    failures = 0
    lattices = 0
    for index, case in enumerate(cases):
        part = np.array(case["mask"], dtype=bool).reshape(case["h"], case["w"])
        r = case["r"]
        table, origin = colliding_offsets(part, gap_zone(part, r), r)
        for n, (x1, y1, x2, y2) in enumerate(case["lattices"]):
            lattices += 1
            problem = offsets_are_clear(table, origin, (x1, y1), (x2, y2))
            if problem is None and n == 0:
                problem = painted_block_is_clear(part, r, (x1, y1), (x2, y2))
            if problem:
                failures += 1
                print("case %d (%s), lattice (%d, %d) (%d, %d): %s" % (index, case["name"], x1, y1, x2, y2, problem))
    print("%d cases, %d lattices, %d failures" % (len(cases), lattices, failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
