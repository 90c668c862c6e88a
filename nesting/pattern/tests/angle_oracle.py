"""Checks lattices with turned copies independently of the native code: for each case (a
part bitmap, a gap radius and lattices given by two vectors and the centres and angles of
the copies of one cell) it turns the part itself, paints a 7 x 7 block of cells, and confirms
that no copy has material inside another copy's gap zone (its own disk dilation, scipy).
A case may name a smaller block (its "block" side), for cells of many large copies.

The turn: the part's box is turned about its centre by the angle taken to the nearest half
degree; a copy's box has its top-left corner at its centre minus half the box, rounded to
the nearest pixel; the turned mask fills the box of the turned rectangle (each side rounded up, at
least 1), and each of its pixels takes the part pixel under its centre, turned back.

Reads the JSON list of cases from the file named on the command line; prints every failure
and exits 1 if there is one, 0 if all pass, and 77 when numpy or scipy is missing."""

import json
import math
import sys

try:
    import numpy as np
    from scipy import ndimage
except ImportError:
    sys.exit(77)

BLOCK = 7


def disk(r):
    y, x = np.mgrid[-r:r + 1, -r:r + 1]
    return x * x + y * y <= r * r


def turn(part, degrees):
    index = int(math.floor((degrees % 360.0) * 2 + 0.5)) % 720
    h, w = part.shape
    if index == 0:
        return part
    theta = math.radians(index / 2.0)
    c, s = math.cos(theta), math.sin(theta)
    cx, cy = w / 2.0, h / 2.0
    xs, ys = [], []
    for px, py in ((0, 0), (w, 0), (0, h), (w, h)):
        rx, ry = px - cx, py - cy
        xs.append(cx + c * rx - s * ry)
        ys.append(cy + s * rx + c * ry)
    width = max(math.ceil(max(xs) - min(xs)), 1)
    height = max(math.ceil(max(ys) - min(ys)), 1)
    out = np.zeros((height, width), dtype=bool)
    for row in range(height):
        for col in range(width):
            px = col + min(xs) + 0.5 - cx
            py = row + min(ys) + 0.5 - cy
            sx = math.floor(cx + c * px + s * py)
            sy = math.floor(cy - s * px + c * py)
            if 0 <= sx < w and 0 <= sy < h and part[sy, sx]:
                out[row, col] = True
    return out


def check(part, r, lattice, turned, block):
    (x1, y1), (x2, y2) = lattice["v1"], lattice["v2"]
    if x1 * y2 - y1 * x2 == 0:
        return "degenerate lattice"
    copies = []
    for i in range(block):
        for j in range(block):
            for cx, cy, angle in lattice["basis"]:
                key = int(math.floor((angle % 360.0) * 2 + 0.5)) % 720
                if key not in turned:
                    turned[key] = turn(part, key / 2.0)
                mask = turned[key]
                left = cx - mask.shape[1] / 2.0 + i * x1 + j * x2
                top = cy - mask.shape[0] / 2.0 + i * y1 + j * y2
                # A copy whose centre lies between pixels (grown clusters) is drawn at the
                # nearest pixel corner, as the raster of its cluster holds it.
                copies.append((int(math.floor(left + 0.5)), int(math.floor(top + 0.5)), mask))
    min_x = min(x for x, _, _ in copies) - r - 1
    min_y = min(y for _, y, _ in copies) - r - 1
    width = max(x + m.shape[1] for x, _, m in copies) - min_x + r + 2
    height = max(y + m.shape[0] for _, y, m in copies) - min_y + r + 2
    labels = np.zeros((height, width), dtype=np.int32)
    for k, (x, y, m) in enumerate(copies, start=1):
        ys, xs = np.nonzero(m)
        cells = labels[ys + y - min_y, xs + x - min_x]
        if np.any(cells):
            return "copies %d and %d overlap" % (int(cells[cells != 0][0]), k)
        labels[ys + y - min_y, xs + x - min_x] = k
    for k, (x, y, m) in enumerate(copies, start=1):
        zone = np.pad(m, r)
        if r > 0:
            zone = ndimage.binary_dilation(zone, structure=disk(r))
        top, left = y - min_y - r, x - min_x - r
        window = labels[top:top + zone.shape[0], left:left + zone.shape[1]]
        intruders = window[zone & (window != 0) & (window != k)]
        if intruders.size:
            return "copy %d reaches into the gap zone of copy %d" % (int(intruders[0]), k)
    return None


def main():
    with open(sys.argv[1]) as f:
        cases = json.load(f)
    failures = lattices = 0
    for index, case in enumerate(cases):
        part = np.array(case["mask"], dtype=bool).reshape(case["h"], case["w"])
        turned = {}
        for lattice in case["lattices"]:
            lattices += 1
            problem = check(part, case["r"], lattice, turned, case.get("block", BLOCK))
            if problem:
                failures += 1
                print("case %d (%s), lattice %s %s: %s" % (index, case["name"], lattice["v1"], lattice["v2"], problem))
    print("%d cases, %d lattices, %d failures" % (len(cases), lattices, failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
