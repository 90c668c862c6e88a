"""Checks raster results against scipy.ndimage and numpy: hole filling, dilation by the same
disk (the part masks by the gap disk: every offset nearer than the radius plus one), four-neighbour labelling, erosion with everything outside the raster forbidden, and host
occupancy counts as the sum of the shifted placement masks.

Reads a JSON list of cases (the inputs and the results of the native code) from the file
named on the command line; prints every mismatch and exits 1 if there is one, 0 if all
agree, and 77 when scipy is missing."""

import json
import sys

try:
    import numpy as np
    from scipy import ndimage
except ImportError:
    sys.exit(77)

CROSS = ndimage.generate_binary_structure(2, 1)


def to_mask(rows, w):
    mask = np.zeros((len(rows), w), dtype=bool)
    for y, row in enumerate(rows):
        for start, end in row:
            mask[y, start:end + 1] = True
    return mask


def in_normal_form(rows):
    for row in rows:
        for (s0, e0), (s1, e1) in zip(row, row[1:]):
            if s1 <= e0 + 1:
                return False
        if any(e < s for s, e in row):
            return False
    return True


def disk(r, gap=False):
    size = 2 * r + 1
    element = np.zeros((size, size), dtype=bool)
    for dy in range(-r, r + 1):
        for dx in range(-r, r + 1):
            element[dy + r, dx + r] = dx * dx + dy * dy < (r + 1) ** 2 if gap else dx * dx + dy * dy <= r * r
    return element


def dilated(mask, r, gap=False):
    padded = np.pad(mask, r)
    if r == 0:
        return padded
    return ndimage.binary_dilation(padded, structure=disk(r, gap))


def filled(mask):
    return ndimage.binary_fill_holes(mask, structure=CROSS)


def check_prepare(case, fail):
    w, h, r = case["w"], case["h"], case["r"]
    source = to_mask(case["source"], w)
    base = source if case["keepHoles"] else filled(source)
    if not np.array_equal(to_mask(case["base"], w), base):
        fail("base rows differ")
    if not np.array_equal(to_mask(case["dilated"], w + 2 * r), dilated(base, r)):
        fail("dilated rows differ")
    if not in_normal_form(case["dilated"]) or (not case["keepHoles"] and not in_normal_form(case["base"])):
        fail("rows not in normal form")


def check_masks(case, fail):
    w, r = case["w"], case["r"]
    grown = dilated(to_mask(case["source"], w), r, gap=True)
    holes = filled(grown) & ~grown
    masks = case["masks"]
    if not np.array_equal(to_mask(masks["dilatedRuns"], w + 2 * r), grown):
        fail("dilatedRuns differ")
    if not np.array_equal(to_mask(masks["holeRuns"], w + 2 * r), holes):
        fail("holeRuns differ")
    if masks["holePixels"] != int(holes.sum()):
        fail("holePixels differ")
    if not np.array_equal(to_mask(masks["solidRuns"], w), filled(to_mask(case["source"], w))):
        fail("solidRuns differ")


def check_components(case, fail):
    labels, count = ndimage.label(to_mask(case["source"], case["w"]), structure=CROSS)
    expected = []
    # Labels are numbered in the order a row-major scan meets their first pixel.
    for index, box in enumerate(ndimage.find_objects(labels), start=1):
        area = int((labels[box] == index).sum())
        if area < case["minArea"]:
            continue
        ys, xs = box
        expected.append({"area": area, "minX": xs.start, "minY": ys.start, "maxX": xs.stop - 1,
                         "maxY": ys.stop - 1, "w": xs.stop - xs.start, "h": ys.stop - ys.start})
    expected.sort(key=lambda c: -c["area"])
    if case["components"] != expected:
        fail("components differ: %s != %s" % (case["components"], expected))


def check_container(case, fail):
    w, r = case["w"], case["r"]
    allowed = to_mask(case["source"], w)
    if r > 0:
        allowed = ndimage.binary_erosion(allowed, structure=disk(r), border_value=0)
    raster = case["container"]
    if not np.array_equal(to_mask(raster["allowedRuns"], w), allowed):
        fail("allowedRuns differ")
    if not np.array_equal(to_mask(raster["blockedRuns"], w), ~allowed):
        fail("blockedRuns differ")
    if raster["allowedCount"] != int(allowed.sum()):
        fail("allowedCount differs")
    if not in_normal_form(raster["allowedRuns"]) or not in_normal_form(raster["blockedRuns"]):
        fail("rows not in normal form")


def check_occupancy(case, fail):
    w, h = case["w"], case["h"]
    expected = np.zeros((h, w), dtype=np.int64)
    for placement in case["placements"]:
        mask = to_mask(placement["source"], placement["w"]).astype(np.int64)
        # Clip the placement to the frame and add its pixels.
        x0, y0 = placement["x"], placement["y"]
        fx0, fy0 = max(x0, 0), max(y0, 0)
        fx1, fy1 = min(x0 + placement["w"], w), min(y0 + placement["h"], h)
        if fx1 > fx0 and fy1 > fy0:
            expected[fy0:fy1, fx0:fx1] += mask[fy0 - y0:fy1 - y0, fx0 - x0:fx1 - x0]
    got = np.zeros((h, w), dtype=np.int64)
    rows = case["occupancy"]
    if len(rows) != h:
        fail("%d rows for a frame of %d" % (len(rows), h))
        return
    for y, row in enumerate(rows):
        previous_end = -1
        for start, end, count in row:
            if start <= previous_end or count < 1:
                fail("row %d: runs out of order or empty" % y)
            if start == previous_end + 1 and got[y, previous_end] == count:
                fail("row %d: equal counts not joined" % y)
            got[y, start:end + 1] = count
            previous_end = end
    if not np.array_equal(got, expected):
        fail("counts differ at %d pixels" % int((got != expected).sum()))


CHECKS = {"prepare": check_prepare, "masks": check_masks, "components": check_components,
          "container": check_container, "occupancy": check_occupancy}


def main():
    with open(sys.argv[1], encoding="utf-8") as handle:
        cases = json.load(handle)
    failures = 0
    for number, case in enumerate(cases):
        def fail(message, number=number, case=case):
            nonlocal failures
            failures += 1
            print("case %d (%s, %dx%d, r %s): %s" % (number, case["kind"], case["w"], case["h"], case.get("r"), message))
        CHECKS[case["kind"]](case, fail)
    print("%d cases, %d mismatches" % (len(cases), failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
