// Braces of the frame: `BrennholtLabBraces`. The native brace command plans the braces
// between the rails ("plan"), finds room for one more beside a connection ("add") and names
// the letters a brace or side post serves ("owners"); `material` picks support points from
// the drillable stretches of a rail piece behind a letter.
(function installLabBraces(global) {
  'use strict';

  const N = () => global.BrennholtMountingNative;
  const K = () => global.BrennholtFrameChecks;
  const UNAVAILABLE = 'Native frame braces unavailable';
  const VERTICAL_TOLERANCE_MM = 0.4;

  // The shape as the brace command reads it.
  function braceShape(shape, braces = []) {
    return {
      rows: shape.rows,
      width: shape.width,
      railEnds: shape.railEnds.map((e) => ({ left: e.left, right: e.right })),
      bounds: shape.bounds,
      connections: shape.connections,
      connectionIds: shape.connectionIds,
      braces,
    };
  }

  // A letter as the brace command's part: its centreline points and the mid x of its
  // near-vertical straight centreline segments.
  function part(letter) {
    const lines = letter.frameLines ?? [];
    const verticalXs = [];
    for (const line of lines) {
      for (const segment of line.segments ?? []) {
        const kind = segment.kind ?? segment.type;
        const a = segment.p[0];
        const b = segment.p[segment.p.length - 1];
        if (kind === 'L' && Math.abs(a.x - b.x) < VERTICAL_TOLERANCE_MM) verticalXs.push((a.x + b.x) / 2);
      }
    }
    return { owner: letter.owner, box: letter.box, polys: letter.polys, lines: lines.map((line) => line.points), verticalXs };
  }

  function braceValid(brace, shape, owners) {
    const { finite } = K();
    const w = shape.width;
    const [top, bottom] = shape.railEnds;
    const onRail = (x, ends) => finite(x) && x >= ends.left + w / 2 - 1e-7 && x <= ends.right - w / 2 + 1e-7;
    return (
      Boolean(brace) && typeof brace === 'object' && !Array.isArray(brace) &&
      onRail(brace.topX, top) && onRail(brace.bottomX, bottom) &&
      finite(brace.hiddenFraction) && brace.hiddenFraction >= 0 && brace.hiddenFraction <= 1 &&
      ['structural', 'strokeSupport'].every((key) => !(key in brace) || typeof brace[key] === 'boolean') &&
      (!('owner' in brace) || owners.has(brace.owner)) &&
      (!('cost' in brace) || (finite(brace.cost) && brace.cost >= 0))
    );
  }

  const call = (request, signal, check) => N().call('native_frame_braces', request, { name: 'braces', signal, check, unavailable: UNAVAILABLE });

  const frameRecord = (frame) => ({
    profileMm: frame.profileMm,
    edgeMm: frame.edgeMm,
    minSupportMm: frame.minSupportMm,
    braceStepMm: frame.braceStepMm,
    braceGapMm: frame.braceGapMm,
    suppressedOwners: frame.suppressedOwners ?? [],
  });

  // The planned braces of the base shape (without braces), with the user's list or null.
  function plan(baseShape, parts, settings, frame, manual, signal) {
    const shape = braceShape(baseShape);
    const owners = new Set(parts.map((p) => p.owner));
    const request = { mode: 'plan', shape, parts, settings, frame: frameRecord(frame), manual: manual ?? null, id: null };
    return call(request, signal, (answer) => {
      const ids = new Set();
      const ok = Array.isArray(answer) && answer.length <= 100 && answer.every((brace) => {
        if (!braceValid(brace, shape, owners) || typeof brace.id !== 'string' || brace.id === '' || ids.has(brace.id)) return false;
        ids.add(brace.id);
        return true;
      });
      K().require(ok, 'Invalid native brace plan');
    });
  }

  // One brace beside the connection `id`, or null when there is no room.
  function add(shape, parts, id, signal) {
    const sent = braceShape(shape, shape.braces ?? []);
    const owners = new Set(parts.map((p) => p.owner));
    const frame = { profileMm: shape.width, edgeMm: 0, minSupportMm: 0, braceStepMm: 1200, braceGapMm: 500, suppressedOwners: [] };
    return call({ mode: 'add', shape: sent, parts, settings: null, frame, manual: null, id }, signal, (answer) => {
      K().require(answer === null || braceValid(answer, sent, owners), 'Invalid native added brace');
    });
  }

  // The letters that the brace or side post `id` serves.
  function owners(shape, parts, settings, frame, id, signal) {
    const sent = braceShape(shape, shape.braces ?? []);
    const known = new Set(parts.map((p) => p.owner));
    return call({ mode: 'owners', shape: sent, parts, settings, frame: frameRecord(frame), manual: null, id }, signal, (answer) => {
      K().require(Array.isArray(answer) && answer.every((owner) => known.has(owner)), 'Invalid native brace owners');
    });
  }

  // Support points from the drillable stretches of a rail piece: the drilling points split
  // into runs where consecutive positions jump, each run sampled at the spacing; a sample is
  // taken when it keeps the recommended spacing from the row's own points. Every run point
  // also goes to `extra`. The runs themselves feed the spacing distribution.
  function material(drilled, pieceLength, step, recommended, row) {
    const points = [];
    const extra = [];
    if (!drilled.length) return { points, extra, runs: [] };
    const stations = Math.min(2000, Math.max(2, Math.ceil(pieceLength / 2)));
    const jump = 1.01 * (pieceLength / stations);
    const runs = [[drilled[0]]];
    for (let i = 1; i < drilled.length; i++) {
      if (drilled[i].axisPositionMm - drilled[i - 1].axisPositionMm > jump) runs.push([]);
      runs[runs.length - 1].push(drilled[i]);
    }
    const existing = row.points;
    const farEnough = (p) => existing.every((q) => Math.hypot(p.x - q.x, p.y - q.y) >= recommended - 1e-6);
    for (const run of runs) {
      const lo = run[0].axisPositionMm;
      const hi = run[run.length - 1].axisPositionMm;
      const n = Math.max(1, Math.ceil((hi - lo) / step));
      for (let i = 0; i <= n; i++) {
        const target = lo + ((hi - lo) * i) / n;
        let best = run[0];
        for (const p of run) if (Math.abs(p.axisPositionMm - target) < Math.abs(best.axisPositionMm - target)) best = p;
        if (farEnough(best)) points.push({ ...best, terminal: i === 0 || i === n, materialOverlap: true });
      }
      for (const p of run) extra.push({ ...p, terminal: false, materialOverlap: true });
    }
    return { points, extra, runs };
  }

  global.BrennholtLabBraces = Object.freeze({ plan, add, owners, material, part, braceShape, braceValid });
})(typeof window !== 'undefined' ? window : globalThis);
