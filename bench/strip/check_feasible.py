#!/usr/bin/python3
"""Independent feasibility check of strip-packing solutions of the irregular-nesting engine.

Usage: check_feasible.py [--overlap-tolerance R] [--edge-tolerance R] DOCUMENT...

DOCUMENT  an output document of the engine (the instance's fields and its `solution`), as the
          engine writes `output/final_<name>.json`

For each document, with the item shapes as the instance gives them (a polygon's holes ignored,
as the engine ignores them) moved by their placements:
- every placed item refers to an item of the instance, and the copies of each item equal its
  demand;
- every placement's rotation is one the item allows (fixed: 0 only; a list: one of its angles,
  modulo 360 degrees; absent: any);
- every placed shape lies inside the strip [0, strip_width] x [0, strip_height];
- no two placed shapes overlap: the area of their intersection is at most R x the smaller
  area (R = --overlap-tolerance, default 1e-7, which absorbs only the rounding of the
  single-precision placements);
- the reported densities equal the placed area over strip_width x strip_height.
"Inside" allows --edge-tolerance x the strip's longer side (default 1e-6) for the same reason.

Prints one summary line per document and exits 0 when every document holds; otherwise lists
the problems on standard error and exits 1. Uses shapely (GEOS) and shares no code with the
engine.
"""

import argparse
import json
import math
import sys
import warnings

from shapely.geometry import Polygon, box
from shapely.strtree import STRtree

MAX_REPORTED = 25
DENSITY_TOLERANCE = 1e-4
ANGLE_TOLERANCE_DEGREES = 1e-3


def ring_of(shape):
    kind, data = shape["type"], shape["data"]
    if kind in ("simple_polygon", 1):
        return [tuple(p) for p in data]
    if kind in ("polygon", 2):
        outer = data["outer"] if isinstance(data, dict) else data[0]
        return [tuple(p) for p in outer]
    if kind in ("rectangle", 0):
        x, y, w, h = data["x_min"], data["y_min"], data["width"], data["height"]
        return [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]
    raise ValueError(f"unsupported shape type {kind!r}")


def placed_polygon(ring, transformation):
    theta = math.radians(transformation["rotation"])
    tx, ty = transformation["translation"]
    c, s = math.cos(theta), math.sin(theta)
    return Polygon([(x * c - y * s + tx, x * s + y * c + ty) for x, y in ring])


def orientation_allowed(allowed, degrees):
    if allowed is None:
        return True
    angles = allowed if allowed else [0.0]
    for angle in angles:
        difference = (degrees - angle) % 360.0
        if min(difference, 360.0 - difference) <= ANGLE_TOLERANCE_DEGREES:
            return True
    return False


def check(document, overlap_tolerance, edge_tolerance):
    """Returns (summary, problems)."""
    problems = []
    items = {item["id"]: item for item in document["items"]}
    rings = {item_id: ring_of(item["shape"]) for item_id, item in items.items()}
    height = document["strip_height"]
    solution = document["solution"]
    width = solution["strip_width"]

    counts = {item_id: 0 for item_id in items}
    shapes = []
    for index, placed in enumerate(solution["layout"]["placed_items"]):
        item_id = placed["item_id"]
        if item_id not in items:
            problems.append(f"placement {index} refers to item {item_id}, which does not exist")
            continue
        counts[item_id] += 1
        transformation = placed["transformation"]
        if not orientation_allowed(items[item_id].get("allowed_orientations"),
                                   transformation["rotation"]):
            problems.append(f"placement {index} (item {item_id}) is rotated by "
                            f"{transformation['rotation']} degrees, which the item does not allow")
        shapes.append((index, item_id, placed_polygon(rings[item_id], transformation)))

    for item_id, item in items.items():
        if counts[item_id] != item["demand"]:
            problems.append(f"item {item_id} is placed {counts[item_id]} times, "
                            f"its demand is {item['demand']}")

    slack = edge_tolerance * max(width, height)
    strip = box(-slack, -slack, width + slack, height + slack)
    for index, item_id, polygon in shapes:
        if not polygon.is_valid:
            problems.append(f"placement {index} (item {item_id}) is not a valid polygon")
        elif not strip.contains(polygon):
            x_min, y_min, x_max, y_max = polygon.bounds
            problems.append(f"placement {index} (item {item_id}) leaves the strip: box "
                            f"({x_min}, {y_min}, {x_max}, {y_max}), strip {width} x {height}")

    polygons = [polygon for _, _, polygon in shapes]
    position = {id(polygon): k for k, polygon in enumerate(polygons)}
    with warnings.catch_warnings():
        warnings.filterwarnings("ignore", message="STRtree will be changed")
        tree = STRtree(polygons)
    largest_overlap = 0.0
    for a, polygon in enumerate(polygons):
        for hit in tree.query(polygon):
            # shapely 1.8 answers geometries, 2.x their indices.
            b = position[id(hit)] if hasattr(hit, "geom_type") else int(hit)
            if b <= a:
                continue
            other = polygons[b]
            area = polygon.intersection(other).area
            largest_overlap = max(largest_overlap, area)
            if area > overlap_tolerance * min(polygon.area, other.area):
                problems.append(f"placements {shapes[a][0]} (item {shapes[a][1]}) and "
                                f"{shapes[b][0]} (item {shapes[b][1]}) overlap by area {area}")

    placed_area = sum(polygon.area for polygon in polygons)
    density = placed_area / (width * height) if width > 0 and height > 0 else float("nan")
    for key, reported in (("solution", solution["density"]),
                          ("layout", solution["layout"]["density"])):
        if not abs(reported - density) <= DENSITY_TOLERANCE * density:
            problems.append(f"the {key} density {reported} differs from the placed area over "
                            f"the strip, {density}")

    summary = (f"{document.get('name', '?')}: {len(shapes)} placed, strip {width:.6g} x "
               f"{height:.6g}, density {density:.4f}, largest overlap area {largest_overlap:.3g}")
    return summary, problems


def main(arguments):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("documents", nargs="+")
    parser.add_argument("--overlap-tolerance", type=float, default=1e-7)
    parser.add_argument("--edge-tolerance", type=float, default=1e-6)
    options = parser.parse_args(arguments)

    failed = False
    for path in options.documents:
        try:
            with open(path, encoding="utf-8") as stream:
                document = json.load(stream)
            summary, problems = check(document, options.overlap_tolerance, options.edge_tolerance)
        except (OSError, ValueError, KeyError, TypeError, IndexError) as error:
            summary, problems = f"{path}: unreadable", [f"{type(error).__name__}: {error}"]
        print(("FAIL " if problems else "OK   ") + summary)
        for problem in problems[:MAX_REPORTED]:
            print(f"  {path}: {problem}", file=sys.stderr)
        if len(problems) > MAX_REPORTED:
            print(f"  {path}: ... and {len(problems) - MAX_REPORTED} more", file=sys.stderr)
        failed = failed or bool(problems)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
