// The assembly plan on A4 paper: the pieces grouped by letter, laid out at the largest scale
// (1 : d, 1 ≤ d ≤ 7) that needs no more pages and cuts no piece, and each page drawn as a scene
// for the PDF writer: title, page line, bed grid, outlines, seam dots, joint numbers with leader
// lines, footer. Millimetres, y down.

export const PAPER_TEXTS = {
  badData: 'Некоректні дані схеми А4.',
  tooComplex: 'Схема А4 надто складна. Експортуй меншими групами.',
  tooManyPages: 'Для схеми потрібно понад 100 сторінок А4.',
  noLabelRoom: 'Не вдалося розмістити номери збоку на А4. Розділи схему на менші групи.',
};

export const A4 = { landscape: [297, 210], portrait: [210, 297] };
const MARGIN = { left: 10, right: 10, top: 21, bottom: 19 };
const PANEL_PADDING = 5;
const MAX_DENOMINATOR = 7;
const MAX_PAGES = 100;
const MAX_BANDS = 100;
const FONT_PT = 8;
const PT_MM = 25.4 / 72;
const LABEL_RADII = [3.5, 5, 7, 10, 14, 20, 28, 40, 60, 85, 120, 170];
const LABEL_DIRECTIONS = [[1, -1], [-1, -1], [1, 1], [-1, 1], [1, 0], [-1, 0], [0, -1], [0, 1]];

const ID = /^\d+(\.\d+)*$/;

// Checks the plan data {items: [{id, rings}], markers: [{number, point}], bed}.
function readData(data) {
  const items = data?.items;
  if (!Array.isArray(items) || items.length < 1 || items.length > 1000) throw new Error(PAPER_TEXTS.badData);
  let points = 0;
  for (const item of items) {
    if (typeof item.id !== 'string' || !ID.test(item.id) || !Array.isArray(item.rings)) throw new Error(PAPER_TEXTS.badData);
    for (const ring of item.rings) {
      if (!Array.isArray(ring) || ring.length < 3 || !ring.every((p) => Array.isArray(p) && p.every((v) => Number.isFinite(v) && Math.abs(v) <= 1e6))) throw new Error(PAPER_TEXTS.badData);
      points += ring.length;
    }
  }
  const markers = data.markers ?? [];
  if (!Array.isArray(markers) || markers.length > 2000) throw new Error(PAPER_TEXTS.tooComplex);
  if (points > 500_000) throw new Error(PAPER_TEXTS.tooComplex);
  return { items, markers, bed: data.bed };
}

const boxOf = (rings) => {
  let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
  for (const ring of rings) for (const [x, y] of ring) (x0 = Math.min(x0, x)), (y0 = Math.min(y0, y)), (x1 = Math.max(x1, x)), (y1 = Math.max(y1, y));
  return { x0, y0, x1, y1 };
};
const join = (a, b) => ({ x0: Math.min(a.x0, b.x0), y0: Math.min(a.y0, b.y0), x1: Math.max(a.x1, b.x1), y1: Math.max(a.y1, b.y1) });
const overlap = (a0, a1, b0, b1) => Math.min(a1, b1) - Math.max(a0, b0);

// Pieces grouped by their root element; a small group within a larger one's reach stays with it.
export function groupPieces(items) {
  const byRoot = new Map();
  for (const item of items) {
    const root = item.id.split('.')[0];
    if (!byRoot.has(root)) byRoot.set(root, { ids: [], box: boxOf(item.rings) });
    const group = byRoot.get(root);
    group.ids.push(item.id);
    group.box = join(group.box, boxOf(item.rings));
  }
  let groups = [...byRoot.values()];
  for (let merged = true; merged; ) {
    merged = false;
    for (let i = 0; i < groups.length && !merged; i++)
      for (let j = i + 1; j < groups.length && !merged; j++) {
        const a = groups[i].box, b = groups[j].box;
        if (overlap(a.x0, a.x1, b.x0, b.x1) <= 0) continue;
        const ha = a.y1 - a.y0, hb = b.y1 - b.y0;
        const small = Math.min(ha, hb), large = Math.max(ha, hb);
        const vertical = overlap(a.y0, a.y1, b.y0, b.y1);
        const near = small < 0.35 * large && vertical > -0.45 * large;
        if (vertical > small / 4 || near) {
          groups[i] = { ids: [...groups[i].ids, ...groups[j].ids], box: join(a, b) };
          groups.splice(j, 1);
          merged = true;
        }
      }
  }
  groups.sort((a, b) => a.box.x0 - b.box.x0);
  const rows = [];
  for (const group of [...groups].sort((a, b) => a.box.y0 - b.box.y0)) {
    const row = rows.find((r) => overlap(r.box.y0, r.box.y1, group.box.y0, group.box.y1) > Math.min(r.box.y1 - r.box.y0, group.box.y1 - group.box.y0) / 4);
    if (row) (row.groups.push(group), (row.box = join(row.box, group.box)));
    else rows.push({ groups: [group], box: { ...group.box } });
  }
  for (const row of rows) row.groups.sort((a, b) => a.box.x0 - b.box.x0);
  return { groups, rows };
}

// Band edges along one axis: page-sized bands, each end moved back to the start of a group it
// would cut. Answers {bands, clipped}.
function bandsAlong(groups, from, to, capacity, lo, hi) {
  const bands = [];
  let clipped = false;
  let start = from;
  while (start < to - 1e-9) {
    if (bands.length >= MAX_BANDS) return null;
    let end = start + capacity;
    if (end < to) {
      const cut = groups.filter((g) => lo(g) < end && hi(g) > end);
      const back = Math.min(...cut.map(lo).filter((v) => v > start + 1e-9), end);
      if (back < end) end = back;
      if (groups.some((g) => lo(g) < end && hi(g) > end)) clipped = true;
    }
    bands.push([start, Math.min(end, to)]);
    start = end;
  }
  return { bands, clipped };
}

// Wrapped layouts (groups re-flowed into stacked panels) are not offered yet: `wrap` stays false.
function layoutAt(grouping, size, d, wrap) {
  const capacity = [(size[0] - MARGIN.left - MARGIN.right - 2 * PANEL_PADDING) * d, (size[1] - MARGIN.top - MARGIN.bottom - 2 * PANEL_PADDING) * d];
  const all = grouping.groups.reduce((box, g) => join(box, g.box), grouping.groups[0].box);
  if (!wrap) {
    const xs = bandsAlong(grouping.groups, all.x0, all.x1, capacity[0], (g) => g.box.x0, (g) => g.box.x1);
    const ys = bandsAlong(grouping.groups, all.y0, all.y1, capacity[1], (g) => g.box.y0, (g) => g.box.y1);
    if (!xs || !ys) return null;
    const pages = [];
    for (const [y0, y1] of ys.bands) for (const [x0, x1] of xs.bands) pages.push([{ source: [x0, y0, x1, y1] }]);
    const clipped = xs.clipped || ys.clipped || grouping.groups.some((g) => g.box.x1 - g.box.x0 > capacity[0] + 1e-9 || g.box.y1 - g.box.y0 > capacity[1] + 1e-9);
    return pages.length > MAX_PAGES ? null : { pages, clipped, wrap, denominator: d, size };
  }
  return null;
}

// The plan: the best layout over both orientations and the wrapping options.
export function layoutAssemblyPaper(data) {
  const { items, markers, bed } = readData(data);
  const grouping = groupPieces(items);
  const options = [];
  for (const [orientation, size] of Object.entries(A4))
    for (const wrap of [false]) {
      const widest = layoutAt(grouping, size, MAX_DENOMINATOR, wrap);
      if (!widest) continue;
      let best = widest;
      const works = (d) => {
        const layout = layoutAt(grouping, size, d, wrap);
        return layout && !layout.clipped && layout.pages.length <= widest.pages.length ? layout : null;
      };
      if (!widest.clipped) {
        const one = works(1);
        if (one) best = one;
        else {
          let lo = 1, hi = MAX_DENOMINATOR;
          for (let step = 0; step < 15; step++) {
            const mid = (lo + hi) / 2;
            if (works(mid)) hi = mid;
            else lo = mid;
          }
          best = works(Math.ceil(hi * 100) / 100) ?? widest;
        }
      }
      options.push({ ...best, orientation });
    }
  if (!options.length) throw new Error(PAPER_TEXTS.tooManyPages);
  options.sort((a, b) => Number(a.clipped) - Number(b.clipped) || a.pages.length - b.pages.length || a.denominator - b.denominator || Number(a.wrap) - Number(b.wrap));
  const best = options[0];
  return { size: best.size, orientation: best.orientation, denominator: best.denominator, scale: 1 / best.denominator, wrap: best.wrap, pages: best.pages, clipped: best.clipped, bed, markers, items, groups: grouping.groups.map((g) => g.ids), fontPt: FONT_PT };
}

const segmentsCrossBox = (ring, box) => ring.some(([x, y]) => x > box[0] && x < box[2] && y > box[1] && y < box[3]);

// The scene of one page of the plan (index from 0).
export function paperPageScene(plan, index) {
  const [W, H] = plan.size;
  const s = plan.scale;
  const count = plan.pages.length;
  const items = [
    { type: 'text', x: 10, y: 14, size: 11, text: 'Brennholt' },
    { type: 'text', x: W - 91, y: 14, size: 9, text: `A4   ${index + 1} / ${count}   |   1:${plan.denominator}` },
  ];
  const area = [MARGIN.left, MARGIN.top, W - MARGIN.right, H - MARGIN.bottom];
  const labels = [];
  const outlinesOnPage = [];
  for (const panel of plan.pages[index]) {
    const [sx0, sy0, sx1, sy1] = panel.source;
    const ox = area[0] + PANEL_PADDING, oy = area[1] + PANEL_PADDING + (panel.offsetY ?? 0) * s;
    const map = ([x, y]) => [ox + (x - sx0) * s, oy + (y - sy0) * s];
    const clip = [ox, oy, Math.min(area[2], ox + (sx1 - sx0) * s), Math.min(area[3], oy + (sy1 - sy0) * s)];
    const inner = [];
    if (plan.bed) {
      let lines = 0;
      for (let x = Math.floor(sx0 / plan.bed[0]) * plan.bed[0]; x <= sx1; x += plan.bed[0]) (inner.push({ type: 'line', points: [map([x, sy0]), map([x, sy1])], color: '#c8d3d9', width: 0.12 }), lines++);
      for (let y = Math.floor(sy0 / plan.bed[1]) * plan.bed[1]; y <= sy1; y += plan.bed[1]) (inner.push({ type: 'line', points: [map([sx0, y]), map([sx1, y])], color: '#c8d3d9', width: 0.12 }), lines++);
      if (lines > 2000) throw new Error(PAPER_TEXTS.tooComplex);
    }
    const shown = panel.groups ? new Set(panel.groups.flat()) : null;
    for (const item of plan.items) {
      if (shown && !shown.has(item.id)) continue;
      for (const ring of item.rings) {
        const points = ring.map(map);
        inner.push({ type: 'line', points, color: '#252b30', width: 0.18, closed: true });
        outlinesOnPage.push(points);
      }
    }
    const markers = plan.markers.filter((m) => m.point[0] >= sx0 && m.point[0] <= sx1 && m.point[1] >= sy0 && m.point[1] <= sy1);
    for (const marker of markers) {
      const [x, y] = map(marker.point);
      inner.push({ type: 'dot', x, y, r: 0.5, color: '#000000' });
      labels.push({ x, y, number: marker.number });
    }
    items.push({ type: 'clip', box: clip, items: inner });
  }
  // Joint numbers beside their seams, clear of each other and of the outlines.
  const height = FONT_PT * PT_MM;
  const placed = [];
  for (const label of labels) {
    const text = String(label.number);
    const w = 0.556 * height * text.length + 2 * 0.55, h = height + 2 * 0.45;
    let box = null;
    search: for (const r of LABEL_RADII)
      for (const [dx, dy] of LABEL_DIRECTIONS) {
        const cx = label.x + dx * r, cy = label.y + dy * r;
        const candidate = [cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2];
        if (candidate[0] < area[0] || candidate[1] < area[1] || candidate[2] > area[2] || candidate[3] > area[3]) continue;
        if (placed.some((b) => b[0] < candidate[2] && candidate[0] < b[2] && b[1] < candidate[3] && candidate[1] < b[3])) continue;
        if (outlinesOnPage.some((ring) => segmentsCrossBox(ring, candidate))) continue;
        box = candidate;
        break search;
      }
    if (!box) throw new Error(PAPER_TEXTS.noLabelRoom);
    placed.push(box);
    items.push({ type: 'line', points: [[label.x, label.y], [(box[0] + box[2]) / 2, (box[1] + box[3]) / 2]], color: '#66747d', width: 0.13 });
    items.push({ type: 'text', x: box[0] + 0.55, y: box[3] - 0.45 - 0.2 * height, size: FONT_PT, text });
  }
  const cell = plan.bed ? `${plan.bed[0]} x ${plan.bed[1]} mm  =  ${Math.round(plan.bed[0] * s * 100) / 100} x ${Math.round(plan.bed[1] * s * 100) / 100} mm` : '';
  items.push({ type: 'text', x: 10, y: H - 10, size: 8, text: cell });
  if (plan.clipped) items.push({ type: 'text', x: W - 35, y: H - 10, size: 8, text: `+  ${index + 1} / ${count}` });
  return { width: W, height: H, items };
}
