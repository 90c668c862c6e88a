// Centreline analysis of a whole drawing: renders it at a resolution chosen from its stroke
// width, runs the engine once per profile in a worker, gives each letter its curves, scores
// the profiles per letter, keeps the best and refines it against the exact vector walls.
// `BrennholtCenterlines` (also `BrennholtLabCenterline`) keeps the last prepared drawing.
(function installCenterlinePipeline(global) {
  'use strict';

  const M = global.BrennholtCenterlineMaterial;
  const R = () => global.BrennholtCenterlineRefinement;

  const PAD = 12;
  const MAX_RASTER_PIXELS = 8500000;
  const PROFILE_ORDER = ['mixed', 'geometric', 'curves'];
  const PROFILE_OPTIONS = {
    mixed: { prune: 2.35, straight: 0.9, curve: 3.4 },
    geometric: { prune: 1.55, straight: 1.4, curve: 2 },
    curves: { prune: 2.3, straight: 3.6, curve: 3.8 },
  };
  const TEXT = {
    render: 'Не вдалося відобразити SVG для аналізу.',
    raster: 'Завеликий растр центральної лінії.',
    unmatched: 'Не вдалося зіставити центральну лінію з буквою.',
    split: 'Центральна лінія букви розпалася на окремі компоненти.',
    missing: 'Не всі букви отримали центральну лінію.',
    none: 'Немає коректної центральної лінії для букви.',
    unprepared: 'Спочатку підготуйте оригінальний SVG.',
  };
  const ASSIGNMENT_FAILURES = new Set([TEXT.unmatched, TEXT.split, TEXT.missing]);

  function cancellation() {
    const error = new Error('Cancelled');
    error.name = 'AbortError';
    return error;
  }
  const checkSignal = (signal) => {
    if (signal && signal.aborted) throw cancellation();
  };

  function engineOptions(profile) {
    return {
      ...PROFILE_OPTIONS[profile],
      refine: 3,
      merge: 0.8,
      junction: true,
      bezier: true,
      adaptive: true,
      canonicalComponents: true,
      continuation: true,
      crossings: true,
      thinning: 'auto',
      mixed: profile === 'mixed',
      geometric: profile === 'geometric',
    };
  }

  // --- Letters --------------------------------------------------------------------------

  function ringLength(ring) {
    let l = 0;
    for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) l += Math.hypot(ring[i].x - ring[j].x, ring[i].y - ring[j].y);
    return l;
  }

  // Share of the outline made of edges longer than 4 % of the letter's larger box side.
  function straightFraction(polys, box) {
    const limit = 0.04 * Math.max(box.width, box.height);
    let straight = 0;
    let total = 0;
    for (const ring of polys) {
      for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
        const l = Math.hypot(ring[i].x - ring[j].x, ring[i].y - ring[j].y);
        total += l;
        if (l > limit) straight += l;
      }
    }
    return total > 0 ? straight / total : 0;
  }

  const profileOf = (fraction) => (fraction > 0.75 ? 'geometric' : fraction < 0.2 ? 'curves' : 'mixed');

  // A letter with its outline moved to its box origin, as the refinements measure it.
  function letterOf(part) {
    const box = part.box || M.bounds(part.polys);
    part.box = box;
    const polys = part.polys.map((ring) => ring.map((p) => ({ x: p.x - box.x, y: p.y - box.y })));
    const local = { owner: part.owner, polys, box: { x: 0, y: 0, width: box.width, height: box.height } };
    return {
      part,
      box,
      local,
      extent: Math.max(box.width, box.height),
      straight: straightFraction(part.polys, box),
      clearance: (p) => M.clearance(p, polys),
      holeBoxes: part.polys.slice(1).map((ring) => M.bounds([ring])),
    };
  }

  // --- Raster --------------------------------------------------------------------------

  // Horizontal and vertical ink runs; the stroke is the 35 % value of min(run lengths) ≥ 2.
  function strokeEstimate(mask, w, h) {
    const hRun = new Int32Array(w * h);
    for (let y = 0; y < h; y++) {
      let x = 0;
      while (x < w) {
        if (mask[y * w + x] < 0.5) {
          x++;
          continue;
        }
        let e = x;
        while (e < w && mask[y * w + e] >= 0.5) e++;
        for (let k = x; k < e; k++) hRun[y * w + k] = e - x;
        x = e;
      }
    }
    const values = [];
    for (let x = 0; x < w; x++) {
      let y = 0;
      while (y < h) {
        if (mask[y * w + x] < 0.5) {
          y++;
          continue;
        }
        let e = y;
        while (e < h && mask[e * w + x] >= 0.5) e++;
        for (let k = y; k < e; k++) {
          const v = Math.min(e - y, hRun[k * w + x]);
          if (v >= 2) values.push(v);
        }
        y = e;
      }
    }
    if (!values.length) return 1;
    values.sort((a, b) => a - b);
    return values[Math.floor(0.35 * (values.length - 1))];
  }

  function chooseResolution(letters, viewBox, scale, stroke) {
    const longer = Math.max(viewBox[2], viewBox[3]);
    const aspect = longer / Math.min(viewBox[2], viewBox[3]);
    const cap = Math.min(4200, Math.floor(Math.sqrt(8000000 * aspect)));
    const meanStraight = letters.reduce((sum, l) => sum + l.straight, 0) / Math.max(1, letters.length);
    const tallest = Math.max(0, ...letters.map((l) => l.box.height));
    const k = tallest < (viewBox[3] * scale) / 2 || meanStraight < 0.75 ? 48 : 24;
    const wanted = Math.round((700 * k) / stroke / 100) * 100;
    return { resolution: Math.max(900, Math.min(cap, wanted)), factor: k, preferred: profileOf(meanStraight) };
  }

  // Raster pixel ↔ drawing millimetres.
  function rasterFrame(viewBox, scale, resolution) {
    const s = resolution / Math.max(viewBox[2], viewBox[3]);
    return {
      s,
      toMm: (p) => ({ x: (viewBox[0] + (p.x + 0.5 - PAD) / s) * scale, y: (viewBox[1] + (p.y + 0.5 - PAD) / s) * scale }),
      pixelMm: scale / s,
    };
  }

  // Fills one-pixel holes the renderer left inside strokes, except near real letter holes and
  // where letters meet.
  function repairPinholes(mask, w, h, frame, letters) {
    const ink = (i) => mask[i] >= 0.5;
    const px = frame.pixelMm;
    const filled = [];
    for (let y = 1; y < h - 1; y++) {
      for (let x = 1; x < w - 1; x++) {
        const i = y * w + x;
        if (ink(i) || !ink(i - 1) || !ink(i + 1) || !ink(i - w) || !ink(i + w)) continue;
        if (ink(i - w - 1) && ink(i - w + 1) && ink(i + w - 1) && ink(i + w + 1)) continue;
        const p = frame.toMm({ x, y });
        const nearBox = (b, d) => p.x >= b.x - d && p.x <= b.x + b.width + d && p.y >= b.y - d && p.y <= b.y + b.height + d;
        if (letters.some((l) => l.holeBoxes.some((b) => nearBox(b, px)))) continue;
        let near = 0;
        for (const l of letters) {
          if (!nearBox(l.box, 2 * px)) continue;
          const outer = l.part.polys[0];
          if (M.inside(p, outer) || nearOutline(p, outer, 2 * px)) near++;
        }
        if (near !== 1) continue;
        filled.push(i);
      }
    }
    for (const i of filled) mask[i] = 1;
    return filled.length;
  }

  function nearOutline(p, ring, d) {
    for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) if (M.segmentDistance(p, ring[j], ring[i]) <= d) return true;
    return false;
  }

  // --- Engine result → letters ------------------------------------------------------------

  function graphComponents(result) {
    const parent = new Map(result.nodes.map((n) => [n.id, n.id]));
    const find = (x) => {
      while (parent.get(x) !== x) x = parent.get(x);
      return x;
    };
    for (const e of result.edges) parent.set(find(e.a), find(e.b));
    const groups = new Map();
    for (const e of result.edges) {
      const key = find(e.a);
      if (!groups.has(key)) groups.set(key, []);
      groups.get(key).push(e);
    }
    return [...groups.values()];
  }

  const segmentToMm = (seg, frame) => ({ type: seg.type, p: seg.p.map(frame.toMm) });

  // Each component of the engine's graph goes to the letter that holds most of its samples.
  function assign(result, frame, letters) {
    const owned = new Map();
    for (const edges of graphComponents(result)) {
      const votes = new Array(letters.length).fill(0);
      for (const e of edges) {
        for (const seg of e.segments) {
          const mmSeg = segmentToMm(seg, frame);
          const n = Math.max(1, Math.round(20 / e.segments.length));
          for (let k = 0; k <= n; k++) {
            const p = M.pointAt(mmSeg, k / n);
            letters.forEach((l, i) => {
              if (M.clearance(p, l.part.polys) >= 0) votes[i]++;
            });
          }
        }
      }
      let best = -1;
      votes.forEach((v, i) => {
        if (v > 0 && (best < 0 || v > votes[best])) best = i;
      });
      if (best < 0) throw new Error(TEXT.unmatched);
      if (owned.has(best)) throw new Error(TEXT.split);
      owned.set(best, edges);
    }
    letters.forEach((letter, i) => {
      if (owned.has(i)) return;
      if (!isDot(letter)) throw new Error(TEXT.missing);
      owned.set(i, []);
    });
    return owned;
  }

  // A dot (of an i, an umlaut, a full stop) is a disc or a square or a diamond: its skeleton is
  // one point, which the engine answers without an edge. Such a letter takes no lines, rather
  // than failing the whole drawing; any other letter left without lines still fails it. A dot
  // has no hole, a box no more than 1.5 times as long as it is wide, and its box centre lies at
  // least 0.3 of the shorter box side from the outline (a disc and a square 0.5, a diamond 0.35).
  function isDot(letter) {
    const { polys, box } = letter.local;
    if (polys.length !== 1) return false;
    const shorter = Math.min(box.width, box.height);
    if (!(shorter > 0) || Math.max(box.width, box.height) > 1.5 * shorter) return false;
    return letter.clearance({ x: box.width / 2, y: box.height / 2 }) >= 0.3 * shorter;
  }

  // The letter's curves as lines in millimetres relative to its box.
  function linesOf(edges, result, frame, letter) {
    const nodes = new Map(result.nodes.map((n) => [n.id, n]));
    const rel = (p) => ({ x: p.x - letter.box.x, y: p.y - letter.box.y });
    return edges.map((e) => {
      const segments = e.segments.map((seg) => ({ type: seg.type, p: seg.p.map((p) => rel(frame.toMm(p))) }));
      const line = {
        segments,
        points: M.densePoints(segments),
        loop: e.a === e.b,
        startEnd: nodes.get(e.a).degree === 1,
        endEnd: nodes.get(e.b).degree === 1,
        apexPoints: [],
        serifArm: !!e.serifArm,
        serifJoin: e.serifArm ? (nodes.get(e.a).serif ? 0 : 1) : null,
      };
      if (e.restoredApex && segments.length > 1) {
        const ridge = segments.slice(1).map((s) => s.p[0]).slice(0, 2);
        line.apexPoints = [{ x: ridge.reduce((a, p) => a + p.x, 0) / ridge.length, y: ridge.reduce((a, p) => a + p.y, 0) / ridge.length }];
      }
      return line;
    });
  }

  function lineTopology(lines) {
    const key = (p) => `${Math.round(p.x * 1e4)},${Math.round(p.y * 1e4)}`;
    const degree = new Map();
    const parent = new Map();
    const find = (x) => {
      while (parent.get(x) !== x) x = parent.get(x);
      return x;
    };
    for (const line of lines) {
      const a = key(line.segments[0].p[0]);
      const last = line.segments[line.segments.length - 1].p;
      const b = key(last[last.length - 1]);
      for (const k of [a, b]) {
        if (!parent.has(k)) parent.set(k, k);
        degree.set(k, (degree.get(k) || 0) + 1);
      }
      parent.set(find(a), find(b));
    }
    let components = 0;
    for (const k of parent.keys()) if (find(k) === k) components++;
    let endpoints = 0;
    let junctions = 0;
    for (const d of degree.values()) {
      if (d === 1) endpoints++;
      if (d >= 3) junctions++;
    }
    return { components, cycles: lines.length - parent.size + components, endpoints, junctions, degree, key };
  }

  // Distance from p along the unit direction v to the letter's outline.
  function rayToOutline(p, v, polys) {
    let best = Infinity;
    for (const ring of polys) {
      for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
        const a = ring[j];
        const b = ring[i];
        const e = { x: b.x - a.x, y: b.y - a.y };
        const den = v.x * e.y - v.y * e.x;
        if (Math.abs(den) < 1e-12) continue;
        const t = ((a.x - p.x) * e.y - (a.y - p.y) * e.x) / den;
        const u = ((a.x - p.x) * v.y - (a.y - p.y) * v.x) / den;
        if (t > 1e-9 && u >= 0 && u <= 1) best = Math.min(best, t);
      }
    }
    return best;
  }

  const quantile = (values, q) => {
    if (!values.length) return 0;
    const s = [...values].sort((a, b) => a - b);
    return s[Math.min(s.length - 1, Math.floor(q * (s.length - 1)))];
  };

  // Score of one letter's lines: outside samples, balance between the walls, wiggles, topology.
  function scoreLines(lines, letter) {
    const polys = letter.local.polys;
    const topo = lineTopology(lines);
    const specialNodes = [];
    for (const line of lines) {
      for (const p of [line.points[0], line.points[line.points.length - 1]]) {
        if (topo.degree.get(topo.key(p)) !== 2) specialNodes.push(p);
      }
    }
    let outside = 0;
    const balances = [];
    let wiggles = 0;
    let segments = 0;
    let collapsedLoops = 0;
    for (const line of lines) {
      segments += line.segments.length;
      const pts = line.points;
      const length = M.polylineLength(pts);
      const n = Math.max(4, Math.min(100, Math.ceil(length / 2)));
      for (let k = 0; k < n; k++) {
        const { p, i } = M.pointAlong(pts, ((k + 0.5) * length) / n);
        const c = M.clearance(p, polys);
        if (c < 0) {
          outside++;
          continue;
        }
        if (specialNodes.some((q) => Math.hypot(q.x - p.x, q.y - p.y) <= Math.max(0.5, 1.6 * c))) continue;
        const a = pts[Math.max(0, i - 1)];
        const b = pts[Math.min(pts.length - 1, i)];
        const d = Math.hypot(b.x - a.x, b.y - a.y) || 1;
        const nrm = { x: -(b.y - a.y) / d, y: (b.x - a.x) / d };
        const left = rayToOutline(p, nrm, polys);
        const right = rayToOutline(p, { x: -nrm.x, y: -nrm.y }, polys);
        if (Number.isFinite(left) && Number.isFinite(right) && left + right > 0) balances.push(Math.abs(left - right) / (left + right));
      }
      for (let i = 1; i < pts.length - 1; i++) {
        const a1 = Math.atan2(pts[i].y - pts[i - 1].y, pts[i].x - pts[i - 1].x);
        const a2 = Math.atan2(pts[i + 1].y - pts[i].y, pts[i + 1].x - pts[i].x);
        let turn = Math.abs(a2 - a1);
        if (turn > Math.PI) turn = 2 * Math.PI - turn;
        if (turn > 0.35) wiggles += turn - 0.35;
      }
      if (line.loop && !polys.slice(1).some((hole) => hole.every((q) => M.inside(q, pts)))) collapsedLoops++;
    }
    const cycleError = Math.abs(topo.cycles - (polys.length - 1));
    const componentError = Math.abs(topo.components - 1);
    const median = quantile(balances, 0.5);
    const p90 = quantile(balances, 0.9);
    const score = 1000 * outside + 500 * cycleError + 500 * componentError + 30 * median + 15 * p90 + 0.3 * wiggles + 0.025 * segments;
    return {
      metrics: { outside, cycleError, componentError, collapsedLoops, balance: median, balance90: p90, wiggles, segments, score },
      topology: { components: topo.components, cycles: topo.cycles, endpoints: topo.endpoints, junctions: topo.junctions },
      score,
    };
  }

  // --- Terminal trimming -------------------------------------------------------------------

  // Shortens a free end whose round tail comes closer to the outline than the stroke allows:
  // the line ends where the clearance first reaches 98 % of the stroke radius.
  function trimTerminals(line, part, maxRadius = Infinity) {
    if (line.loop || !line.segments.length) return line;
    const polys = part.polys;
    const box = part.box || M.bounds(polys);
    const unit = Math.max(box.width, box.height) / 800;
    const clearance = (p) => M.clearance(p, polys);
    let segments = line.segments.map((s) => ({ type: s.type, p: s.p.map((p) => ({ ...p })) }));
    const trims = [];
    for (const end of ['start', 'end']) {
      if (end === 'start' ? !line.startEnd : !line.endEnd) continue;
      const ordered = end === 'start' ? segments : segments.map(M.reverse).reverse();
      const samples = [];
      let along = 0;
      let prev = null;
      ordered.forEach((seg, si) => {
        const n = Math.max(8, Math.min(1200, Math.ceil(M.controlLength(seg) / unit)));
        for (let k = si === 0 ? 0 : 1; k <= n; k++) {
          const p = M.pointAt(seg, k / n);
          if (prev) along += Math.hypot(p.x - prev.x, p.y - prev.y);
          prev = p;
          samples.push({ p, c: clearance(p), along, si, t: k / n });
        }
      });
      const total = along;
      const guess = quantile(samples.map((s) => s.c), 0.6);
      const window = Math.min(4 * guess, 0.45 * total);
      const radius = Math.min(maxRadius, quantile(samples.filter((s) => s.along <= window).map((s) => s.c), 0.7));
      if (!(radius > unit) || samples[0].c >= radius / 2) continue;
      const reach = Math.min(2.5 * radius, 0.45 * total);
      const hit = samples.findIndex((s) => s.along <= reach && s.c >= 0.98 * radius);
      if (hit <= 0) continue;
      const { si } = samples[hit];
      let lo = samples[hit - 1].si === si ? samples[hit - 1].t : 0;
      let hi = samples[hit].t;
      for (let k = 0; k < 24; k++) {
        const mid = (lo + hi) / 2;
        if (clearance(M.pointAt(ordered[si], mid)) >= 0.98 * radius) hi = mid;
        else lo = mid;
      }
      const kept = [M.split(ordered[si], hi)[1], ...ordered.slice(si + 1)];
      segments = end === 'start' ? kept : kept.map(M.reverse).reverse();
      trims.push({ end, radius, removed: samples[hit].along });
    }
    if (!trims.length) return line;
    return { ...line, segments, points: M.densePoints(segments), terminalTrims: trims };
  }

  // --- Whole drawing ----------------------------------------------------------------------

  // The analysis of one drawing, given its letters and two services: `render(resolution)`
  // answers {mask, w, h} with the view box's longer side at that many pixels (plus the pad),
  // and `run(payload, signal)` runs the engine.
  async function analyzeDrawing({ parts, viewBox, scale = 1, signal, probeResolution = 700 }, { render, run }) {
    const letters = parts.map(letterOf);
    checkSignal(signal);
    const probe = await render(probeResolution);
    const stroke = strokeEstimate(probe.mask, probe.w, probe.h);
    const { resolution, factor, preferred } = chooseResolution(letters, viewBox, scale, stroke);
    const frame = rasterFrame(viewBox, scale, resolution);
    const probeFrame = rasterFrame(viewBox, scale, probeResolution);
    const results = {};
    const stats = {};
    let pinholes = 0;
    for (const profile of [preferred, ...PROFILE_ORDER.filter((p) => p !== preferred)]) {
      checkSignal(signal);
      const raster = await render(resolution);
      pinholes = repairPinholes(raster.mask, raster.w, raster.h, frame, letters);
      const result = await run({ mask: raster.mask, w: raster.w, h: raster.h, opt: engineOptions(profile) }, signal);
      let owned;
      try {
        owned = assign(result, frame, letters);
      } catch (error) {
        if (profile === preferred || !ASSIGNMENT_FAILURES.has(error.message)) throw error;
        continue;
      }
      stats[profile] = result.stats;
      results[profile] = letters.map((letter, i) => {
        const lines = linesOf(owned.get(i), result, frame, letter);
        return { profile, lines, ...scoreLines(lines, letter), apexCount: lines.reduce((n, l) => n + l.apexPoints.length, 0) };
      });
    }
    checkSignal(signal);
    const chosen = letters.map((letter, i) =>
      chooseLetter(letter, i, results, { resolution, strokeMm: stroke * probeFrame.pixelMm, factor, pinholes, stats }),
    );
    checkSignal(signal);
    return { letters: chosen, preferred, resolution, factor, stroke };
  }

  function sound(r) {
    return !r.metrics.collapsedLoops && !r.metrics.outside && !r.metrics.cycleError && !r.metrics.componentError;
  }

  function chooseLetter(letter, index, results, info) {
    const all = PROFILE_ORDER.filter((p) => results[p]).map((p) => results[p][index]);
    let pool = all.filter(sound);
    if (!pool.length) pool = all.filter((r) => !r.metrics.collapsedLoops);
    if (!pool.length) throw new Error(TEXT.none);
    const byProfile = (p) => pool.find((r) => r.profile === p);
    const own = profileOf(letter.straight);
    let choice =
      (letter.straight > 0.75 && byProfile('geometric') && byProfile('geometric').apexCount > 0 && byProfile('geometric')) ||
      byProfile(own) ||
      [...pool].sort((a, b) => a.score - b.score)[0];
    if (own === 'mixed' && choice.metrics.wiggles > 1) {
      const better = pool.find(
        (r) =>
          r !== choice &&
          r.metrics.wiggles < choice.metrics.wiggles / 4 &&
          r.score < 0.7 * choice.score &&
          r.metrics.balance90 <= choice.metrics.balance90 &&
          r.topology.endpoints > choice.topology.endpoints &&
          r.metrics.segments <= choice.metrics.segments,
      );
      if (better) choice = better;
    }
    const refine = R();
    const part = letter.local;
    const clearance = letter.clearance;
    let lines = choice.lines;
    let profile = choice.profile;
    let curvedStemRecovered = false;
    const mixed = results.mixed && results.mixed[index];
    if (profile === 'geometric' && mixed && refine.needsCurvedStem(choice, mixed, part, clearance)) {
      lines = refine.refineCurvedStems(mixed.lines, part, clearance);
      profile = 'mixed';
      curvedStemRecovered = true;
    }
    const recovered = refine.recoverStrokes({ ...choice, lines, profile }, pool, part, clearance);
    lines = recovered.lines;
    profile = recovered.profile;
    const strokeRecovery = recovered.strokeRecovery || null;
    if (strokeRecovery !== 'rounded-turn') lines = refine.refineVectorWalls(lines, part, clearance);
    lines = refine.refineShortBends(lines, part, clearance);
    lines = refine.refineCurveJunctions(lines, part, clearance);
    const rawLines = lines;
    let maxRadius = Infinity;
    if (strokeRecovery) {
      const axes = refine.vectorAxes(part.polys, letter.extent, clearance);
      if (axes.length) maxRadius = Math.min(...axes.map((a) => a.w)) / 2;
    }
    lines = lines.map((line) => trimTerminals(line, part, maxRadius));
    if (strokeRecovery) lines = refine.refineRecoveredCaps(lines, part, clearance);
    lines = lines.map((line) => ({ ...line, points: M.densePoints(line.segments) }));
    const final = scoreLines(lines, letter);
    const meta = {
      profile,
      resolution: info.resolution,
      strokeMm: info.strokeMm,
      metrics: final.metrics,
      topology: final.topology,
      straightFraction: letter.straight,
      apexCount: lines.reduce((n, l) => n + (l.apexPoints ? l.apexPoints.length : 0), 0),
      options: engineOptions(profile),
      rasterMode: 'original-svg',
      rasterPinholes: info.pinholes,
      wholeSvgStats: info.stats[choice.profile],
      comparison: PROFILE_ORDER.filter((p) => results[p]).map((p) => ({ profile: p, metrics: results[p][index].metrics, topology: results[p][index].topology })),
      strokeRecovery,
      curvedStemRecovered,
      curveJunctionLines: lines.filter((l) => l.curveJunctionRefined).length,
      vectorWallRuns: lines.reduce((n, l) => n + (l.vectorWallRuns || 0), 0),
      terminalTrims: lines.reduce((n, l) => n + (l.terminalTrims ? l.terminalTrims.length : 0), 0),
    };
    return { owner: letter.part.owner, lines, rawLines, meta };
  }

  // --- Browser side -----------------------------------------------------------------------

  function viewBoxOf(svgText) {
    const root = new global.DOMParser().parseFromString(svgText, 'image/svg+xml').documentElement;
    const values = (root.getAttribute('viewBox') || '').trim().split(/[\s,]+/).map(Number);
    if (values.length === 4 && values.every(Number.isFinite) && values[2] > 0 && values[3] > 0) return values;
    const w = parseFloat(root.getAttribute('width'));
    const h = parseFloat(root.getAttribute('height'));
    if (w > 0 && h > 0) return [0, 0, w, h];
    throw new Error(TEXT.render);
  }

  // The drawing as an image on a canvas, its view box stretched over the raster (no aspect
  // ratio kept), the pad around it; the mask is the alpha channel.
  async function renderSvg(svgText, viewBox, resolution) {
    const s = resolution / Math.max(viewBox[2], viewBox[3]);
    const iw = viewBox[2] * s;
    const ih = viewBox[3] * s;
    const w = Math.ceil(iw) + 2 * PAD;
    const h = Math.ceil(ih) + 2 * PAD;
    if (w * h > MAX_RASTER_PIXELS) throw new Error(TEXT.raster);
    const doc = new global.DOMParser().parseFromString(svgText, 'image/svg+xml');
    const root = doc.documentElement;
    root.setAttribute('viewBox', viewBox.join(' '));
    root.setAttribute('width', String(iw));
    root.setAttribute('height', String(ih));
    root.setAttribute('preserveAspectRatio', 'none');
    const blob = new Blob([new global.XMLSerializer().serializeToString(doc)], { type: 'image/svg+xml' });
    const url = URL.createObjectURL(blob);
    try {
      const image = new Image();
      await new Promise((resolve, reject) => {
        image.onload = resolve;
        image.onerror = () => reject(new Error(TEXT.render));
        image.src = url;
      });
      const canvas = global.document.createElement('canvas');
      canvas.width = w;
      canvas.height = h;
      const context = canvas.getContext('2d', { willReadFrequently: true });
      context.drawImage(image, PAD, PAD, iw, ih);
      const data = context.getImageData(0, 0, w, h).data;
      const mask = new Float32Array(w * h);
      for (let i = 0; i < w * h; i++) mask[i] = data[4 * i + 3] / 255;
      return { mask, w, h };
    } catch (error) {
      throw error.message === TEXT.render ? error : new Error(TEXT.render);
    } finally {
      URL.revokeObjectURL(url);
    }
  }

  const state = { svg: null, scale: null, key: 0, preferred: null, letters: new Map() };

  const centerlines = {
    // Tests shorten these; the pages keep the defaults.
    settings: { probeResolution: 700, timeout: 30000 },
    get sourceKey() {
      return state.key;
    },
    get preferred() {
      return state.preferred;
    },

    async prepareSource(svg, parts, scale = 1, signal) {
      if (state.svg === svg && state.scale === scale && state.key > 0) {
        for (const part of parts) if (!part.box) part.box = M.bounds(part.polys);
        return;
      }
      const viewBox = viewBoxOf(svg);
      const client = global.BrennholtCenterlineClient;
      const analysis = await analyzeDrawing(
        { parts, viewBox, scale, signal, probeResolution: centerlines.settings.probeResolution },
        {
          render: (resolution) => renderSvg(svg, viewBox, resolution),
          run: (payload, runSignal) => client.run(payload, { signal: runSignal, timeout: centerlines.settings.timeout }),
        },
      );
      checkSignal(signal);
      state.letters = new Map(analysis.letters.map((l) => [l.owner, l]));
      state.svg = svg;
      state.scale = scale;
      state.preferred = analysis.preferred;
      state.key++;
    },

    async analyze(part, signal) {
      checkSignal(signal);
      if (!state.key) throw new Error(TEXT.unprepared);
      const found = state.letters.get(part.owner);
      if (!found) throw new Error(TEXT.unprepared);
      if (!part.box) part.box = M.bounds(part.polys);
      const copy = JSON.parse(JSON.stringify(found));
      copy.lines.analysisMeta = copy.meta;
      return copy;
    },

    trimTerminals,
    analyzeDrawing,
    engineOptions,
    strokeEstimate,
    chooseResolution,
    scoreLines,
    TEXT,
  };

  global.BrennholtCenterlines = centerlines;
  global.BrennholtLabCenterline = centerlines;
})(typeof self !== 'undefined' ? self : globalThis);
