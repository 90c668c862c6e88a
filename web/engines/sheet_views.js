// Workbench page code: the drawings of sheet results. A sheet view replays a plan on clones of
// the parts' own groups (each placed group labelled for export), the live view draws the plan
// being found, the sheet stack shows finished sheets as cards with translated headings, and the
// combined export sets every sheet side by side for production output. The views of the modes
// are mirrored into the common result area while their solver is selected.

const BH_SHEET_BACKGROUND = '#ffffff';
const BH_SAFE_AREA_FILL = '#edf2f7';
const BH_SAFE_AREA_STROKE = '#94a3b8';
const BH_LIVE_VIEW_MIN_MS = 100;
const BH_LIVE_VIEW_MAX_HEIGHT = '70vh';
const BH_STACK_MAX_HEIGHT = '62vh';
const BH_SHEET_CAPTIONS = {
  sheet: { en: 'SHEET', uk: 'ЛИСТ' },
  container: { en: 'CONTAINER', uk: 'КОНТЕЙНЕР' },
};
const BH_HEADING_WORDS = {
  en: { parts: 'parts', used: 'used width', mm: 'mm' },
  uk: { parts: 'деталей', used: 'зайнята ширина', mm: 'мм' },
};
// Which mode view shows in the common result area for which solver and container.
const BH_MIRRORED_VIEWS = [
  { id: 'fsViewer', pairs: ['fullnest:sheets', 'rectangles:sheets'] },
  { id: 'tcViewer', pairs: ['pattern:sheets'] },
  { id: 'irSvgViewer', pairs: ['fullnest:irregular'] },
];

const bhViewLanguage = () => (document.getElementById('uiLanguage')?.value === 'en' ? 'en' : 'uk');

function bhSvgElement(name, attributes = {}) {
  const element = document.createElementNS(BH_SVG_NS, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, String(value));
  return element;
}

// The matrix that turns source geometry by `angle` about the centre of a raster box (pixels)
// and keeps the turned box's top-left corner where the box's was. Quarter turns are exact.
function __velmoraGlobalMatrixForAnyRotation(box, angle, resMm) {
  const u = Number(window.meta?.upm) > 0 ? Number(window.meta.upm) : 1;
  const X = box.x * resMm * u;
  const Y = box.y * resMm * u;
  const W = box.w * resMm * u;
  const H = box.h * resMm * u;
  const a = __velmoraNormDeg(angle);
  if (__velmoraIsOrthAngle(a)) {
    switch (Math.round(a / 90) % 4) {
      case 1:
        return { a: 0, b: 1, c: -1, d: 0, e: X + Y + H, f: Y - X };
      case 2:
        return { a: -1, b: 0, c: 0, d: -1, e: 2 * X + W, f: 2 * Y + H };
      case 3:
        return { a: 0, b: -1, c: 1, d: 0, e: X - Y, f: X + Y + W };
      default:
        return __velmoraSvgMatrixIdentity();
    }
  }
  const r = (a * Math.PI) / 180;
  const c = Math.cos(r);
  const s = Math.sin(r);
  const cx = X + W / 2;
  const cy = Y + H / 2;
  const m = { a: c, b: s, c: -s, d: c, e: cx - c * cx + s * cy, f: cy - s * cx - c * cy };
  const corners = [
    [X, Y],
    [X + W, Y],
    [X + W, Y + H],
    [X, Y + H],
  ].map(([x, y]) => bhTransformPoint(m, x, y));
  m.e += X - Math.min(...corners.map((p) => p.x));
  m.f += Y - Math.min(...corners.map((p) => p.y));
  return m;
}

// How a part's group is placed: turned by the placement's angle about its raster box, then
// moved (drawing units) so that the turned box's top-left lands at the placement's pixel x, y,
// `offsetMm` in from the drawing's corner.
function bhPlacementMove(part, placement, resMm, offsetMm) {
  const u = bhUpm();
  return {
    turn: __velmoraGlobalMatrixForAnyRotation({ x: part.x, y: part.y, w: part.w, h: part.h }, placement.angle, resMm),
    dx: (offsetMm / resMm + placement.x - part.x) * resMm * u,
    dy: (offsetMm / resMm + placement.y - part.y) * resMm * u,
  };
}

// The placement's move of a part's group as one matrix: what a result drawing applies to it.
function __fsPlacementMatrix(part, placement, resMm, offsetMm = 0) {
  const { turn, dx, dy } = bhPlacementMove(part, placement, resMm, offsetMm);
  return __velmoraSvgMatrixMultiply({ a: 1, b: 0, c: 0, d: 1, e: dx, f: dy }, turn);
}

// One placed part for a result drawing: a group of `className` holding a clone of the part's
// group, turned by the placement's angle about its raster box and moved to the placement's
// top-left pixel, `offsetMm` in from the drawing's corner; labelled for production export.
// Null for a placement without a part group.
function __fsPlacedPartGroup(placement, resMm, offsetMm, className) {
  const part = placement.item?.part;
  if (!part?.group) return null;
  const u = Number(window.meta?.upm) > 0 ? Number(window.meta.upm) : 1;
  const { turn, dx, dy } = bhPlacementMove(part, placement, resMm, offsetMm);
  const index = String(part.index);
  const group = bhSvgElement('g', {
    class: className,
    transform: `translate(${dx} ${dy}) ${__velmoraSvgMatrixText(turn)}`,
    'data-tivver-item': index,
    'data-velmora-root-index': index,
    'data-velmora-direct-source-index': index,
    'data-velmora-source-order': index,
    'data-velmora-part-transform': part.group.getAttribute('transform') ?? '',
    'data-velmora-x-mm': dx / u,
    'data-velmora-y-mm': dy / u,
  });
  group.append(document.importNode(part.group, true));
  return group;
}

// The drawing of one sheet: each placement a group of class "fs-part" holding a clone of its
// part's group, moved and turned where the plan put it.
function __fsBuildResultSvg(plan, resMm, sheet) {
  const u = Number(window.meta?.upm) > 0 ? Number(window.meta.upm) : 1;
  const { widthMm: W, heightMm: H, marginMm: M } = sheet;
  const svg = bhSvgElement('svg', {
    xmlns: BH_SVG_NS,
    viewBox: `0 0 ${W * u} ${H * u}`,
    width: `${W}mm`,
    height: `${H}mm`,
    'data-velmora-full-nest-sheet-test': '1',
  });
  const style = bhSvgElement('style');
  style.textContent = '.fs-part *{vector-effect:non-scaling-stroke;stroke-width:1px}';
  svg.append(
    style,
    bhSvgElement('rect', { x: 0, y: 0, width: W * u, height: H * u, fill: BH_SHEET_BACKGROUND }),
    bhSvgElement('rect', {
      x: M * u,
      y: M * u,
      width: (W - 2 * M) * u,
      height: (H - 2 * M) * u,
      fill: BH_SAFE_AREA_FILL,
      stroke: BH_SAFE_AREA_STROKE,
      'stroke-width': Math.max(1, u / 2),
    }),
  );
  for (const placement of plan?.placed ?? []) {
    const group = __fsPlacedPartGroup(placement, resMm, M, 'fs-part');
    if (group) svg.append(group);
  }
  return svg;
}

let bhLastLiveView = -Infinity;

// The plan being found, in `fsViewer`; at most one redraw per 100 ms unless forced.
function __fsShowPlan(plan, resMm, force = false) {
  const now = performance.now();
  if (!force && now - bhLastLiveView < BH_LIVE_VIEW_MIN_MS) return;
  const viewer = document.getElementById('fsViewer');
  const sheet = window.__fsCurrentSheet;
  if (!viewer || !sheet) return;
  bhLastLiveView = now;
  const svg = __fsBuildResultSvg(plan, resMm, sheet);
  svg.setAttribute('width', '100%');
  svg.removeAttribute('height');
  svg.style.maxHeight = BH_LIVE_VIEW_MAX_HEIGHT;
  viewer.replaceChildren(svg);
}

function bhSheetHeadingText(record) {
  const language = bhViewLanguage();
  const words = BH_HEADING_WORDS[language];
  const caption = (BH_SHEET_CAPTIONS[record.kind] ?? BH_SHEET_CAPTIONS.sheet)[language];
  const head = `${caption} ${record.number}`;
  if (record.label) return `${head} · ${record.label}`;
  const used = Number(record.usedW);
  let length;
  try {
    length = window.BrennholtUnits?.format?.(used);
  } catch {
    length = undefined;
  }
  length ??= `${used.toFixed(1)} ${words.mm}`;
  const parts = typeof window.bhCount === 'function' ? window.bhCount(record.count, 'parts', language) : `${record.count} ${words.parts}`;
  return `${head} · ${parts} · ${words.used} ${length}`;
}

function __bhRefreshSheetHeadings() {
  for (const heading of document.querySelectorAll('.bh-sheet-heading[data-bh-sheet-heading]')) {
    try {
      heading.textContent = bhSheetHeadingText(JSON.parse(heading.dataset.bhSheetHeading));
    } catch {
      // A heading that cannot be read keeps its text.
    }
  }
}

// Finished sheets as cards: a heading and the sheet's drawing each. `kind` is "sheet" or
// "container"; an entry is {svg (element or text), count, usedW, label}.
function __velmoraShowMultiSheetSvgs(host, entries, kind = 'sheet') {
  const target = typeof host === 'string' ? document.getElementById(host) : host;
  if (!target) return;
  const cards = entries.map((entry, i) => {
    const card = document.createElement('div');
    card.className = 'bh-sheet-card';
    const heading = document.createElement('div');
    heading.className = 'bh-sheet-heading';
    const record = { kind: kind === 'container' ? 'container' : 'sheet', number: i + 1, label: entry.label ?? '', count: entry.count ?? 0, usedW: entry.usedW ?? 0 };
    heading.dataset.bhSheetHeading = JSON.stringify(record);
    heading.textContent = bhSheetHeadingText(record);
    let svg = entry.svg;
    if (typeof svg === 'string') svg = window.BrennholtSvg.parse(svg).documentElement;
    svg = document.importNode(svg, true);
    svg.setAttribute('width', '100%');
    svg.removeAttribute('height');
    svg.style.maxHeight = BH_STACK_MAX_HEIGHT;
    card.append(heading, svg);
    return card;
  });
  target.replaceChildren(...cards);
}

// Every sheet side by side without gaps, as one drawing of the placed groups for export.
function __fsBuildCombinedExportSvg(sheets, sheetSize) {
  const u = Number(window.meta?.upm) > 0 ? Number(window.meta.upm) : 1;
  const W = sheetSize.widthMm;
  const H = sheetSize.heightMm;
  const N = sheets.length;
  const root = bhSvgElement('svg', {
    xmlns: BH_SVG_NS,
    viewBox: `0 0 ${W * N * u} ${H * u}`,
    width: `${W * N}mm`,
    height: `${H}mm`,
    'data-brennholt-fullnest-multisheet': '1',
    'data-velmora-combined-width-mm': W * N,
    'data-velmora-sheet-count': N,
  });
  sheets.forEach((sheet, i) => {
    for (const group of sheet.svg.children) {
      if (String(group.localName).toLowerCase() !== 'g' || !group.hasAttribute('data-velmora-root-index')) continue;
      const clone = group.cloneNode(true);
      clone.setAttribute('transform', `translate(${i * W * u} 0) ${group.getAttribute('transform') ?? ''}`.trim());
      clone.setAttribute('data-velmora-x-mm', String(Number(group.getAttribute('data-velmora-x-mm')) + i * W));
      clone.setAttribute('data-velmora-sheet', String(i + 1));
      root.append(clone);
    }
  });
  return root;
}

// The mode's view shows in `resultViewer` while its solver and container are selected; a
// heading merely re-translated is not a new result. (The language switch re-translates the
// headings through `__bhRefreshSheetHeadings`.)
function bhInstallResultViewMirror() {
  if (window.__bhResultViewMirror) return;
  window.__bhResultViewMirror = true;
  const pair = () => `${document.getElementById('solverMode')?.value || 'tivver'}:${document.getElementById('sheetMode')?.value || 'sheets'}`;
  for (const { id, pairs } of BH_MIRRORED_VIEWS) {
    const view = document.getElementById(id);
    if (!view) continue;
    new MutationObserver((records) => {
      const headingOnly = records.every((record) => record.target.closest?.('.bh-sheet-heading') || record.target.parentElement?.closest?.('.bh-sheet-heading'));
      if (headingOnly || !pairs.includes(pair()) || view.childElementCount === 0) return;
      const result = document.getElementById('resultViewer');
      if (result) result.replaceChildren(...[...view.children].map((child) => child.cloneNode(true)));
    }).observe(view, { childList: true, subtree: true, characterData: true });
  }
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', bhInstallResultViewMirror, { once: true });
else bhInstallResultViewMirror();
