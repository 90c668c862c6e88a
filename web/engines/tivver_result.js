// Workbench page code: reading a strip result of the irregular-nesting engine. The engine
// answers with a drawing of its proxy polygons; the page never exports it. It reads the strip
// metrics and one rigid placement per item, and rebuilds the result from the untouched source
// geometry of the prepared input: each placed item becomes a group of clones of its cluster's
// parts, moved and turned as the engine placed it. The rebuild proves every source part present
// exactly once and unaltered; production output refuses a result whose check failed. Also the
// instance check, the candidate score and the run seed used by the strip runner.

var tivverRawSvg;
var tivverRenderedSvg;
tivverRawSvg ??= '';
tivverRenderedSvg ??= null;

const BH_TIVVER_SVG_NS = 'http://www.w3.org/2000/svg';
const BH_TIVVER_NUMBER = '[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?';

// --- instance check ------------------------------------------------------------------------------

function __velmoraValidateTivverInstance(instance) {
  const errors = [];
  const items = instance?.items;
  if (!instance || !Array.isArray(items) || items.length === 0) errors.push('no items');
  const stripHeight = instance?.strip_height;
  const heightOk = typeof stripHeight === 'number' && Number.isFinite(stripHeight) && stripHeight > 0;
  if (instance && !heightOk) errors.push(`invalid strip_height=${stripHeight}`);
  let points = 0;
  const orientations = new Set();
  (Array.isArray(items) ? items : []).forEach((item, index) => {
    const data = item?.shape?.data;
    if (!Array.isArray(data) || data.length < 4) {
      errors.push(`item ${index}: polygon points <4`);
      return;
    }
    points += data.length;
    const scanned = [];
    for (let i = 0; i < data.length; i++) {
      const [x, y] = Array.isArray(data[i]) ? data[i] : [Number.NaN, Number.NaN];
      if (!Number.isFinite(x) || !Number.isFinite(y)) {
        errors.push(`item ${index}: non-finite point ${i}`);
        break;
      }
      scanned.push([x, y]);
    }
    if (scanned.length > 0) {
      const xs = scanned.map((p) => p[0]);
      const ys = scanned.map((p) => p[1]);
      if (!(Math.max(...xs) - Math.min(...xs) > 1e-6 && Math.max(...ys) - Math.min(...ys) > 1e-6)) errors.push(`item ${index}: zero bbox`);
      let sum = 0;
      for (let i = 0; i + 1 < scanned.length; i++) sum += scanned[i][0] * scanned[i + 1][1] - scanned[i + 1][0] * scanned[i][1];
      if (Math.abs(sum) < 1e-6) errors.push(`item ${index}: zero polygon area`);
    }
    const allowed = item.allowed_orientations;
    if (allowed !== null && allowed !== undefined && !Array.isArray(allowed)) errors.push(`item ${index}: orientations must be array/null`);
    else if (Array.isArray(allowed)) {
      for (const angle of allowed) {
        if (typeof angle !== 'number' || !Number.isFinite(angle)) errors.push(`item ${index}: invalid orientation`);
        else orientations.add(angle);
      }
    }
  });
  const summary = [
    `items ${Array.isArray(items) ? items.length : 0}`,
    `points ${points}`,
    `stripH ${heightOk ? stripHeight.toFixed(1) : '?'}`,
    `orientations ${orientations.size > 0 ? [...orientations].join('/') : 'continuous'}`,
  ].join(' · ');
  return { ok: errors.length === 0, errors, summary };
}

// --- reading the drawing -----------------------------------------------------------------------

function bhTivverParseDrawing(svgText) {
  if (typeof svgText !== 'string' || !svgText.includes('<svg')) return null;
  try {
    return window.BrennholtSvg.parse(svgText).documentElement;
  } catch {
    return null;
  }
}

// The text content of a drawing made only of the elements the engine writes, read without
// parsing it: tags are dropped and character data kept, as the parser would give it. Null for
// anything else (declarations, comments, character sections, entity references, characters XML
// refuses, prefixed, unknown or differently namespaced elements, a text that does not end with
// its root, as a half-written file does), which only the parser reads right.
const BH_TIVVER_PLAIN_ELEMENTS = new Set(['svg', 'g', 'defs', 'use', 'path', 'rect', 'polygon', 'polyline', 'circle', 'ellipse', 'line', 'text', 'tspan', 'title', 'desc']);
const BH_TIVVER_TAG = /<\/?([^\s/>]*)(?:[^>"']|"[^"]*"|'[^']*')*>/g;

function bhTivverPlainText(svgText) {
  if (/<[!?]|&|[\u0000-\u0008\u000B\u000C\u000E-\u001F]/.test(svgText) || !/^\s*<svg[\s>]/.test(svgText) || !/<\/svg\s*>\s*$/.test(svgText)) return null;
  const root = svgText.slice(0, svgText.indexOf('>') + 1);
  if (!/\sxmlns\s*=\s*("|')http:\/\/www\.w3\.org\/2000\/svg\1/.test(root) || svgText.indexOf('xmlns', root.length) >= 0) return null;
  let plain = true;
  const text = svgText.replace(BH_TIVVER_TAG, (tag, name) => {
    if (!BH_TIVVER_PLAIN_ELEMENTS.has(name)) plain = false;
    return '';
  });
  return plain && !/[<>]/.test(text) ? text : null;
}

// Recent drawings and their metrics: a live drawing is measured when it arrives and again when
// it is rebuilt and shown, and the final drawing by the pick, the rebuild and the result.
const BH_TIVVER_METRICS_KEPT = 4;
const bhTivverMetricsMemo = [];

function __tivverParseMetrics(svgText) {
  const known = bhTivverMetricsMemo.find((entry) => entry.svgText === svgText);
  if (known) return { ...known.metrics };
  const metrics = { width: null, height: null, density: null };
  let content = typeof svgText === 'string' && svgText.includes('<svg') ? bhTivverPlainText(svgText) : null;
  if (content === null) {
    const root = bhTivverParseDrawing(svgText);
    if (!root) return metrics;
    content = String(root.textContent ?? '');
  }
  const text = content.replace(/\s+/g, ' ');
  const read = (pattern) => {
    const match = text.match(pattern);
    return match ? Number(match[1]) : null;
  };
  metrics.width = read(/(?:^|[^\p{L}\p{N}_])w:\s*([0-9.]+)/iu);
  metrics.height = read(/(?:^|[^\p{L}\p{N}_])h:\s*([0-9.]+)/iu);
  metrics.density = read(/(?:^|[^\p{L}\p{N}_])d:\s*([0-9.]+)\s*%/iu);
  for (const key of Object.keys(metrics)) if (!Number.isFinite(metrics[key])) metrics[key] = null;
  bhTivverMetricsMemo.unshift({ svgText, metrics: { ...metrics } });
  bhTivverMetricsMemo.length = Math.min(bhTivverMetricsMemo.length, BH_TIVVER_METRICS_KEPT);
  return metrics;
}

function __tivverParsePlacement(transform) {
  const text = String(transform ?? '');
  const translate = text.match(new RegExp(`translate\\(\\s*(${BH_TIVVER_NUMBER})(?:\\s*,\\s*|\\s+)(${BH_TIVVER_NUMBER})`));
  if (!translate) return null;
  const rotate = text.match(new RegExp(`rotate\\(\\s*(${BH_TIVVER_NUMBER})`));
  return { x: Number(translate[1]), y: Number(translate[2]), angle: rotate ? Number(rotate[1]) : 0 };
}

function bhTivverItemMapEntry(itemMap, id) {
  if (!itemMap) return undefined;
  if (itemMap instanceof Map) return itemMap.get(id);
  return Array.isArray(itemMap) ? itemMap[id] : itemMap[id];
}

function __velmoraParseTivverPlacements(svgText, itemMap) {
  const root = bhTivverParseDrawing(svgText);
  if (!root || !itemMap) return [];
  const placements = [];
  for (const use of root.getElementsByTagNameNS('*', 'use')) {
    const href = use.getAttribute('href') ?? use.getAttributeNS('http://www.w3.org/1999/xlink', 'href') ?? use.getAttribute('xlink:href') ?? '';
    const match = String(href).match(/item_(\d+)/);
    if (!match) continue;
    const itemId = Number(match[1]);
    const entry = bhTivverItemMapEntry(itemMap, itemId);
    if (!entry) continue;
    const placement = __tivverParsePlacement(use.getAttribute('transform'));
    if (!placement) continue;
    placements.push({ itemId, entry, placement, use });
  }
  return placements;
}

function __tivverCandidateScore(svgText) {
  const metrics = __tivverParseMetrics(svgText);
  return {
    width: Number.isFinite(metrics.width) ? metrics.width : Infinity,
    density: Number.isFinite(metrics.density) ? metrics.density : -Infinity,
    metrics,
  };
}

function __tivverRandomSeed() {
  const words = new Uint32Array(2);
  if (typeof crypto?.getRandomValues === 'function') crypto.getRandomValues(words);
  else {
    words[0] = Math.floor(Math.random() * 4294967295);
    words[1] = Math.floor(Math.random() * 4294967295);
  }
  const seed = (BigInt(words[0]) << 32n) | BigInt(words[1]);
  return seed === 0n ? 1n : seed;
}

// --- rebuild and geometry check ----------------------------------------------------------------

function bhTivverSheetFigures() {
  const field = (id, fallback) => {
    const value = Number(document.getElementById(id)?.value);
    return Number.isFinite(value) && value > 0 ? value : fallback;
  };
  const margin = Number(document.getElementById('margin')?.value);
  return {
    W: field('sheetW', 2050),
    H: field('sheetH', 1525),
    M: Number.isFinite(margin) && margin > 0 ? margin : 0,
    u: Number(window.meta?.upm) > 0 ? Number(window.meta.upm) : 1,
    guide: (document.getElementById('sheetMode')?.value || 'sheets') === 'sheets',
  };
}

// Counts every part of the listed clusters once; `onPart(part)` may add the clone somewhere.
function bhGeometryCounter(context) {
  const parts = context?.parts ?? [];
  const seen = new Set();
  const check = { expectedParts: parts.length, uniqueParts: 0, missing: 0, duplicates: 0, shapeMismatches: 0, cloneMismatches: 0, rigidPlacementErrors: 0, ok: false };
  return {
    check,
    visit(part) {
      if (seen.has(part)) check.duplicates++;
      seen.add(part);
      if (part.sourceShapeHash !== undefined && __velmoraShapeHash(part.group) !== part.sourceShapeHash) check.shapeMismatches++;
      const clone = part.group.cloneNode(true);
      if (__velmoraFullGroupHash(clone) !== __velmoraFullGroupHash(part.group)) check.cloneMismatches++;
      return clone;
    },
    finish() {
      check.uniqueParts = seen.size;
      check.missing = Math.max(0, check.expectedParts - check.uniqueParts);
      check.ok = check.missing === 0 && check.duplicates === 0 && check.shapeMismatches === 0 && check.cloneMismatches === 0 && check.rigidPlacementErrors === 0;
      if (context) context.lastGeometryCheck = check;
      __velmoraRenderGeometryCheck({
        ok: check.ok,
        unique: check.uniqueParts,
        expected: check.expectedParts,
        missing: check.missing,
        duplicates: check.duplicates,
        shapeMismatch: check.shapeMismatches,
        cloneMismatch: check.cloneMismatches,
      });
      return check;
    },
  };
}

function bhTivverSvg(name, attributes = {}) {
  const element = document.createElementNS(BH_TIVVER_SVG_NS, name);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, String(value));
  return element;
}

function __tivverOriginalSolution(svgText) {
  const context = window.preclusterContext;
  const itemMap = context?.tivverItemMap;
  if (!itemMap || typeof svgText !== 'string' || !svgText) return null;
  const placements = __velmoraParseTivverPlacements(svgText, itemMap);
  if (placements.length === 0) return null;

  const { W, H, M, u, guide } = bhTivverSheetFigures();
  const strip = __tivverParseMetrics(svgText).width ?? 0;
  const C = guide ? Math.max(W, strip + 2 * M) : W;
  const svg = bhTivverSvg('svg', { viewBox: `0 0 ${C * u} ${H * u}`, width: `${C}mm`, height: `${H}mm`, class: 'tivver-result' });
  if (guide) {
    svg.setAttribute('data-velmora-sheet-guide', '1');
    svg.setAttribute('data-velmora-sheet-width-mm', String(W));
    svg.setAttribute('data-velmora-sheet-height-mm', String(H));
    svg.setAttribute('data-velmora-strip-width-mm', String(strip));
    svg.setAttribute('data-velmora-canvas-width-mm', String(C));
  }
  svg.append(bhTivverSvg('rect', { x: 0, y: 0, width: C * u, height: H * u, fill: guide ? '#eef3f8' : '#ffffff' }));
  if (guide) {
    svg.append(
      bhTivverSvg('rect', { x: 0, y: 0, width: W * u, height: H * u, fill: '#ffffff', stroke: '#ff8a1f', 'stroke-width': 3, 'vector-effect': 'non-scaling-stroke', 'data-velmora-sheet-frame': '1' }),
    );
  }
  svg.append(
    bhTivverSvg('rect', {
      x: M * u,
      y: M * u,
      width: Math.max(0, W - 2 * M) * u,
      height: Math.max(0, H - 2 * M) * u,
      fill: 'none',
      stroke: 'red',
      'stroke-dasharray': '10 7',
      'stroke-width': 2.5,
      'vector-effect': 'non-scaling-stroke',
    }),
  );
  const style = bhTivverSvg('style');
  style.textContent = '[data-velmora-solid="1"]{fill:#292827;stroke:none}[data-velmora-hole="1"]{fill:#ffffff;stroke:none}';
  svg.append(style);

  const counter = bhGeometryCounter(context);
  let placed = 0;
  for (const { itemId, entry, placement } of placements) {
    const root = entry.root;
    if (![placement.x, placement.y, placement.angle].every(Number.isFinite)) {
      counter.check.rigidPlacementErrors++;
      continue;
    }
    const group = bhTivverSvg('g', {
      transform: `translate(${(M + placement.x) * u} ${(M + placement.y) * u}) rotate(${placement.angle}) translate(${-entry.originXmm * u} ${-entry.originYmm * u})`,
      'data-tivver-item': itemId,
      'data-velmora-root-index': root.index,
      'data-velmora-x-mm': M + placement.x,
      'data-velmora-y-mm': M + placement.y,
      'data-velmora-source-order': itemId,
    });
    for (const part of __velmoraCluster(context.parts, root)) group.append(counter.visit(part));
    svg.append(group);
    placed++;
  }
  const check = counter.finish();
  svg.setAttribute('data-placed-clusters', String(placed));
  svg.setAttribute('data-velmora-geometry-check', check.ok ? 'OK' : 'FAIL');
  svg.setAttribute('data-velmora-geometry-parts', `${check.uniqueParts}/${check.expectedParts}`);
  return svg;
}

function __velmoraValidateSheetSetGeometry(sheets) {
  const context = window.preclusterContext;
  const parts = context?.parts ?? [];
  const counter = bhGeometryCounter(context);
  for (const sheet of sheets ?? []) {
    for (const rootIndex of sheet?.rootIndices ?? []) {
      const root = parts.find((part) => part.index === rootIndex && !part.parent);
      if (!root) {
        counter.check.rigidPlacementErrors++;
        continue;
      }
      for (const part of __velmoraCluster(parts, root)) counter.visit(part);
    }
  }
  return counter.finish();
}

// --- showing -----------------------------------------------------------------------------------

function bhTivverViewer() {
  return document.getElementById('resultViewer');
}

function bhTivverFitShown(root) {
  if (!root) return;
  root.classList?.add('tivver-result');
  root.style.width = '100%';
  root.style.height = 'auto';
}

function __tivverShowRaw() {
  const viewer = bhTivverViewer();
  if (!viewer || !tivverRawSvg) return;
  bhTivverFitShown(window.BrennholtSvg.render(viewer, tivverRawSvg));
}

// Shows a rebuilt result drawing in the result view.
function bhTivverShowDrawing(svg) {
  const viewer = bhTivverViewer();
  if (!viewer || !svg) return;
  viewer.replaceChildren(document.importNode(svg, true));
  bhTivverFitShown(viewer.firstElementChild);
  window.bhMarkStripOverflow?.(viewer.firstElementChild, window.bhStripOverflow?.(svg));
  window.applyPreviewWidth?.();
}

// A new engine drawing: kept as the last one, rebuilt from the source geometry and shown.
function __tivverUpdatePreview(svgText) {
  if (typeof svgText !== 'string' || svgText === '' || svgText === tivverRawSvg) return;
  tivverRawSvg = svgText;
  tivverRenderedSvg = window.__tivverOriginalSolution(svgText);
  window.__tivverBuildTabs();
  const { width, density } = __tivverParseMetrics(svgText);
  if (Number.isFinite(width)) {
    const line = `W ${width.toFixed(1)} mm${Number.isFinite(density) ? ` · density ${density.toFixed(2)}%` : ''}`;
    if (typeof window.__bhSetResultLine === 'function') window.__bhSetResultLine(line, 'tivver');
  }
}

function __tivverShowOriginal() {
  if (tivverRenderedSvg) bhTivverShowDrawing(tivverRenderedSvg);
  else __tivverShowRaw();
}

function __tivverBuildTabs() {
  const tabs = document.getElementById('tabs');
  if (tabs) {
    tabs.replaceChildren();
    tabs.hidden = true;
  }
  if (document.getElementById('bh0326ResultPreviewSelect')?.value === 'proxy') __tivverShowRaw();
  else __tivverShowOriginal();
}
