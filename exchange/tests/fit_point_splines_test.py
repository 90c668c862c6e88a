#!/usr/bin/python3
"""SPLINEs given by their fit points alone, checked against ezdxf's own interpolation of the
same fit points (Debian's python3-ezdxf): the import's analysis polyline of each spline lies
within 0.01 mm of ezdxf's curve both ways, the preview's cubics are ezdxf's curve span by span,
and the preview exported as DXF R2018 reads back in ezdxf with no audit error and the same
curves.

ezdxf's curve is its `construction_tool()` of the SPLINE as the file gives it (after the
block insert's transformation). A closed spline, flagged or with its last fit point on its
first, is ezdxf's closed interpolation: `fit_points_to_cad_cv` with the file's end tangents, or
without them, closing smoothly, with ezdxf's own five-point tangent estimate taken at the seam
over the fit points on both sides of it.

Usage: fit_point_splines_test.py DRIVER   (the brennholt_dxf_contours_driver program)
"""

import glob
import json
import os
import subprocess
import sys
import tempfile
import unittest

import ezdxf
from ezdxf import recover
import numpy as np
from ezdxf.math import Vec3, estimate_tangents, fit_points_to_cad_cv
from scipy.interpolate import BSpline as ScipyBSpline
from scipy.spatial import cKDTree

HERE = os.path.dirname(os.path.abspath(__file__))
FIXTURES = os.path.join(HERE, "fixtures", "dxf")
DRIVER = sys.argv[1] if len(sys.argv) > 1 else None
TOLERANCE = 0.01  # mm
MM_PER_INCH = 25.4


def read_without_bom(path):
    with open(path, "rb") as raw:
        data = raw.read()
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    with tempfile.NamedTemporaryFile(suffix=".dxf", delete=False) as plain:
        plain.write(data)
    try:
        return ezdxf.readfile(plain.name)
    finally:
        os.unlink(plain.name)


def file_splines(doc):
    """The drawing's SPLINEs in the order the import meets them, blocks expanded."""
    for entity in doc.modelspace():
        if entity.dxftype() == "SPLINE":
            yield entity
        elif entity.dxftype() == "INSERT":
            yield from (part for part in entity.virtual_entities() if part.dxftype() == "SPLINE")


def reference_curve(spline):
    """ezdxf's B-spline of a fit-point SPLINE, in file units."""
    has_tangents = spline.dxf.hasattr("start_tangent") and spline.dxf.hasattr("end_tangent")
    points = Vec3.list(spline.fit_points)
    ends_meet = points[-1].isclose(points[0], abs_tol=1e-9)
    if not spline.closed and not ends_meet:
        return spline.construction_tool()
    if not ends_meet:
        points.append(points[0])
    if has_tangents:
        tangents = [spline.dxf.start_tangent, spline.dxf.end_tangent]
    else:
        around_seam = [points[-3], points[-2], points[0], points[1], points[2]]
        seam = estimate_tangents(around_seam, method="5-points")[2]
        tangents = [seam, seam]
    return fit_points_to_cad_cv(points, tangents=tangents)


def evaluator(curve, scale):
    """A fast evaluation of ezdxf's B-spline (its own control points and knots), in mm."""
    control = np.array([[p.x, p.y] for p in curve.control_points]) * scale
    return ScipyBSpline(np.array(curve.knots()), control, curve.degree)


def curve_points(curve, spacing=0.002):
    """Points of the curve over its whole parameter range, about `spacing` mm apart."""
    coarse = curve(np.linspace(curve.t[0], curve.t[-1], 10001))
    length = np.linalg.norm(np.diff(coarse, axis=0), axis=1).sum()
    return curve(np.linspace(curve.t[0], curve.t[-1], max(10001, int(length / spacing) + 1)))


def dense(points, spacing=0.002):
    """The polyline with extra points so that none is farther than `spacing` from the next."""
    points = np.asarray(points, dtype=float)
    pieces = [points[:1]]
    for a, b in zip(points[:-1], points[1:]):
        steps = max(1, int(np.ceil(np.linalg.norm(b - a) / spacing)))
        t = np.arange(1, steps + 1)[:, None] / steps
        pieces.append(a + t * (b - a))
    return np.vstack(pieces)


def hausdorff(a, b):
    return max(cKDTree(b).query(a)[0].max(), cKDTree(a).query(b)[0].max())


def cubic_points(cubic, t):
    p0, p1, p2, p3 = (np.array(p) for p in cubic)
    t = t[:, None]
    return (1 - t) ** 3 * p0 + 3 * (1 - t) ** 2 * t * p1 + 3 * (1 - t) * t**2 * p2 + t**3 * p3


def run_driver(*args):
    answer = subprocess.run([DRIVER, *args], check=True, capture_output=True, text=True).stdout
    return json.loads(answer)


class FitPointSplines(unittest.TestCase):
    def fixtures(self):
        paths = sorted(glob.glob(os.path.join(FIXTURES, "fit_spline*.dxf")))
        self.assertEqual(len(paths), 9)
        return paths

    def references(self, path):
        doc = read_without_bom(path)
        scale = MM_PER_INCH if doc.units == ezdxf.units.IN else 1.0
        splines = list(file_splines(doc))
        for spline in splines:
            self.assertEqual(spline.control_point_count(), 0, "the fixture must give fit points only")
        return [evaluator(reference_curve(spline), scale) for spline in splines]

    def test_contours_and_preview_follow_ezdxf_interpolation(self):
        for path in self.fixtures():
            with self.subTest(os.path.basename(path)):
                imported = run_driver(path)
                self.assertNotIn("error", imported)
                references = self.references(path)
                splines = [contour for contour in imported["contours"] if contour["kinds"] == ["SPLINE"]]
                self.assertEqual(len(splines), len(references))
                for contour, curve in zip(splines, references):
                    truth = curve_points(curve)
                    self.assertLess(hausdorff(dense(contour["points"]), truth), TOLERANCE)
                    # One cubic per knot span, equal to ezdxf's curve on that span.
                    spans = [(a, b) for a, b in zip(curve.t[:-1], curve.t[1:]) if b > a]
                    self.assertEqual(len(contour["cubics"]), len(spans))
                    t = np.linspace(0, 1, 33)
                    for cubic, (a, b) in zip(contour["cubics"], spans):
                        gap = np.linalg.norm(cubic_points(cubic, t) - curve(a + t * (b - a)), axis=1).max()
                        self.assertLess(gap, 1e-6)

    def test_counts(self):
        for path in self.fixtures():
            with self.subTest(os.path.basename(path)):
                imported = run_driver(path)
                if "bom" in path:
                    self.assertEqual((imported["parts"], imported["open"]), (1, 0))
                elif "closing" in path:
                    # Closed by their coinciding ends, not by a flag.
                    self.assertEqual((imported["parts"], imported["open"]), (2, 0))
                    self.assertTrue(all(contour["closed"] for contour in imported["contours"]))
                    self.assertNotIn("open contour", " ".join(imported["warnings"]))
                elif "offcut" in path:
                    self.assertEqual((imported["parts"], len(imported["contours"]), imported["open"]), (1, 2, 0))
                else:
                    self.assertEqual((imported["parts"], imported["open"]), (4, 2))
                    self.assertIn("2 open contour(s): nesting/export blocked. No automatic closing.", imported["warnings"])

    def test_export_as_r2018_reads_back_clean_with_the_same_curves(self):
        for path in self.fixtures():
            with self.subTest(os.path.basename(path)), tempfile.TemporaryDirectory() as folder:
                exported = os.path.join(folder, "out.dxf")
                imported = run_driver(path, "auto", exported, "R2018")
                self.assertNotIn("exportError", imported)
                doc, auditor = recover.readfile(exported)
                self.assertEqual([str(e.message) for e in auditor.errors], [])
                self.assertEqual([str(e.message) for e in doc.audit().errors], [])
                self.assertEqual(doc.dxfversion, "AC1032")
                # The export places the drawing's lower-left corner at the origin.
                shift = np.array(imported["bounds"][:2])
                written = [evaluator(spline.construction_tool(), 1.0) for spline in file_splines(doc)]
                written = [curve_points(curve) for curve in written]
                references = [curve_points(curve) - shift for curve in self.references(path)]
                self.assertEqual(len(written), len(references))
                # The export writes parts first: each reference meets the written curve of the nearest extent.
                extent = lambda points: np.concatenate([points.min(axis=0), points.max(axis=0)])
                for truth in references:
                    nearest = min(written, key=lambda points: np.abs(extent(points) - extent(truth)).max())
                    self.assertLess(hausdorff(nearest, truth), TOLERANCE)


if __name__ == "__main__":
    if DRIVER is None:
        sys.exit(__doc__)
    unittest.main(argv=sys.argv[:1])
