// Centreline engine: what happens at the ends of the strokes. Curved ports get tangents
// measured outside the junction disk and a smooth lead into the node; serif bars become two
// straight arms.
(function installCenterlinePorts(global) {
  'use strict';

  const E = global.BrennholtCenterlineEngine;
  const { V, arcLengths, pointAtLength, lineCrossing } = E;
  const { portAxis, portPoints, bestPairing, degreeOf, tangentAt } = E;

  // Solves the 3 × 3 system m · x = b (Cramer's rule); null when singular.
  function solve3(m, b) {
    const det = (q) =>
      q[0][0] * (q[1][1] * q[2][2] - q[1][2] * q[2][1]) -
      q[0][1] * (q[1][0] * q[2][2] - q[1][2] * q[2][0]) +
      q[0][2] * (q[1][0] * q[2][1] - q[1][1] * q[2][0]);
    const d = det(m);
    if (Math.abs(d) < 1e-12) return null;
    return [0, 1, 2].map((k) => det(m.map((row, i) => row.map((v, j) => (j === k ? b[i] : v)))) / d);
  }

  function rotateTowards(v, target, maxAngle) {
    const angle = Math.atan2(V.cross(target, v), V.dot(target, v));
    if (Math.abs(angle) <= maxAngle) return v;
    const a = Math.atan2(target.y, target.x) + Math.sign(angle) * maxAngle;
    return { x: Math.cos(a), y: Math.sin(a) };
  }

  // The direction of a port measured outside the junction disk: a weighted quadratic fit of
  // the port points, or the chord when that fails or turns too far.
  function portTangent(edge, end, node, r) {
    const pts = portPoints(edge, end);
    const s = arcLengths(pts);
    const L = s[s.length - 1];
    const chordPoint = pointAtLength(pts, Math.min(0.3 * L, 2.7 * r));
    const chord = V.unit(V.sub(chordPoint, node.p));
    if (!chord.x && !chord.y) return null;
    const lo = Math.min(0.16 * L, 2.05 * r);
    const hi = Math.min(0.38 * L, 4.4 * r);
    const rows = [];
    for (let i = 0; i < pts.length; i++) if (s[i] >= lo && s[i] <= hi) rows.push(i);
    let dir = null;
    if (rows.length >= 4) {
      const m = [
        [0, 0, 0],
        [0, 0, 0],
        [0, 0, 0],
      ];
      const bx = [0, 0, 0];
      const by = [0, 0, 0];
      for (const i of rows) {
        const t = s[i];
        const w = 1 / (1 + (0.12 * t) / r);
        const basis = [1, t, t * t];
        for (let a = 0; a < 3; a++) {
          for (let b = 0; b < 3; b++) m[a][b] += w * basis[a] * basis[b];
          bx[a] += w * basis[a] * pts[i].x;
          by[a] += w * basis[a] * pts[i].y;
        }
      }
      const cx = solve3(m, bx);
      const cy = solve3(m, by);
      if (cx && cy) {
        const v = V.unit({ x: cx[1], y: cy[1] });
        if ((v.x || v.y) && V.dot(v, chord) >= 0.55) dir = rotateTowards(v, chord, 0.24 * Math.PI);
      }
    }
    return dir || chord;
  }

  function isCurvedPort(ctx, edge) {
    return !edge.linear && !edge.piecewise && !(ctx.mixed && edge.line);
  }

  function curveTangents(ctx) {
    if (ctx.geometric) return;
    for (const node of ctx.g.nodes) {
      const ports = ctx.inc.get(node.id);
      if (ports.length < 3) continue;
      const tangents = ports.map(({ edge, end }) => {
        if (edge.linear || edge.piecewise || edge.a === edge.b) return null;
        if (!portAxis(edge, end, node.r, 1.7, 4)) return null;
        return portTangent(edge, end, node, node.r);
      });
      ports.forEach(({ edge, end }, i) => {
        if (tangents[i]) edge[end === 0 ? 'tan0' : 'tan1'] = tangents[i];
      });
      // The most opposite pairs run straight on through the junction: one shared tangent.
      const withTangent = tangents.map((t, i) => (t ? i : -1)).filter((i) => i >= 0);
      let pairs = [];
      if (withTangent.length === 4) pairs = bestPairing(withTangent.map((i) => tangents[i])).map(([p, q]) => [withTangent[p], withTangent[q]]);
      else if (withTangent.length >= 2) {
        let best = null;
        for (const i of withTangent) for (const j of withTangent) if (i < j && (!best || V.dot(tangents[i], tangents[j]) < best.d)) best = { d: V.dot(tangents[i], tangents[j]), pair: [i, j] };
        pairs = [best.pair];
      }
      for (const [i, j] of pairs) {
        if (V.dot(tangents[i], tangents[j]) > -0.94) continue;
        const t = V.unit(V.sub(tangents[i], tangents[j]));
        const pi = ports[i];
        const pj = ports[j];
        pi.edge[pi.end === 0 ? 'tan0' : 'tan1'] = t;
        pj.edge[pj.end === 0 ? 'tan0' : 'tan1'] = V.mul(t, -1);
      }
    }
    for (const edge of ctx.g.edges) {
      if (edge.crossTan0) edge.tan0 = edge.crossTan0;
      if (edge.crossTan1) edge.tan1 = edge.crossTan1;
    }
  }

  function cubicPoint(p0, p1, p2, p3, t) {
    const u = 1 - t;
    return {
      x: u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
      y: u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y,
    };
  }

  // A curved port's first part becomes a cubic that leaves the node along its tangent.
  function patchCurvePorts(ctx) {
    if (ctx.geometric) return;
    const { raster } = ctx;
    for (const edge of ctx.g.edges) {
      for (const end of [0, 1]) {
        const tan = end === 0 ? edge.tan0 : edge.tan1;
        const nodeId = end === 0 ? edge.a : edge.b;
        if (!tan || degreeOf(ctx, nodeId) < 3 || !isCurvedPort(ctx, edge) || edge.a === edge.b) continue;
        const node = ctx.nodes.get(nodeId);
        const pts = portPoints(edge, end);
        const s = arcLengths(pts);
        const L = s[s.length - 1];
        for (const scale of [4, 3.3, 2.6, 2, 1.4]) {
          const target = Math.min(0.28 * L, edge.radius * scale);
          const k = s.findIndex((v) => v >= target);
          if (k <= 0) continue;
          const q = pts[k];
          const span = V.dist(node.p, q);
          if (span < 1e-6) continue;
          const local = V.unit(tangentAt(pts, k, 2));
          const p1 = V.add(node.p, V.mul(tan, 0.14 * span));
          const p2 = V.sub(q, V.mul(local, 0.38 * span));
          const samples = Math.max(12, Math.ceil(s[k]));
          let inside = true;
          for (let i = 0; i <= samples && inside; i++) inside = raster.inside(cubicPoint(node.p, p1, p2, q, i / samples));
          if (!inside) continue;
          const count = Math.max(2, Math.ceil(s[k] / (edge.step || 1)));
          const lead = [];
          for (let i = 0; i < count; i++) lead.push(cubicPoint(node.p, p1, p2, q, i / count));
          const next = [...lead, ...pts.slice(k)];
          edge.pts = end === 0 ? next : next.reverse();
          break;
        }
      }
    }
  }

  // Mixed profile: a bar with two thin free ends across a stem becomes two straight arms.
  function straightenSerifs(ctx) {
    if (!ctx.mixed) return;
    const { raster } = ctx;
    for (const node of ctx.g.nodes) {
      const ports = ctx.inc.get(node.id);
      if (ports.length !== 3) continue;
      const arms = [];
      let stem = null;
      for (const port of ports) {
        const far = port.end === 0 ? port.edge.b : port.edge.a;
        if (port.edge.a !== port.edge.b && degreeOf(ctx, far) === 1) arms.push({ ...port, terminal: ctx.nodes.get(far) });
        else stem = port;
      }
      if (arms.length !== 2 || !stem || stem.edge.a === stem.edge.b) continue;
      const r = stem.edge.radius;
      const [t1, t2] = arms.map((a) => a.terminal);
      if (V.dist(t1.p, t2.p) < 2 * r) continue;
      const stemAxis = portAxis(stem.edge, stem.end, node.r);
      if (!stemAxis) continue;
      const bar = V.unit(V.sub(t2.p, t1.p));
      if (Math.abs(V.dot(bar, stemAxis.v)) > 0.3) continue;
      if (raster.dfAt(t1.p) > 0.55 * r || raster.dfAt(t2.p) > 0.55 * r) continue;
      const x = lineCrossing(t1.p, bar, stemAxis.c, stemAxis.v);
      if (!x || V.dist(x, node.p) > 2 * r) continue;
      const along = V.dot(V.sub(x, t1.p), bar) / V.dist(t1.p, t2.p);
      if (along < 0.1 || along > 0.9) continue;
      if (!raster.segmentInside(t1.p, t2.p, 20)) continue;
      // A flat outer wall on the side away from the stem.
      const outward = V.dot(V.perp(bar), stemAxis.v) > 0 ? V.mul(V.perp(bar), -1) : V.perp(bar);
      const rays = [0.15, 0.3, 0.5, 0.7, 0.85].map((t) => raster.ray(V.lerp(t1.p, t2.p, t), outward, 5 * r));
      if (rays.some((t) => t === null) || Math.max(...rays) - Math.min(...rays) > Math.max(1.5, 0.12 * r)) continue;
      if (!raster.segmentInside(x, node.p, 20)) continue;
      node.p = x;
      node.serif = true;
      for (const arm of arms) {
        arm.edge.linear = true;
        arm.edge.serifArm = true;
        arm.edge.pts = arm.end === 0 ? [V.copy(x), V.copy(arm.terminal.p)] : [V.copy(arm.terminal.p), V.copy(x)];
      }
      const sp = stem.edge.pts;
      if (stem.end === 0) sp[0] = V.copy(x);
      else sp[sp.length - 1] = V.copy(x);
    }
  }

  Object.assign(E, { curveTangents, patchCurvePorts, straightenSerifs, cubicPoint, portTangent });
})(typeof self !== 'undefined' ? self : globalThis);
