// Workbench page code: the skeleton of a finished maximum-compression result. While a run goes,
// every new best drawing the page shows is recorded as a snapshot of every root's position and
// angle. Before the Finish post-pass repacks a result, the roots that kept their place over the
// last best drawings and are large enough, and every very large root, form the skeleton that
// stays; the others may move. Also the movable roots' starting scores, against which the
// post-pass measures its gain.

var bh059History;
bh059History ??= [];

const BH059_HISTORY_LIMIT = 12;
const BH059_HISTORY_USED = 8;
const BH059_ANGLE_TOLERANCE = 0.35;

function bh059AngleDist(a, b) {
  let d = Math.abs(Number(a) - Number(b)) % 360;
  if (d > 180) d = 360 - d;
  return d;
}

function bh059RootArea(rootIndex) {
  const parts = window.preclusterContext?.parts ?? [];
  const root = parts.find((part) => part.index === rootIndex);
  if (!root) return 0;
  return __velmoraCluster(parts, root).reduce((sum, part) => sum + (Number(part.areaMm2) || 0), 0);
}

function bh059ReadGroupState(group) {
  const rootIndex = Number(group.getAttribute('data-velmora-root-index'));
  if (!Number.isInteger(rootIndex)) return null;
  const item = group.getAttribute('data-tivver-item');
  const itemId = item !== null && item !== '' && Number.isFinite(Number(item)) ? Number(item) : null;
  const x = Number(group.getAttribute('data-velmora-x-mm'));
  const y = Number(group.getAttribute('data-velmora-y-mm'));
  let angle = 0;
  if (group.hasAttribute('data-brennholt-finish-angle')) angle = Number(group.getAttribute('data-brennholt-finish-angle'));
  else {
    const rotate = String(group.getAttribute('transform') ?? '').match(/rotate\(\s*([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)/);
    if (rotate) angle = Number(rotate[1]);
  }
  if (![x, y, angle].every(Number.isFinite)) return null;
  return { rootIndex, itemId, x, y, angle };
}

// Root index → {group, state} of the drawing's root groups, the first group of a root winning.
function bh059RootGroups(svg) {
  const groups = new Map();
  for (const group of svg?.querySelectorAll?.('g[data-velmora-root-index]') ?? []) {
    const state = bh059ReadGroupState(group);
    if (state && !groups.has(state.rootIndex)) groups.set(state.rootIndex, { group, state });
  }
  return groups;
}

function bh059Fingerprint(items) {
  return [...items.values()]
    .sort((a, b) => a.rootIndex - b.rootIndex)
    .map((s) => `${s.rootIndex}:${s.x.toFixed(2)}:${s.y.toFixed(2)}:${s.angle.toFixed(2)}`)
    .join('|');
}

function bh059CaptureTivverSnapshot(svg, width, label) {
  if (!svg || window.bh059Applied === true) return;
  const items = new Map([...bh059RootGroups(svg)].map(([index, { state }]) => [index, state]));
  if (items.size === 0) return;
  const snapshot = { at: performance.now(), width: Number(width), label, items, sig: bh059Fingerprint(items) };
  const last = bh059History.at(-1);
  const sameWidth = last && (last.width === snapshot.width || Math.abs(last.width - snapshot.width) < 1e-6);
  if (last && last.sig === snapshot.sig && sameWidth) return;
  bh059History.push(snapshot);
  while (bh059History.length > BH059_HISTORY_LIMIT) bh059History.shift();
  const widthText = Number.isFinite(snapshot.width) ? snapshot.width.toFixed(2) : '?';
  window.__bhDebugLog?.('info', `BRENNHOLT FINISH HISTORY · ${label} · roots ${items.size} · W ${widthText} · history ${bh059History.length}`);
  window.bh059SyncUi?.();
}

function bh059WorldBox(group, svg) {
  try {
    const u = Number(window.meta?.upm) > 0 ? Number(window.meta.upm) : 1;
    const box = __velmoraTransformBBox(group, svg);
    if (![box?.x, box?.y, box?.width, box?.height].every(Number.isFinite)) return null;
    const minX = box.x / u;
    const minY = box.y / u;
    return { minX, minY, maxX: minX + box.width / u, maxY: minY + box.height / u, w: box.width / u, h: box.height / u };
  } catch {
    return null;
  }
}

function bh059SettingMm(id) {
  return Math.max(0, Number(document.getElementById(id)?.value) || 0);
}

// The weighted mean of `score(box)` over the movable roots with a box; infinite without any.
function bh059MovableMean(analysis, score) {
  let sum = 0;
  let weights = 0;
  for (const index of analysis.movable) {
    const box = analysis.boxes.get(index);
    if (!box) continue;
    const q = Math.max(1, bh059RootArea(index));
    sum += q * score(box);
    weights += q;
  }
  return weights > 0 ? sum / weights : Infinity;
}

function bh059OriginalDownMoment(analysis, targetBottomMm) {
  return bh059MovableMean(analysis, (box) => Math.max(0, targetBottomMm - (box.minY + box.maxY) / 2));
}

function bh059AnalyzeSkeleton(svg, resMm) {
  const margin = bh059SettingMm('margin');
  const groups = bh059RootGroups(svg);
  if (groups.size === 0) throw new Error('BRENNHOLT FINISH: Tivver root groups not found');
  const boxes = new Map();
  let right = -Infinity;
  let bottom = -Infinity;
  for (const [index, { group }] of groups) {
    const box = bh059WorldBox(group, svg);
    if (!box) continue;
    boxes.set(index, box);
    right = Math.max(right, box.maxX);
    bottom = Math.max(bottom, box.maxY);
  }
  if (!Number.isFinite(right) || !Number.isFinite(bottom)) throw new Error('BRENNHOLT FINISH: could not measure Tivver layout');
  const reported = window.__tivverParseMetrics?.(window.tivverRawSvg)?.width;
  const finalWidth = Number.isFinite(reported) ? reported : right - margin;

  let history = bh059History.filter((s) => !Number.isFinite(s.width) || s.width <= finalWidth + Math.max(0.75, 1.5 * resMm)).slice(-BH059_HISTORY_USED);
  if (history.length < 2) history = bh059History.slice(-BH059_HISTORY_USED);
  const posTol = Math.max(1.5, 1.5 * resMm);

  const areas = new Map([...groups.keys()].map((index) => [index, Math.max(0, bh059RootArea(index))]));
  const positive = [...areas.values()].filter((area) => area > 0).sort((a, b) => a - b);
  const total = positive.reduce((sum, area) => sum + area, 0);
  const median = positive.length > 0 ? positive[Math.floor((positive.length - 1) / 2)] : 0;
  const largeThreshold = Math.max(3 * median, 0.035 * total);
  const stableHistoryFloor = Math.max(4 * median, 0.5 * largeThreshold);

  const stable = new Set();
  const movable = new Set();
  for (const [index, { state }] of groups) {
    const samples = history.map((snapshot) => snapshot.items.get(index)).filter(Boolean);
    let maxMove = samples.length > 0 ? 0 : Infinity;
    let maxAngle = samples.length > 0 ? 0 : Infinity;
    for (const sample of samples) {
      maxMove = Math.max(maxMove, Math.hypot(sample.x - state.x, sample.y - state.y));
      maxAngle = Math.max(maxAngle, bh059AngleDist(sample.angle, state.angle));
    }
    const historyStable = samples.length >= 2 && maxMove <= posTol && maxAngle <= BH059_ANGLE_TOLERANCE;
    const area = areas.get(index);
    const skeleton = (largeThreshold > 0 && area >= largeThreshold) || (historyStable && stableHistoryFloor > 0 && area >= stableHistoryFloor);
    (skeleton ? stable : movable).add(index);
  }
  if (stable.size === 0) {
    let largest = null;
    for (const index of groups.keys()) if (largest === null || areas.get(index) > areas.get(largest)) largest = index;
    movable.delete(largest);
    stable.add(largest);
  }
  const analysis = { groups, boxes, right, bottom, finalWidth, history, stable, movable, largeThreshold, stableHistoryFloor, total: groups.size };
  analysis.originalMovableMomentLeft = bh059MovableMean(analysis, (box) => (box.minX + box.maxX) / 2 - margin);
  analysis.originalMovableMomentDown = bh059OriginalDownMoment(analysis, bottom);
  return analysis;
}
