// Centreline engine: sharp corners of straight strokes. Where two straight strokes meet at an
// acute corner the skeleton keeps a branch into the corner's tip; that branch is dropped and the
// strokes meet where their axes cross. In the geometric profile a chain of 2 to 4 straight runs
// becomes a polyline through its corners: the axes' crossing, a truncated apex, or a flat
// stroke corner one radius inside the end wall.
(function installCenterlineCorners(global) {
  'use strict';

  const E = global.BrennholtCenterlineEngine;
  const { V, arcLengths, polylineLength, pointAtLength, robustLine, rdpIndices, quantile, lineCrossing, distanceToLine } = E;
  const { degreeOf, routeDistance, truncatedApex, incidence, portPoints, nodeMap } = E;

  // The straight axis of a port, pointing away from its node: the edge's line or, in the mixed
  // profile, the wall run at that end, else a straight port axis outside the junction's bend;
  // null for a curved port.
  function straightAxis(ctx, edge, end, node) {
    let line = edge.line || (ctx.mixed && edge.portLines ? edge.portLines[end] : null);
    if (!line) {
      const axis = E.portAxis(edge, end, node.r, 1.25, 3.5);
      if (!axis || axis.rms >= (ctx.opt.straight ?? 1)) return null;
      return { c: axis.c, v: axis.v };
    }
    const pts = portPoints(edge, end);
    const away = V.sub(pointAtLength(pts, Math.min(0.5 * polylineLength(pts), 4 * edge.radius)), pts[0]);
    return { c: line.c, v: V.dot(line.v, away) >= 0 ? line.v : V.mul(line.v, -1) };
  }

  // A junction of degree 3 whose branch to a terminal runs into the tip of the acute corner
  // between its two other, straight ports: {node, spur, ports, corner}, or null.
  function cornerSpur(ctx, node) {
    const { raster } = ctx;
    const ports = ctx.inc.get(node.id);
    if (ports.length !== 3 || node.crossing || ports.some((p) => p.edge.a === p.edge.b)) return null;
    for (const spur of ports) {
      const far = spur.end === 0 ? spur.edge.b : spur.edge.a;
      if (degreeOf(ctx, far) !== 1) continue;
      const [p, q] = ports.filter((port) => port !== spur);
      if (p.edge === q.edge) continue;
      const ap = straightAxis(ctx, p.edge, p.end, node);
      const aq = straightAxis(ctx, q.edge, q.end, node);
      if (!ap || !aq) continue;
      const cos = V.dot(ap.v, aq.v);
      if (cos < 0.2) continue;
      const corner = lineCrossing(ap.c, ap.v, aq.c, aq.v, 0.2);
      const r = Math.min(p.edge.radius, q.edge.radius);
      if (!corner || !raster.inside(corner) || raster.dfAt(corner) < 0.5 * r) continue;
      // The tip of a sharp corner lies r / sin(half angle) beyond the crossing; the branch ends
      // inside that wedge, the outline closes it there, and every branch point keeps to the
      // bisector. A real third stroke runs on far beyond.
      const up = V.unit(V.mul(V.add(ap.v, aq.v), -1));
      const tip = r / Math.sqrt((1 - cos) / 2);
      const terminal = ctx.nodes.get(far);
      const beyond = V.dot(V.sub(terminal.p, corner), up);
      if (beyond < -r || beyond > 1.25 * tip || raster.ray(corner, up, 1.5 * tip) === null) continue;
      if (spur.edge.pts.some((pt) => Math.abs(V.cross(V.sub(pt, corner), up)) > r)) continue;
      return { node, spur: spur.edge, ports: [p, q], corner };
    }
    return null;
  }

  // The edge's end at a moved corner node: the points the old junction bent are dropped and
  // the chain runs straight into the corner.
  function runIntoCorner(edge, end, from, corner) {
    const pts = portPoints(edge, end);
    const reach = V.dist(from, corner) + 1.35 * edge.radius;
    let k = 1;
    while (k < pts.length - 1 && V.dist(pts[k], from) <= reach) k++;
    const kept = [V.copy(corner), ...pts.slice(k)];
    edge.pts = end === 0 ? kept : kept.reverse();
  }

  // Joins the two edges of a node left with two ports into one edge through it; two straight
  // edges give a piecewise one.
  function joinThrough(ctx, node) {
    const [first, second] = ctx.inc.get(node.id);
    const into = first.end === 1 ? first.edge.pts : [...first.edge.pts].reverse();
    const out = second.end === 0 ? second.edge.pts : [...second.edge.pts].reverse();
    const straight = (e) => e.linear || e.piecewise;
    const edge = {
      a: first.end === 1 ? first.edge.a : first.edge.b,
      b: second.end === 0 ? second.edge.b : second.edge.a,
      pts: [...into, ...out.slice(1)],
      radius: Math.min(first.edge.radius, second.edge.radius),
      step: Math.min(first.edge.step || 1, second.edge.step || 1),
      closedRing: false,
    };
    if (straight(first.edge) && straight(second.edge)) edge.piecewise = true;
    else if (ctx.mixed) {
      edge.wallRuns = E.wallRuns(ctx, edge.pts, edge.radius);
      edge.runPoints = edge.pts.map(V.copy);
      edge.portLines = [null, null];
    }
    ctx.g.edges = ctx.g.edges.filter((e) => e !== first.edge && e !== second.edge);
    ctx.g.edges.push(edge);
    ctx.g.nodes = ctx.g.nodes.filter((n) => n !== node);
  }

  // Geometric and mixed profiles: branches into the tips of acute corners are dropped and the
  // corner's strokes meet at their axes' crossing.
  function dropCornerSpurs(ctx) {
    if (!ctx.geometric && !ctx.mixed) return;
    const straight = ctx.opt.straight ?? 1;
    const found = ctx.g.nodes.map((node) => cornerSpur(ctx, node)).filter(Boolean);
    if (!found.length) return;
    const spurs = new Set(found.map((f) => f.spur));
    ctx.g.edges = ctx.g.edges.filter((e) => !spurs.has(e));
    const moves = [];
    for (const f of found) {
      moves.push({ f, from: V.copy(f.node.p) });
      f.node.p = V.copy(f.corner);
      ctx.stats.pruned++;
    }
    ctx.inc = incidence(ctx.g);
    for (const { f, from } of moves) {
      for (const port of f.ports) if (!port.edge.linear) runIntoCorner(port.edge, port.end, from, f.corner);
    }
    // Edges whose both ends now sit on their axis become straight.
    for (const edge of new Set(found.flatMap((f) => f.ports.map((p) => p.edge)))) {
      const a = ctx.nodes.get(edge.a).p;
      const b = ctx.nodes.get(edge.b).p;
      if (edge.linear || (edge.line && distanceToLine(a, edge.line) <= 3 * straight && distanceToLine(b, edge.line) <= 3 * straight)) {
        edge.linear = true;
        edge.pts = [V.copy(a), V.copy(b)];
      } else {
        edge.pts[0] = V.copy(a);
        edge.pts[edge.pts.length - 1] = V.copy(b);
      }
    }
    for (const { node } of found) {
      const ports = ctx.inc.get(node.id);
      if (ports.length === 2 && ports[0].edge !== ports[1].edge) {
        joinThrough(ctx, node);
        ctx.inc = incidence(ctx.g);
      }
    }
    ctx.nodes = nodeMap(ctx.g);
  }

  // The corners of a flat stroke turn between two runs that head back against each other: a
  // cap parallel to the end wall ahead of the turn, one radius inside it, and its crossings
  // with both axes; null when the end wall is not flat or the corners do not fit.
  function flatCorner(ctx, prev, next, pts, radius) {
    const { raster, opt } = ctx;
    const straight = opt.straight ?? 1;
    const upSum = V.sub(prev.line.v, next.line.v);
    if (V.len(upSum) < 0.45) return null;
    const up = V.unit(upSum);
    let turn = pts[prev.to];
    for (let i = prev.to; i <= next.from; i++) if (V.dot(pts[i], up) > V.dot(turn, up)) turn = pts[i];
    const across = V.perp(up);
    const max = Math.max(12, 4 * radius);
    const hits = [-0.6, 0, 0.6].map((k) => {
      const from = V.add(turn, V.mul(across, k * radius));
      const t = raster.ray(from, up, max);
      return t === null ? null : V.add(from, V.mul(up, t));
    });
    if (hits.some((h) => !h)) return null;
    const wall = V.unit(V.sub(hits[2], hits[0]));
    if (E.segmentDistance(hits[1], hits[0], hits[2]) > Math.max(2, 3 * straight)) return null;
    let inward = V.perp(wall);
    if (V.dot(inward, up) > 0) inward = V.mul(inward, -1);
    const capPoint = V.add(hits[1], V.mul(inward, radius));
    const c1 = lineCrossing(prev.line.c, prev.line.v, capPoint, wall);
    const c2 = lineCrossing(capPoint, wall, next.line.c, next.line.v);
    if (!c1 || !c2) return null;
    const gap = V.dist(c1, c2);
    if (gap < 0.25 * radius || gap > 2 * radius) return null;
    if (routeDistance(c1, pts) > 3 * radius || routeDistance(c2, pts) > 3 * radius) return null;
    return [c1, c2];
  }

  // Geometric profile: a chain of 2 to 4 straight runs joined at sharp corners becomes a
  // straight polyline through the corners.
  function straightenCorners(ctx, edge) {
    if (!ctx.geometric || edge.linear || edge.piecewise || edge.a === edge.b || edge.pts.length < 10) return;
    const { raster, opt } = ctx;
    const straight = opt.straight ?? 1;
    const radius = edge.radius;
    const pts = edge.pts;
    const L = polylineLength(pts);
    const cuts = rdpIndices(pts, Math.max(2 * straight, 0.5 * radius));
    const runs = [];
    let covered = 0;
    for (let k = 1; k < cuts.length; k++) {
      const piece = pts.slice(cuts[k - 1], cuts[k] + 1);
      const length = polylineLength(piece);
      if (length <= 1.8 * radius) continue;
      const s = arcLengths(piece);
      const middle = piece.filter((p, i) => s[i] >= 0.25 * length && s[i] <= 0.72 * length);
      if (middle.length < 2) continue;
      const line = robustLine(middle);
      if (line.rms >= straight || line.max >= 3 * straight) continue;
      runs.push({ line, from: cuts[k - 1], to: cuts[k] });
      covered += length;
    }
    if (runs.length < 2 || runs.length > 4 || covered < 0.7 * L) return;
    const two = runs.length === 2;
    const route = [V.copy(pts[0])];
    let flat = false;
    for (let k = 1; k < runs.length; k++) {
      const prev = runs[k - 1];
      const next = runs[k];
      const u = prev.line.v;
      const v = next.line.v;
      let corner = null;
      if (Math.abs(V.cross(u, v)) >= 0.4) {
        const x = lineCrossing(prev.line.c, u, next.line.c, v);
        if (x && raster.inside(x) && routeDistance(x, pts) <= (two ? 1.8 : 1.25) * radius) corner = [x];
      }
      if (!corner && V.dot(u, v) <= -0.6) {
        corner = flatCorner(ctx, prev, next, pts, radius);
        if (corner) flat = true;
      }
      if (!corner) return;
      route.push(...corner);
    }
    route.push(V.copy(pts[pts.length - 1]));
    // A two-run corner under a flat top becomes a truncated apex.
    if (two && !flat) {
      const cap = truncatedApex(ctx, route[1], { node: { p: route[0] }, dir: runs[0].line.v }, { node: { p: route[2] }, dir: V.mul(runs[1].line.v, -1) }, radius, straight);
      if (cap) {
        route.splice(1, 1, ...cap);
        flat = true;
      }
    }
    const dists = pts.map((p) => routeDistance(p, route));
    if (quantile(dists, 0.7) > 0.2 * radius || Math.max(...dists) > (two || flat ? 1.25 : 0.7) * radius) return;
    for (let i = 1; i < route.length; i++) if (!raster.segmentInside(route[i - 1], route[i], 41)) return;
    edge.pts = route;
    edge.piecewise = true;
    if (flat) edge.flatCap = true;
  }

  Object.assign(E, { dropCornerSpurs, straightenCorners });
})(typeof self !== 'undefined' ? self : globalThis);
