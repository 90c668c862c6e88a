// Refinement of centre lines against the exact outline: pairs of parallel outline walls prove
// straight stroke axes; the parts of a line that follow such an axis become one straight line,
// neighbouring runs meet at the crossing of their axes (or at a flat cap where the corner has
// too little material), and recovered strokes get their flat caps back. A change is kept only
// when the new line keeps its clearance.
(function installCenterlineVectorWalls(global) {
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
  const perp = (a) => ({ x: -a.y, y: a.x });

  function extentOf(part) {
    const box = part.box || M.bounds(part.polys);
    return Math.max(box.width, box.height);
  }

  // Outline rings without repeated points and without points where the ring runs straight on.
  function simplifiedRings(polys) {
    return polys.map((ring) => {
      let pts = ring.filter((p, i) => dist(p, ring[(i + 1) % ring.length]) > 1e-8);
      let changed = true;
      while (changed && pts.length > 3) {
        changed = false;
        for (let i = 0; i < pts.length && pts.length > 3; i++) {
          const a = pts[(i + pts.length - 1) % pts.length];
          const b = pts[i];
          const c = pts[(i + 1) % pts.length];
          const u = sub(b, a);
          const v = sub(c, b);
          if (dot(u, v) > 0 && Math.abs(cross(u, v)) < 1e-5 * Math.hypot(u.x, u.y) * Math.hypot(v.x, v.y)) {
            pts.splice(i, 1);
            changed = true;
            i--;
          }
        }
      }
      return pts;
    });
  }

  function outlineEdges(polys) {
    const edges = [];
    for (const ring of simplifiedRings(polys)) {
      for (let i = 0; i < ring.length; i++) edges.push({ a: ring[i], b: ring[(i + 1) % ring.length] });
    }
    return edges;
  }

  // Stroke axes proven by pairs of parallel walls: {c, v, w, lo, hi}, lo and hi the interval
  // of positions along v (measured from the origin) that both walls cover.
  function vectorAxes(polys, extent, clearance, shortCaps = false) {
    const walls = outlineEdges(polys)
      .map((e) => ({ ...e, length: dist(e.a, e.b), d: unit(sub(e.b, e.a)), mid: { x: (e.a.x + e.b.x) / 2, y: (e.a.y + e.b.y) / 2 } }))
      .filter((e) => e.length >= 0.035 * extent);
    const axes = [];
    for (let i = 0; i < walls.length; i++) {
      for (let j = i + 1; j < walls.length; j++) {
        const p = walls[i];
        const q = walls[j];
        if (Math.abs(cross(p.d, q.d)) > 0.04) continue;
        const v = unit(add(p.d, dot(p.d, q.d) < 0 ? mul(q.d, -1) : q.d));
        const n = perp(v);
        const w = Math.abs(dot(sub(q.mid, p.mid), n));
        const lo = Math.max(Math.min(dot(p.a, v), dot(p.b, v)), Math.min(dot(q.a, v), dot(q.b, v)));
        const hi = Math.min(Math.max(dot(p.a, v), dot(p.b, v)), Math.max(dot(q.a, v), dot(q.b, v)));
        if (w < 0.002 * extent || w > 0.25 * extent || hi - lo < Math.max(0.55 * w, 0.035 * extent)) continue;
        const base = mul(add(p.mid, q.mid), 0.5);
        const at = (f) => add(base, mul(v, lo + (hi - lo) * f - dot(base, v)));
        const checks = shortCaps ? [0.5] : [0.2, 0.5, 0.8];
        if (checks.some((f) => clearance(at(f)) < 0.46 * w)) continue;
        const c = at(0.5);
        const same = axes.find((a) => Math.abs(cross(a.v, v)) < 0.003 && Math.abs(dot(sub(c, a.c), perp(a.v))) <= 0.01 * w && Math.abs(a.w - w) <= 0.02 * w);
        if (same) {
          const flip = dot(same.v, v) < 0 ? -1 : 1;
          const [l2, h2] = flip > 0 ? [lo, hi] : [-hi, -lo];
          same.lo = Math.min(same.lo, l2);
          same.hi = Math.max(same.hi, h2);
          continue;
        }
        axes.push({ c, v, w, lo, hi });
      }
    }
    return axes;
  }

  const axisDistance = (p, axis) => Math.abs(dot(sub(p, axis.c), perp(axis.v)));
  const axisProject = (p, axis) => add(axis.c, mul(axis.v, dot(sub(p, axis.c), axis.v)));

  function crossing(a, b) {
    const den = cross(a.v, b.v);
    if (Math.abs(den) < 1e-12) return null;
    const t = cross(sub(b.c, a.c), b.v) / den;
    return add(a.c, mul(a.v, t));
  }

  // Samples of a line: {p, si, t, s (arc length)}.
  function sampleLine(segments, step) {
    const out = [];
    let s = 0;
    segments.forEach((seg, si) => {
      const n = Math.max(4, Math.ceil(M.controlLength(seg) / step));
      for (let k = si === 0 ? 0 : 1; k <= n; k++) {
        const p = M.pointAt(seg, k / n);
        if (out.length) s += dist(p, out[out.length - 1].p);
        out.push({ p, si, t: k / n, s });
      }
    });
    return out;
  }

  // How far a point lies outside the letter (0 when on the material).
  function outsideBy(p, polys, clearance) {
    if (clearance(p) >= 0) return 0;
    let best = Infinity;
    for (const ring of polys) for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) best = Math.min(best, M.segmentDistance(p, ring[j], ring[i]));
    return best;
  }

  // The segments of a line between two sample positions, exactly sliced, with their ends moved
  // onto `from` and `to` (the neighbouring handle moved along).
  function between(segments, a, b, from, to) {
    const pieces = [];
    for (let si = a.si; si <= b.si; si++) {
      const t0 = si === a.si ? a.t : 0;
      const t1 = si === b.si ? b.t : 1;
      if (t1 - t0 <= 1e-12) continue;
      pieces.push(M.slice(segments[si], t0, t1));
    }
    if (!pieces.length) return [{ type: 'L', p: [from, to] }];
    const out = pieces.map((s) => ({ type: s.type, p: s.p.map((p) => ({ ...p })) }));
    const first = out[0];
    const d0 = sub(from, first.p[0]);
    first.p[0] = { ...from };
    if (first.type === 'C') first.p[1] = add(first.p[1], d0);
    const last = out[out.length - 1];
    const k = last.p.length - 1;
    const d1 = sub(to, last.p[k]);
    last.p[k] = { ...to };
    if (last.type === 'C') last.p[2] = add(last.p[2], d1);
    return out;
  }

  function refineVectorWalls(lines, part, clearance) {
    const extent = extentOf(part);
    const axes = vectorAxes(part.polys, extent, clearance);
    if (!axes.length) return lines;
    const narrowest = Math.min(...axes.map((a) => a.w));
    const step = Math.max(extent / 3000, 0.08 * narrowest);
    const safe = (a, b, w) => {
      const n = Math.max(12, Math.ceil(dist(a, b) / step));
      for (let k = 0; k <= n; k++) if (clearance({ x: a.x + ((b.x - a.x) * k) / n, y: a.y + ((b.y - a.y) * k) / n }) < Math.min(0.08 * w, step / 2)) return false;
      return true;
    };
    const edges = outlineEdges(part.polys);
    return lines.map((line) => {
      const refined = refineLine(line, axes, { step, safe, clearance, edges, polys: part.polys });
      return refined || line;
    });
  }

  function refineLine(line, axes, env) {
    const { step, safe, clearance, edges } = env;
    const samples = sampleLine(line.segments, step);
    if (samples.length < 3) return null;
    const labels = samples.map((sm, k) => {
      const a = samples[Math.max(0, k - 2)].p;
      const b = samples[Math.min(samples.length - 1, k + 2)].p;
      const dir = unit(sub(b, a));
      let best = -1;
      let score = Infinity;
      axes.forEach((axis, i) => {
        if (Math.abs(dot(dir, axis.v)) < 0.975) return;
        const d = axisDistance(sm.p, axis);
        const along = dot(sm.p, axis.v);
        if (d > 0.24 * axis.w || along < axis.lo - 0.3 * axis.w || along > axis.hi + 0.3 * axis.w) return;
        if (d / axis.w < score) [best, score] = [i, d / axis.w];
      });
      return best;
    });
    let runs = [];
    for (let k = 0; k < samples.length; ) {
      if (labels[k] < 0) {
        k++;
        continue;
      }
      let e = k;
      while (e + 1 < samples.length && labels[e + 1] === labels[k]) e++;
      const axis = axes[labels[k]];
      if (samples[e].s - samples[k].s >= 0.8 * axis.w) runs.push({ axis, i0: k, i1: e });
      k = e + 1;
    }
    const merged = [];
    for (const run of runs) {
      const prev = merged[merged.length - 1];
      if (prev && prev.axis === run.axis && samples[run.i0].s - samples[prev.i1].s < 0.6 * run.axis.w) prev.i1 = run.i1;
      else merged.push({ ...run });
    }
    runs = merged;
    if (!runs.length) return null;
    const last = samples.length - 1;
    // An end run takes in the line's end when it begins near it on its axis, or when the piece
    // before it already lies on the axis (a stroke meeting another at a junction, whose walls
    // start only past the other stroke): a separate piece would leave a kink at the run.
    const onAxis = (from, to, axis) => samples.slice(from, to + 1).every((sm) => axisDistance(sm.p, axis) <= 0.04 * axis.w);
    const first = runs[0];
    if (axisDistance(samples[0].p, first.axis) <= 0.04 * first.axis.w && (samples[first.i0].s <= 0.6 * first.axis.w || onAxis(0, first.i0, first.axis))) first.i0 = 0;
    const end = runs[runs.length - 1];
    if (axisDistance(samples[last].p, end.axis) <= 0.04 * end.axis.w && (samples[last].s - samples[end.i1].s <= 0.6 * end.axis.w || onAxis(end.i1, last, end.axis))) end.i1 = last;
    // Run ends on their axes; a run reaching a line end keeps the exact end point.
    for (const run of runs) {
      run.a = run.i0 === 0 ? { ...samples[0].p } : axisProject(samples[run.i0].p, run.axis);
      run.b = run.i1 === last ? { ...samples[last].p } : axisProject(samples[run.i1].p, run.axis);
    }
    const out = [];
    let cursor = samples[0];
    let cursorPoint = { ...samples[0].p };
    for (let k = 0; k < runs.length; k++) {
      const run = runs[k];
      const prev = runs[k - 1];
      let joined = false;
      if (prev && !prev.joinedTo) {
        const join = joinRuns(prev, run, samples, env);
        if (join) {
          // The previous run's line ends at the first corner; the join continues from there.
          const tail = out.pop();
          tail.p[1] = join[0];
          out.push(tail);
          for (let j = 1; j < join.length; j++) out.push({ type: 'L', p: [join[j - 1], join[j]] });
          run.a = join[join.length - 1];
          joined = true;
        }
      }
      if (!joined && dist(cursorPoint, run.a) > 1e-12) {
        out.push(...between(line.segments, cursor, samples[run.i0], cursorPoint, run.a));
      }
      out.push({ type: 'L', p: [{ ...run.a }, { ...run.b }] });
      cursor = samples[run.i1];
      cursorPoint = run.b;
    }
    if (cursor !== samples[last]) out.push(...between(line.segments, cursor, samples[last], cursorPoint, samples[last].p));
    const segments = out.filter((s) => dist(s.p[0], s.p[s.p.length - 1]) >= 1e-7 || s.type === 'C');
    if (!segments.length) return null;
    for (const seg of segments) {
      const n = Math.max(20, Math.ceil(M.length(seg) / step));
      for (let k = 0; k <= n; k++) if (outsideBy(M.pointAt(seg, k / n), env.polys, clearance) > 1e-5) return null;
    }
    return { ...line, segments, points: M.densePoints(segments), vectorWallRuns: runs.length };
  }

  // Where two neighbouring runs meet: [corner] at the crossing of their axes, or the two
  // corners of a flat cap; null when they may not be joined.
  function joinRuns(prev, run, samples, { safe, clearance, edges }) {
    const w = Math.max(prev.axis.w, run.axis.w);
    const lesser = Math.min(prev.axis.w, run.axis.w);
    if (Math.abs(cross(prev.axis.v, run.axis.v)) < 0.15) return null;
    const q = crossing(prev.axis, run.axis);
    if (!q || dist(q, prev.b) > 3.5 * w || dist(q, run.a) > 3.5 * w) return null;
    if (samples[run.i0].s - samples[prev.i1].s > 4 * w) return null;
    let corners = [q];
    if (clearance(q) < 0.35 * lesser) {
      let best = null;
      for (const e of edges) {
        const length = dist(e.a, e.b);
        if (length < 0.5 * w) continue;
        const d = unit(sub(e.b, e.a));
        const t = dot(sub(q, e.a), d);
        if (t < 0 || t > length) continue;
        const off = Math.abs(cross(d, sub(q, e.a)));
        if (off > 0.5 * w || (best && off >= best.off)) continue;
        best = { e, d, off };
      }
      if (!best) return null;
      const inward = perp(best.d);
      const towards = mul(add(prev.b, run.a), 0.5);
      const sign = dot(sub(towards, best.e.a), inward) >= 0 ? 1 : -1;
      const capLine = { c: add(best.e.a, mul(inward, sign * 0.48 * lesser)), v: best.d };
      const c1 = crossing(prev.axis, capLine);
      const c2 = crossing(capLine, run.axis);
      if (!c1 || !c2 || !safe(c1, c2, lesser)) return null;
      corners = [c1, c2];
    }
    if (!safe(prev.a, corners[0], prev.axis.w) || !safe(corners[corners.length - 1], run.b, run.axis.w)) return null;
    for (let k = prev.i1; k <= run.i0; k++) {
      const p = samples[k].p;
      if (axisDistance(p, prev.axis) > 0.65 * w && axisDistance(p, run.axis) > 0.65 * w) return null;
    }
    prev.b = corners[0];
    return corners;
  }

  // After a stroke recovery: free ends that run along an axis into a flat outline edge end on
  // the axis where the clearance falls to half the axis width.
  function refineRecoveredCaps(lines, part, clearance) {
    const extent = extentOf(part);
    const axes = vectorAxes(part.polys, extent, clearance, true);
    if (!axes.length) return lines;
    const edges = outlineEdges(part.polys);
    return lines.map((line) => {
      if (line.loop) return line;
      let segments = line.segments;
      for (const end of ['start', 'end']) {
        if (end === 'start' ? !line.startEnd : !line.endEnd) continue;
        const ordered = end === 'start' ? segments : segments.map(M.reverse).reverse();
        const tip = ordered[0].p[0];
        const axis = axes.find((a) => axisDistance(tip, a) <= 1.2 * a.w);
        if (!axis) continue;
        const w = axis.w;
        let along = 0;
        let anchorIndex = -1;
        for (let k = 0; k < ordered.length; k++) {
          const seg = ordered[k];
          if (M.sample(seg, 8).some((p) => axisDistance(p, axis) > 1.2 * w)) break;
          along += M.length(seg);
          const e = seg.p[seg.p.length - 1];
          if (along >= 0.6 * w && axisDistance(e, axis) <= 0.05 * w) {
            anchorIndex = k;
            break;
          }
        }
        if (anchorIndex < 0) continue;
        const anchorSeg = ordered[anchorIndex];
        const anchor = anchorSeg.p[anchorSeg.p.length - 1];
        const base = axisProject(anchor, axis);
        if (clearance(base) < 0.45 * w) continue;
        let dir = unit(sub(axisProject(tip, axis), base));
        if (!dir.x && !dir.y) continue;
        // A flat outline edge must close the axis ahead.
        const ahead = edges.some((e) => {
          const length = dist(e.a, e.b);
          if (length < 0.5 * w || Math.abs(cross(unit(sub(e.b, e.a)), dir)) < 0.5) return false;
          const den = cross(dir, sub(e.b, e.a));
          const t = cross(sub(e.a, base), sub(e.b, e.a)) / den;
          const u = cross(sub(e.a, base), dir) / den;
          return t > 0 && u >= 0 && u <= 1 && t < 3 * w;
        });
        if (!ahead) continue;
        let lo = 0;
        let hi = 0;
        while (clearance(add(base, mul(dir, hi))) >= 0.49 * w && hi < 4 * w) {
          lo = hi;
          hi += 0.04 * w;
        }
        for (let k = 0; k < 30; k++) {
          const mid = (lo + hi) / 2;
          if (clearance(add(base, mul(dir, mid))) >= 0.49 * w) lo = mid;
          else hi = mid;
        }
        const cap = add(base, mul(dir, lo));
        if (dist(cap, tip) > 1.6 * w || dist(cap, anchor) < 0.25 * w) continue;
        const piece = ordered.slice(0, anchorIndex + 1);
        const strays = piece.some((seg) => M.sample(seg, 16).some((p) => dist(p, tip) > 1.5 * w && axisDistance(p, axis) > 0.3 * w));
        if (strays) continue;
        let ok = true;
        for (let k = 0; k <= 24 && ok; k++) ok = clearance(add(cap, mul(sub(anchor, cap), k / 24))) >= 0.3 * w;
        if (!ok) continue;
        const rebuilt = [{ type: 'L', p: [cap, { ...anchor }] }, ...ordered.slice(anchorIndex + 1)];
        segments = end === 'start' ? rebuilt : rebuilt.map(M.reverse).reverse();
      }
      return segments === line.segments ? line : { ...line, segments, points: M.densePoints(segments) };
    });
  }

  Object.assign(refinement, { vectorAxes, refineVectorWalls, refineRecoveredCaps, outlineEdges, axisDistance, sampleLine });
})(typeof self !== 'undefined' ? self : globalThis);
