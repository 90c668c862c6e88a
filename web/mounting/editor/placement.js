// Hole placement along stroke centrelines, for letters fixed without a frame:
// `BrennholtLabPlacement` (plan, select, at, arcMetric, …) and the native placement features
// `BrennholtNativePlacementFeatures` (corners, rounded corners and junctions of the strokes,
// from the rail command's features mode). Free stroke ends come first (pulled back from the
// letter's end by an offset), then apexes and corners, then evenly spaced intermediate holes,
// then extra holes until the letter has its least number of fixings; every hole keeps its
// clearance (the caller's `valid`) and its spacing to the others, along the strokes.
(function installMountingPlacement(global) {
  'use strict';

  const N = () => global.BrennholtMountingNative;
  const TEXT = {
    offset: 'Відступ від краю має бути від 0 до 1000 мм.',
    spacing: 'Некоректний крок отворів.',
    minimum: 'Мінімальна відстань має бути від 0 до 1000 мм.',
    tooMany: 'Забагато отворів.',
    features: 'Invalid native placement features',
    unavailable: 'Native placement features unavailable',
  };
  const MAX_HOLES = 10000;
  const MAX_FEATURE_VALUES = 200000;
  const PROJECTION_ERROR = 0.05;
  const KIND_ORDER = { end: 0, apex: 1, corner: 2, rounded: 3 };

  // --- Polylines --------------------------------------------------------------------------

  const dist = (a, b) => Math.hypot(a.x - b.x, a.y - b.y);
  const pt = (p) => ({ x: Number(p.x), y: Number(p.y) });

  function cumulative(points) {
    const ls = [0];
    for (let i = 1; i < points.length; i++) ls.push(ls[i - 1] + dist(points[i - 1], points[i]));
    return ls;
  }

  // The point at arc length `pos`: the first step whose end lies at or beyond it.
  function at(plan, pos) {
    const { points, ls } = plan;
    if (points.length === 1) return { ...points[0] };
    let i = 1;
    while (i < ls.length - 1 && ls[i] < pos) i++;
    const step = ls[i] - ls[i - 1] || 1;
    const t = (pos - ls[i - 1]) / step;
    return { x: points[i - 1].x + (points[i].x - points[i - 1].x) * t, y: points[i - 1].y + (points[i].y - points[i - 1].y) * t };
  }

  // Nearest position on the plan: {pos, error, point}.
  function project(plan, p) {
    const { points, ls } = plan;
    let best = { pos: 0, error: Infinity, point: points[0] };
    for (let i = 1; i < points.length; i++) {
      const a = points[i - 1];
      const b = points[i];
      const dx = b.x - a.x;
      const dy = b.y - a.y;
      const len2 = dx * dx + dy * dy;
      const t = len2 > 0 ? Math.max(0, Math.min(1, ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2)) : 0;
      const q = { x: a.x + dx * t, y: a.y + dy * t };
      const error = dist(p, q);
      if (error < best.error) best = { pos: ls[i - 1] + (ls[i] - ls[i - 1]) * t, error, point: q };
    }
    if (points.length === 1) best.error = dist(p, points[0]);
    return best;
  }

  function arcDistance(plan, s, t) {
    const d = Math.abs(s - t);
    return plan.loop ? Math.min(d, plan.length - d) : d;
  }

  function insideRing(p, ring) {
    let inside = false;
    for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
      const a = ring[i];
      const b = ring[j];
      if (a.y > p.y !== b.y > p.y && p.x < ((b.x - a.x) * (p.y - a.y)) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
  }

  function inMaterial(p, polys) {
    return insideRing(p, polys[0]) && !polys.slice(1).some((ring) => insideRing(p, ring));
  }

  // The nearest crossing of the ray p + t·v (t > 1e-7) with any contour edge.
  function rayToOutline(p, v, polys) {
    let best = Infinity;
    for (const ring of polys) {
      for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
        const a = ring[j];
        const b = ring[i];
        const ex = b.x - a.x;
        const ey = b.y - a.y;
        const cross = v.x * ey - v.y * ex;
        if (Math.abs(cross) < 1e-10) continue;
        const wx = a.x - p.x;
        const wy = a.y - p.y;
        const t = (wx * ey - wy * ex) / cross;
        const u = (wx * v.y - wy * v.x) / cross;
        if (t > 1e-7 && u >= -1e-7 && u <= 1 + 1e-7 && t < best) best = t;
      }
    }
    return Number.isFinite(best) ? { x: p.x + v.x * best, y: p.y + v.y * best } : null;
  }

  function extendEnd(end, neighbour, polys) {
    if (!polys || !inMaterial(end, polys)) return null;
    const len = dist(end, neighbour);
    if (!(len > 0)) return null;
    return rayToOutline(end, { x: (end.x - neighbour.x) / len, y: (end.y - neighbour.y) / len }, polys);
  }

  function rotateLoop(points) {
    const ring = points.slice();
    if (ring.length > 1 && dist(ring[0], ring[ring.length - 1]) <= 0.001) ring.pop();
    let top = 0;
    for (let i = 1; i < ring.length; i++) {
      const p = ring[i];
      const q = ring[top];
      if (p.y < q.y - 1e-6 || (Math.abs(p.y - q.y) <= 1e-6 && p.x < q.x)) top = i;
    }
    const rotated = ring.slice(top).concat(ring.slice(0, top));
    if (rotated.length) rotated.push({ ...rotated[0] });
    return rotated;
  }

  // --- Plans ------------------------------------------------------------------------------

  function addAnchor(plan, pos, kind) {
    if (plan.anchorKinds.some((a) => Math.abs(a.pos - pos) <= 0.001)) return;
    plan.anchorKinds.push({ pos, kind });
  }

  function sortAnchors(plan) {
    plan.anchorKinds.sort((a, b) => a.pos - b.pos);
    plan.anchors = plan.anchorKinds.map((a) => a.pos);
    plan.endAnchors = plan.anchorKinds.filter((a) => a.kind === 'end').map((a) => a.pos);
    plan.apexAnchors = plan.anchorKinds.filter((a) => a.kind === 'apex').map((a) => a.pos);
    plan.roundedAnchors = plan.anchorKinds.filter((a) => a.kind === 'rounded').map((a) => a.pos);
  }

  const usable = (plan) => [Math.max(0, plan.lo), Math.min(plan.length, plan.hi)];

  function projectInto(plan, p) {
    const found = project(plan, p);
    const [lo, hi] = usable(plan);
    return found.error < PROJECTION_ERROR && found.pos >= lo - 1e-9 && found.pos <= hi + 1e-9 ? found.pos : null;
  }

  // Feature anchors of one plan from the native answer ({corners, curved}) and the line's apexes.
  function featureAnchors(plan, features) {
    if (plan.retained) {
      for (const p of plan.retained) {
        const found = project(plan, p);
        if (found.error < PROJECTION_ERROR) addAnchor(plan, found.pos, plan.endAnchors.some((e) => Math.abs(e - found.pos) <= 0.001) ? 'end' : 'corner');
      }
      sortAnchors(plan);
      return;
    }
    const [lo, hi] = usable(plan);
    for (const pos of features?.corners ?? []) if (pos >= lo && pos <= hi) addAnchor(plan, pos, 'corner');
    for (const p of plan.apexPoints) {
      const pos = projectInto(plan, p);
      if (pos !== null) addAnchor(plan, pos, 'apex');
    }
    for (const p of features?.curved ?? []) {
      const pos = projectInto(plan, p);
      if (pos !== null) addAnchor(plan, pos, 'rounded');
    }
    sortAnchors(plan);
  }

  // plan(line, polys or null, {offset, clearance, skipFeatures, features}).
  function plan(line, polys, options = {}) {
    const offset = options.offset ?? 0;
    if (!(typeof offset === 'number' && offset >= 0 && offset <= 1000)) throw new Error(TEXT.offset);
    const loop = Boolean(line.loop ?? line.looped);
    let points = (line.points ?? []).map(pt);
    const startEnd = !loop && Boolean(line.startEnd);
    const endEnd = !loop && Boolean(line.endEnd);
    if (!loop && points.length >= 2) {
      if (startEnd) {
        const extended = extendEnd(points[0], points[1], polys);
        if (extended) points = [extended, ...points];
      }
      if (endEnd) {
        const extended = extendEnd(points[points.length - 1], points[points.length - 2], polys);
        if (extended) points = [...points, extended];
      }
    }
    if (loop) points = rotateLoop(points);
    const ls = cumulative(points);
    const length = ls[ls.length - 1] ?? 0;
    const lo = startEnd ? offset : 0;
    const hi = endEnd ? length - offset : length;
    const result = {
      points,
      ls,
      length,
      loop,
      serifArm: Boolean(line.serifArm),
      serifJoin: line.serifJoin ?? null,
      lo,
      hi,
      startEnd,
      endEnd,
      apexPoints: (line.apexPoints ?? []).map(pt),
      retained: line.retainedAnchorPoints?.length ? line.retainedAnchorPoints.map(pt) : null,
      anchorKinds: [],
      line,
    };
    if (!loop && length > 0.001) {
      if (hi <= lo && (startEnd || endEnd)) addAnchor(result, length / 2, 'end');
      else {
        if (startEnd) addAnchor(result, lo, 'end');
        if (endEnd) addAnchor(result, hi, 'end');
      }
    }
    sortAnchors(result);
    if (!options.skipFeatures && options.features) featureAnchors(result, options.features);
    return result;
  }

  // --- Native features --------------------------------------------------------------------

  const finite = (v) => typeof v === 'number' && Number.isFinite(v);
  const pointOnly = (p) => p && typeof p === 'object' && finite(p.x) && finite(p.y) && Math.abs(p.x) <= 1e9 && Math.abs(p.y) <= 1e9 && Object.keys(p).every((k) => k === 'x' || k === 'y');

  function rawPlan(p) {
    const length = p.ls[p.ls.length - 1] ?? 0;
    return {
      points: p.points.map((q) => ({ x: q.x, y: q.y })),
      ls: p.ls,
      length,
      looped: p.loop,
      lo: Math.min(length, Math.max(0, p.lo)),
      hi: Math.min(length, Math.max(0, p.hi)),
    };
  }

  function curveOf(line) {
    const segments = (line.segments ?? []).map((s) => ({ kind: s.kind ?? s.type, p: s.p.map(pt) }));
    return { points: (line.points ?? []).map(pt), segments, startEnd: Boolean(line.startEnd), endEnd: Boolean(line.endEnd), looped: Boolean(line.loop ?? line.looped) };
  }

  function checkFeatures(answer, items) {
    let count = 0;
    const fail = () => {
      throw new Error(TEXT.features);
    };
    if (!Array.isArray(answer) || answer.length !== items.length) fail();
    answer.forEach((entry, k) => {
      const plans = items[k].plans;
      if (!entry || !Array.isArray(entry.corners) || entry.corners.length !== plans.length) fail();
      if (!Array.isArray(entry.curved) || entry.curved.length !== plans.length || !Array.isArray(entry.nodes)) fail();
      entry.corners.forEach((list, i) => {
        if (!Array.isArray(list)) fail();
        for (const pos of list) {
          if (!finite(pos) || pos < 0 || pos > plans[i].length + 1e-7) fail();
          count++;
        }
      });
      for (const list of entry.curved) {
        if (!Array.isArray(list) || !list.every(pointOnly)) fail();
        count += list.length;
      }
      for (const node of entry.nodes) {
        if (!node || !pointOnly(node.q) || !Array.isArray(node.hits) || node.hits.length < 2) fail();
        count++;
        for (const hit of node.hits) {
          count++;
          if (!hit || Object.keys(hit).some((key) => key !== 'index' && key !== 'pos')) fail();
          if (!Number.isInteger(hit.index) || hit.index < 0 || hit.index >= plans.length || !finite(hit.pos)) fail();
          const raw = plans[hit.index];
          const scale = Math.max(1, raw.length);
          if (hit.pos < 0 || hit.pos > raw.length + 1e-7 * scale) fail();
          if (dist(at({ points: raw.points, ls: raw.ls }, hit.pos), node.q) > 0.002 + 2e-7 * scale) fail();
        }
      }
    });
    if (count > MAX_FEATURE_VALUES) fail();
  }

  async function requestFeatures(items, signal) {
    if (!items.length) return [];
    return N().call('native_frame_rails', { mode: 'features', request: { items } }, {
      name: 'placement-features',
      signal,
      check: (answer) => checkFeatures(answer, items),
      unavailable: TEXT.unavailable,
    });
  }

  const featureCache = new WeakMap(); // lines array -> newest four answers by request text

  // One letter's plans and lines, features on; the answer cached per lines array.
  async function prepare(plans, lines, signal) {
    const item = { plans: plans.map(rawPlan), curves: lines.map(curveOf), features: true };
    const key = JSON.stringify(item);
    if (!featureCache.has(lines)) featureCache.set(lines, N().boundedCache(4));
    const cache = featureCache.get(lines);
    if (cache.has(key)) return cache.get(key);
    const [answer] = await requestFeatures([item], signal);
    return cache.set(key, answer);
  }

  // The junction nodes of each list of plans, features off, in one call.
  async function graphs(planLists, signal) {
    const items = planLists.map((plans) => ({ plans: plans.map(rawPlan), curves: [], features: false }));
    const answer = await requestFeatures(items, signal);
    return answer.map((entry) => entry.nodes);
  }

  // --- Arc metric ---------------------------------------------------------------------------

  // Distances along the centrelines: along one plan, or through the located points (plan
  // ends and junctions, merged within 0.001 mm) by the shortest way.
  function arcMetric(plans, nodes = []) {
    const vertices = [];
    const vertexOf = (p) => {
      let index = vertices.findIndex((v) => dist(v, p) <= 0.001);
      if (index < 0) {
        vertices.push({ x: p.x, y: p.y });
        index = vertices.length - 1;
      }
      return index;
    };
    const located = plans.map((p) => {
      const list = [];
      if (p.points.length) {
        list.push({ pos: 0, v: vertexOf(p.points[0]) });
        list.push({ pos: p.length, v: vertexOf(p.points[p.points.length - 1]) });
      }
      return list;
    });
    for (const node of nodes) {
      const v = vertexOf(node.q);
      for (const hit of node.hits) located[hit.index]?.push({ pos: hit.pos, v });
    }
    const edges = vertices.map(() => []);
    located.forEach((list, i) => {
      list.sort((a, b) => a.pos - b.pos);
      for (let k = 1; k < list.length; k++) {
        const w = list[k].pos - list[k - 1].pos;
        edges[list[k - 1].v].push([list[k].v, w]);
        edges[list[k].v].push([list[k - 1].v, w]);
      }
      if (plans[i].loop && list.length > 1) {
        const w = plans[i].length - list[list.length - 1].pos + list[0].pos;
        edges[list[0].v].push([list[list.length - 1].v, w]);
        edges[list[list.length - 1].v].push([list[0].v, w]);
      }
    });
    const cache = new Map();
    function from(source) {
      const key = `${source.plan}:${source.pos}`;
      if (cache.has(key)) return cache.get(key);
      const d = new Float64Array(vertices.length).fill(Infinity);
      const plan = plans[source.plan];
      for (const { pos, v } of located[source.plan] ?? []) d[v] = Math.min(d[v], arcDistance(plan, pos, source.pos));
      const done = new Uint8Array(vertices.length);
      for (;;) {
        let u = -1;
        for (let i = 0; i < d.length; i++) if (!done[i] && d[i] < Infinity && (u < 0 || d[i] < d[u])) u = i;
        if (u < 0) break;
        done[u] = 1;
        for (const [v, w] of edges[u]) if (d[u] + w < d[v]) d[v] = d[u] + w;
      }
      cache.set(key, d);
      return d;
    }
    function to(source, target) {
      let best = source.plan === target.plan ? arcDistance(plans[source.plan], source.pos, target.pos) : Infinity;
      const d = from(source);
      const plan = plans[target.plan];
      for (const { pos, v } of located[target.plan] ?? []) best = Math.min(best, d[v] + arcDistance(plan, pos, target.pos));
      return best;
    }
    function nearest(p) {
      let best = null;
      plans.forEach((plan, index) => {
        if (!plan.points.length) return;
        const found = project(plan, p);
        if (!best || found.error < best.error) best = { plan: index, pos: found.pos, error: found.error };
      });
      return best;
    }
    function between(a, b) {
      const pa = nearest(a);
      const pb = nearest(b);
      if (!pa || !pb) return Infinity;
      return to(pa, pb) + pa.error + pb.error;
    }
    return { from, to, between, nearest };
  }

  // --- Selection ----------------------------------------------------------------------------

  function hullArea(points) {
    if (points.length < 3) return 0;
    const sorted = points.slice().sort((a, b) => a.x - b.x || a.y - b.y);
    const cross = (o, a, b) => (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    const lower = [];
    for (const p of sorted) {
      while (lower.length >= 2 && cross(lower[lower.length - 2], lower[lower.length - 1], p) <= 0) lower.pop();
      lower.push(p);
    }
    const upper = [];
    for (let i = sorted.length - 1; i >= 0; i--) {
      const p = sorted[i];
      while (upper.length >= 2 && cross(upper[upper.length - 2], upper[upper.length - 1], p) <= 0) upper.pop();
      upper.push(p);
    }
    const hull = lower.slice(0, -1).concat(upper.slice(0, -1));
    let area = 0;
    for (let i = 0, j = hull.length - 1; i < hull.length; j = i++) area += hull[j].x * hull[i].y - hull[i].x * hull[j].y;
    return Math.abs(area) / 2;
  }

  function linesBounds(lines) {
    let x0 = Infinity;
    let y0 = Infinity;
    let x1 = -Infinity;
    let y1 = -Infinity;
    for (const line of lines) {
      for (const p of line.points ?? []) {
        x0 = Math.min(x0, p.x);
        y0 = Math.min(y0, p.y);
        x1 = Math.max(x1, p.x);
        y1 = Math.max(y1, p.y);
      }
    }
    return Number.isFinite(x0) ? { width: x1 - x0, height: y1 - y0 } : { width: 0, height: 0 };
  }

  async function select(lines, spacing, polys, options = {}, signal) {
    if (!(typeof spacing === 'number' && spacing > 0 && Number.isFinite(spacing))) throw new Error(TEXT.spacing);
    const minimum = options.minSupportMm ?? 50;
    if (!(typeof minimum === 'number' && minimum >= 0 && minimum <= 1000)) throw new Error(TEXT.minimum);
    const diameter = options.diameter ?? 0;
    const offset = options.offset ?? 0;
    const extent = polys ? global.BrennholtMountingLetterGroups.bounds(polys) : linesBounds(lines);
    const required = options.minSupports ?? (Math.max(extent.width, extent.height) >= Math.max(100, spacing) - 1e-6 ? 3 : 2);
    const valid = options.valid ?? ((p) => !polys || inMaterial(p, polys));

    const plans = lines.map((line) => plan(line, polys, { offset, skipFeatures: true }));
    const features = plans.length ? await prepare(plans, lines, signal) : { corners: [], curved: [], nodes: [] };
    plans.forEach((p, i) => featureAnchors(p, { corners: features.corners[i], curved: features.curved[i] }));
    const nodes = features.nodes;
    const junctionPoints = nodes.map((n) => n.q);
    const nearJunction = (p, tolerance) => junctionPoints.some((q) => dist(q, p) <= tolerance);
    for (const p of plans) {
      p.anchorKinds = p.anchorKinds.filter((a) => a.kind === 'end' || a.kind === 'apex' || !nearJunction(at(p, a.pos), 0.05));
      sortAnchors(p);
    }
    const metric = arcMetric(plans, nodes);

    const accepted = [];
    const rejected = [];
    const records = [];
    const taken = new Set();

    function reason(planIndex, pos, point, isEnd) {
      const p = plans[planIndex];
      if (p.merged) return 'skip';
      if (p.serifInset && (pos < p.lo - 1e-6 || pos > p.hi + 1e-6)) return 'skip';
      if (!valid(point)) return 'edge';
      if (accepted.some((h) => dist(h, point) < diameter + 0.2 - 1e-6)) return 'proximity';
      if (!isEnd && minimum > 0) {
        for (const r of records) if (metric.to(r, { plan: planIndex, pos }) < minimum - 1e-6) return 'proximity';
      }
      return '';
    }

    const allowed = (planIndex, pos, isEnd = false) => reason(planIndex, pos, at(plans[planIndex], pos), isEnd) === '';

    function add(planIndex, pos, kind, terminal) {
      const point = at(plans[planIndex], pos);
      const key = `${Math.round(point.x * 1e6)},${Math.round(point.y * 1e6)}`;
      if (taken.has(key)) return false;
      const junction = nearJunction(point, 0.001);
      if (junction && accepted.some((h) => dist(h, point) <= 0.001)) return false;
      const why = reason(planIndex, pos, point, kind === 'end' || kind === 'relocated');
      if (why === 'skip') return false;
      taken.add(key);
      if (why) {
        rejected.push({ x: point.x, y: point.y, terminal, kind: why });
        return false;
      }
      if (accepted.length >= MAX_HOLES) throw new Error(TEXT.tooMany);
      const hole = { x: point.x, y: point.y, terminal };
      if (kind === 'rounded') hole.rounded = true;
      if (junction) hole.junction = true;
      accepted.push(hole);
      records.push({ plan: planIndex, pos, point, kind });
      if (terminal) addAnchor(plans[planIndex], pos, kind === 'end' || kind === 'relocated' ? 'end' : kind);
      return true;
    }

    const totalLength = plans.reduce((sum, p) => sum + p.length, 0);
    // Samples of every plan in 1 mm steps, nearest first along the centrelines from `source`.
    function inwardSearch(source, planIndex, inward) {
      const candidates = [];
      plans.forEach((p, i) => {
        if (p.merged) return;
        for (let s = 0; s <= p.length; s += 1) {
          if (i === planIndex && (inward > 0 ? s <= source.pos : s >= source.pos)) continue;
          const travel = metric.to(source, { plan: i, pos: s });
          if (travel <= totalLength) candidates.push({ plan: i, pos: s, travel });
        }
      });
      candidates.sort((a, b) => a.travel - b.travel);
      return candidates.find((c) => allowed(c.plan, c.pos, true)) ?? null;
    }

    // Pins: every anchor with its kind; the anchors are rebuilt from the placed pins.
    const pins = [];
    plans.forEach((p, i) => {
      for (const a of p.anchorKinds) pins.push({ plan: i, pos: a.pos, kind: a.kind, point: at(p, a.pos) });
      p.anchorKinds = [];
      sortAnchors(p);
    });
    pins.sort((a, b) => KIND_ORDER[a.kind] - KIND_ORDER[b.kind] || a.point.y - b.point.y || a.point.x - b.point.x);

    const joinPoint = (p) => (p.serifJoin === 0 ? p.points[0] : p.points[p.points.length - 1]);
    const handledPins = new Set();

    function usableEnd(pin) {
      if (allowed(pin.plan, pin.pos, true)) return { plan: pin.plan, pos: pin.pos };
      const p = plans[pin.plan];
      return inwardSearch({ plan: pin.plan, pos: pin.pos }, pin.plan, pin.pos <= p.length / 2 ? 1 : -1);
    }

    // One support on the stem in place of a serif pair; false when there is no room.
    function serifSupport(join, arms) {
      let best = null;
      plans.forEach((p, i) => {
        if (arms.includes(i) || p.merged || p.points.length < 2) return;
        const starts = dist(p.points[0], join) <= 0.01;
        const ends = dist(p.points[p.points.length - 1], join) <= 0.01;
        const through = project(p, join);
        const positions = starts ? [[0, 1]] : ends ? [[p.length, -1]] : through.error <= 0.01 ? [[through.pos, 1], [through.pos, -1]] : [];
        for (const [origin, direction] of positions) {
          const ahead = at(p, Math.min(p.length, Math.max(0, origin + direction * 1)));
          // The stem's cap: the stem extended backwards through the join to the outline.
          const cap = polys ? extendEnd(join, ahead, polys) ?? join : join;
          const start = Math.max(0, offset - dist(cap, join));
          for (let travel = start; travel <= p.length; travel += 1) {
            const pos = origin + direction * travel;
            if (pos < 0 || pos > p.length) break;
            if (allowed(i, pos, true)) {
              if (!best || travel < best.travel) best = { plan: i, pos, travel, direction };
              break;
            }
          }
        }
      });
      return best;
    }

    for (let k = 0; k < pins.length; k++) {
      if (handledPins.has(k)) continue;
      const pin = pins[k];
      const p = plans[pin.plan];
      if (p.merged) continue;
      if (pin.kind === 'rounded' && options.spaceRoundedEnds) {
        const close = records.some((r) => r.plan === pin.plan && (r.kind === 'end' || r.kind === 'relocated') && metric.to(r, pin) < spacing / 2);
        if (close) continue;
      }
      if (pin.kind === 'end' && p.serifArm) {
        const join = joinPoint(p);
        const partner = pins.findIndex((q, m) => m > k && !handledPins.has(m) && q.kind === 'end' && q.plan !== pin.plan && plans[q.plan].serifArm && dist(joinPoint(plans[q.plan]), join) <= 0.01);
        if (partner >= 0) {
          handledPins.add(partner);
          const other = pins[partner];
          const a = usableEnd(pin);
          const b = usableEnd(other);
          if (a && b && dist(at(plans[a.plan], a.pos), at(plans[b.plan], b.pos)) >= spacing) {
            add(a.plan, a.pos, a.plan === pin.plan && a.pos === pin.pos ? 'end' : 'relocated', true);
            add(b.plan, b.pos, b.plan === other.plan && b.pos === other.pos ? 'end' : 'relocated', true);
            continue;
          }
          const support = serifSupport(join, [pin.plan, other.plan]);
          plans[pin.plan].merged = true;
          plans[other.plan].merged = true;
          if (!support) {
            for (const q of [pin, other]) rejected.push({ x: q.point.x, y: q.point.y, terminal: true, kind: 'edge' });
            continue;
          }
          const stem = plans[support.plan];
          add(support.plan, support.pos, 'relocated', true);
          stem.serifInset = true;
          if (support.direction > 0) stem.lo = Math.max(stem.lo, support.pos);
          else stem.hi = Math.min(stem.hi, support.pos);
          continue;
        }
      }
      if (pin.kind === 'end' && !allowed(pin.plan, pin.pos, true)) {
        const moved = inwardSearch({ plan: pin.plan, pos: pin.pos }, pin.plan, pin.pos <= p.length / 2 ? 1 : -1);
        if (moved) add(moved.plan, moved.pos, 'relocated', true);
        else rejected.push({ x: pin.point.x, y: pin.point.y, terminal: true, kind: 'edge' });
        continue;
      }
      add(pin.plan, pin.pos, pin.kind, true);
    }

    // Intermediate holes.
    const pieces = (n) => {
      if (n > MAX_HOLES) throw new Error(TEXT.tooMany);
      return n;
    };
    const byMinimum = (span) => (minimum > 0 ? Math.floor((span + 1e-6) / minimum) : Infinity);
    plans.forEach((p, i) => {
      if (p.merged || p.length < 0.001) return;
      sortAnchors(p);
      if (p.loop) {
        const anchors = p.anchors;
        if (!anchors.length) {
          const n = pieces(Math.max(plans.length === 1 ? required : 1, Math.round(p.length / spacing)));
          for (let k = 0; k < n; k++) add(i, (p.length * k) / n, 'intermediate', false);
          return;
        }
        for (let k = 0; k < anchors.length; k++) {
          const s = anchors[k];
          const e = k + 1 < anchors.length ? anchors[k + 1] : anchors[0] + p.length;
          const span = e - s;
          const n = pieces(Math.max(anchors.length === 1 ? 2 : 1, Math.min(Math.round(span / spacing), byMinimum(span))));
          if (anchors.length === 1 && n === 2) {
            const base = hullArea(accepted);
            let best = null;
            for (let m = 0; m <= 64; m++) {
              const pos = (s + span * (0.25 + (0.5 * m) / 64)) % p.length;
              if (!allowed(i, pos)) continue;
              const area = hullArea([...accepted, at(p, pos)]);
              if (area > base + 1e-6 && (!best || area > best.area)) best = { pos, area };
            }
            add(i, best ? best.pos : (s + span / 2) % p.length, 'intermediate', false);
            continue;
          }
          for (let m = 1; m < n; m++) add(i, (s + (span * m) / n) % p.length, 'intermediate', false);
        }
        return;
      }
      const [a0, a1] = usable(p);
      if (a1 < a0) return;
      const inner = p.anchors.filter((pos) => pos > a0 + 0.001 && pos < a1 - 0.001);
      const cuts = [a0, ...inner, a1];
      const anchored = (pos) => p.anchors.some((a) => Math.abs(a - pos) <= 0.001);
      for (let k = 0; k + 1 < cuts.length; k++) {
        const s = cuts[k];
        const e = cuts[k + 1];
        const span = e - s;
        const left = anchored(s);
        const right = anchored(e);
        if (left && right) {
          const n = pieces(Math.max(1, Math.min(Math.round(span / spacing), byMinimum(span))));
          for (let m = 1; m < n; m++) add(i, s + (span * m) / n, 'intermediate', false);
        } else if (left || right) {
          const n = pieces(Math.floor(span / spacing));
          for (let m = 0; m < n; m++) add(i, s + (span * (m + 1)) / (n + 1), 'intermediate', false);
        } else {
          const n = pieces(Math.floor(span / spacing));
          for (let m = 0; m < n; m++) add(i, s + (span * (m + 0.5)) / n, 'intermediate', false);
        }
      }
    });

    // Minimum fill.
    while (accepted.length < required) {
      N().throwIfAborted(signal);
      const gaps = [];
      plans.forEach((p, i) => {
        if (p.merged || p.length < 0.001) return;
        const cuts = records.filter((r) => r.plan === i).map((r) => r.pos);
        for (const r of records) {
          if (r.plan === i) continue;
          const found = project(p, r.point);
          if (found.error < PROJECTION_ERROR) cuts.push(found.pos);
        }
        if (!p.loop) cuts.push(...usable(p));
        cuts.sort((a, b) => a - b);
        if (p.loop) {
          if (!cuts.length) gaps.push({ plan: i, pos: p.length / 2, width: p.length });
          for (let k = 0; k < cuts.length; k++) {
            const e = k + 1 < cuts.length ? cuts[k + 1] : cuts[0] + p.length;
            gaps.push({ plan: i, pos: ((cuts[k] + e) / 2) % p.length, width: e - cuts[k] });
          }
        } else {
          for (let k = 0; k + 1 < cuts.length; k++) gaps.push({ plan: i, pos: (cuts[k] + cuts[k + 1]) / 2, width: cuts[k + 1] - cuts[k] });
        }
      });
      gaps.sort((a, b) => b.width - a.width);
      const gap = gaps.find((g) => g.width > 1e-9 && allowed(g.plan, g.pos));
      if (gap) {
        if (!add(gap.plan, gap.pos, 'minimum', false)) break;
        continue;
      }
      let far = null;
      plans.forEach((p, i) => {
        if (p.merged || p.length < 0.001) return;
        const count = Math.max(8, Math.min(500, Math.ceil(p.length / 2)));
        for (let k = 1; k <= count; k++) {
          const pos = (p.length * k) / (count + 1);
          if (!allowed(i, pos)) continue;
          const nearest = records.length ? Math.min(...records.map((r) => metric.to(r, { plan: i, pos }))) : Infinity;
          if (!far || nearest > far.distance) far = { plan: i, pos, distance: nearest };
        }
      });
      if (!far || !add(far.plan, far.pos, 'minimum', false)) break;
    }

    for (const p of plans) sortAnchors(p);
    return {
      accepted,
      rejected,
      plans,
      records,
      requiredSupports: required,
      missingSupports: Math.max(0, required - accepted.length),
      minSupportMm: minimum,
    };
  }

  // --- Corner helpers of the neon pages -------------------------------------------------

  const junctions = (nodes) => nodes.map((n) => ({ q: n.q, hits: n.hits.slice() }));
  const pathCorners = (plan, features) => (features?.corners ?? []).filter((pos) => pos >= 0 && pos <= plan.length);
  const curvedCorners = (plan, features) => (features?.curved ?? []).map((p) => project(plan, p)).filter((f) => f.error < PROJECTION_ERROR).map((f) => f.pos);
  const loopCorners = (plan, features) => (plan.loop ? pathCorners(plan, features) : []);

  global.BrennholtLabPlacement = Object.freeze({
    plan,
    select,
    at,
    project,
    arcMetric,
    junctions,
    pathCorners,
    curvedCorners,
    loopCorners,
    inMaterial,
    TEXT,
  });
  global.BrennholtNativePlacementFeatures = Object.freeze({ prepare, graphs, check: checkFeatures });
})(typeof window !== 'undefined' ? window : globalThis);
