// Centreline engine: topology cleaning of the skeleton graph. Removes what the raster made up
// (filled cycles, micro loops, spurs), merges split junctions and collapses split crossings.
// Every loop has a fixed pass limit, so no drawing can keep it running.
(function installCenterlineTopology(global) {
  'use strict';

  const E = global.BrennholtCenterlineEngine;
  const { V, robustLine, arcLengths, incidence, edgeLength, portPoints, mergeDegree2, meetLines } = E;

  const FILLED_CYCLE_PASSES = 30;
  const MICRO_LOOP_PASSES = 20;
  const SPUR_PASSES = 8;
  const JUNCTION_MERGE_PASSES = 1000;
  const CROSSING_PASSES = 40;

  // Axis of a port: a robust line over the port points between near·r and far·r along it (each
  // limited to 18 % and 72 % of the port's length), pointing away from the node; null with
  // fewer than `minPoints` points. A two-point port uses its chord when `chord` is set, a
  // straight or piecewise edge the chord of its first leg.
  function portAxis(edge, end, r, near = 1.2, far = 2.8, { minPoints = 4, chord = false } = {}) {
    const pts = portPoints(edge, end);
    if ((chord && pts.length === 2) || edge.linear || edge.piecewise) {
      const v = V.unit(V.sub(pts[1], pts[0]));
      return { c: V.lerp(pts[0], pts[1], 0.5), v, n: V.perp(v), rms: 0, max: 0, span: V.dist(pts[0], pts[1]) };
    }
    const s = arcLengths(pts);
    const length = s[s.length - 1];
    const lo = Math.min(near * r, 0.18 * length);
    const hi = Math.min(far * r, 0.72 * length);
    const chosen = pts.filter((p, i) => s[i] >= lo && s[i] <= hi);
    if (chosen.length < minPoints) return null;
    const line = robustLine(chosen);
    if (V.dot(line.v, V.sub(chosen[chosen.length - 1], pts[0])) < 0) {
      line.v = V.mul(line.v, -1);
      line.n = V.perp(line.v);
    }
    return line;
  }

  // Even-odd test of an integer pixel position against a closed polygon.
  function insidePolygon(x, y, poly) {
    let inside = false;
    for (let i = 0, j = poly.length - 1; i < poly.length; j = i++) {
      const a = poly[i];
      const b = poly[j];
      if (a.y > y !== b.y > y && x < ((b.x - a.x) * (y - a.y)) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
  }

  // Whether the polygon encloses only ink (every whole pixel position inside it is ink).
  function enclosesOnlyInk(poly, raster) {
    let x0 = Infinity;
    let y0 = Infinity;
    let x1 = -Infinity;
    let y1 = -Infinity;
    for (const p of poly) {
      x0 = Math.min(x0, p.x);
      y0 = Math.min(y0, p.y);
      x1 = Math.max(x1, p.x);
      y1 = Math.max(y1, p.y);
    }
    if ((x1 - x0) * (y1 - y0) > 40000) return false;
    for (let y = Math.ceil(y0); y <= y1; y++) {
      for (let x = Math.ceil(x0); x <= x1; x++) {
        if (!insidePolygon(x, y, poly)) continue;
        if (x < 0 || y < 0 || x >= raster.w || y >= raster.h || raster.mask[y * raster.w + x] < 0.5) return false;
      }
    }
    return true;
  }

  // Shortest path between two different nodes avoiding `skip`, no longer than `budget`: the
  // list of {edge, forward} steps and its cost, or null.
  function shortestPath(g, inc, from, to, skip, budget) {
    const dist = new Map([[from, 0]]);
    const back = new Map();
    const done = new Set();
    for (;;) {
      let best = null;
      for (const [id, d] of dist) if (!done.has(id) && (best === null || d < dist.get(best))) best = id;
      if (best === null || dist.get(best) > budget) return null;
      if (best === to) break;
      done.add(best);
      for (const { edge, end } of inc.get(best)) {
        if (edge === skip) continue;
        const other = end === 0 ? edge.b : edge.a;
        const d = dist.get(best) + edgeLength(edge);
        if (d <= budget && !done.has(other) && (!dist.has(other) || d < dist.get(other))) {
          dist.set(other, d);
          back.set(other, { edge, forward: end === 0, from: best });
        }
      }
    }
    const steps = [];
    for (let at = to; at !== from; at = back.get(at).from) steps.unshift(back.get(at));
    return { steps, cost: dist.get(to) };
  }

  function nodeMap(g) {
    return new Map(g.nodes.map((n) => [n.id, n]));
  }

  // Small cycles that enclose no background: an "O" whose hole closed up in the raster.
  function removeFilledCycles(g, raster) {
    let removed = 0;
    for (let pass = 0; pass < FILLED_CYCLE_PASSES; pass++) {
      const nodes = nodeMap(g);
      const inc = incidence(g);
      const ordered = [...g.edges].sort((p, q) => edgeLength(p) - edgeLength(q));
      let hit = null;
      for (const edge of ordered) {
        const length = edgeLength(edge);
        const r = Math.max(nodes.get(edge.a).r, nodes.get(edge.b).r);
        if (length > 6 * r) break;
        let poly = edge.pts;
        if (edge.a !== edge.b) {
          const path = shortestPath(g, inc, edge.b, edge.a, edge, 10 * r - length);
          if (!path || path.cost + length > 10 * r) continue;
          poly = [...edge.pts];
          for (const step of path.steps) poly.push(...(step.forward ? step.edge.pts : [...step.edge.pts].reverse()).slice(1));
        }
        if (enclosesOnlyInk(poly, raster)) {
          hit = edge;
          break;
        }
      }
      if (!hit) break;
      g.edges = g.edges.filter((e) => e !== hit);
      removed++;
      mergeDegree2(g);
    }
    return removed;
  }

  function boxDiagonal(pts) {
    let x0 = Infinity;
    let y0 = Infinity;
    let x1 = -Infinity;
    let y1 = -Infinity;
    for (const p of pts) {
      x0 = Math.min(x0, p.x);
      y0 = Math.min(y0, p.y);
      x1 = Math.max(x1, p.x);
      y1 = Math.max(y1, p.y);
    }
    return Math.hypot(x1 - x0, y1 - y0);
  }

  function removeMicroLoops(g, opt) {
    let removed = 0;
    const prune = opt.prune ?? 2;
    for (let pass = 0; pass < MICRO_LOOP_PASSES; pass++) {
      const nodes = nodeMap(g);
      const inc = incidence(g);
      const doomed = g.edges.filter((edge) => {
        if (edge.a !== edge.b) return false;
        let s = nodes.get(edge.a).r;
        for (const { edge: other, end } of inc.get(edge.a)) {
          if (other !== edge) s = Math.max(s, nodes.get(end === 0 ? other.b : other.a).r);
        }
        return edgeLength(edge) <= Math.max(4, s * Math.max(1.45, 1.25 * prune)) && boxDiagonal(edge.pts) <= Math.max(2, 1.1 * s);
      });
      if (!doomed.length) break;
      g.edges = g.edges.filter((e) => !doomed.includes(e));
      removed += doomed.length;
      mergeDegree2(g);
    }
    return removed;
  }

  // A real short stroke of the mixed profile: a flat cap and two parallel walls. Answers the
  // cap axis (a robust line pointing out of the terminal) or null.
  function shortCappedStroke(edge, terminalEnd, r, raster) {
    const length = edgeLength(edge);
    if (r < 2 || length < 0.6 * r) return null;
    const pts = portPoints(edge, terminalEnd); // from the terminal inward
    const s = arcLengths(pts);
    let near = pts.filter((p, i) => s[i] <= 0.8 * r);
    if (near.length < 5) near = pts.slice(0, Math.max(2, Math.ceil(pts.length * 0.65)));
    const fitted = robustLine([...near].reverse());
    if (!fitted || fitted.max > 0.3 * r) return null;
    const dir = V.unit(V.sub(pts[0], pts[Math.min(pts.length - 1, near.length - 1)]));
    const outward = V.dot(dir, fitted.v) >= 0 ? fitted.v : V.mul(fitted.v, -1);
    const across = V.perp(outward);
    const end = pts[0];
    const hits = [-0.4, 0, 0.4].map((k) => raster.ray(V.add(end, V.mul(across, k * r)), outward, 3 * r));
    if (hits.some((t) => t === null)) return null;
    if (Math.max(...hits) - Math.min(...hits) > Math.max(0.7, 0.12 * r)) return null;
    const cap = V.add(end, V.mul(outward, hits[1]));
    const widths = [];
    for (const back of [0.45, 0.8, 1.15]) {
      const q = V.sub(cap, V.mul(outward, back * r));
      const left = raster.ray(q, across, 2.5 * r);
      const right = raster.ray(q, V.mul(across, -1), 2.5 * r);
      if (left === null || right === null || Math.abs(left - right) > 0.35 * r) return null;
      widths.push(left + right);
    }
    if (Math.min(...widths) <= 1.4 * r || Math.max(...widths) - Math.min(...widths) >= Math.max(0.8, 0.15 * r)) return null;
    // The cap axis runs from the inner end to the terminal, like the edge's own direction.
    const v = terminalEnd === 0 ? V.mul(outward, -1) : outward;
    return { ...fitted, v, n: V.perp(v) };
  }

  function clean(g, raster, opt, stats) {
    const prune = opt.prune ?? 2;
    for (let pass = 0; pass < SPUR_PASSES; pass++) {
      const nodes = nodeMap(g);
      const inc = incidence(g);
      const degree = (id) => inc.get(id).length;
      const doomed = [];
      for (const edge of g.edges) {
        if (edge.a === edge.b) continue;
        let terminalEnd = -1;
        if (degree(edge.a) === 1 && degree(edge.b) >= 3) terminalEnd = 0;
        else if (degree(edge.b) === 1 && degree(edge.a) >= 3) terminalEnd = 1;
        if (terminalEnd < 0) continue;
        const junction = nodes.get(terminalEnd === 0 ? edge.b : edge.a);
        if (edgeLength(edge) >= prune * junction.r) continue;
        if (opt.mixed && !opt.geometric) {
          const terminal = nodes.get(terminalEnd === 0 ? edge.a : edge.b);
          const capAxis = shortCappedStroke(edge, terminalEnd, terminal.r, raster);
          if (capAxis) {
            edge.capAxis = capAxis;
            continue;
          }
        }
        doomed.push(edge);
      }
      if (!doomed.length) break;
      g.edges = g.edges.filter((e) => !doomed.includes(e));
      stats.pruned += doomed.length;
      mergeDegree2(g);
    }
    if (opt.junction) {
      for (let pass = 0; pass < JUNCTION_MERGE_PASSES; pass++) {
        const nodes = nodeMap(g);
        const inc = incidence(g);
        const degree = (id) => inc.get(id).length;
        const edge = g.edges.find((e) => {
          if (e.a === e.b || degree(e.a) < 3 || degree(e.b) < 3) return false;
          const limit = (opt.merge ?? 0.8) * Math.min(nodes.get(e.a).r, nodes.get(e.b).r);
          if (edgeLength(e) > limit) return false;
          return !g.edges.some((o) => o !== e && ((o.a === e.a && o.b === e.b) || (o.a === e.b && o.b === e.a)));
        });
        if (!edge) break;
        contract(g, nodes, edge, V.lerp(nodes.get(edge.a).p, nodes.get(edge.b).p, 0.5));
        stats.merged++;
      }
    }
  }

  // Joins the two end nodes of `edge` into its first node at `point`, dropping the edge.
  function contract(g, nodes, edge, point) {
    const keep = nodes.get(edge.a);
    const gone = nodes.get(edge.b);
    keep.p = V.copy(point);
    keep.r = Math.max(keep.r, gone.r);
    g.edges = g.edges.filter((e) => e !== edge);
    for (const e of g.edges) {
      if (e.a === gone.id) e.a = keep.id;
      if (e.b === gone.id) e.b = keep.id;
      if (e.a === keep.id) e.pts[0] = V.copy(point);
      if (e.b === keep.id) e.pts[e.pts.length - 1] = V.copy(point);
    }
    g.nodes = g.nodes.filter((n) => n !== gone);
    return keep;
  }

  // The pairing of four directions with the least sum of dot products.
  function bestPairing(dirs) {
    const pairings = [
      [
        [0, 1],
        [2, 3],
      ],
      [
        [0, 2],
        [1, 3],
      ],
      [
        [0, 3],
        [1, 2],
      ],
    ];
    let best = null;
    for (const pairing of pairings) {
      const sum = pairing.reduce((acc, [i, j]) => acc + V.dot(dirs[i], dirs[j]), 0);
      if (!best || sum < best.sum) best = { pairing, sum };
    }
    return best.pairing;
  }

  // The crossing of the diagonals of the four concave contour corners between the arms.
  function diamondCentre(point, dirs, r, raster) {
    const order = dirs.map((d, i) => ({ d, a: Math.atan2(d.y, d.x), i })).sort((p, q) => p.a - q.a);
    const corners = [];
    for (let k = 0; k < 4; k++) {
      const bis = V.add(order[k].d, order[(k + 1) % 4].d);
      if (V.len(bis) < 0.25) return null;
      const u = V.unit(bis);
      const t = raster.ray(point, u, 3.2 * r);
      if (t === null || t < 0.18 * r || t > 2.8 * r) return null;
      corners.push(V.add(point, V.mul(u, t)));
    }
    const [c0, c1, c2, c3] = corners;
    const u = V.sub(c2, c0);
    const v = V.sub(c3, c1);
    const den = V.cross(u, v);
    if (Math.abs(den) < 1e-9) return null;
    const t = V.cross(V.sub(c1, c0), v) / den;
    const s = V.cross(V.sub(c1, c0), u) / den;
    const lu = V.len(u);
    const lv = V.len(v);
    if (lu < 0.7 * r || lu > 5 * r || lv < 0.7 * r || lv > 5 * r) return null;
    if (t < 0.12 || t > 0.88 || s < 0.12 || s > 0.88) return null;
    const q = V.add(c0, V.mul(u, t));
    if (!raster.inside(q) || V.dist(q, point) > 1.25 * r) return null;
    return q;
  }

  // Two junctions of degree 3 joined by a short edge, whose four arms pair off into two
  // straight strokes, become one crossing node.
  function collapseCrossings(g, raster, opt) {
    if (opt.geometric || !opt.junction || opt.crossings === false) return 0;
    let count = 0;
    for (let pass = 0; pass < CROSSING_PASSES; pass++) {
      const nodes = nodeMap(g);
      const inc = incidence(g);
      let done = false;
      for (const edge of g.edges) {
        if (edge.a === edge.b) continue;
        const na = nodes.get(edge.a);
        const nb = nodes.get(edge.b);
        if (inc.get(na.id).length !== 3 || inc.get(nb.id).length !== 3) continue;
        const r = Math.min(na.r, nb.r);
        if (edgeLength(edge) > 3.8 * r) continue;
        const ports = [...inc.get(na.id), ...inc.get(nb.id)].filter((p) => p.edge !== edge);
        if (ports.length !== 4 || ports.some((p) => p.edge.a === p.edge.b)) continue;
        const axes = ports.map((p) => portAxis(p.edge, p.end, r, 1.1, 3.2, { minPoints: 2, chord: true }));
        if (axes.some((a) => !a || a.rms > 0.22 * r)) continue;
        const dirs = axes.map((a) => a.v);
        const pairing = bestPairing(dirs);
        if (pairing.some(([i, j]) => V.dot(dirs[i], dirs[j]) > -0.65)) continue;
        const meet = meetLines(axes, 0.015);
        if (!meet || !raster.inside(meet.p)) continue;
        if (V.dist(meet.p, na.p) > 3 * r || V.dist(meet.p, nb.p) > 3 * r || meet.rms > 0.38 * r) continue;
        let point = meet.p;
        const centre = diamondCentre(point, dirs, r, raster);
        if (centre) point = V.lerp(point, centre, 0.82);
        const keep = contract(g, nodes, edge, point);
        keep.crossing = true;
        for (const [i, j] of pairing) {
          const t = V.unit(V.sub(dirs[i], dirs[j]));
          for (const [k, sign] of [
            [i, 1],
            [j, -1],
          ]) {
            const port = ports[k];
            port.edge[port.end === 0 ? 'crossTan0' : 'crossTan1'] = V.mul(t, sign);
          }
        }
        count++;
        done = true;
        break;
      }
      if (!done) break;
    }
    return count;
  }

  Object.assign(E, { portAxis, removeFilledCycles, removeMicroLoops, clean, collapseCrossings, contract, bestPairing, nodeMap });
})(typeof self !== 'undefined' ? self : globalThis);
