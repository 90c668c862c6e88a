// Centreline engine: segment fitting. Chains become cubic Béziers that stay inside the ink
// (`fitCurves`), or straight wall-validated runs with curves between them (`fitMixed`); lead-ins
// are bent onto the junction tangents and near-straight pieces become lines.
(function installCenterlineFitting(global) {
  'use strict';

  const E = global.BrennholtCenterlineEngine;
  const { V, arcLengths, polylineLength, rdp, distanceToLine, projectOnLine, lineCrossing, cubicPoint, segmentDistance } = E;

  const MAX_DEPTH = 18;
  const CURVE_INK = 0.45;

  const line = (a, b) => ({ type: 'L', p: [V.copy(a), V.copy(b)] });
  const cubic = (a, b, c, d) => ({ type: 'C', p: [V.copy(a), V.copy(b), V.copy(c), V.copy(d)] });

  function segmentPoint(seg, t) {
    return seg.type === 'L' ? V.lerp(seg.p[0], seg.p[1], t) : cubicPoint(seg.p[0], seg.p[1], seg.p[2], seg.p[3], t);
  }

  function reverseSegments(segs) {
    return [...segs].reverse().map((s) => ({ ...s, p: [...s.p].reverse() }));
  }

  // Whether `count` interior samples (or all samples with `ends`) stay on ink.
  function segmentInside(raster, seg, count, ends = false) {
    for (let k = ends ? 0 : 1; k <= (ends ? count : count - 1); k++) {
      if (!raster.inside(segmentPoint(seg, k / count), CURVE_INK)) return false;
    }
    return true;
  }

  function chordParameters(pts) {
    const s = arcLengths(pts);
    const total = s[s.length - 1] || 1;
    return Array.from(s, (v) => v / total);
  }

  const bern = (t) => {
    const u = 1 - t;
    return [u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t];
  };

  // Cubic with the given end tangents whose handle lengths fit the points by least squares.
  function generateCubic(pts, u, t0, t1) {
    const p0 = pts[0];
    const p3 = pts[pts.length - 1];
    let c00 = 0;
    let c01 = 0;
    let c11 = 0;
    let x0 = 0;
    let x1 = 0;
    for (let i = 0; i < pts.length; i++) {
      const b = bern(u[i]);
      const a0 = V.mul(t0, b[1]);
      const a1 = V.mul(t1, b[2]);
      c00 += V.dot(a0, a0);
      c01 += V.dot(a0, a1);
      c11 += V.dot(a1, a1);
      const rest = V.sub(pts[i], V.add(V.mul(p0, b[0] + b[1]), V.mul(p3, b[2] + b[3])));
      x0 += V.dot(a0, rest);
      x1 += V.dot(a1, rest);
    }
    const det = c00 * c11 - c01 * c01;
    const length = polylineLength(pts);
    let l0 = Math.abs(det) > 1e-12 ? (x0 * c11 - x1 * c01) / det : NaN;
    let l1 = Math.abs(det) > 1e-12 ? (c00 * x1 - c01 * x0) / det : NaN;
    if (!(l0 >= 0.005 * length && l1 >= 0.005 * length && l0 <= length && l1 <= length)) {
      l0 = l1 = V.dist(p0, p3) / 3;
    }
    return cubic(p0, V.add(p0, V.mul(t0, l0)), V.add(p3, V.mul(t1, l1)), p3);
  }

  // One Newton step of every parameter towards the nearest point of the curve.
  function reparameterise(seg, pts, u) {
    const [p0, p1, p2, p3] = seg.p;
    return u.map((t, i) => {
      const q = cubicPoint(p0, p1, p2, p3, t);
      const v = 1 - t;
      const d1 = {
        x: 3 * (v * v * (p1.x - p0.x) + 2 * v * t * (p2.x - p1.x) + t * t * (p3.x - p2.x)),
        y: 3 * (v * v * (p1.y - p0.y) + 2 * v * t * (p2.y - p1.y) + t * t * (p3.y - p2.y)),
      };
      const d2 = {
        x: 6 * (v * (p2.x - 2 * p1.x + p0.x) + t * (p3.x - 2 * p2.x + p1.x)),
        y: 6 * (v * (p2.y - 2 * p1.y + p0.y) + t * (p3.y - 2 * p2.y + p1.y)),
      };
      const diff = V.sub(q, pts[i]);
      const den = V.dot(d1, d1) + V.dot(diff, d2);
      if (Math.abs(den) < 1e-12) return t;
      return Math.min(1, Math.max(0, t - V.dot(diff, d1) / den));
    });
  }

  function maxError(seg, pts, u) {
    let worst = 0;
    let at = Math.floor(pts.length / 2);
    for (let i = 1; i < pts.length - 1; i++) {
      const d = V.dist(segmentPoint(seg, u[i]), pts[i]);
      if (d > worst) [worst, at] = [d, i];
    }
    return { worst, at };
  }

  function fitPiece(pts, t0, t1, eps, raster, depth) {
    let u = chordParameters(pts);
    let seg = generateCubic(pts, u, t0, t1);
    let { worst, at } = maxError(seg, pts, u);
    for (let k = 0; k < 3 && worst > eps && worst < 4 * eps; k++) {
      u = reparameterise(seg, pts, u);
      seg = generateCubic(pts, u, t0, t1);
      ({ worst, at } = maxError(seg, pts, u));
    }
    if (pts.length <= 2 || (worst <= eps && segmentInside(raster, seg, 32))) return [seg];
    if (depth >= MAX_DEPTH) {
      const kept = rdp(pts, eps / 2);
      return kept.slice(1).map((p, i) => line(kept[i], p));
    }
    at = Math.min(pts.length - 2, Math.max(1, at));
    const tc = V.unit(V.sub(pts[at + 1], pts[at - 1]));
    return [
      ...fitPiece(pts.slice(0, at + 1), t0, V.mul(tc, -1), eps, raster, depth + 1),
      ...fitPiece(pts.slice(at), tc, t1, eps, raster, depth + 1),
    ];
  }

  // Cubics through the points within `eps`; the end tangents point from each end to the third
  // point unless given (a closed chain uses one tangent through its seam).
  function fitCurves(pts, eps, closed, tan0, tan1, raster) {
    const n = pts.length;
    if (n < 2) return [];
    let t0 = tan0;
    let t1 = tan1;
    if (closed && n > 3) {
      const seam = V.unit(V.sub(pts[1], pts[n - 2]));
      t0 = t0 || seam;
      t1 = t1 || V.mul(seam, -1);
    }
    t0 = t0 || V.unit(V.sub(pts[Math.min(2, n - 1)], pts[0]));
    t1 = t1 || V.unit(V.sub(pts[Math.max(0, n - 3)], pts[n - 1]));
    return fitPiece(pts, t0, t1, eps, raster, 0);
  }

  // The corner where a straight run (end `end`, unit direction `v` out of the run) meets the
  // curve after it (chain indices from `from` in steps of `step`): the curve's axis over its
  // points 0.9r to 2.5r from the run end (on loop edges also 1.8r to 4r), nearly perpendicular
  // to the run and straight, crossing the run's line near its end inside the ink. Answers the
  // crossing, the axis direction away from it and the chain index where the curve resumes.
  function curveCorner(ctx, pts, end, v, from, step, r, loop) {
    const { raster } = ctx;
    const straightness = (ctx.mixed ? 0.12 : 0.06) * r;
    const ranges = loop ? [[0.9, 2.5, 1.8], [1.8, 4, 3]] : [[0.9, 2.5, 1.8]];
    for (const [near, far, reach] of ranges) {
      const chosen = [];
      let resume = -1;
      for (let i = from + step; i >= 0 && i < pts.length; i += step) {
        const d = V.dist(pts[i], end);
        if (d > far * r) break;
        if (d >= near * r) {
          if (resume < 0) resume = i;
          chosen.push(pts[i]);
        }
      }
      if (chosen.length < 4) continue;
      const axis = E.robustLine(chosen);
      const away = V.dot(axis.v, V.sub(chosen[chosen.length - 1], chosen[0])) >= 0 ? axis.v : V.mul(axis.v, -1);
      if (Math.abs(V.dot(away, v)) > 0.5 || axis.rms > straightness) continue;
      const x = lineCrossing(end, v, axis.c, away);
      if (!x || V.dist(x, end) > reach * r || !raster.inside(x)) continue;
      // The curve's chain resumes at its first point outside the corner disk.
      const index = step > 0 ? resume - 1 : resume + 1;
      return { x, v: away, index };
    }
    return null;
  }

  // Index of the point nearest p, or -1 when none lies within `reach`.
  function nearestIndex(pts, p, reach) {
    let best = -1;
    let dist = reach;
    for (let i = 0; i < pts.length; i++) {
      const d = V.dist(pts[i], p);
      if (d <= dist) [best, dist] = [i, d];
    }
    return best;
  }

  // Straight wall-validated runs as lines and fitted curves between them; falls back to
  // `fitCurves` when that moves an end, leaves a gap or strays off the ink.
  function fitMixed(ctx, edge, pts, eps) {
    const { raster } = ctx;
    const r = edge.radius;
    const s = arcLengths(pts);
    const n = pts.length;
    const local = E.wallRuns(ctx, pts, r);
    const mapped = (edge.wallRuns || [])
      .map((run) => {
        const i0 = nearestIndex(pts, edge.runPoints[run.i0], 0.8 * r);
        const i1 = nearestIndex(pts, edge.runPoints[run.i1], 0.8 * r);
        return i0 >= 0 && i1 > i0 ? { i0, i1, s0: s[i0], s1: s[i1], line: run.line, mapped: true } : null;
      })
      .filter(Boolean);
    const candidates = [...mapped];
    for (const run of local) {
      const overlapping = candidates.filter((c) => c.i0 <= run.i1 && run.i0 <= c.i1);
      const length = run.s1 - run.s0;
      if (overlapping.every((c) => (c.mapped ? length > 1.3 * (c.s1 - c.s0) : length > c.s1 - c.s0))) {
        for (const c of overlapping) candidates.splice(candidates.indexOf(c), 1);
        candidates.push(run);
      }
    }
    const runs = candidates.sort((p, q) => p.i0 - q.i0);
    const fallback = () => fitCurves(pts, eps, false, edge.tan0, edge.tan1, raster);
    if (!runs.length) return fallback();
    // Run pieces: start and end points, direction, and for the curves on either side the chain
    // index they start or end at and their tangent at the run.
    const pieces = runs.map((run) => ({
      a: projectOnLine(pts[run.i0], run.line),
      b: projectOnLine(pts[run.i1], run.line),
      v: run.line.v,
      run,
      before: { index: run.i0, tan: V.mul(run.line.v, -1) },
      after: { index: run.i1, tan: run.line.v },
    }));
    const first = pieces[0];
    const last = pieces[pieces.length - 1];
    if (first.run.s0 <= 3 * r && distanceToLine(pts[0], first.run.line) <= 0.1 * r) first.a = V.copy(pts[0]);
    if (s[n - 1] - last.run.s1 <= 3 * r && distanceToLine(pts[n - 1], last.run.line) <= 0.1 * r) last.b = V.copy(pts[n - 1]);
    for (let k = 0; k + 1 < pieces.length; k++) {
      const piece = pieces[k];
      const next = pieces[k + 1];
      const x = lineCrossing(piece.a, piece.v, next.a, next.v);
      const gap = next.run.s0 - piece.run.s1;
      if (
        x &&
        Math.abs(V.dot(piece.v, next.v)) <= 0.96 &&
        gap <= 3.5 * r &&
        V.dist(x, piece.b) <= 2 * r &&
        V.dist(x, next.a) <= 2 * r &&
        raster.segmentInside(piece.a, x, 31) &&
        raster.segmentInside(x, next.b, 31) &&
        pts.slice(piece.run.i1, next.run.i0 + 1).every((p) => Math.min(segmentDistance(p, piece.a, x), segmentDistance(p, x, next.b)) <= 0.5 * r)
      ) {
        piece.b = x;
        next.a = x;
        piece.joined = true;
      }
    }
    // Straight-to-curve corners: a run end followed by a curve that leaves it nearly at a right
    // angle meets the curve's own axis, measured outside the corner disk the skeleton rounds.
    const loop = edge.a === edge.b;
    for (let k = 0; k < pieces.length; k++) {
      const piece = pieces[k];
      if (!piece.joined && !(k === pieces.length - 1 && V.dist(piece.b, pts[n - 1]) <= 1e-9)) {
        const corner = curveCorner(ctx, pts, piece.b, piece.v, piece.run.i1, 1, r, loop);
        if (corner) {
          piece.b = corner.x;
          piece.after = { index: corner.index, tan: corner.v };
        }
      }
      const previousJoined = k > 0 && pieces[k - 1].joined;
      if (!previousJoined && !(k === 0 && V.dist(piece.a, pts[0]) <= 1e-9)) {
        const corner = curveCorner(ctx, pts, piece.a, V.mul(piece.v, -1), piece.run.i0, -1, r, loop);
        if (corner) {
          piece.a = corner.x;
          piece.before = { index: corner.index, tan: corner.v };
        }
      }
    }
    const segs = [];
    let cursor = V.copy(pts[0]);
    let cursorIndex = 0;
    let cursorTan = edge.tan0;
    for (const piece of pieces) {
      if (V.dist(cursor, piece.a) > 1e-9) {
        const chain = [cursor, ...pts.slice(cursorIndex + 1, piece.before.index), piece.a];
        segs.push(...fitCurves(chain, eps, false, cursorTan, piece.before.tan, raster));
      }
      segs.push(line(piece.a, piece.b));
      cursor = piece.b;
      cursorIndex = piece.after.index;
      cursorTan = piece.after.tan;
    }
    if (V.dist(cursor, pts[n - 1]) > 1e-9) {
      const chain = [cursor, ...pts.slice(cursorIndex + 1, n - 1), pts[n - 1]];
      segs.push(...fitCurves(chain, eps, false, cursorTan, edge.tan1, raster));
    }
    // Checks: ends kept, no gaps, every segment on the ink.
    if (V.dist(segs[0].p[0], pts[0]) > 1e-6 || V.dist(segs[segs.length - 1].p[segs[segs.length - 1].p.length - 1], pts[n - 1]) > 1e-6) return fallback();
    for (let k = 1; k < segs.length; k++) {
      const prev = segs[k - 1].p;
      if (V.dist(prev[prev.length - 1], segs[k].p[0]) > 1e-6) return fallback();
    }
    if (!segs.every((seg) => segmentInside(raster, seg, 50, true))) return fallback();
    return segs.filter((seg) => V.dist(seg.p[0], seg.p[seg.p.length - 1]) > 1e-9 || seg.type === 'C');
  }

  // Bends the start of a segment list onto the end tangent `tan` (the end is done by reversal).
  function bendStart(segs, tan, r, raster) {
    if (!tan || !segs.length) return segs;
    const firstLine = segs.findIndex((s) => s.type === 'L');
    // A short curved lead-in before the first line becomes one cubic along the tangent.
    if (firstLine > 0) {
      const lead = segs.slice(0, firstLine);
      const leadLength = lead.reduce((acc, s) => acc + V.dist(s.p[0], s.p[s.p.length - 1]), 0);
      const lineSeg = segs[firstLine];
      const dir = V.unit(V.sub(lineSeg.p[1], lineSeg.p[0]));
      if (leadLength <= 2.8 * r && Math.abs(V.dot(dir, tan)) < 0.94) {
        const a = lead[0].p[0];
        const b = lineSeg.p[0];
        const span = V.dist(a, b);
        for (const f of [0.3, 0.24, 0.18, 0.13]) {
          const c = cubic(a, V.add(a, V.mul(tan, f * span)), V.sub(b, V.mul(dir, 0.32 * span)), b);
          if (segmentInside(raster, c, 41, true)) return [c, ...segs.slice(firstLine)];
        }
      }
    }
    // A first line that leaves the tangent gets a short cubic lead.
    if (segs[0].type === 'L') {
      const [a, b] = segs[0].p;
      const length = V.dist(a, b);
      const dir = V.unit(V.sub(b, a));
      if (length > 0 && Math.abs(V.dot(dir, tan)) < 0.94) {
        for (const k of [1.45, 1.15, 0.9, 0.68]) {
          const d = Math.min(0.42 * length, r * k);
          if (d < 2) continue;
          const q = V.add(a, V.mul(dir, d));
          const c = cubic(a, V.add(a, V.mul(tan, 0.28 * d)), V.sub(q, V.mul(dir, 0.32 * d)), q);
          if (segmentInside(raster, c, 41, true)) return [c, line(q, b), ...segs.slice(1)];
        }
      }
    }
    return segs;
  }

  // A curve whose end runs on in line with the next line is merged into that line.
  function mergeCurvesIntoLines(segs, raster) {
    const out = [];
    for (let k = 0; k < segs.length; k++) {
      const seg = segs[k];
      const next = segs[k + 1];
      if (seg.type === 'C' && next && next.type === 'L') {
        const endDir = V.unit(V.sub(seg.p[3], seg.p[2]));
        const lineDir = V.unit(V.sub(next.p[1], next.p[0]));
        const chordDir = V.unit(V.sub(seg.p[3], seg.p[0]));
        if (V.dot(endDir, lineDir) >= 0.985 && V.dot(chordDir, lineDir) >= 0.985) {
          const merged = line(seg.p[0], next.p[1]);
          if (segmentInside(raster, merged, 41, true)) {
            out.push(merged);
            k++;
            continue;
          }
        }
      }
      out.push(seg);
    }
    return out;
  }

  function bendTerminalLines(segs, edge, raster) {
    const r = edge.radius;
    let out = bendStart(segs, edge.tan0, r, raster);
    out = reverseSegments(bendStart(reverseSegments(out), edge.tan1, r, raster));
    return mergeCurvesIntoLines(out, raster);
  }

  // Near-straight cubics become lines; consecutive lines in line are merged.
  function normalizeSegments(segs) {
    const out = [];
    for (const seg of segs) {
      let s = seg;
      if (s.type === 'C' && segmentDistance(s.p[1], s.p[0], s.p[3]) <= 0.18 && segmentDistance(s.p[2], s.p[0], s.p[3]) <= 0.18) {
        s = line(s.p[0], s.p[3]);
      }
      const prev = out[out.length - 1];
      if (s.type === 'L' && prev && prev.type === 'L') {
        const d1 = V.unit(V.sub(prev.p[1], prev.p[0]));
        const d2 = V.unit(V.sub(s.p[1], s.p[0]));
        if (V.dot(d1, d2) >= 0.9995 && segmentDistance(prev.p[1], prev.p[0], s.p[1]) <= 0.25) {
          out[out.length - 1] = line(prev.p[0], s.p[1]);
          continue;
        }
      }
      out.push(s);
    }
    return out;
  }

  Object.assign(E, { fitCurves, fitMixed, bendTerminalLines, normalizeSegments, segmentPoint, reverseSegments, lineSegment: line, cubicSegment: cubic, segmentInside });
})(typeof self !== 'undefined' ? self : globalThis);
