// Refinement of curved strokes: a geometric choice whose straight segment is really a curved
// stem, stretches of unsupported segments that belong to one cubic, short bends with a
// curvature shock, and (on the neon page) free ends whose tip hooks away from the stroke.
(function installCenterlineCurveBends(global) {
  'use strict';

  const M = global.BrennholtCenterlineMaterial;
  const refinement = global.BrennholtCenterlineRefinement || (global.BrennholtCenterlineRefinement = {});

  const sub = (a, b) => ({ x: a.x - b.x, y: a.y - b.y });
  const add = (a, b) => ({ x: a.x + b.x, y: a.y + b.y });
  const mul = (a, k) => ({ x: a.x * k, y: a.y * k });
  const dot = (a, b) => a.x * b.x + a.y * b.y;
  const cross = (a, b) => a.x * b.y - a.y * b.x;
  const dist = (a, b) => Math.hypot(a.x - b.x, a.y - b.y);
  const unit = (a) => {
    const l = Math.hypot(a.x, a.y);
    return l > 0 ? { x: a.x / l, y: a.y / l } : { x: 0, y: 0 };
  };
  const extentOf = (part) => {
    const box = part.box || M.bounds(part.polys);
    return Math.max(box.width, box.height);
  };

  function axes(part, clearance) {
    return refinement.vectorAxes(part.polys, extentOf(part), clearance);
  }

  // A straight segment is supported when an axis runs along it (parallel within 0.06, its
  // middle within a quarter of the axis width).
  function supported(seg, list) {
    if (seg.type !== 'L') return false;
    const d = unit(sub(seg.p[1], seg.p[0]));
    const mid = M.pointAt(seg, 0.5);
    return list.some((a) => Math.abs(cross(d, a.v)) <= 0.06 && refinement.axisDistance(mid, a) <= 0.25 * a.w);
  }

  // Least-squares handle lengths of a cubic from a to b with unit tangents t0 (out of a) and
  // t1 (into b, pointing back), fitted to points with chord-length parameters.
  function fitCubic(pts, t0, t1) {
    const a = pts[0];
    const b = pts[pts.length - 1];
    const s = [0];
    for (let i = 1; i < pts.length; i++) s.push(s[i - 1] + dist(pts[i], pts[i - 1]));
    const total = s[s.length - 1] || 1;
    let c00 = 0;
    let c01 = 0;
    let c11 = 0;
    let x0 = 0;
    let x1 = 0;
    pts.forEach((p, i) => {
      const t = s[i] / total;
      const u = 1 - t;
      const b0 = u * u * u;
      const b1 = 3 * u * u * t;
      const b2 = 3 * u * t * t;
      const b3 = t * t * t;
      const A0 = mul(t0, b1);
      const A1 = mul(t1, b2);
      const rest = sub(p, add(mul(a, b0 + b1), mul(b, b2 + b3)));
      c00 += dot(A0, A0);
      c01 += dot(A0, A1);
      c11 += dot(A1, A1);
      x0 += dot(A0, rest);
      x1 += dot(A1, rest);
    });
    const det = c00 * c11 - c01 * c01;
    if (Math.abs(det) < 1e-12) return null;
    const l0 = (x0 * c11 - x1 * c01) / det;
    const l1 = (c00 * x1 - c01 * x0) / det;
    return { l0, l1, seg: { type: 'C', p: [{ ...a }, add(a, mul(t0, l0)), add(b, mul(t1, l1)), { ...b }] } };
  }

  const nearestDistance = (p, pts) => pts.reduce((best, q) => Math.min(best, dist(p, q)), Infinity);

  function lineTopology(lines) {
    const key = (p) => `${Math.round(p.x * 1e4)},${Math.round(p.y * 1e4)}`;
    const degree = new Map();
    for (const l of lines) {
      const last = l.segments[l.segments.length - 1].p;
      for (const p of [l.segments[0].p[0], last[last.length - 1]]) degree.set(key(p), (degree.get(key(p)) || 0) + 1);
    }
    return degree;
  }

  function needsCurvedStem(geometric, mixed, part, clearance) {
    if (!mixed) return false;
    const a = geometric.topology;
    const b = mixed.topology;
    if (a.cycles !== b.cycles || a.endpoints !== b.endpoints || a.junctions !== b.junctions) return false;
    const list = axes(part, clearance);
    for (const line of geometric.lines) {
      for (const seg of line.segments) {
        if (seg.type !== 'L') continue;
        const r = clearance(M.pointAt(seg, 0.5));
        if (!(r > 0) || dist(seg.p[0], seg.p[1]) < 8 * r || supported(seg, list)) continue;
        for (const other of mixed.lines) {
          const pts = other.points;
          let i0 = -1;
          let i1 = -1;
          pts.forEach((p, i) => {
            if (dist(p, seg.p[0]) <= 0.5 * r && (i0 < 0 || dist(p, seg.p[0]) < dist(pts[i0], seg.p[0]))) i0 = i;
            if (dist(p, seg.p[1]) <= 0.5 * r && (i1 < 0 || dist(p, seg.p[1]) < dist(pts[i1], seg.p[1]))) i1 = i;
          });
          if (i0 < 0 || i1 < 0) continue;
          const body = pts.slice(Math.min(i0, i1), Math.max(i0, i1) + 1);
          if (body.length < 4) continue;
          const bow = Math.max(...body.map((p) => M.segmentDistance(p, seg.p[0], seg.p[1])));
          if (bow >= 0.6 * r && bow <= 2 * r && body.every((p) => clearance(p) > 0.5 * r)) return true;
        }
      }
    }
    return false;
  }

  function refineCurvedStems(lines, part, clearance) {
    const list = axes(part, clearance);
    return lines.map((line) => {
      const segs = line.segments;
      for (let i = 0; i < segs.length; i++) {
        if (segs[i].type !== 'C') continue;
        for (let j = segs.length - 1; j >= i + 2; j--) {
          if (segs[j].type !== 'C') continue;
          const stretch = segs.slice(i, j + 1);
          if (stretch.some((s) => supported(s, list)) || !stretch.some((s) => s.type === 'L')) continue;
          const pts = [];
          stretch.forEach((s, k) => pts.push(...M.sample(s, 64).slice(k ? 1 : 0)));
          const length = stretch.reduce((n, s) => n + M.length(s), 0);
          const r = clearance(pts[Math.floor(pts.length / 2)]);
          if (!(r > 0) || length <= 6 * r) continue;
          const t0 = M.tangentAt(stretch[0], 0);
          const t1 = mul(M.tangentAt(stretch[stretch.length - 1], 1), -1);
          const fit = fitCubic(pts, t0, t1);
          if (!fit || !(fit.l0 > 0 && fit.l1 > 0 && fit.l0 <= length && fit.l1 <= length)) continue;
          const fresh = M.sample(fit.seg, 256);
          if (pts.some((p) => nearestDistance(p, fresh) > 0.22 * r) || fresh.some((p) => clearance(p) <= 0.5 * r)) continue;
          const segments = [...segs.slice(0, i), fit.seg, ...segs.slice(j + 1)];
          return { ...line, segments, points: M.densePoints(segments), curvedStemRefined: true };
        }
      }
      return line;
    });
  }

  // Signed curvature of a cubic at parameter t.
  function curvature(seg, t) {
    const [p0, p1, p2, p3] = seg.p;
    const u = 1 - t;
    const d1 = {
      x: 3 * (u * u * (p1.x - p0.x) + 2 * u * t * (p2.x - p1.x) + t * t * (p3.x - p2.x)),
      y: 3 * (u * u * (p1.y - p0.y) + 2 * u * t * (p2.y - p1.y) + t * t * (p3.y - p2.y)),
    };
    const d2 = {
      x: 6 * (u * (p2.x - 2 * p1.x + p0.x) + t * (p3.x - 2 * p2.x + p1.x)),
      y: 6 * (u * (p2.y - 2 * p1.y + p0.y) + t * (p3.y - 2 * p2.y + p1.y)),
    };
    const speed = Math.hypot(d1.x, d1.y);
    return speed > 1e-12 ? cross(d1, d2) / speed ** 3 : 0;
  }

  function hasInflection(seg) {
    let sign = 0;
    for (let k = 1; k < 32; k++) {
      const c = curvature(seg, k / 32);
      if (Math.abs(c) < 1e-12) continue;
      if (sign && Math.sign(c) !== sign) return true;
      sign = Math.sign(c);
    }
    return false;
  }

  function refineShortBends(lines, part, clearance) {
    return lines.map((line) => {
      let segs = line.segments;
      let changed = false;
      for (let i = 0; i + 1 < segs.length; i++) {
        const a = segs[i];
        const b = segs[i + 1];
        if (a.type !== 'C' || b.type !== 'C') continue;
        const ka = curvature(a, 1);
        const kb = curvature(b, 0);
        if (Math.sign(ka) !== Math.sign(kb) || !ka) continue;
        const join = b.p[0];
        const r = clearance(join);
        const big = Math.max(Math.abs(ka), Math.abs(kb));
        const small = Math.min(Math.abs(ka), Math.abs(kb));
        if (!(r > 0) || big < 3 * small || big * r < 0.5) continue;
        const t0 = M.tangentAt(a, 0);
        const t1 = mul(M.tangentAt(b, 1), -1);
        const turn = Math.acos(Math.max(-1, Math.min(1, -dot(t0, t1))));
        if (turn < 0.5 || turn > 2.8) continue;
        const old = [...M.sample(a, 96), ...M.sample(b, 96).slice(1)];
        const fit = fitCubic(old, t0, t1);
        if (!fit || !(fit.l0 > 0 && fit.l1 > 0)) continue;
        const length = M.length(fit.seg);
        if (length < 1.5 * r || length > 7 * r || hasInflection(fit.seg)) continue;
        const fresh = M.sample(fit.seg, 192);
        if (old.some((p) => nearestDistance(p, fresh) > 0.18 * r) || fresh.some((p) => nearestDistance(p, old) > 0.18 * r)) continue;
        if (fresh.some((p) => clearance(p) < 0.5 * r)) continue;
        segs = [...segs.slice(0, i), fit.seg, ...segs.slice(i + 2)];
        changed = true;
      }
      return changed ? { ...line, segments: segs, points: M.densePoints(segs), bendRefined: true } : line;
    });
  }

  // Arc-length position on a cubic: the parameter at which the length from its start is `at`.
  function parameterAt(seg, at) {
    const n = 200;
    let run = 0;
    let prev = seg.p[0];
    for (let k = 1; k <= n; k++) {
      const p = M.pointAt(seg, k / n);
      run += dist(p, prev);
      prev = p;
      if (run >= at) return k / n;
    }
    return 1;
  }

  // Neon page: a free end whose tip turns away from the stroke gets its first handle re-aimed.
  function straightenFreeEnds(lines, part, clearance) {
    return lines.map((line) => {
      let segs = line.segments.map((s) => ({ type: s.type, p: s.p.map((p) => ({ ...p })) }));
      for (const end of ['start', 'end']) {
        if (line.loop || (end === 'start' ? !line.startEnd : !line.endEnd)) continue;
        const ordered = end === 'start' ? segs : segs.map(M.reverse).reverse();
        const first = ordered[0];
        if (first.type !== 'C') continue;
        const r = clearance(first.p[0]);
        if (!(r > 0)) continue;
        const span = Math.min(6, 5 * r);
        if (M.length(first) < 2 * span) continue;
        const tip = M.tangentAt(first, 0);
        const tSpan = parameterAt(first, span);
        const atSpan = M.tangentAt(first, tSpan);
        const atTwo = M.tangentAt(first, parameterAt(first, 2 * span));
        const angle = (u, v) => Math.acos(Math.max(-1, Math.min(1, dot(u, v))));
        const hook = angle(tip, atSpan);
        const onward = angle(atSpan, atTwo);
        const deg = Math.PI / 180;
        if (hook < 18 * deg || hook > 60 * deg || onward > Math.min(hook / 3, 10 * deg)) continue;
        const [head, rest] = M.split(first, tSpan);
        const chord = unit(sub(head.p[3], head.p[0]));
        const aim = unit(add(mul(chord, 0.75), mul(atSpan, 0.25)));
        if (angle(aim, tip) < 10 * deg) continue;
        const handle = dist(head.p[1], head.p[0]);
        const moved = add(head.p[0], mul(aim, handle));
        if (dist(moved, head.p[1]) > (Math.min(0.35, 0.25 * r) * 9) / 4) continue;
        const fresh = { type: 'C', p: [head.p[0], moved, head.p[2], head.p[3]] };
        const advances = fresh.p.every((p, k) => k === 0 || dot(sub(p, fresh.p[k - 1]), chord) >= 0);
        if (!advances || M.sample(fresh, 32).some((p) => clearance(p) < 0.35 * r)) continue;
        const rebuilt = [fresh, rest, ...ordered.slice(1)];
        segs = end === 'start' ? rebuilt : rebuilt.map(M.reverse).reverse();
      }
      return segs;
    });
  }

  Object.assign(refinement, { needsCurvedStem, refineCurvedStems, refineShortBends, straightenFreeEnds, fitCubic, supported, lineTopology });
})(typeof self !== 'undefined' ? self : globalThis);
