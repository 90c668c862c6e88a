// Centreline engine: stroke geometry. Pulls every raster chain to the middle between the ink's
// walls, finds straight bodies and wall runs, solves junction positions from the stroke axes
// and restores the straight strokes that run through a junction bridge or end in an elbow.
(function installCenterlineStrokes(global) {
  'use strict';

  const E = global.BrennholtCenterlineEngine;
  const { V, median, quantile, robustLine, fitAxis, arcLengths, resample, polylineLength } = E;
  const { smoothCurve, incidence, portPoints, portAxis, meetLines, lineCrossing, distanceToLine, projectOnLine } = E;

  // The point halfway between the walls across p (direction t), with the walls and the width;
  // null unless both walls are found at a plausible width for radius r.
  function midpoint(raster, p, t, r) {
    const u = V.unit(t);
    if (!u.x && !u.y) return null;
    const n = V.perp(u);
    const max = Math.max(8, 3.5 * r);
    const left = raster.ray(p, n, max);
    const right = raster.ray(p, V.mul(n, -1), max);
    if (left === null || right === null) return null;
    const width = left + right;
    if (width < 0.9 * r || width > 3.3 * r || Math.abs(left - right) > 1.1 * r) return null;
    return { p: V.add(p, V.mul(n, (left - right) / 2)), width, left: V.add(p, V.mul(n, left)), right: V.sub(p, V.mul(n, right)) };
  }

  const tangentAt = (pts, i, k) => V.sub(pts[Math.min(pts.length - 1, i + k)], pts[Math.max(0, i - k)]);

  function degreeOf(ctx, id) {
    return ctx.inc.get(id).length;
  }

  function dfAtPixel(raster, p) {
    return raster.dfAt(p);
  }

  // Geometric profile: a thin hook at a terminal end (the raster's curl into a corner) is cut.
  function removeHooks(ctx, edge) {
    const { raster } = ctx;
    const m = median(edge.pts.map((p) => dfAtPixel(raster, p)));
    for (const end of [0, 1]) {
      const id = end === 0 ? edge.a : edge.b;
      if (degreeOf(ctx, id) !== 1 || edge.a === edge.b) continue;
      const pts = end === 0 ? edge.pts : [...edge.pts].reverse();
      if (dfAtPixel(raster, pts[0]) >= 0.5 * m) continue;
      let k = 0;
      let along = 0;
      while (k < pts.length - 3 && dfAtPixel(raster, pts[k]) < 0.88 * m && along < 2.5 * m) {
        along += V.dist(pts[k], pts[k + 1]);
        k++;
      }
      if (!k) continue;
      const kept = pts.slice(k);
      ctx.nodes.get(id).p = V.copy(kept[0]);
      edge.pts = end === 0 ? kept : kept.reverse();
    }
  }

  // Points within `reach` (arc length) of an end, for each end that is a junction.
  function nearJunction(ctx, edge, s, i) {
    const total = s[s.length - 1];
    const a = ctx.nodes.get(edge.a);
    const b = ctx.nodes.get(edge.b);
    if (degreeOf(ctx, edge.a) >= 3 && s[i] < 1.2 * a.r) return true;
    if (degreeOf(ctx, edge.b) >= 3 && total - s[i] < 1.2 * b.r) return true;
    return false;
  }

  function refine(ctx, edge) {
    const { raster, opt } = ctx;
    if (ctx.geometric) removeHooks(ctx, edge);
    edge.radius = Math.max(0.5, median(edge.pts.map((p) => dfAtPixel(raster, p))));
    const radius = edge.radius;
    const step = Math.max(1, Math.min(3, 0.09 * radius));
    edge.step = step;
    let pts = resample(edge.pts, step);
    const before = pts.map(V.copy);
    const window = Math.max(3, Math.round((0.65 * radius) / step));
    for (let pass = 0; pass < (opt.refine ?? 0); pass++) {
      const s = arcLengths(pts);
      const next = pts.map(V.copy);
      for (let i = 1; i < pts.length - 1; i++) {
        if (nearJunction(ctx, edge, s, i)) continue;
        const m = midpoint(raster, pts[i], tangentAt(pts, i, window), radius);
        if (m) next[i] = V.lerp(pts[i], m.p, 0.85);
      }
      pts = next;
    }
    edge.prePass = before;
    if (ctx.curve && opt.adaptive) {
      // Projection folds: steps that run backwards against the chain's own direction.
      let backward = 0;
      let returns = 0;
      for (let i = 0; i + 1 < pts.length && i + 1 < before.length; i++) {
        const dir = V.unit(tangentAt(before, i, window));
        const stepVec = V.sub(pts[i + 1], pts[i]);
        const advance = V.dot(stepVec, dir);
        const length = V.len(stepVec);
        if (advance < -0.25 * step || (length > Math.max(2.5 * step, 0.15 * radius) && advance < 0.5 * length)) {
          backward += Math.max(0, -advance);
          returns++;
        }
      }
      edge.foldBackward = backward;
      edge.foldReturns = returns;
    }
    const closedRing = edge.a === edge.b && degreeOf(ctx, edge.a) === 2;
    edge.closedRing = closedRing;
    if (closedRing && pts.length > 3) {
      const m = midpoint(raster, pts[0], V.sub(pts[1], pts[pts.length - 2]), radius);
      if (m) {
        pts[0] = V.copy(m.p);
        pts[pts.length - 1] = V.copy(m.p);
        ctx.nodes.get(edge.a).p = V.copy(m.p);
      }
    }
    edge.pts = pts;
    edge.line = bodyAxis(ctx, edge);
    if (edge.capAxis) edge.line = edge.capAxis;
    if (ctx.curve && opt.adaptive) edge.line = null;
  }

  // The points of an edge away from its ends: 1.3 node radii off a junction end, 0.35 of the
  // edge radius off other ends; the middle 20 % to 80 % when that leaves fewer than 5.
  function bodyPoints(ctx, edge) {
    const pts = edge.pts;
    const s = arcLengths(pts);
    const total = s[s.length - 1];
    const skipA = degreeOf(ctx, edge.a) >= 3 ? 1.3 * ctx.nodes.get(edge.a).r : 0.35 * edge.radius;
    const skipB = degreeOf(ctx, edge.b) >= 3 ? 1.3 * ctx.nodes.get(edge.b).r : 0.35 * edge.radius;
    const body = pts.filter((p, i) => s[i] >= skipA && total - s[i] >= skipB);
    return body.length >= 5 ? body : pts.filter((p, i) => s[i] >= 0.2 * total && s[i] <= 0.8 * total);
  }

  function bodyAxis(ctx, edge) {
    const { raster, opt } = ctx;
    const straight = opt.straight ?? 1;
    const pts = edge.pts;
    if (edge.a === edge.b || pts.length < 3) return null;
    const total = polylineLength(pts);
    const body = bodyPoints(ctx, edge);
    if (body.length < 2) return null;
    const line = robustLine(body);
    const chord = V.dist(pts[0], pts[pts.length - 1]);
    if (!(line.span > Math.max(5, 0.6 * edge.radius) && line.rms < 0.65 * straight && line.max < 2 * straight && chord > 0 && total / chord < 1.13)) {
      return null;
    }
    const mids = [];
    for (const p of body) {
      const m = midpoint(raster, p, line.v, edge.radius);
      if (m) mids.push(m.p);
    }
    if (mids.length < 5) return line;
    const again = robustLine(mids);
    if (V.dot(again.v, line.v) < 0) {
      again.v = V.mul(again.v, -1);
      again.n = V.perp(again.v);
    }
    return again.rms < 0.8 * straight ? again : null;
  }

  // Replaces the chains of a group with heavy projection folds by a strong smoothing of their
  // pre-pass points.
  function repairProjectionFolds(ctx) {
    if (!ctx.curve || !ctx.opt.adaptive) return;
    const groups = edgeGroups(ctx);
    for (const group of groups) {
      if (!group.some((e) => e.foldReturns >= 3 && e.foldBackward > 0.2 * e.radius)) continue;
      for (const edge of group) {
        if (!edge.foldReturns) continue;
        const closed = edge.closedRing;
        const smooth = smoothCurve(closed ? edge.prePass.slice(0, -1) : edge.prePass, 2.5 * edge.radius, true, closed);
        if (closed) smooth.push(V.copy(smooth[0]));
        if (!smooth.every((p) => ctx.raster.inside(p))) continue;
        if (!closed) {
          smooth[0] = V.copy(edge.pts[0]);
          smooth[smooth.length - 1] = V.copy(edge.pts[edge.pts.length - 1]);
        } else {
          ctx.nodes.get(edge.a).p = V.copy(smooth[0]);
        }
        edge.pts = smooth;
        edge.refinementFoldRemoved = true;
      }
    }
  }

  function edgeGroups(ctx) {
    const parent = new Map(ctx.g.nodes.map((n) => [n.id, n.id]));
    const find = (x) => (parent.get(x) === x ? x : (parent.set(x, find(parent.get(x))), parent.get(x)));
    for (const e of ctx.g.edges) parent.set(find(e.a), find(e.b));
    const groups = new Map();
    for (const e of ctx.g.edges) {
      const key = find(e.a);
      if (!groups.has(key)) groups.set(key, []);
      groups.get(key).push(e);
    }
    return [...groups.values()];
  }

  // Stretches of a chain where both walls and the middle run straight and parallel.
  function wallRuns(ctx, pts, r) {
    const { raster, opt } = ctx;
    const straight = opt.straight ?? 1;
    const n = pts.length;
    if (n < 3) return [];
    const s = arcLengths(pts);
    const winLength = Math.max(7, r * (ctx.geometric ? 1.05 : 1.7));
    const tol = Math.max(0.45, Math.min(0.5 * straight, 0.025 * r));
    const k = Math.max(1, Math.round(n / Math.max(1, s[n - 1]) * 0.5 * r));
    const walls = pts.map((p, i) => {
      const t = V.unit(tangentAt(pts, i, k));
      const nrm = V.perp(t);
      const left = raster.ray(p, nrm, 3 * r);
      const right = raster.ray(p, V.mul(nrm, -1), 3 * r);
      if (left === null || right === null) return null;
      const width = left + right;
      if (width < 0.9 * r || width > 3.1 * r) return null;
      const l = V.add(p, V.mul(nrm, left));
      const rr = V.sub(p, V.mul(nrm, right));
      return { l, r: rr, m: V.lerp(l, rr, 0.5) };
    });
    const fits = (i, j) => {
      if (j - i + 1 < 3) return null;
      for (let q = i; q <= j; q++) if (!walls[q]) return null;
      const slice = walls.slice(i, j + 1);
      const lines = ['l', 'r', 'm'].map((key) => fitAxis(slice.map((w) => w[key])));
      for (const line of lines) if (line.max > tol || line.rms > 0.55 * tol) return null;
      if (Math.abs(V.dot(lines[0].v, lines[2].v)) < 0.998 || Math.abs(V.dot(lines[1].v, lines[2].v)) < 0.998) return null;
      if (s[j] - s[i] < 3 * r && lines.some((line) => line.rms > Math.min(0.2, 0.55 * tol))) return null;
      return lines[2];
    };
    const runs = [];
    let prevEnd = -1;
    let i = 0;
    while (i < n - 2) {
      let j = i;
      while (j < n - 1 && s[j] - s[i] < winLength) j++;
      if (s[j] - s[i] < winLength * 0.999 && j === n - 1 && s[j] - s[i] < winLength) break;
      let line = fits(i, j);
      if (!line) {
        i++;
        continue;
      }
      for (;;) {
        const more = j + 1 < n ? fits(i, j + 1) : null;
        if (!more) break;
        j++;
        line = more;
      }
      for (;;) {
        if (i - 1 <= prevEnd) break;
        const more = fits(i - 1, j);
        if (!more) break;
        i--;
        line = more;
      }
      const lineAlong = V.dot(V.sub(pts[j], pts[i]), line.v) < 0 ? { ...line, v: V.mul(line.v, -1), n: V.perp(V.mul(line.v, -1)) } : line;
      runs.push({ i0: i, i1: j, s0: s[i], s1: s[j], line: lineAlong });
      prevEnd = j;
      i = j + 1;
    }
    return runs;
  }

  function mixedAxes(ctx) {
    if (!ctx.mixed && !ctx.geometric) return;
    const straight = ctx.opt.straight ?? 1;
    for (const edge of ctx.g.edges) {
      if (edge.line && edge.line !== edge.capAxis) {
        const worst = Math.max(...bodyPoints(ctx, edge).map((p) => distanceToLine(p, edge.line)));
        if (worst > Math.max(1.5 * straight, 0.1 * edge.radius)) edge.line = null;
      }
      const r = edge.radius;
      edge.wallRuns = wallRuns(ctx, edge.pts, r);
      edge.runPoints = edge.pts.map(V.copy);
      const total = polylineLength(edge.pts);
      const first = edge.wallRuns[0];
      const last = edge.wallRuns[edge.wallRuns.length - 1];
      edge.portLines = [null, null];
      if (first && first.s0 <= 3 * r && distanceToLine(edge.pts[0], first.line) <= 0.5 * r) edge.portLines[0] = first.line;
      if (last && total - last.s1 <= 3 * r && distanceToLine(edge.pts[edge.pts.length - 1], last.line) <= 0.5 * r) {
        edge.portLines[1] = last.line;
      }
      if (!edge.line && edge.a !== edge.b) {
        const bothJunctions = degreeOf(ctx, edge.a) >= 3 && degreeOf(ctx, edge.b) >= 3;
        for (const run of edge.wallRuns) {
          if (run.s1 - run.s0 <= 0.4 * total) continue;
          if (edge.pts.some((p) => distanceToLine(p, run.line) > 1.3 * edge.radius)) continue;
          const endsOn = [edge.pts[0], edge.pts[edge.pts.length - 1]].every((p) => distanceToLine(p, run.line) <= 0.3 * edge.radius);
          if (bothJunctions || endsOn) {
            edge.line = run.line;
            break;
          }
        }
      }
    }
  }

  // Axis lines of a junction's ports, with their weights.
  function junctionAxes(ctx, node) {
    const straight = ctx.opt.straight ?? 1;
    const axes = [];
    for (const { edge, end } of ctx.inc.get(node.id)) {
      if (edge.a === edge.b) continue;
      if (edge.line) {
        axes.push({ c: edge.line.c, v: edge.line.v, weight: ctx.mixed ? 2 : 1 });
        continue;
      }
      const portLine = ctx.mixed && edge.portLines ? edge.portLines[end] : null;
      if (portLine) {
        axes.push({ c: portLine.c, v: portLine.v, weight: 2 });
        continue;
      }
      const axis = portAxis(edge, end, node.r);
      if (axis) axes.push({ c: axis.c, v: axis.v, weight: axis.rms < 1.5 * straight ? 0.8 : 0.25 });
    }
    if (!ctx.mixed) return axes;
    const heavy = axes.filter((a) => a.weight === 2);
    const notParallel = (list) => list.some((a, i) => list.some((b, j) => j > i && Math.abs(V.dot(a.v, b.v)) < 0.98));
    if (heavy.length >= 2 && notParallel(heavy)) return heavy;
    if (heavy.length === 1) {
      const others = axes.filter((a) => a !== heavy[0] && a.weight > 0.3 && Math.abs(V.dot(a.v, heavy[0].v)) < 0.98);
      others.sort((p, q) => q.weight - p.weight);
      return others.length ? [heavy[0], others[0]] : [];
    }
    return axes;
  }

  function solveNodes(ctx) {
    const { raster, opt, stats } = ctx;
    const straight = opt.straight ?? 1;
    const original = new Map(ctx.g.nodes.map((n) => [n.id, V.copy(n.p)]));
    for (const node of ctx.g.nodes) {
      const list = ctx.inc.get(node.id);
      if (list.length === 1) {
        const { edge, end } = list[0];
        const line = ctx.mixed ? (edge.portLines && edge.portLines[end]) || edge.line : edge.line;
        if (!line) continue;
        const q = projectOnLine(node.p, line);
        if (!raster.inside(q)) continue;
        if (ctx.mixed && V.dist(q, node.p) > 0.25 * edge.radius) continue;
        node.p = q;
      } else if (list.length >= 3 && opt.junction && !node.crossing) {
        const axes = junctionAxes(ctx, node);
        if (axes.length < 2) continue;
        const meet = meetLines(axes, 1e-6);
        const r = node.r;
        const reach = Math.max(3, r * (ctx.mixed ? 2.8 : 1.6));
        if (meet && V.dist(meet.p, node.p) <= reach && raster.inside(meet.p) && meet.rms < Math.max(2 * straight, 0.24 * r)) {
          node.p = meet.p;
          stats.solved++;
        } else {
          stats.rejected++;
        }
      }
    }
    for (const edge of ctx.g.edges) reshapeEdge(ctx, edge, original);
  }

  function reshapeEdge(ctx, edge, original) {
    const straight = ctx.opt.straight ?? 1;
    const a = ctx.nodes.get(edge.a);
    const b = ctx.nodes.get(edge.b);
    if (edge.a !== edge.b && edge.line && distanceToLine(a.p, edge.line) <= 3 * straight && distanceToLine(b.p, edge.line) <= 3 * straight) {
      edge.linear = true;
      edge.pts = [V.copy(a.p), V.copy(b.p)];
      return;
    }
    const pts = edge.pts;
    const s = arcLengths(pts);
    const L = s[s.length - 1];
    const r = edge.radius;
    const geometricEdge = ctx.geometric || (ctx.mixed && edge.line);
    if (!geometricEdge) {
      const reach = Math.min(0.4 * L, 2 * r);
      const da = V.sub(a.p, original.get(a.id) ?? pts[0]);
      const db = V.sub(b.p, original.get(b.id) ?? pts[pts.length - 1]);
      for (let i = 0; i < pts.length; i++) {
        const fa = s[i] < reach ? (1 - s[i] / reach) ** 2 : 0;
        const fb = L - s[i] < reach ? (1 - (L - s[i]) / reach) ** 2 : 0;
        pts[i] = { x: pts[i].x + da.x * fa + db.x * fb, y: pts[i].y + da.y * fa + db.y * fb };
      }
      pts[0] = V.copy(a.p);
      pts[pts.length - 1] = V.copy(b.p);
      return;
    }
    const reach = Math.min(0.38 * L, 1.35 * r);
    const junctionA = degreeOf(ctx, a.id) >= 3;
    const junctionB = degreeOf(ctx, b.id) >= 3;
    let kept = pts.filter((p, i) => !(junctionA && s[i] < reach && i > 0) && !(junctionB && L - s[i] < reach && i < pts.length - 1));
    if (kept.length < 2) kept = [pts[0], pts[pts.length - 1]];
    kept[0] = V.copy(a.p);
    kept[kept.length - 1] = V.copy(b.p);
    edge.pts = kept;
  }

  // Straight strokes that run on through a junction bridge: the bridge between two junctions
  // becomes the route over the restored apex (or a flat cap) where the two continued axes meet.
  function continueStraightStrokes(ctx) {
    const { raster, opt, stats } = ctx;
    if ((!ctx.geometric && !ctx.mixed) || opt.continuation === false) return;
    const straight = opt.straight ?? 1;
    for (const edge of [...ctx.g.edges]) {
      if (edge.linear || edge.piecewise || edge.a === edge.b) continue;
      if (degreeOf(ctx, edge.a) < 3 || degreeOf(ctx, edge.b) < 3) continue;
      const L = polylineLength(edge.pts);
      const r = edge.radius;
      if (L < 4 * r) continue;
      const ends = [];
      for (const end of [0, 1]) {
        const node = ctx.nodes.get(end === 0 ? edge.a : edge.b);
        const own = portAxis(edge, end, node.r, 1.25, 3.5);
        if (!own) break;
        let best = null;
        for (const port of ctx.inc.get(node.id)) {
          if (port.edge === edge || port.edge.a === port.edge.b) continue;
          const axis = portAxis(port.edge, port.end, node.r, 0.2, 3.5);
          if (!axis) continue;
          const d = V.dot(axis.v, own.v);
          if (d < -0.965 && (!best || d < best.d)) best = { d, axis, port };
        }
        if (!best) break;
        const dir = V.unit(V.sub(own.v, best.axis.v));
        ends.push({ node, dir, port: best.port, axis: best.axis });
      }
      if (ends.length !== 2) continue;
      const [ea, eb] = ends;
      const apex = lineCrossing(ea.node.p, ea.dir, eb.node.p, eb.dir);
      if (!apex || !raster.inside(apex) || raster.dfAt(apex) < 0.1 * r) continue;
      if (V.dot(V.sub(apex, ea.node.p), ea.dir) < 1.3 * r || V.dot(V.sub(apex, eb.node.p), eb.dir) < 1.3 * r) continue;
      const cap = truncatedApex(ctx, apex, ea, eb, r, straight);
      const route = [V.copy(ea.node.p), ...(cap ? cap : [apex]), V.copy(eb.node.p)];
      const routeLength = polylineLength(route);
      if (routeLength < 0.7 * L || routeLength > 1.25 * L) continue;
      const dists = edge.pts.map((p) => routeDistance(p, route));
      if (quantile(dists, 0.7) > 0.24 * r || Math.max(...dists) > 1.4 * r) continue;
      if (!route.every((p, i) => i === 0 || raster.segmentInside(route[i - 1], p, 80))) continue;
      // The opposite ports must be straight strokes ending in terminals on their axes.
      const legs = [];
      for (const e of ends) {
        const leg = e.port.edge;
        const far = e.port.end === 0 ? leg.b : leg.a;
        if (degreeOf(ctx, far) !== 1) break;
        const terminal = ctx.nodes.get(far);
        const onAxis = projectOnLine(terminal.p, { c: e.node.p, v: e.dir });
        if (V.dist(onAxis, terminal.p) > 0.35 * r) break;
        legs.push({ leg, terminal, onAxis });
      }
      if (legs.length !== 2) continue;
      for (const { leg, terminal, onAxis } of legs) {
        terminal.p = onAxis;
        leg.linear = true;
        leg.pts = [V.copy(ctx.nodes.get(leg.a).p), V.copy(ctx.nodes.get(leg.b).p)];
      }
      edge.pts = route;
      edge.piecewise = true;
      edge.restoredApex = true;
      if (cap) edge.flatCap = true;
      stats.continued++;
    }
  }

  function routeDistance(p, route) {
    let best = Infinity;
    for (let i = 1; i < route.length; i++) best = Math.min(best, E.segmentDistance(p, route[i - 1], route[i]));
    return best;
  }

  // A flat-topped apex: the two cap corners, or null when the top is pointed.
  function truncatedApex(ctx, apex, ea, eb, r, straight) {
    const { raster } = ctx;
    const upSum = V.add(ea.dir, eb.dir);
    if (V.len(upSum) < 0.45) return null;
    const up = V.unit(upSum);
    const max = Math.max(12, 4 * r);
    const outer = raster.ray(apex, up, max);
    const inner = raster.ray(apex, V.mul(up, -1), max);
    if (outer === null || inner === null || inner - outer < 0.3 * r) return null;
    const mid = V.add(apex, V.mul(up, (outer - inner) / 2));
    const across = V.perp(up);
    const ca = lineCrossing(mid, across, ea.node.p, ea.dir);
    const cb = lineCrossing(mid, across, eb.node.p, eb.dir);
    if (!ca || !cb) return null;
    const gap = V.dist(ca, cb);
    if (gap < 0.75 * r || gap > 1.55 * r) return null;
    const tops = [ca, mid, cb].map((p) => raster.ray(p, up, max));
    if (tops.some((t) => t === null)) return null;
    const heights = tops.map((t, i) => V.dot(V.sub(V.add([ca, mid, cb][i], V.mul(up, t)), mid), up));
    if (Math.max(...heights) - Math.min(...heights) > Math.max(2, 3 * straight)) return null;
    if (!raster.segmentInside(ca, cb, 40)) return null;
    // Order the corners from the first end's side.
    return V.dist(ca, ea.node.p) <= V.dist(cb, ea.node.p) ? [ca, cb] : [cb, ca];
  }

  // Mixed profile: a stroke from a junction to a terminal whose last straight run meets a
  // neighbouring straight port at nearly a right angle becomes an elbow of two legs.
  function mixedTerminalElbows(ctx) {
    if (!ctx.mixed) return;
    const { raster } = ctx;
    for (const edge of ctx.g.edges) {
      if (edge.linear || edge.piecewise || edge.a === edge.b || !edge.wallRuns || !edge.wallRuns.length) continue;
      let junctionEnd = -1;
      if (degreeOf(ctx, edge.a) >= 3 && degreeOf(ctx, edge.b) === 1) junctionEnd = 0;
      else if (degreeOf(ctx, edge.b) >= 3 && degreeOf(ctx, edge.a) === 1) junctionEnd = 1;
      if (junctionEnd < 0) continue;
      const junction = ctx.nodes.get(junctionEnd === 0 ? edge.a : edge.b);
      const terminal = ctx.nodes.get(junctionEnd === 0 ? edge.b : edge.a);
      const run = junctionEnd === 0 ? edge.wallRuns[edge.wallRuns.length - 1] : edge.wallRuns[0];
      for (const port of ctx.inc.get(junction.id)) {
        if (port.edge === edge) continue;
        const line = port.edge.line || (port.edge.portLines && port.edge.portLines[port.end]);
        if (!line || Math.abs(V.dot(line.v, run.line.v)) >= 0.3) continue;
        const x = lineCrossing(run.line.c, run.line.v, line.c, line.v);
        if (!x || V.dist(x, junction.p) > 2.5 * edge.radius || !raster.inside(x)) continue;
        if (distanceToLine(terminal.p, run.line) > 1 || V.dist(terminal.p, x) < edge.radius) continue;
        if (!raster.segmentInside(junction.p, x, 40) || !raster.segmentInside(x, terminal.p, 40)) continue;
        edge.pts = junctionEnd === 0 ? [V.copy(junction.p), x, V.copy(terminal.p)] : [V.copy(terminal.p), x, V.copy(junction.p)];
        edge.piecewise = true;
        break;
      }
    }
  }

  Object.assign(E, {
    midpoint,
    refine,
    repairProjectionFolds,
    wallRuns,
    mixedAxes,
    solveNodes,
    continueStraightStrokes,
    mixedTerminalElbows,
    routeDistance,
    truncatedApex,
    reshapeEdge,
    degreeOf,
    tangentAt,
  });
})(typeof self !== 'undefined' ? self : globalThis);
