"""Checks sheet layouts independently of the native code: for each case (raster variants as
solid run rows with their boxes, the placed copies by centre and variant, the sheet size and
the gap) it rasterises every copy from its variant's runs and confirms that every copy lies
on the sheet and, where the case asks, that no copy's solid pixels come within the gap of
another copy's, judged with its own disk dilation (scipy) at the pixel offset between the
two copies rounded half up.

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

EDGE = 1e-6


def disk(r):
    element = np.zeros((2 * r + 1, 2 * r + 1), dtype=bool)
    for dy in range(-r, r + 1):
        for dx in range(-r, r + 1):
            element[dy + r, dx + r] = dx * dx + dy * dy <= r * r
    return element


def solid_of(variant):
    rows = variant["rows"]
    width = 1 + max((end for row in rows for _, end in row), default=-1)
    mask = np.zeros((len(rows), max(width, 1)), dtype=bool)
    for y, row in enumerate(rows):
        for start, end in row:
            mask[y, start:end + 1] = True
    return mask


def zone_of(solid, r):
    padded = np.pad(solid, r)
    return padded if r == 0 else ndimage.binary_dilation(padded, structure=disk(r))


def check_case(case):
    problems = []
    r = case["gap"]
    variants = case["variants"]
    solids = [solid_of(v) for v in variants]
    zones = [zone_of(s, r) for s in solids]
    origins = []
    for copy in case["copies"]:
        v = variants[copy["variant"]]
        ox = copy["cx"] - v["w"] / 2 + v["x"]
        oy = copy["cy"] - v["h"] / 2 + v["y"]
        origins.append((ox, oy))
        ys, xs = np.nonzero(solids[copy["variant"]])
        if xs.size == 0:
            continue
        if (ox + xs.min() < -EDGE or oy + ys.min() < -EDGE or ox + xs.max() + 1 > case["sheetW"] + EDGE
                or oy + ys.max() + 1 > case["sheetH"] + EDGE):
            problems.append("copy at (%g, %g) leaves the sheet" % (copy["cx"], copy["cy"]))
    if not case["checkGap"]:
        return problems
    copies = case["copies"]
    for a in range(len(copies)):
        za = zones[copies[a]["variant"]]
        for b in range(a + 1, len(copies)):
            sb = solids[copies[b]["variant"]]
            dx = math.floor(origins[b][0] - origins[a][0] + 0.5)
            dy = math.floor(origins[b][1] - origins[a][1] + 0.5)
            # b's solid pixel (x, y) lies on a's zone pixel (x + dx + r, y + dy + r).
            x0, y0 = max(0, dx + r), max(0, dy + r)
            x1, y1 = min(za.shape[1], dx + r + sb.shape[1]), min(za.shape[0], dy + r + sb.shape[0])
            if x0 >= x1 or y0 >= y1:
                continue
            window = sb[y0 - dy - r:y1 - dy - r, x0 - dx - r:x1 - dx - r]
            if np.any(za[y0:y1, x0:x1] & window):
                problems.append("copies at (%g, %g) and (%g, %g) come closer than the gap"
                                % (copies[a]["cx"], copies[a]["cy"], copies[b]["cx"], copies[b]["cy"]))
    return problems


def main():
    with open(sys.argv[1]) as f:
        cases = json.load(f)
    failures = 0
    for case in cases:
        problems = check_case(case)
        for problem in problems[:5]:
            print("%s: %s" % (case["name"], problem))
        failures += len(problems)
        print("%s: %d copies, %d problems" % (case["name"], len(case["copies"]), len(problems)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
