// SVG nesting utilities: polygon area and containment, and the flattening of quadratic and
// cubic Béziers and elliptical arcs into polylines whose distance from the curve stays within
// a tolerance. Points are {x, y}.
(function installGeometryUtil(global) {
  'use strict';

  // Deep enough for any curve a sign drawing holds; stops runaway recursion on NaN input.
  const MAX_SUBDIVISION_DEPTH = 24;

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

  function distanceToLine(p, a, b) {
    const dx = b.x - a.x;
    const dy = b.y - a.y;
    const length = Math.hypot(dx, dy);
    if (length === 0) return Math.hypot(p.x - a.x, p.y - a.y);
    return Math.abs(dx * (a.y - p.y) - dy * (a.x - p.x)) / length;
  }

  const mid = (p, q) => ({ x: (p.x + q.x) / 2, y: (p.y + q.y) / 2 });

  // A Bézier curve lies inside the hull of its control points, so control points within the
  // tolerance of the chord bound the flattening error.
  function flattenCubic(p0, c1, c2, p3, tolerance, out, depth) {
    const flat = distanceToLine(c1, p0, p3) <= tolerance && distanceToLine(c2, p0, p3) <= tolerance;
    if (flat || depth >= MAX_SUBDIVISION_DEPTH) {
      out.push({ x: p3.x, y: p3.y });
      return;
    }
    const p01 = mid(p0, c1);
    const p12 = mid(c1, c2);
    const p23 = mid(c2, p3);
    const p012 = mid(p01, p12);
    const p123 = mid(p12, p23);
    const split = mid(p012, p123);
    flattenCubic(p0, p01, p012, split, tolerance, out, depth + 1);
    flattenCubic(split, p123, p23, p3, tolerance, out, depth + 1);
  }

  function linearizeCubic(p0, c1, c2, p3, tolerance) {
    const out = [{ x: p0.x, y: p0.y }];
    flattenCubic(p0, c1, c2, p3, tolerance, out, 0);
    return out;
  }

  function linearizeQuadratic(p0, c, p2, tolerance) {
    // The same curve as a cubic with control points two thirds of the way to c.
    const c1 = { x: p0.x + (2 / 3) * (c.x - p0.x), y: p0.y + (2 / 3) * (c.y - p0.y) };
    const c2 = { x: p2.x + (2 / 3) * (c.x - p2.x), y: p2.y + (2 / 3) * (c.y - p2.y) };
    return linearizeCubic(p0, c1, c2, p2, tolerance);
  }

  const angleBetween = (ux, uy, vx, vy) => Math.atan2(ux * vy - uy * vx, ux * vx + uy * vy);

  // SVG endpoint arc to centre form (SVG 1.1, appendix F.6), then steps whose sagitta on the
  // larger radius stays within the tolerance.
  function linearizeArc(p1, p2, rx, ry, angleDegrees, largeArc, sweep, tolerance) {
    rx = Math.abs(rx);
    ry = Math.abs(ry);
    if (rx === 0 || ry === 0 || (p1.x === p2.x && p1.y === p2.y)) return [{ ...p1 }, { ...p2 }];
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

    const radius = Math.max(rx, ry);
    const step = tolerance >= radius ? Math.PI / 2 : 2 * Math.acos(1 - tolerance / radius);
    const count = Math.max(1, Math.ceil(Math.abs(delta) / step));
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
  });
})(typeof window !== 'undefined' ? window : globalThis);
