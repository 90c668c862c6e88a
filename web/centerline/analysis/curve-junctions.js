// Refinement of the joins of curved strokes in letters with holes: where two bowls meet a
// short straight stroke (the waist of a "B"), the join moves along that stroke until both
// bowls meet it tangentially; where a curved stroke meets a straight-through stroke, it slides
// along that stroke towards the centre of its own circular body and leaves on the circle's
// tangent, or its first handle is turned onto that tangent. No change may bring a curve onto a
// line it did not touch before.
(function installCenterlineCurveJunctions(global) {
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

  function circleThrough(a, b, c) {
    const d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    if (Math.abs(d) < 1e-12) return null;
    const a2 = a.x * a.x + a.y * a.y;
    const b2 = b.x * b.x + b.y * b.y;
    const c2 = c.x * c.x + c.y * c.y;
    const centre = { x: (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d, y: (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d };
    return { centre, radius: dist(centre, a) };
  }

  // The point at a fraction of a polyline's length.
  function along(pts, f) {
    let total = 0;
    for (let i = 1; i < pts.length; i++) total += dist(pts[i], pts[i - 1]);
    let run = 0;
    const at = f * total;
    for (let i = 1; i < pts.length; i++) {
      const d = dist(pts[i], pts[i - 1]);
      if (run + d >= at) return add(pts[i - 1], mul(sub(pts[i], pts[i - 1]), d ? (at - run) / d : 0));
      run += d;
    }
    return pts[pts.length - 1];
  }

  const ordered = (line, end) => (end === 'start' ? line.segments : line.segments.map(M.reverse).reverse());
  const restore = (segs, end) => (end === 'start' ? segs : segs.map(M.reverse).reverse());

  // Line ends grouped by position: each group a list of ports {li, end, segs, dir}.
  function joins(lines, extent) {
    const groups = [];
    lines.forEach((line, li) => {
      if (line.loop || !line.segments.length) return;
      for (const end of ['start', 'end']) {
        const segs = ordered(line, end);
        const p = segs[0].p[0];
        const port = { li, end, segs, p, dir: M.tangentAt(segs[0], 0) };
        const group = groups.find((g) => dist(g.p, p) <= 1e-6 * extent);
        if (group) group.ports.push(port);
        else groups.push({ p, ports: [port] });
      }
    });
    return groups.filter((g) => g.ports.length === 3 && new Set(g.ports.map((p) => p.li)).size >= 2);
  }

  // Whether two polylines cross properly.
  function polylinesCross(pts, other) {
    for (let i = 1; i < pts.length; i++) {
      for (let j = 1; j < other.length; j++) {
        const a = pts[i - 1];
        const b = pts[i];
        const c = other[j - 1];
        const d = other[j];
        const d1 = cross(sub(b, a), sub(c, a));
        const d2 = cross(sub(b, a), sub(d, a));
        const d3 = cross(sub(d, c), sub(a, c));
        const d4 = cross(sub(d, c), sub(b, c));
        if (d1 * d2 < 0 && d3 * d4 < 0) return true;
      }
    }
    return false;
  }

  function selfCrosses(pts) {
    for (let i = 2; i < pts.length; i++) if (polylinesCross(pts.slice(i - 1, i + 1), pts.slice(0, i - 1))) return true;
    return false;
  }

  // Whether a sampled curve touches a segment: the two cross, or come closer than `near`
  // away from the points they share.
  function touches(pts, seg, near) {
    const other = M.sample(seg, 32);
    if (polylinesCross(pts, other)) return true;
    const shared = [seg.p[0], seg.p[seg.p.length - 1]].filter((q) => dist(q, pts[0]) <= near || dist(q, pts[pts.length - 1]) <= near);
    return pts.some((p) => shared.every((q) => dist(p, q) > 2 * near) && other.some((q) => dist(p, q) < near));
  }

  // Indices of the lines that a sampled curve touches, leaving out `self` and the segments that
  // share an end with it (its neighbours and the other ports at its join).
  function touchedLines(pts, self, lines, near) {
    const touched = new Set();
    const ends = [pts[0], pts[pts.length - 1]];
    lines.forEach((line, li) => {
      for (const seg of line.segments) {
        if (seg === self) continue;
        const shares = [seg.p[0], seg.p[seg.p.length - 1]].some((q) => ends.some((e) => dist(q, e) <= near));
        if (!shares && touches(pts, seg, near)) {
          touched.add(li);
          return;
        }
      }
    });
    return touched;
  }

  // A new curve is kept when it keeps 0.4r of material, stays within 2.5r of the old one, does
  // not cross itself and touches no line (in the changed drawing) that the old curve did not
  // touch (in the drawing before).
  function acceptable({ fresh, old }, r, clearance, before, after) {
    const pts = M.sample(fresh, 100);
    const was = M.sample(old, 100);
    if (pts.some((p) => clearance(p) < 0.4 * r)) return false;
    if (pts.some((p) => was.every((q) => dist(p, q) > 2.5 * r))) return false;
    if (selfCrosses(pts)) return false;
    const near = 0.02 * r;
    const then = touchedLines(was, old, before, near);
    return [...touchedLines(pts, fresh, after, near)].every((li) => then.has(li));
  }

  // The circle of a bowl: through its leading curved run at 32 %, 64 % and 96 %.
  function bowlCircle(port, r) {
    const run = [];
    for (const seg of port.segs) {
      if (seg.type !== 'C') break;
      run.push(seg);
    }
    const pts = M.densePoints(run);
    const circle = circleThrough(along(pts, 0.32), along(pts, 0.64), along(pts, 0.96));
    if (!circle || circle.radius < 2 * r || circle.radius > 12 * r) return null;
    const error = Math.max(...[0.16, 0.32, 0.48, 0.64, 0.8, 0.96].map((f) => Math.abs(dist(along(pts, f), circle.centre) - circle.radius)));
    return error < 0.2 * r ? circle : null;
  }

  function tangentOf(circle, p, like) {
    const t = unit({ x: -(p.y - circle.centre.y), y: p.x - circle.centre.x });
    return dot(t, like) >= 0 ? t : mul(t, -1);
  }

  // A change: `edits` replace the first `drop` segments of a port (seen from the join) by
  // `head`; `curves` are the new curves with the old ones they replace, checked at `r`.

  // Bowl-stem-bowl join: the join moves along the stem until both bowls meet it tangentially.
  function bowlJoin(group, clearance) {
    const stem = group.ports.find((p) => p.segs[0].type === 'L');
    const bowls = group.ports.filter((p) => p !== stem && p.segs[0].type === 'C');
    if (!stem || bowls.length !== 2) return null;
    const r = clearance(group.p);
    if (!(r > 0)) return null;
    const circles = bowls.map((b) => bowlCircle(b, r));
    if (circles.some((c) => !c)) return null;
    const s = stem.dir;
    if (bowls.some((b) => dot(b.dir, s) >= -0.3)) return null;
    const side = circles.map((c) => Math.sign(cross(s, sub(c.centre, group.p))));
    if (side[0] === side[1] || !side[0] || !side[1]) return null;
    const raw = circles.reduce((n, c) => n + dot(sub(c.centre, group.p), s), 0) / 2;
    const delta = Math.min(raw, 2 * r);
    const stemLength = stem.segs.reduce((n, seg) => n + M.length(seg), 0);
    if (!(delta > 0.3 * r && raw < 3.5 * r && delta < stemLength - 0.6 * r)) return null;
    const first = stem.segs[0];
    if (M.length(first) <= delta) return null;
    const join = add(group.p, mul(s, delta));
    const edits = [{ port: stem, drop: 1, head: [{ type: 'L', p: [join, { ...first.p[1] }] }] }];
    const curves = [];
    for (let k = 0; k < 2; k++) {
      const bowl = bowls[k];
      const old = bowl.segs[0];
      const dir = tangentOf(circles[k], join, bowl.dir);
      const handle = dist(old.p[1], old.p[0]);
      let best = null;
      for (let f = 0.7; f <= 1.8001; f += 0.05) {
        const fresh = { type: 'C', p: [join, add(join, mul(dir, handle * f)), { ...old.p[2] }, { ...old.p[3] }] };
        const error = M.sample(old, 24).reduce((sum, p, i) => sum + dist(p, M.pointAt(fresh, i / 24)), 0);
        if (!best || error < best.error) best = { fresh, error };
      }
      edits.push({ port: bowl, drop: 1, head: [best.fresh] });
      curves.push({ fresh: best.fresh, old });
    }
    return { edits, curves, r };
  }

  // The parameter of a segment at arc length `at` from its start.
  function parameterAt(seg, at) {
    if (seg.type !== 'C') return at / M.length(seg);
    const n = 256;
    let run = 0;
    let prev = seg.p[0];
    for (let k = 1; k <= n; k++) {
      const p = M.pointAt(seg, k / n);
      const d = dist(p, prev);
      if (run + d >= at) return (k - 1 + (d > 0 ? (at - run) / d : 0)) / n;
      run += d;
      prev = p;
    }
    return 1;
  }

  // A curved port beside a straight-through stroke: the through stroke stays exact; the port
  // slides along it towards the centre of its circular body and leaves on the circle's tangent,
  // or, failing that, its first handle is turned onto that tangent.
  function throughJoins(group, clearance) {
    let pair = null;
    for (let i = 0; i < 3; i++) for (let j = i + 1; j < 3; j++) {
      const d = dot(group.ports[i].dir, group.ports[j].dir);
      if (!pair || d < pair.d) pair = { d, i, j };
    }
    const third = group.ports[3 - pair.i - pair.j];
    const seg = third.segs[0];
    if (seg.type !== 'C') return [];
    const samples = [0.35, 0.45, 0.55, 0.65].map((t) => M.pointAt(seg, t));
    const r = [...samples.map(clearance)].sort((a, b) => a - b)[2];
    if (!(r > 0)) return [];
    const circle = circleThrough(samples[0], M.pointAt(seg, 0.5), samples[3]);
    if (!circle || circle.radius < 1.5 * r || circle.radius > 20 * r) return [];
    if (Math.max(...samples.map((p) => Math.abs(dist(p, circle.centre) - circle.radius))) > 0.15 * r) return [];
    const handle = dist(seg.p[1], seg.p[0]);
    const turned = (from) => {
      const tangent = tangentOf(circle, from, third.dir);
      return { type: 'C', p: [{ ...from }, add(from, mul(tangent, handle)), { ...seg.p[2] }, { ...seg.p[3] }] };
    };
    const changes = [];
    for (const [receiving, opposite] of [
      [group.ports[pair.i], group.ports[pair.j]],
      [group.ports[pair.j], group.ports[pair.i]],
    ]) {
      const advance = dot(sub(circle.centre, group.p), receiving.dir);
      const shift = Math.min(0.65 * r, advance / 4);
      const first = receiving.segs[0];
      if (!(shift > 0.2 * r) || M.length(first) <= shift) continue;
      const [piece, rest] = M.split(first, parameterAt(first, shift));
      const fresh = turned(rest.p[0]);
      changes.push({
        edits: [
          { port: receiving, drop: 1, head: [rest] },
          { port: opposite, drop: 0, head: [M.reverse(piece)] },
          { port: third, drop: 1, head: [fresh] },
        ],
        curves: [{ fresh, old: seg }],
        r,
      });
    }
    const tangent = tangentOf(circle, seg.p[0], third.dir);
    const angle = Math.acos(Math.max(-1, Math.min(1, dot(tangent, third.dir))));
    if (angle >= 0.06 && angle <= 0.5) {
      const fresh = turned(seg.p[0]);
      changes.push({ edits: [{ port: third, drop: 1, head: [fresh] }], curves: [{ fresh, old: seg }], r });
    }
    return changes;
  }

  // The lines after a change, each changed line marked.
  function applied(lines, edits) {
    const out = lines.map((line) => ({ ...line }));
    for (const { port, drop, head } of edits) {
      const line = out[port.li];
      line.segments = restore([...head, ...ordered(line, port.end).slice(drop)], port.end);
      line.points = M.densePoints(line.segments);
      line.curveJunctionRefined = true;
    }
    return out;
  }

  function refineCurveJunctions(lines, part, clearance) {
    if (part.polys.length < 2) return lines;
    const box = part.box || M.bounds(part.polys);
    const extent = Math.max(box.width, box.height);
    let out = lines;
    for (const group of joins(lines, extent)) {
      // Earlier changes may have moved a shared line's ends: read the ports afresh.
      for (const port of group.ports) {
        port.segs = ordered(out[port.li], port.end);
        port.dir = M.tangentAt(port.segs[0], 0);
      }
      if (group.ports.some((port) => dist(port.segs[0].p[0], group.p) > 1e-6 * extent)) continue;
      const ends = group.ports.map((port) => port.li);
      if (group.ports.some((port, k) => out[port.li].segments.length < 2 && ends.indexOf(port.li) !== k)) continue;
      const opposite = group.ports.some((p, i) => group.ports.some((q, j) => j > i && dot(p.dir, q.dir) < -0.94));
      const changes = opposite ? throughJoins(group, clearance) : [bowlJoin(group, clearance)].filter(Boolean);
      for (const change of changes) {
        const next = applied(out, change.edits);
        if (change.curves.every((curve) => acceptable(curve, change.r, clearance, out, next))) {
          out = next;
          break;
        }
      }
    }
    return out;
  }

  Object.assign(refinement, { refineCurveJunctions });
})(typeof self !== 'undefined' ? self : globalThis);
