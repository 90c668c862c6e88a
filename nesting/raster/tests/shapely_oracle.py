"""Checks the polygon services against shapely: the gap audit's smallest distance, pair and
count of measured pairs, the convex hull, and the polygon preflight.

Reads a JSON list of cases (the inputs and the native answers) from the file named on the
command line; prints every mismatch and exits 1 if there is one, 0 if all agree, and 77 when
shapely is missing."""

import json
import math
import sys

try:
    from shapely.geometry import LinearRing, LineString, MultiPoint, Polygon
except ImportError:
    sys.exit(77)


def box_distance(a, b):
    sx = max(b[0] - a[2], a[0] - b[2], 0.0)
    sy = max(b[1] - a[3], a[1] - b[3], 0.0)
    return math.hypot(sx, sy)


def check_audit(case, fail):
    placed = case["placed"]
    target = case["target"]
    answer = case["answer"]
    polygons = [Polygon(p["points"]) for p in placed]
    boxes = [poly.bounds for poly in polygons]
    best = math.inf
    best_pair = None
    checked = 0
    distances = {}
    for j in range(len(placed)):
        for k in range(j + 1, len(placed)):
            if box_distance(boxes[j], boxes[k]) > target + 1:
                continue
            checked += 1
            d = polygons[j].distance(polygons[k])
            distances[(placed[j]["rootIndex"], placed[k]["rootIndex"])] = d
            if d < best:
                best, best_pair = d, (placed[j]["rootIndex"], placed[k]["rootIndex"])
    if answer["checked"] != checked:
        fail(f"audit {case['name']}: checked {answer['checked']}, shapely {checked}")
    if best == math.inf:
        if answer["minGap"] is not None or answer["pair"] is not None:
            fail(f"audit {case['name']}: minGap {answer['minGap']} where no pair is near")
        return
    got = answer["minGap"]
    if got is None or abs(got - best) > 1e-9 * (1 + best):
        fail(f"audit {case['name']}: minGap {got}, shapely {best} (pair {best_pair})")
        return
    pair = tuple(answer["pair"])
    if pair not in distances or abs(distances[pair] - best) > 1e-9 * (1 + best):
        fail(f"audit {case['name']}: pair {pair} is not at the smallest distance {best}")
    if answer["gapOk"] != (best >= target):
        fail(f"audit {case['name']}: gapOk {answer['gapOk']} at {best} against {target}")


def check_hull(case, fail):
    got = case["hull"]
    if len(case["points"]) < 4:  # fewer than four points are answered as they came
        if got != case["points"]:
            fail(f"hull {case['name']}: {got} changed from {case['points']}")
        return
    expected = MultiPoint(case["points"]).convex_hull
    if expected.geom_type != "Polygon":
        if len(got) >= 3:
            fail(f"hull {case['name']}: {len(got)} points where shapely finds no area")
        return
    want = {tuple(p) for p in expected.exterior.coords}
    if {tuple(p) for p in got} != want or len(got) != len(want):
        fail(f"hull {case['name']}: {got} against {sorted(want)}")
        return
    for i in range(len(got)):
        o, a, b = got[i], got[(i + 1) % len(got)], got[(i + 2) % len(got)]
        if (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]) <= 0:
            fail(f"hull {case['name']}: turn {i} is not positive")
            return


def check_preflight(case, fail):
    points = case["points"]
    simple = LinearRing(points).is_simple
    hit = case["hit"]
    if (hit is None) != simple:
        fail(f"preflight {case['name']}: answer {hit}, shapely simple {simple}")
        return
    if hit is None:
        return
    n = len(points)
    a, b = hit["edgeA"], hit["edgeB"]
    first = LineString([points[a], points[(a + 1) % n]])
    second = LineString([points[b], points[(b + 1) % n]])
    if hit["degenerate"] or first.distance(second) > 1e-8:
        fail(f"preflight {case['name']}: edges {a} and {b} do not meet")


def main():
    with open(sys.argv[1]) as f:
        cases = json.load(f)
    failures = []
    checks = {"audit": check_audit, "hull": check_hull, "preflight": check_preflight}
    for case in cases:
        checks[case["kind"]](case, failures.append)
    for failure in failures:
        print(failure)
    print(f"{len(cases)} cases, {len(failures)} mismatches")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
