// Centreline engine: `createNeonEngine().run({mask, w, h, opt})`. Runs the stages of the other
// engine files on one mask, shape by shape: separate shapes get their own raster window, and
// repeated shapes share the best of their constructions.
(function installCenterlineEngine(global) {
  'use strict';

  const E = global.BrennholtCenterlineEngine;
  const { V, INK, distanceField, thin, graph, makeRaster, topology, mergeDegree2, incidence, nodeMap } = E;

  const WINDOW_MARGIN = 6;
  const DESCRIPTOR = 24;
  const now = () => (typeof performance !== 'undefined' ? performance.now() : Date.now());

  function emptyStats() {
    return {
      components: 0,
      cycles: 0,
      endpoints: 0,
      junctions: 0,
      before: { components: 0, cycles: 0, endpoints: 0, junctions: 0 },
      pruned: 0,
      merged: 0,
      solved: 0,
      rejected: 0,
      filledCycles: 0,
      microLoops: 0,
      crossings: 0,
      continued: 0,
      iterations: 0,
      thinning: '',
      fallback: false,
      pixels: 0,
      segments: 0,
      cubics: 0,
      outside: 0,
      ms: 0,
    };
  }

  function edgeSegments(ctx, edge) {
    const { raster, opt } = ctx;
    const pts = edge.pts;
    if (edge.piecewise) return pts.slice(1).map((p, i) => E.lineSegment(pts[i], p));
    if (edge.linear) return [E.lineSegment(pts[0], pts[pts.length - 1])];
    let segs;
    if (opt.bezier) {
      const closed = edge.closedRing;
      const strong = ctx.geometric || ctx.mixed;
      let smooth = E.smoothCurve(closed ? pts.slice(0, -1) : pts, edge.radius, strong, closed);
      if (closed) {
        smooth.push(V.copy(smooth[0]));
        ctx.nodes.get(edge.a).p = V.copy(smooth[0]);
      } else {
        smooth[0] = V.copy(pts[0]);
        smooth[smooth.length - 1] = V.copy(pts[pts.length - 1]);
      }
      if (smooth.length < 2) smooth = pts;
      edge.pts = smooth;
      if (strong && !closed) segs = E.fitMixed(ctx, edge, smooth, opt.curve ?? 2);
      else {
        const eps = edge.refinementFoldRemoved ? Math.max(opt.curve ?? 2, 0.12 * edge.radius) : opt.curve ?? 2;
        segs = E.fitCurves(smooth, eps, closed, edge.tan0, edge.tan1, raster);
      }
    } else {
      const kept = E.rdp(pts, opt.curve ?? 2);
      segs = kept.slice(1).map((p, i) => E.lineSegment(kept[i], p));
    }
    segs = E.bendTerminalLines(segs, edge, raster);
    return segs;
  }

  // One shape (or the whole mask): skeleton graph, cleaning, geometry and segments.
  function runCore({ mask, w, h, opt = {} }) {
    const started = now();
    const geometric = !!opt.geometric;
    const mixed = !!opt.mixed && !geometric;
    const df = distanceField(mask, w, h);
    const thinned = thin(mask, w, h, opt.thinning, df, geometric);
    const g = graph(thinned.skeleton, w, h, df);
    const raw = g.edges.map((e) => ({ a: e.a, b: e.b, pts: e.pts.map(V.copy) }));
    const stats = emptyStats();
    stats.before = topology(g);
    stats.iterations = thinned.iterations;
    stats.thinning = thinned.method;
    stats.fallback = thinned.fallback;
    for (let i = 0; i < w * h; i++) if (thinned.skeleton[i]) stats.pixels++;
    const raster = makeRaster(mask, w, h, df);
    mergeDegree2(g);
    stats.filledCycles = E.removeFilledCycles(g, raster);
    stats.microLoops = E.removeMicroLoops(g, opt);
    E.clean(g, raster, { ...opt, mixed, geometric }, stats);
    stats.crossings = E.collapseCrossings(g, raster, { ...opt, geometric });

    const ctx = { g, raster, opt, stats, geometric, mixed, curve: !geometric && !mixed, nodes: nodeMap(g), inc: incidence(g) };
    for (const edge of g.edges) E.refine(ctx, edge);
    E.repairProjectionFolds(ctx);
    E.mixedAxes(ctx);
    E.solveNodes(ctx);
    E.dropCornerSpurs(ctx);
    E.continueStraightStrokes(ctx);
    E.mixedTerminalElbows(ctx);
    E.curveTangents(ctx);
    E.patchCurvePorts(ctx);
    E.straightenSerifs(ctx);
    for (const edge of g.edges) {
      E.straightenCorners(ctx, edge);
      let segs = edgeSegments(ctx, edge);
      segs = E.normalizeSegments(segs);
      // Every edge runs from its start node to its end node without gaps.
      if (segs.length) {
        segs[0].p[0] = V.copy(ctx.nodes.get(edge.a).p);
        const last = segs[segs.length - 1].p;
        last[last.length - 1] = V.copy(ctx.nodes.get(edge.b).p);
      }
      edge.segments = segs;
      for (const seg of segs) {
        stats.segments++;
        if (seg.type === 'C') stats.cubics++;
        for (let k = 0; k <= 30; k++) if (!raster.inside(E.segmentPoint(seg, k / 30), 0.45)) stats.outside++;
      }
    }
    return finish({ g, raw, stats, started });
  }

  const INTERNAL = ['line', 'wallRuns', 'portLines', 'capAxis', 'prePass', 'runPoints', 'step', 'foldBackward', 'foldReturns'];

  function finish({ g, raw, stats, started }) {
    const inc = incidence(g);
    const nodes = g.nodes
      .filter((n) => inc.get(n.id).length > 0)
      .map((n) => ({ ...n, p: V.copy(n.p), degree: inc.get(n.id).length }));
    const edges = g.edges.map((e) => {
      const out = { ...e };
      for (const key of INTERNAL) delete out[key];
      return out;
    });
    Object.assign(stats, topology(g));
    stats.ms = now() - started;
    return { nodes, edges, raw, stats };
  }

  // 8-connected components of the ink: labels (0 = none) and their count.
  function inkComponents(mask, w, h) {
    const labels = new Int32Array(w * h);
    let count = 0;
    const stack = [];
    for (let i = 0; i < w * h; i++) {
      if (labels[i] || mask[i] < INK) continue;
      count++;
      labels[i] = count;
      stack.push(i);
      while (stack.length) {
        const j = stack.pop();
        const x = j % w;
        const y = (j - x) / w;
        for (let dy = -1; dy <= 1; dy++) {
          for (let dx = -1; dx <= 1; dx++) {
            const nx = x + dx;
            const ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            const k = ny * w + nx;
            if (!labels[k] && mask[k] >= INK) {
              labels[k] = count;
              stack.push(k);
            }
          }
        }
      }
    }
    return { labels, count };
  }

  // Each component in its own window: its own pixels plus the soft fringe touching them.
  function componentWindows(mask, w, h, labels, count) {
    const boxes = Array.from({ length: count + 1 }, () => ({ x0: Infinity, y0: Infinity, x1: -1, y1: -1 }));
    for (let i = 0; i < w * h; i++) {
      const l = labels[i];
      if (!l) continue;
      const x = i % w;
      const y = (i - x) / w;
      const b = boxes[l];
      if (x < b.x0) b.x0 = x;
      if (y < b.y0) b.y0 = y;
      if (x > b.x1) b.x1 = x;
      if (y > b.y1) b.y1 = y;
    }
    const windows = [];
    for (let l = 1; l <= count; l++) {
      const b = boxes[l];
      const ox = Math.max(0, b.x0 - WINDOW_MARGIN);
      const oy = Math.max(0, b.y0 - WINDOW_MARGIN);
      const ww = Math.min(w - 1, b.x1 + WINDOW_MARGIN) - ox + 1;
      const wh = Math.min(h - 1, b.y1 + WINDOW_MARGIN) - oy + 1;
      const sub = new Float32Array(ww * wh);
      for (let y = 0; y < wh; y++) {
        for (let x = 0; x < ww; x++) {
          const i = (oy + y) * w + (ox + x);
          if (labels[i] === l) sub[y * ww + x] = mask[i];
          else if (!labels[i] && mask[i] > 0) {
            let touches = false;
            for (let dy = -1; dy <= 1 && !touches; dy++) {
              for (let dx = -1; dx <= 1 && !touches; dx++) {
                const nx = ox + x + dx;
                const ny = oy + y + dy;
                if (nx >= 0 && ny >= 0 && nx < w && ny < h && labels[ny * w + nx] === l) touches = true;
              }
            }
            if (touches) sub[y * ww + x] = mask[i];
          }
        }
      }
      windows.push({ ox, oy, w: ww, h: wh, mask: sub, descriptor: describe(sub, ww, wh) });
    }
    return windows;
  }

  // 24 × 24 bilinear samples over the box of the pixels with coverage of at least 0.25.
  function describe(mask, w, h) {
    let x0 = Infinity;
    let y0 = Infinity;
    let x1 = -1;
    let y1 = -1;
    for (let y = 0; y < h; y++) {
      const row = y * w;
      let first = -1;
      let last = -1;
      for (let x = 0; x < w; x++) {
        if (mask[row + x] >= 0.25) {
          if (first < 0) first = x;
          last = x;
        }
      }
      if (first < 0) continue;
      if (y0 === Infinity) y0 = y;
      y1 = y;
      if (first < x0) x0 = first;
      if (last > x1) x1 = last;
    }
    const bw = x1 - x0 + 1;
    const bh = y1 - y0 + 1;
    const samples = new Float32Array(DESCRIPTOR * DESCRIPTOR);
    for (let j = 0; j < DESCRIPTOR; j++) {
      for (let i = 0; i < DESCRIPTOR; i++) {
        const x = x0 - 0.5 + ((i + 0.5) * bw) / DESCRIPTOR;
        const y = y0 - 0.5 + ((j + 0.5) * bh) / DESCRIPTOR;
        samples[j * DESCRIPTOR + i] = E.sample(mask, w, h, Math.max(0, x), Math.max(0, y));
      }
    }
    return { x0, y0, bw, bh, samples };
  }

  function sameShape(p, q) {
    if (Math.abs(p.bw - q.bw) > 2 || Math.abs(p.bh - q.bh) > 2) return false;
    if (Math.abs(p.bw / p.bh - q.bw / q.bh) > 0.015) return false;
    let sum = 0;
    for (let i = 0; i < p.samples.length; i++) sum += Math.abs(p.samples[i] - q.samples[i]);
    return sum / p.samples.length < 0.035;
  }

  function quality(result) {
    const s = result.stats;
    const lost = Math.max(0, s.before.junctions - s.junctions);
    return s.segments + 0.15 * s.cubics + 3 * lost + 1.5 * s.pruned + 20 * s.outside;
  }

  function translated(result, dx, dy) {
    const move = (p) => ({ x: p.x + dx, y: p.y + dy });
    return {
      nodes: result.nodes.map((n) => ({ ...n, p: move(n.p) })),
      edges: result.edges.map((e) => ({ ...e, pts: e.pts.map(move), segments: e.segments.map((s) => ({ ...s, p: s.p.map(move) })) })),
      raw: result.raw.map((e) => ({ ...e, pts: e.pts.map(move) })),
      stats: result.stats,
    };
  }

  const SUMMED = ['components', 'cycles', 'endpoints', 'junctions', 'pruned', 'merged', 'solved', 'rejected', 'filledCycles', 'microLoops', 'crossings', 'continued', 'pixels', 'segments', 'cubics', 'outside'];

  function combine(results) {
    const out = { nodes: [], edges: [], raw: [], stats: emptyStats() };
    let nextId = 0;
    results.forEach((result, k) => {
      const ids = new Map();
      for (const node of result.nodes) {
        ids.set(node.id, nextId);
        out.nodes.push({ ...node, id: nextId++ });
      }
      const rawIds = new Map();
      for (const e of result.edges) out.edges.push({ ...e, a: ids.get(e.a), b: ids.get(e.b) });
      for (const e of result.raw) {
        for (const id of [e.a, e.b]) if (!rawIds.has(id)) rawIds.set(id, `${k}:${id}`);
        out.raw.push({ ...e, a: rawIds.get(e.a), b: rawIds.get(e.b) });
      }
      for (const key of SUMMED) out.stats[key] += result.stats[key];
      for (const key of Object.keys(out.stats.before)) out.stats.before[key] += result.stats.before[key];
      out.stats.iterations = Math.max(out.stats.iterations, result.stats.iterations);
      if (k === 0) {
        out.stats.thinning = result.stats.thinning;
        out.stats.fallback = result.stats.fallback;
      }
    });
    return out;
  }

  function run({ mask, w, h, opt = {} }) {
    const started = now();
    if (!(w > 0 && h > 0) || !mask || mask.length !== w * h) throw new Error('Invalid centerline mask');
    const { labels, count } = inkComponents(mask, w, h);
    if (count <= 1 || opt.canonicalComponents === false) {
      const result = runCore({ mask, w, h, opt });
      result.stats.ms = now() - started;
      return result;
    }
    const windows = componentWindows(mask, w, h, labels, count);
    const cores = windows.map((win) => runCore({ mask: win.mask, w: win.w, h: win.h, opt }));
    // Groups of the same shape; every member takes the group's best construction.
    const group = new Int32Array(windows.length).fill(-1);
    for (let i = 0; i < windows.length; i++) {
      if (group[i] >= 0) continue;
      group[i] = i;
      for (let j = i + 1; j < windows.length; j++) {
        if (group[j] < 0 && sameShape(windows[i].descriptor, windows[j].descriptor)) group[j] = i;
      }
    }
    const best = new Map();
    for (let i = 0; i < windows.length; i++) {
      const g = group[i];
      if (!best.has(g) || quality(cores[i]) < quality(cores[best.get(g)])) best.set(g, i);
    }
    const placed = windows.map((win, i) => {
      const from = best.get(group[i]);
      const src = windows[from];
      // Window coordinates of the shared construction, moved onto this member's ink.
      const dx = win.ox + win.descriptor.x0 - src.descriptor.x0;
      const dy = win.oy + win.descriptor.y0 - src.descriptor.y0;
      return translated(cores[from], dx, dy);
    });
    const result = combine(placed);
    result.stats.ms = now() - started;
    return result;
  }

  function createNeonEngine() {
    return { run, runCore, thin: (mask, w, h, method) => ({ ...E.thinWith(mask, w, h, method), method }), distanceField, graph };
  }

  E.createNeonEngine = createNeonEngine;
  global.createNeonEngine = createNeonEngine;
})(typeof self !== 'undefined' ? self : globalThis);
