// SVG nesting utilities: polygon area and containment, and the flattening of quadratic and
// cubic Béziers and elliptical arcs into polylines whose distance from the curve stays within
// a tolerance. Points are {x, y}.
(function installGeometryUtil(global) {
  'use strict';

  // A curve a sign drawing holds stays far below this even at the finest tolerance (a circle
  // reaches it at a radius of kilometres); it keeps absurd coordinates from exhausting memory.
  const MAX_CURVE_PIECES = 100000;

  // Half the shoelace sum: positive for counter-clockwise points in a y-up frame.
  function polygonArea(points) {
    let twice = 0;
    for (let i = 0, j = points.length - 1; i < points.length; j = i++) {
      twice += points[j].x * points[i].y - points[i].x * points[j].y;
    }
    return twice / 2;
  }

  // Even-odd ray cast; a point exactly on an edge may fall either way.
  function pointInPolygon(point, polygon) {
    let inside = false;
    for (let i = 0, j = polygon.length - 1; i < polygon.length; j = i++) {
      const a = polygon[i];
      const b = polygon[j];
      if (a.y > point.y !== b.y > point.y && point.x < ((b.x - a.x) * (point.y - a.y)) / (b.y - a.y) + a.x) {
        inside = !inside;
      }
    }
    return inside;
  }

  const pieceCount = (wanted) => (Number.isNaN(wanted) ? 1 : Math.min(MAX_CURVE_PIECES, Math.max(1, Math.ceil(wanted))));

  // Uniform steps in the curve parameter. A Bézier of degree d whose control points have the
  // largest second difference M deviates from its chord over a parameter step h by at most
  // d(d - 1)/8 · M · h², so n steps with that bound at the tolerance keep every point of the
  // curve within it, including curves whose control points overshoot along a straight line.
  function secondDifference(p, q, r) {
    return Math.hypot(p.x - 2 * q.x + r.x, p.y - 2 * q.y + r.y);
  }

  function linearizeCubic(p0, c1, c2, p3, tolerance) {
    const m = Math.max(secondDifference(p0, c1, c2), secondDifference(c1, c2, p3));
    const n = pieceCount(Math.sqrt((0.75 * m) / tolerance));
    const out = [{ x: p0.x, y: p0.y }];
    for (let i = 1; i < n; i++) {
      const t = i / n;
      const u = 1 - t;
      const a = u * u * u;
      const b = 3 * u * u * t;
      const c = 3 * u * t * t;
      const d = t * t * t;
      out.push({ x: a * p0.x + b * c1.x + c * c2.x + d * p3.x, y: a * p0.y + b * c1.y + c * c2.y + d * p3.y });
    }
    out.push({ x: p3.x, y: p3.y });
    return out;
  }

  function linearizeQuadratic(p0, c, p2, tolerance) {
    const n = pieceCount(Math.sqrt((0.25 * secondDifference(p0, c, p2)) / tolerance));
    const out = [{ x: p0.x, y: p0.y }];
    for (let i = 1; i < n; i++) {
      const t = i / n;
      const u = 1 - t;
      out.push({ x: u * u * p0.x + 2 * u * t * c.x + t * t * p2.x, y: u * u * p0.y + 2 * u * t * c.y + t * t * p2.y });
    }
    out.push({ x: p2.x, y: p2.y });
    return out;
  }

  const angleBetween = (ux, uy, vx, vy) => Math.atan2(ux * vy - uy * vx, ux * vx + uy * vy);

  // SVG endpoint arc to centre form (SVG 1.1, appendix F.6): the radii (scaled up when too
  // small to reach), the axis rotation, the centre, the start angle and the signed sweep; null
  // for an arc that is a straight line.
  function arcCentre(p1, p2, rx, ry, angleDegrees, largeArc, sweep) {
    rx = Math.abs(rx);
    ry = Math.abs(ry);
    if (rx === 0 || ry === 0 || (p1.x === p2.x && p1.y === p2.y)) return null;
    const phi = (angleDegrees * Math.PI) / 180;
    const cos = Math.cos(phi);
    const sin = Math.sin(phi);
    const dx = (p1.x - p2.x) / 2;
    const dy = (p1.y - p2.y) / 2;
    const x1 = cos * dx + sin * dy;
    const y1 = -sin * dx + cos * dy;
    const lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
      rx *= Math.sqrt(lambda);
      ry *= Math.sqrt(lambda);
    }
    const numerator = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const denominator = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    let factor = Math.sqrt(Math.max(0, numerator / denominator));
    if (Boolean(largeArc) === Boolean(sweep)) factor = -factor;
    const cx1 = (factor * rx * y1) / ry;
    const cy1 = (-factor * ry * x1) / rx;
    const cx = cos * cx1 - sin * cy1 + (p1.x + p2.x) / 2;
    const cy = sin * cx1 + cos * cy1 + (p1.y + p2.y) / 2;
    const theta1 = angleBetween(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    let delta = angleBetween((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    if (!sweep && delta > 0) delta -= 2 * Math.PI;
    if (sweep && delta < 0) delta += 2 * Math.PI;
    return { rx, ry, cos, sin, cx, cy, theta1, delta };
  }

  // An SVG endpoint arc in steps whose sagitta on the larger radius stays within the tolerance.
  function linearizeArc(p1, p2, rx, ry, angleDegrees, largeArc, sweep, tolerance) {
    const arc = arcCentre(p1, p2, rx, ry, angleDegrees, largeArc, sweep);
    if (arc === null) return [{ ...p1 }, { ...p2 }];
    ({ rx, ry } = arc);
    const { cos, sin, cx, cy, theta1, delta } = arc;

    const radius = Math.max(rx, ry);
    const step = tolerance >= radius ? Math.PI / 2 : 2 * Math.acos(1 - tolerance / radius);
    const count = pieceCount(Math.abs(delta) / step);
    const out = [{ ...p1 }];
    for (let i = 1; i < count; i++) {
      const t = theta1 + (delta * i) / count;
      const ex = rx * Math.cos(t);
      const ey = ry * Math.sin(t);
      out.push({ x: cos * ex - sin * ey + cx, y: sin * ex + cos * ey + cy });
    }
    out.push({ ...p2 });
    return out;
  }

  global.GeometryUtil = Object.freeze({
    polygonArea,
    pointInPolygon,
    linearizeQuadratic,
    linearizeCubic,
    linearizeArc,
    arcCentre,
    MAX_CURVE_PIECES,
  });
})(typeof window !== 'undefined' ? window : globalThis);
