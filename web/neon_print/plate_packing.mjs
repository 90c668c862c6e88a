// Packing the finished pieces onto as few printer plates as the raster nesting engine finds:
// each piece rasterised in its orientations that fit the bed, solved in batches per plate, every
// answer checked, every plate proven again on the exact outlines (3 mm apart, inside the bed),
// and the plates tiled 1.2 beds apart into one binary STL.

import { convexHull, FIT_SLACK, sizeAt } from './bed_fit.mjs';
import { auditMesh, weldedFaces } from './mesh_audit.mjs';
import { flipSlivers } from './sliver_flips.mjs';
import { stlBytes } from './stl_writer.mjs';

export const PACK_TEXTS = {
  noEngine: 'Нативна розкладка столів недоступна.',
  tooComplex: 'Деталь надто складна для розкладки. Експортуй її окремо.',
  badMap: 'Некоректна карта розкладки столів.',
  badAnswer: 'Некоректна відповідь розкладки столів.',
  outside: (id) => `Деталь ${id} виходить за межі столу.`,
  gap: (a, b) => `Проміжок між деталями ${a} і ${b} менший за 3 мм.`,
  tooLarge: 'Файл перевищує 128 МБ.',
  volumeChanged: 'Розкладка STL змінила об’єм деталей.',
  cancelled: 'Скасовано.',
};

export const GAP_MM = 3;
const BATCH_PIECES = 16;
const BATCH_BYTES = 12 * 1024 * 1024;
const SEED = 185150;
const MAX_STL_BYTES = 128_000_000;

export function rasterGrid(bed) {
  const res = Math.max(0.25, Math.max(bed[0], bed[1]) / 768);
  return { res, GW: Math.floor(bed[0] / res), GH: Math.floor(bed[1] / res), pad: Math.ceil(GAP_MM / res) + 2 };
}

const rotate = (rings, degrees) => {
  const a = (degrees * Math.PI) / 180, c = Math.cos(a), s = Math.sin(a);
  return rings.map((ring) => ring.map(([x, y]) => [x * c - y * s, x * s + y * c]));
};

function ringsBox(rings) {
  let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
  for (const ring of rings) for (const [x, y] of ring) (x0 = Math.min(x0, x)), (y0 = Math.min(y0, y)), (x1 = Math.max(x1, x)), (y1 = Math.max(y1, y));
  return { x0, y0, x1, y1 };
}

// The angles (degrees) a piece is offered in: every 10°, and both ways along the four hull
// directions with the smallest bounding boxes.
export function orientations(rings) {
  const hull = convexHull(rings.flat());
  const directions = [];
  for (let i = 0; i < hull.length; i++) {
    const p = hull[i], q = hull[(i + 1) % hull.length];
    const d = Math.atan2(q[1] - p[1], q[0] - p[0]);
    for (const a of [d, d + Math.PI / 2]) {
      const { width, height } = sizeAt(hull, a);
      directions.push({ a, area: width * height });
    }
  }
  directions.sort((u, v) => u.area - v.area);
  const angles = Array.from({ length: 36 }, (_, i) => i * 10);
  for (const { a } of directions.slice(0, 4)) {
    // The piece turned by −a lies along direction a.
    const degrees = (((-a * 180) / Math.PI) % 360 + 360) % 360;
    angles.push(degrees, (degrees + 180) % 360);
  }
  const seen = new Set();
  return angles.filter((a) => {
    const key = a.toFixed(8);
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

// Merges sorted inclusive runs that touch or lie at most one pixel apart.
function mergeRuns(runs) {
  runs.sort((a, b) => a[0] - b[0]);
  const out = [];
  for (const run of runs) {
    const last = out[out.length - 1];
    if (last && run[0] <= last[1] + 2) last[1] = Math.max(last[1], run[1]);
    else out.push([run[0], run[1]]);
  }
  return out;
}

// The rows of inclusive column runs of every w × h grid cell that the rings (placed at the grid's
// origin) touch: the cells each edge passes through, and the interior by the even-odd rule at
// each row's centre. Each edge visits only the rows it spans, so a footprint costs its outline,
// not its outline times its rows.
export function rasterRows(rings, res, w, h) {
  const rows = Array.from({ length: h }, () => []);
  const crossings = Array.from({ length: h }, () => []);
  const cell = (x) => Math.max(0, Math.min(w - 1, Math.floor(x / res)));
  for (const ring of rings)
    for (let i = 0; i < ring.length; i++) {
      const a = ring[i], b = ring[(i + 1) % ring.length];
      const low = Math.min(a[1], b[1]), high = Math.max(a[1], b[1]);
      const xAt = (y) => (b[1] === a[1] ? a[0] : a[0] + ((y - a[1]) * (b[0] - a[0])) / (b[1] - a[1]));
      // The cells of the edge in each row band it touches (its ends included).
      const first = Math.max(0, Math.floor(low / res)), last = Math.min(h - 1, Math.floor(high / res));
      for (let r = first; r <= last; r++) {
        let x0, x1;
        if (b[1] === a[1]) (x0 = a[0]), (x1 = b[0]);
        else {
          x0 = xAt(Math.max(low, r * res));
          x1 = xAt(Math.min(high, (r + 1) * res));
        }
        const c0 = cell(Math.min(x0, x1)), c1 = cell(Math.max(x0, x1));
        rows[r].push([c0, c1]);
      }
      // Where the edge crosses the centre lines of rows (half-open in y, for the even-odd rule).
      if (b[1] === a[1]) continue;
      const from = Math.max(0, Math.ceil(low / res - 0.5)), to = Math.min(h - 1, Math.ceil(high / res - 0.5) - 1);
      for (let r = from; r <= to; r++) crossings[r].push(xAt((r + 0.5) * res));
    }
  for (let r = 0; r < h; r++) {
    const xs = crossings[r].sort((u, v) => u - v);
    for (let i = 0; i + 1 < xs.length; i += 2) {
      const from = Math.max(0, Math.floor(xs[i] / res)), to = Math.min(w - 1, Math.floor(xs[i + 1] / res));
      if (to >= from) rows[r].push([from, to]);
    }
  }
  return rows.map(mergeRuns);
}

// The variants of a piece: each orientation whose rotated box fits the bed and the grid.
function variantsOf(piece, bed, grid) {
  const variants = [];
  for (const angle of orientations(piece.footprint)) {
    const turned = rotate(piece.footprint, angle);
    const box = ringsBox(turned);
    const width = box.x1 - box.x0, height = box.y1 - box.y0;
    if (width > bed[0] + FIT_SLACK || height > bed[1] + FIT_SLACK) continue;
    const w = Math.max(1, Math.ceil(width / grid.res - 1e-9)), h = Math.max(1, Math.ceil(height / grid.res - 1e-9));
    if (w > grid.GW || h > grid.GH) continue;
    const local = turned.map((ring) => ring.map(([x, y]) => [x - box.x0, y - box.y0]));
    const runs = rasterRows(local, grid.res, w, h);
    variants.push({ angle, w, h, shift: [-box.x0, -box.y0], runs, bytes: 24 * h + 8 * runs.reduce((n, row) => n + row.length, 0) });
  }
  return variants;
}

function requestOf(batch, grid, objective, blocked) {
  return {
    items: batch.map((entry, itemIndex) => ({
      itemIndex,
      area: entry.area,
      variants: entry.variants.map((v, variantIndex) => ({
        variantIndex,
        angle: v.angle,
        w: v.w,
        h: v.h,
        parts: [{ x: 0, y: 0, w: v.w, h: v.h, labPad: grid.pad, labDW: v.w + 2 * grid.pad, labDH: v.h + 2 * grid.pad, labSourceRuns: v.runs, labPreserveHoles: true }],
      })),
    })),
    GW: grid.GW,
    GH: grid.GH,
    resMm: grid.res,
    gapPx: grid.pad,
    workerIndex: 0,
    seed: SEED,
    objective,
    blockedRuns: blocked.map((row) => row.map((run) => [...run])),
  };
}

// The placements of an engine answer, each checked against the request.
function checkedPlacements(answer, batch, grid) {
  if (!answer || answer.complete !== true || !Array.isArray(answer.placed)) throw new Error(PACK_TEXTS.badAnswer);
  const used = new Set();
  return answer.placed.map((p) => {
    const entry = batch[p?.itemIndex];
    const variant = entry?.variants[p?.variantIndex];
    const whole = (v) => Number.isInteger(v) && v >= 0;
    if (!variant || used.has(p.itemIndex) || !whole(p.x) || !whole(p.y) || p.x + variant.w > grid.GW || p.y + variant.h > grid.GH || p.w !== variant.w || p.h !== variant.h || p.angle !== variant.angle) throw new Error(PACK_TEXTS.badMap);
    used.add(p.itemIndex);
    return { entry, variant, x: p.x, y: p.y };
  });
}

// Stamps a placed variant into the plate's blocked rows, grown by the pad as a disc.
function stamp(blocked, placement, grid) {
  const { variant, x, y } = placement;
  const pad = grid.pad;
  variant.runs.forEach((row, r) => {
    for (let dy = -pad; dy <= pad; dy++) {
      const gy = y + r + dy;
      if (gy < 0 || gy >= grid.GH) continue;
      const reach = Math.floor(Math.sqrt(pad * pad - dy * dy));
      for (const [a, b] of row) blocked[gy].push([Math.max(0, x + a - reach), Math.min(grid.GW - 1, x + b + reach)]);
    }
  });
  for (let gy = 0; gy < grid.GH; gy++) if (blocked[gy].length) blocked[gy] = mergeRuns(blocked[gy]).map(([a, b]) => [a, b]);
}

// The exact footprint of a placed piece in plate millimetres.
function placedOutline(piece, angle, offset) {
  return rotate(piece.footprint, angle).map((ring) => ring.map(([x, y]) => [x + offset[0], y + offset[1]]));
}

// Every piece within the bed and every pair at least the gap apart, on the exact outlines.
export function checkPlate(S, placed, bed) {
  const { CrossSection } = S.wasm;
  const sections = placed.map(({ id, outline }) => {
    const box = ringsBox(outline);
    if (box.x0 < -FIT_SLACK || box.y0 < -FIT_SLACK || box.x1 > bed[0] + FIT_SLACK || box.y1 > bed[1] + FIT_SLACK) throw new Error(PACK_TEXTS.outside(id));
    const section = S.own(new CrossSection(outline, 'EvenOdd'));
    return { id, section, grown: S.own(section.offset(GAP_MM + 0.002, 'Round', 2, 128)) };
  });
  for (let i = 0; i < sections.length; i++)
    for (let j = i + 1; j < sections.length; j++)
      if (S.own(CrossSection.intersection(sections[i].grown, sections[j].section)).area() > 1e-8) throw new Error(PACK_TEXTS.gap(sections[i].id, sections[j].id));
}

// Packs the pieces ({id, mesh: {vertices, indices, volume}, footprint, rotationDegrees,
// translation, volume, connections}). `solve(request)` runs one engine job and answers its plan;
// `progress` gets {stage: "pack", placed, total, plate} when the packing starts and after every
// batch, then {stage: "stl"}. Answers the packing result with the combined STL.
export async function packPlates(S, pieces, bed, { solve, progress = () => {}, isCancelled = () => false } = {}) {
  if (typeof solve !== 'function') throw new Error(PACK_TEXTS.noEngine);
  const grid = rasterGrid(bed);
  const entries = pieces.map((piece, index) => {
    const box = ringsBox(piece.footprint);
    const variants = variantsOf(piece, bed, grid);
    const bytes = Math.max(0, ...variants.map((v) => v.bytes));
    if (bytes > BATCH_BYTES) throw new Error(PACK_TEXTS.tooComplex);
    return { piece, index, variants, bytes, area: (box.x1 - box.x0) * (box.y1 - box.y0) };
  });
  let remaining = [...entries].sort((a, b) => b.area - a.area || a.index - b.index);
  const plates = [];
  progress({ stage: 'pack', placed: 0, total: entries.length, plate: 1 });
  while (remaining.length) {
    const blocked = Array.from({ length: grid.GH }, () => []);
    const onPlate = [];
    let queue = remaining.filter((entry) => entry.variants.length);
    while (queue.length) {
      if (isCancelled()) throw new Error(PACK_TEXTS.cancelled);
      const batch = [];
      let bytes = 0;
      while (queue.length && batch.length < BATCH_PIECES && (bytes + queue[0].bytes <= BATCH_BYTES || !batch.length)) {
        bytes += queue[0].bytes;
        batch.push(queue.shift());
      }
      let best = null;
      for (const objective of ['compact', 'left']) {
        const placements = checkedPlacements(await solve(requestOf(batch, grid, objective, blocked)), batch, grid);
        const envelope = Math.max(0, ...placements.map((p) => p.x + p.variant.w)) * Math.max(0, ...placements.map((p) => p.y + p.variant.h));
        if (!best || placements.length > best.placements.length || (placements.length === best.placements.length && envelope < best.envelope)) best = { placements, envelope };
        if (placements.length === batch.length) break;
      }
      for (const placement of best.placements) {
        stamp(blocked, placement, grid);
        onPlate.push({ entry: placement.entry, angle: placement.variant.angle, offset: [placement.x * grid.res + placement.variant.shift[0], placement.y * grid.res + placement.variant.shift[1]] });
      }
      progress({ stage: 'pack', placed: entries.length - remaining.length + onPlate.length, total: entries.length, plate: plates.length + 1 });
    }
    // A plate on which nothing fitted the grid takes the first remaining piece alone at angle 0.
    if (!onPlate.length) {
      const entry = remaining[0];
      const box = ringsBox(entry.piece.footprint);
      onPlate.push({ entry, angle: 0, offset: [-box.x0, -box.y0] });
    }
    const taken = new Set(onPlate.map((p) => p.entry));
    remaining = remaining.filter((entry) => !taken.has(entry));
    checkPlate(S, onPlate.map((p) => ({ id: p.entry.piece.id, outline: placedOutline(p.entry.piece, p.angle, p.offset) })), bed);
    plates.push(onPlate);
  }
  progress({ stage: 'stl' });
  return assemblePlates(plates, bed);
}

// A piece's mesh turned by `angle` degrees and moved by `at` ([x, y] or [x, y, z]), in double
// precision, then audited
// on the float32 coordinates the STL holds there. Far from the origin that rounding can lay a
// thin triangle flat; such triangles are turned away first, on exactly those coordinates.
export function placedPieceMesh(mesh, angle, at) {
  const a = (angle * Math.PI) / 180, c = Math.cos(a), s = Math.sin(a);
  const v = mesh.vertices;
  const moved = new Float64Array(v.length);
  for (let i = 0; i < v.length; i += 3) {
    moved[i] = v[i] * c - v[i + 1] * s + at[0];
    moved[i + 1] = v[i] * s + v[i + 1] * c + at[1];
    moved[i + 2] = v[i + 2] + (at[2] ?? 0);
  }
  const welded = weldedFaces(moved, mesh.indices);
  return auditMesh(welded.positions, flipSlivers(welded.positions, welded.faces));
}

// The plates tiled ⌈√count⌉ to a row, 1.2 beds apart, in one audited STL.
function assemblePlates(plates, bed) {
  const columns = Math.ceil(Math.sqrt(plates.length));
  const positions = [];
  const indices = [];
  const partRecords = [];
  const plateRecords = [];
  let expected = 0;
  plates.forEach((onPlate, p) => {
    const row = Math.floor(p / columns), column = p % columns;
    const origin = [column * 1.2 * bed[0], row ? -row * 1.2 * bed[1] : 0, 0];
    plateRecords.push({ index: p + 1, row, column, origin, size: [bed[0], bed[1]], parts: onPlate.map((q) => q.entry.piece.id) });
    for (const { entry, angle, offset } of onPlate) {
      const { piece } = entry;
      const audited = placedPieceMesh(piece.mesh, angle, [offset[0] + origin[0], offset[1] + origin[1]]);
      const base = positions.length / 3;
      for (const value of audited.positions) positions.push(value);
      for (const index of audited.indices) indices.push(index + base);
      expected += audited.volume;
      partRecords.push({
        id: piece.id,
        plate: p + 1,
        rotationDegrees: (piece.rotationDegrees ?? 0) + angle,
        translation: [offset[0] + origin[0], offset[1] + origin[1], 0],
        volume: piece.volume ?? audited.volume,
        connections: piece.connections ?? [],
      });
    }
  });
  if (84 + 50 * (indices.length / 3) > MAX_STL_BYTES) throw new Error(PACK_TEXTS.tooLarge);
  const combined = auditMesh(Float32Array.from(positions), Uint32Array.from(indices));
  const total = partRecords.reduce((sum, record) => sum + record.volume, 0);
  if (Math.abs(combined.volume - total) > Math.max(0.02, 1e-5 * total) || Math.abs(combined.volume - expected) > Math.max(0.02, 1e-5 * expected)) throw new Error(PACK_TEXTS.volumeChanged);
  return {
    stl: stlBytes(combined.positions, combined.indices),
    volume: combined.volume,
    bounds: combined.bounds,
    gap: GAP_MM,
    edgeMargin: 0,
    plateGap: [0.2 * bed[0], 0.2 * bed[1]],
    gridColumns: columns,
    plates: plateRecords,
    parts: partRecords,
    fitsOnOneBed: plates.length === 1,
  };
}
