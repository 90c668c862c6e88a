// Recovers strokes that the chosen profile got wrong: a corner spur of an almost wholly
// straight letter, a rounded turn cut into a sharp corner, and a flattened loop. Each
// recovery takes another profile's result where the evidence says it is the better one.
(function installCenterlineStrokeRecovery(global) {
  'use strict';

  const M = global.BrennholtCenterlineMaterial;
  const refinement = global.BrennholtCenterlineRefinement || (global.BrennholtCenterlineRefinement = {});

  const sub = (a, b) => ({ x: a.x - b.x, y: a.y - b.y });
  const add = (a, b) => ({ x: a.x + b.x, y: a.y + b.y });
  const dot = (a, b) => a.x * b.x + a.y * b.y;
  const dist = (a, b) => Math.hypot(a.x - b.x, a.y - b.y);
  const sound = (r) => r && !r.metrics.outside && !r.metrics.cycleError && !r.metrics.componentError;

  function extentOf(part) {
    const box = part.box || M.bounds(part.polys);
    return Math.max(box.width, box.height);
  }

  function straightFraction(polys, extent) {
    let straight = 0;
    let total = 0;
    for (const ring of polys) {
      for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
        const l = dist(ring[i], ring[j]);
        total += l;
        if (l > 0.04 * extent) straight += l;
      }
    }
    return total ? straight / total : 0;
  }

  // Outline corners: ring vertices where the outline turns by more than 0.35 radian.
  function outlineCorners(polys) {
    const corners = [];
    for (const ring of polys) {
      for (let i = 0; i < ring.length; i++) {
        const a = ring[(i + ring.length - 1) % ring.length];
        const b = ring[i];
        const c = ring[(i + 1) % ring.length];
        const u = sub(b, a);
        const v = sub(c, b);
        const lu = Math.hypot(u.x, u.y);
        const lv = Math.hypot(v.x, v.y);
        if (!lu || !lv) continue;
        if (Math.acos(Math.max(-1, Math.min(1, dot(u, v) / (lu * lv)))) > 0.35) corners.push(b);
      }
    }
    return corners;
  }

  function cornerSpur(selected, mixed, part, clearance, axes) {
    if (selected.profile !== 'geometric' || !sound(mixed)) return false;
    const extent = extentOf(part);
    if (straightFraction(part.polys, extent) <= 0.995 || axes.length !== 2 || selected.lines.length !== 3) return false;
    const g = selected.topology;
    const m = mixed.topology;
    if (g.cycles || m.cycles || g.endpoints !== 3 || g.junctions !== 1 || m.endpoints !== 2 || m.junctions !== 0) return false;
    const narrowest = Math.min(...axes.map((a) => a.w));
    const alongAxis = selected.lines.filter((line) =>
      line.segments.every((s) => axes.some((a) => refinement.axisDistance(s.p[0], a) <= 0.25 * a.w && refinement.axisDistance(s.p[s.p.length - 1], a) <= 0.25 * a.w)),
    );
    const short = selected.lines.some((line) => (line.startEnd || line.endEnd) && line.segments.reduce((n, s) => n + M.length(s), 0) < 0.7 * narrowest);
    return alongAxis.length >= 2 && short;
  }

  function roundedTurn(selected, mixed, part, clearance, axes) {
    if (selected.profile !== 'geometric' || !sound(mixed)) return false;
    const g = selected.topology;
    const m = mixed.topology;
    if (g.cycles !== m.cycles || g.endpoints !== m.endpoints || m.junctions > g.junctions || mixed.score >= 0.6 * selected.score) return false;
    const corners = outlineCorners(part.polys);
    for (const line of selected.lines) {
      for (let i = 1; i < line.segments.length; i++) {
        const a = line.segments[i - 1];
        const b = line.segments[i];
        const u = M.tangentAt(a, 1);
        const v = M.tangentAt(b, 0);
        if (Math.acos(Math.max(-1, Math.min(1, dot(u, v)))) <= 0.7) continue;
        const joint = b.p[0];
        const r = clearance(joint);
        if (!(r > 0) || corners.some((c) => dist(c, joint) <= 3 * r)) continue;
        if (refinement.supported(a, axes) && refinement.supported(b, axes)) continue;
        return true;
      }
    }
    return false;
  }

  // Mean left/right balance of 9 samples of a segment between the walls.
  function balance(seg, polys) {
    let sum = 0;
    let n = 0;
    for (let k = 1; k <= 9; k++) {
      const p = M.pointAt(seg, k / 10);
      const t = M.tangentAt(seg, k / 10);
      const nrm = { x: -t.y, y: t.x };
      const l = rayDistance(p, nrm, polys);
      const r = rayDistance(p, { x: -nrm.x, y: -nrm.y }, polys);
      if (Number.isFinite(l) && Number.isFinite(r) && l + r > 0) {
        sum += Math.abs(l - r) / (l + r);
        n++;
      }
    }
    return n ? sum / n : 0;
  }

  function rayDistance(p, v, polys) {
    let best = Infinity;
    for (const ring of polys) {
      for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
        const a = ring[j];
        const e = sub(ring[i], a);
        const den = v.x * e.y - v.y * e.x;
        if (Math.abs(den) < 1e-12) continue;
        const t = ((a.x - p.x) * e.y - (a.y - p.y) * e.x) / den;
        const u = ((a.x - p.x) * v.y - (a.y - p.y) * v.x) / den;
        if (t > 1e-9 && u >= 0 && u <= 1) best = Math.min(best, t);
      }
    }
    return best;
  }

  const ends = (line) => {
    const last = line.segments[line.segments.length - 1].p;
    return [line.segments[0].p[0], last[last.length - 1]];
  };

  // Loops with a long flat cubic take the curves result's loop between the same end points.
  function curvedLoops(selected, curves, part, clearance, axes) {
    if (selected.profile !== 'mixed' || !sound(curves)) return null;
    if (!(curves.metrics.balance90 < 0.8 * selected.metrics.balance90 && curves.score < 0.8 * selected.score)) return null;
    const extent = extentOf(part);
    let changed = false;
    const lines = selected.lines.map((line) => {
      if (!line.loop) return line;
      const flat = line.segments.some((s) => {
        if (s.type !== 'C' || refinement.supported(s, axes)) return false;
        const r = clearance(M.pointAt(s, 0.5));
        const chord = dist(s.p[0], s.p[3]);
        return r > 0 && chord > 3 * r && M.segmentDistance(s.p[1], s.p[0], s.p[3]) <= 0.3 * r && M.segmentDistance(s.p[2], s.p[0], s.p[3]) <= 0.3 * r && balance(s, part.polys) > 0.1;
      });
      if (!flat) return line;
      const [a, b] = ends(line);
      const twin = curves.lines.find((other) => {
        if (!other.loop) return false;
        const [c, d] = ends(other);
        return dist(a, c) <= 1e-6 * extent && dist(b, d) <= 1e-6 * extent;
      });
      if (!twin) return line;
      const r = Math.max(...line.points.map(clearance));
      const near = (pts, others) => pts.every((p) => others.some((q) => dist(p, q) <= 0.8 * r));
      if (twin.points.some((p) => clearance(p) < 0) || !near(line.points, twin.points) || !near(twin.points, line.points)) return line;
      const segments = twin.segments.map((s) => ({ type: s.type, p: s.p.map((p) => ({ ...p })) }));
      const first = segments[0];
      const shift0 = sub(a, first.p[0]);
      first.p[0] = { ...a };
      if (first.type === 'C') first.p[1] = add(first.p[1], shift0);
      const last = segments[segments.length - 1];
      const k = last.p.length - 1;
      const shift1 = sub(b, last.p[k]);
      last.p[k] = { ...b };
      if (last.type === 'C') last.p[2] = add(last.p[2], shift1);
      changed = true;
      return { ...line, segments, points: M.densePoints(segments), strokeRecovered: true };
    });
    return changed ? lines : null;
  }

  // {lines, profile, strokeRecovery} of the letter after recovery (the selection unchanged
  // when nothing applies).
  function recoverStrokes(selected, pool, part, clearance) {
    const unchanged = { lines: selected.lines, profile: selected.profile, strokeRecovery: null };
    if (!sound(selected)) return unchanged;
    const axes = refinement.vectorAxes(part.polys, extentOf(part), clearance);
    const mixed = pool.find((r) => r.profile === 'mixed');
    const curves = pool.find((r) => r.profile === 'curves');
    const take = (result, kind) => ({ lines: result.lines.map((l) => ({ ...l, strokeRecovered: true })), profile: result.profile, strokeRecovery: kind });
    if (mixed && cornerSpur(selected, mixed, part, clearance, axes)) return take(mixed, 'corner-spur');
    if (mixed && roundedTurn(selected, mixed, part, clearance, axes)) return take(mixed, 'rounded-turn');
    const loops = curves ? curvedLoops(selected, curves, part, clearance, axes) : null;
    if (loops) return { lines: loops, profile: selected.profile, strokeRecovery: 'curved-loop' };
    return unchanged;
  }

  Object.assign(refinement, { recoverStrokes });
})(typeof self !== 'undefined' ? self : globalThis);
