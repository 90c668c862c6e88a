"""Independent check of a plates STL: every connected piece lies on one plate of the bed size
(plates tiled 1.2 beds apart) and the bottom outlines of any two pieces are at least the gap
apart. Usage: neon_print_plates_check.py FILE BED_X BED_Y GAP; prints a JSON summary."""
import json
import math
import struct
import sys


def triangles(path):
    with open(path, 'rb') as handle:
        data = handle.read()
    count = struct.unpack_from('<I', data, 80)[0]
    for t in range(count):
        values = struct.unpack_from('<12f', data, 84 + 50 * t)
        yield (values[3:6], values[6:9], values[9:12])


def pieces(tris):
    parent = {}

    def find(a):
        while parent.setdefault(a, a) != a:
            parent[a] = parent[parent[a]]
            a = parent[a]
        return a

    for tri in tris:
        roots = [find(v) for v in tri]
        for r in roots[1:]:
            parent[find(r)] = find(roots[0])
    groups = {}
    for tri in tris:
        groups.setdefault(find(tri[0]), []).append(tri)
    return list(groups.values())


def bottom_outline(tris):
    low = min(v[2] for tri in tris for v in tri)
    seen = {}
    for tri in tris:
        if all(abs(v[2] - low) < 1e-6 for v in tri):
            for a, b in ((tri[0], tri[1]), (tri[1], tri[2]), (tri[2], tri[0])):
                key = tuple(sorted(((a[0], a[1]), (b[0], b[1]))))
                seen[key] = seen.get(key, 0) + 1
    return [edge for edge, n in seen.items() if n == 1]


def point_segment(p, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    length = dx * dx + dy * dy
    u = 0 if length == 0 else max(0, min(1, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / length))
    return math.hypot(p[0] - a[0] - u * dx, p[1] - a[1] - u * dy)


def distance(edges_a, edges_b):
    best = math.inf
    for a0, a1 in edges_a:
        for b0, b1 in edges_b:
            best = min(best, point_segment(a0, b0, b1), point_segment(a1, b0, b1), point_segment(b0, a0, a1), point_segment(b1, a0, a1))
    return best


def main():
    path, bed_x, bed_y, gap = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4])
    groups = pieces(list(triangles(path)))
    records = []
    for tris in groups:
        xs = [v[0] for tri in tris for v in tri]
        ys = [v[1] for tri in tris for v in tri]
        column = round(min(xs) / (1.2 * bed_x) - 0.4)
        row = round(-min(ys) / (1.2 * bed_y) + 0.4) if min(ys) < 0 else 0
        ox, oy = column * 1.2 * bed_x, -row * 1.2 * bed_y
        inside = min(xs) >= ox - 1e-3 and max(xs) <= ox + bed_x + 1e-3 and min(ys) >= oy - 1e-3 and max(ys) <= oy + bed_y + 1e-3
        records.append({'plate': [row, column], 'inside': inside, 'box': [min(xs), min(ys), max(xs), max(ys)], 'edges': bottom_outline(tris)})
    closest = math.inf
    for i in range(len(records)):
        for j in range(i + 1, len(records)):
            a, b = records[i], records[j]
            if a['plate'] != b['plate']:
                continue
            ba, bb = a['box'], b['box']
            if ba[0] - gap > bb[2] or bb[0] - gap > ba[2] or ba[1] - gap > bb[3] or bb[1] - gap > ba[3]:
                continue
            closest = min(closest, distance(a['edges'], b['edges']))
    print(json.dumps({
        'pieces': len(records),
        'plates': len({tuple(r['plate']) for r in records}),
        'allInside': all(r['inside'] for r in records),
        'closest': None if closest == math.inf else closest,
    }))


if __name__ == '__main__':
    main()
