// Workbench page code: the Finish post-pass of a maximum-compression result. It keeps the
// skeleton of the result (finish_skeleton.js) where it is, turns it into fixed raster obstacles,
// repacks every other root with six raster RARO DODI jobs at the root's final angle, lets the
// Finish policy pick the best complete plan and accepts it only when it is a real gain. LEFT
// compacts toward the margin line and runs after every completed run; PACK DOWN and MINIMUM
// AREA are buttons, each reversible to the LEFT result. Only the rendered result drawing is
// replaced; the engine's raw drawing stays the engine's.

var bh059Workers;
var bh059Busy;
var bh059Applied;
var bh059Backup;
var bh059LastAnalysis;
var bh059LeftSnapshot;
var bh059Direction;
var bh059Generation;
bh059Workers ??= new Set();
bh059Busy ??= false;
bh059Applied ??= false;
bh059Backup ??= null;
bh059LastAnalysis ??= null;
bh059LeftSnapshot ??= null;
bh059Direction ??= 'left';
bh059Generation ??= 0;

const BH059_VERSION = '1.1.0';
const BH059_JOBS = 6;
const BH059_SVG_NS = 'http://www.w3.org/2000/svg';
let bh059JobCounter = 0;

const BH059_TEXTS = {
  uk: {
    runFirst: 'Спочатку виконайте Native Tivver.',
    rectOnly: 'Brennholt Finish зараз працює лише з готовим прямокутним результатом Tivver.',
    wait: 'Дочекайтесь завершення Tivver.',
    stable: 'Розкладка Tivver уже повністю стабільна. Перепаковувати нічого.',
    skeleton: 'Кістяк',
    movable: 'рухомих',
    preparing: 'готую FAST-заповнення…',
    rasterizing: 'Растеризація кістяка',
    fastFill: 'FAST-заповнення',
    roots: 'деталей',
    noArea: 'Меншої зайнятої площі не знайдено. Попередній результат збережено.',
    done: { left: 'Спаковано вліво', down: 'Спаковано вниз', area: 'Мінімальна площа' },
    locked: 'у кістяку',
    moved: 'перепаковано',
    complete: 'повних кандидатів',
    notApplied: { left: 'СПАКУВАТИ ВЛІВО не застосовано · ', down: 'СПАКУВАТИ ВНИЗ не застосовано · ', area: 'МІНІМАЛЬНУ ПЛОЩУ не застосовано · ' },
    keptPrevious: 'Пакування не застосовано. Збережено попередній результат. ',
    restoredTivver: 'Результат Tivver відновлено.',
    restoredLeft: 'Пакування вліво повернуто.',
    restoredExact: 'Точний результат Tivver повернуто. Повторна розкладка не запускалась.',
    packing: 'ПАКУЮ…',
    restoreLeft: 'ПОВЕРНУТИ ПАКУВАННЯ ВЛІВО',
    restoreTivver: 'ВІДНОВИТИ РЕЗУЛЬТАТ TIVVER',
    down: 'СПАКУВАТИ ВНИЗ',
    area: 'МІНІМАЛЬНА ПЛОЩА',
    downTip: 'Залишити стабільний кістяк на місці й спакувати рухомі деталі до нижнього краю.',
    restoreTip: 'Повернути збережене пакування вліво без повторної розкладки.',
    areaTip: 'Залишити кістяк на місці й шукати кишені для меншого загального прямокутника.',
  },
  en: {
    runFirst: 'Run Native Tivver first.',
    rectOnly: 'Brennholt Finish currently supports completed rectangular Tivver results only.',
    wait: 'Wait for Tivver to finish.',
    stable: 'Tivver layout is already fully stable. Nothing to repack.',
    skeleton: 'Skeleton',
    movable: 'movable',
    preparing: 'preparing FAST fill…',
    rasterizing: 'Rasterizing skeleton',
    fastFill: 'FAST fill',
    roots: 'roots',
    noArea: 'No smaller occupied area found. Previous result kept.',
    done: { left: 'Packed left', down: 'Packed down', area: 'Minimum area' },
    locked: 'locked',
    moved: 'moved',
    complete: 'complete candidates',
    notApplied: { left: 'PACK LEFT not applied · ', down: 'PACK DOWN not applied · ', area: 'MINIMUM AREA not applied · ' },
    keptPrevious: 'Packing not applied. Previous result kept. ',
    restoredTivver: 'Tivver result restored.',
    restoredLeft: 'Left packing restored.',
    restoredExact: 'Exact Tivver result restored. No rerun was performed.',
    packing: 'PACKING…',
    restoreLeft: 'RESTORE LEFT PACKING',
    restoreTivver: 'RESTORE TIVVER RESULT',
    down: 'PACK DOWN',
    area: 'MINIMUM AREA',
    downTip: 'Keep the stable skeleton fixed and pack movable parts toward the lower edge.',
    restoreTip: 'Restore the saved left-packed result without rerunning nesting.',
    areaTip: 'Keep the skeleton fixed and search pockets for a smaller overall bounding rectangle.',
  },
};
const BH059_PROGRESS = { left: 'пакування вліво', down: 'пакування вниз', area: 'мінімальна площа' };

const bh059English = () => document.getElementById('uiLanguage')?.value === 'en';
const bh059T = (key) => BH059_TEXTS[bh059English() ? 'en' : 'uk'][key];
const bh059Both = (pick) => ({ uk: pick(BH059_TEXTS.uk), en: pick(BH059_TEXTS.en) });
const bh059Log = (kind, text) => {
  try {
    window.__bhDebugLog?.(kind, text);
  } catch {
    // never breaks a pass
  }
};
const bh059Step = (action) => {
  try {
    return action();
  } catch {
    return undefined;
  }
};
const bh059Stopped = () => __velmoraStopError();

// --- snapshots and status ------------------------------------------------------------------------

function bh059Snapshot() {
  return {
    rendered: window.tivverRenderedSvg ?? null,
    raw: window.tivverRawSvg ?? '',
    line: window.__bhCurrentResultLine?.() ?? document.getElementById('resultInfo')?.textContent ?? '',
    source: window.sourceText ?? '',
    applied: bh059Applied,
  };
}

function bh059ShowSnapshot(snapshot) {
  window.tivverRenderedSvg = snapshot.rendered;
  window.tivverRawSvg = snapshot.raw;
  bh059ResultLine(snapshot.line);
  bh059Step(() => window.__tivverBuildTabs?.());
}

function bh059ResultLine(text) {
  if (typeof window.__bhSetResultLine === 'function') window.__bhSetResultLine(text, 'tivver');
  else {
    const info = document.getElementById('resultInfo');
    if (info) info.textContent = text;
  }
}

function bh059SetStatus(text, kind) {
  const line = document.getElementById('bh059FinishStatus');
  if (!line) return;
  line.textContent = text ?? '';
  line.hidden = !text;
  if (kind) line.dataset.kind = kind;
  else delete line.dataset.kind;
}

function bh059Progress(value, label, indeterminate = false) {
  bh059Step(() => window.__bhSetResultProgress?.(value, label, indeterminate, 'tivver'));
}

function bh059RelatchResult(reason) {
  bh059Step(() => window.bhClearCorelResultLatch?.(reason));
  const resolved = bh059Step(() => window.bhResolveProductionPreview?.());
  if (resolved) bh059Step(() => window.bhLatchCorelProductionResult?.(resolved, reason));
  bh059Step(() => window.bhMarkNestResult?.());
  bh059Step(() => window.bhWarnStripOverflow?.());
  bh059Step(() => window.updateCorelApplyButton?.(reason));
  bh059Step(() => window.bhUpdateCorelOutputButtons?.(reason));
}

function bh059Terminate() {
  for (const cancel of [...bh059Workers]) bh059Step(cancel);
  bh059Workers.clear();
}

function bh059Cancel() {
  bh059Generation++;
  bh059Terminate();
  bh059Busy = false;
  bh059SyncUi();
}

function bh059Reset(reason, clearHistory = true) {
  bh059Cancel();
  bh059Applied = false;
  bh059Backup = null;
  bh059LeftSnapshot = null;
  bh059LastAnalysis = null;
  bh059Direction = 'left';
  if (clearHistory) bh059History.length = 0;
  bh059SetStatus('');
  bh059Log('info', `BRENNHOLT FINISH RESET · ${reason ?? ''}`);
  bh059SyncUi();
}

// --- native steps --------------------------------------------------------------------------------

// One native job of a pass, stopped within 100 ms once the pass is no longer current.
async function bh059NativeJob(prefix, command, request, unavailable, isCurrent) {
  const invoke = window.__BRENNHOLT__?.core?.invoke;
  if (typeof invoke !== 'function') throw new Error(unavailable);
  const jobId = `${prefix}${Date.now()}-${++bh059JobCounter}`;
  let cancelled = false;
  const cancel = () => {
    if (cancelled) return;
    cancelled = true;
    Promise.resolve()
      .then(() => invoke('native_fullnest_stop', { jobId }))
      .catch(() => undefined);
  };
  bh059Workers.add(cancel);
  __velmoraPartMaskJobs.add(cancel);
  const timer = setInterval(() => {
    if (!isCurrent()) cancel();
  }, 100);
  try {
    let answer;
    try {
      answer = await invoke(command, { jobId, request });
    } catch (error) {
      if (cancelled || !isCurrent()) throw bh059Stopped();
      throw error instanceof Error ? error : new Error(String(error));
    }
    if (cancelled || !isCurrent()) throw bh059Stopped();
    return answer;
  } finally {
    clearInterval(timer);
    bh059Workers.delete(cancel);
    __velmoraPartMaskJobs.delete(cancel);
  }
}

function bh059CheckObstacles(answer, GW, GH) {
  const rows = answer?.blockedRuns;
  if (!Array.isArray(rows) || rows.length !== GH) throw new Error('Invalid native Finish obstacles');
  for (const row of rows) {
    if (!Array.isArray(row)) throw new Error('Invalid native Finish obstacle runs');
    let previous = -1;
    for (const run of row) {
      const [a, b] = Array.isArray(run) ? run : [];
      if (!Number.isInteger(a) || !Number.isInteger(b) || a < 0 || a > b || b >= GW || a <= previous) throw new Error('Invalid native Finish obstacle runs');
      previous = b;
    }
  }
  return rows;
}

function bh059CheckChoice(answer, count) {
  const metric = answer?.metric;
  if (!Number.isInteger(answer?.index) || answer.index < 0 || answer.index >= count || ![metric?.moment, metric?.maxX, metric?.maxY].every(Number.isFinite)) {
    throw new Error('Invalid native Brennholt Finish policy');
  }
  return answer;
}

function bh059Policy(request, isCurrent) {
  return bh059NativeJob('finish-policy-', 'native_finish_policy', request, 'Native Brennholt Finish is unavailable.', isCurrent).then((answer) =>
    bh059CheckChoice(answer, request.candidates.length),
  );
}

// A solid raster of a vector-only part from its vector proxy: no holes, the part set unchanged.
async function bh059VectorSolidRasterPart(part, resMm, rootIndex) {
  const proxy = part.vectorProxy ?? (await __velmoraBuildVectorTivverProxy(part));
  if (!proxy || !Array.isArray(proxy.points) || proxy.points.length < 3) throw new Error(`BRENNHOLT FINISH vector proxy missing · root ${rootIndex}`);
  const r = Math.max(0.05, resMm || 1);
  const absX = Number.isFinite(proxy.absoluteMinXmm) ? proxy.absoluteMinXmm : part.x * r;
  const absY = Number.isFinite(proxy.absoluteMinYmm) ? proxy.absoluteMinYmm : part.y * r;
  const points = proxy.points.filter((p) => Number.isFinite(p.x) && Number.isFinite(p.y));
  if (points.length < 3) throw new Error(`BRENNHOLT FINISH vector proxy invalid · root ${rootIndex}`);
  const xs = points.map((p) => p.x);
  const ys = points.map((p) => p.y);
  const x0 = Math.floor((absX + Math.min(...xs)) / r) * r;
  const y0 = Math.floor((absY + Math.min(...ys)) / r) * r;
  const x1 = Math.ceil((absX + Math.max(...xs)) / r) * r;
  const y1 = Math.ceil((absY + Math.max(...ys)) / r) * r;
  const w = Math.max(1, Math.round((x1 - x0) / r));
  const h = Math.max(1, Math.round((y1 - y0) / r));
  const canvas = typeof document.createElement === 'function' ? document.createElement('canvas') : null;
  const context = canvas?.getContext?.('2d', { willReadFrequently: true });
  if (!context) throw new Error('BRENNHOLT FINISH vector raster canvas unavailable');
  canvas.width = w;
  canvas.height = h;
  context.beginPath();
  points.forEach((p, i) => {
    const px = (absX + p.x - x0) / r;
    const py = (absY + p.y - y0) / r;
    if (i === 0) context.moveTo(px, py);
    else context.lineTo(px, py);
  });
  context.closePath();
  context.fillStyle = '#000';
  context.fill();
  const pixels = context.getImageData(0, 0, w, h).data;
  const mask = new Uint8Array(w * h);
  let count = 0;
  for (let i = 0; i < w * h; i++) {
    if (pixels[i * 4 + 3] > 20) {
      mask[i] = 1;
      count++;
    }
  }
  if (count === 0) throw new Error(`BRENNHOLT FINISH vector raster empty · root ${rootIndex}`);
  return { ...part, x: Math.round(x0 / r), y: Math.round(y0 / r), w, h, mask, runs: __velmoraMaskRuns(mask, w, h), count, areaMm2: Number(part.areaMm2) > 0 ? part.areaMm2 : count * r * r };
}

// --- the pass ------------------------------------------------------------------------------------

function bh059Figures(context) {
  const resMm = Math.max(0.1, Number(context?.resMm) || 1);
  const gap = Math.max(0, Number(document.getElementById('gap')?.value) || 0);
  return { resMm, gapPx: Math.max(0, Math.ceil(gap / resMm)), margin: bh059SettingMm('margin') };
}

function bh059RootGroupsOf(svg) {
  return [...svg.querySelectorAll('g[data-velmora-root-index]')];
}

// The new drawing: the old one without the moved roots, plus one group per moved root.
function bh059BuildDrawing(plan, items, analysis, direction, margin, resMm) {
  const u = Number(window.meta?.upm) > 0 ? Number(window.meta.upm) : 1;
  const svg = window.tivverRenderedSvg.cloneNode(true);
  const moving = new Set(items.map((item) => item.rootIndex));
  for (const group of bh059RootGroupsOf(svg)) if (moving.has(Number(group.getAttribute('data-velmora-root-index')))) group.remove();
  for (const placement of plan.placed) {
    const item = placement.item;
    const cb = item.cb;
    const R = __velmoraGlobalMatrixForAnyRotation(cb, item.angle, resMm);
    const dx = (margin / resMm + placement.x - cb.x) * resMm * u;
    const dy = (margin / resMm + placement.y - cb.y) * resMm * u;
    const group = document.createElementNS(BH059_SVG_NS, 'g');
    const itemId = analysis.groups.get(item.rootIndex)?.state.itemId ?? item.rootIndex;
    group.setAttribute('class', 'bh059-finish-part');
    group.setAttribute('transform', `translate(${dx} ${dy}) matrix(${R.a} ${R.b} ${R.c} ${R.d} ${R.e} ${R.f})`);
    group.setAttribute('data-tivver-item', String(itemId));
    group.setAttribute('data-velmora-root-index', String(item.rootIndex));
    group.setAttribute('data-velmora-source-order', String(itemId));
    group.setAttribute('data-velmora-x-mm', String(dx / u));
    group.setAttribute('data-velmora-y-mm', String(dy / u));
    group.setAttribute('data-brennholt-cluster-parts', String(item.cluster.length));
    group.setAttribute('data-brennholt-finish-moved', '1');
    group.setAttribute('data-brennholt-finish-angle', String(item.angle));
    for (const part of item.cluster) group.append(part.group.cloneNode(true));
    svg.append(group);
  }
  svg.setAttribute('data-brennholt-finish', BH059_VERSION);
  svg.setAttribute('data-brennholt-finish-direction', direction);
  svg.setAttribute('data-brennholt-finish-skeleton', String(analysis.stable.size));
  svg.setAttribute('data-brennholt-finish-moved', String(items.length));
  return svg;
}

function bh059ValidateDrawing(svg, analysis) {
  const groups = bh059RootGroupsOf(svg);
  const indices = groups.map((group) => Number(group.getAttribute('data-velmora-root-index')));
  const unique = new Set(indices);
  if (groups.length !== analysis.total || unique.size !== analysis.total) {
    throw new Error(`BRENNHOLT FINISH mapping mismatch · groups ${groups.length} · unique ${unique.size} · expected ${analysis.total}`);
  }
  for (const index of unique) if (!analysis.groups.has(index)) throw new Error(`BRENNHOLT FINISH unexpected root ${index}`);
  for (const index of analysis.groups.keys()) if (!unique.has(index)) throw new Error(`BRENNHOLT FINISH missing root ${index}`);
  // A check that cannot run fails the pass like a failed check: an unchecked repack is never
  // applied or exported.
  let check;
  try {
    check = __velmoraValidateSheetSetGeometry([{ rootIndices: [...unique] }]);
  } catch (error) {
    throw new Error(`BRENNHOLT FINISH SOURCE geometry validation failed · ${String(error?.message ?? error)}`);
  }
  if (check?.ok === false) throw new Error('BRENNHOLT FINISH SOURCE geometry validation failed');
}

async function bh059BoundingArea(boxes, isCurrent) {
  const placed = boxes.map((box) => ({ area: 1, w: box.w, h: box.h, x: box.minX, y: box.minY }));
  const choice = await bh059Policy({ resMm: 1, direction: 'area', gh: 0, candidates: [{ placed }] }, isCurrent);
  return choice.metric.moment;
}

async function bh059Items(analysis, context, figures, isCurrent) {
  const parts = context.parts;
  const items = [];
  let vectorParts = 0;
  for (const rootIndex of analysis.movable) {
    const root = parts.find((part) => part.index === rootIndex);
    // The engine may write any turn (negative, or a full turn and more): the variants take [0, 360).
    const angle = __velmoraNormDeg(analysis.groups.get(rootIndex).state.angle);
    const cluster = [];
    for (const part of __velmoraCluster(parts, root)) {
      if (part.mask && Number.isFinite(part.w) && Number.isFinite(part.h)) cluster.push(part);
      else if (part.vectorOnly) {
        cluster.push(await bh059VectorSolidRasterPart(part, figures.resMm, rootIndex));
        vectorParts++;
      } else throw new Error(`BRENNHOLT FINISH raster mask missing · root ${rootIndex}`);
    }
    if (!isCurrent()) throw bh059Stopped();
    const [variant] = await __velmoraNativeClusterVariants(cluster, [angle], () => !isCurrent());
    if (!isCurrent()) throw bh059Stopped();
    const cb = __velmoraClusterBounds(cluster);
    const area = cluster.reduce((sum, part) => sum + (Number(part.areaMm2) || 0), 0);
    const gapPx = figures.gapPx;
    items.push({
      rootIndex,
      root,
      cluster: __velmoraCluster(parts, root),
      angle,
      cb,
      area,
      variants: [
        {
          variantIndex: 0,
          angle: variant.angle,
          w: Math.ceil(variant.w),
          h: Math.ceil(variant.h),
          parts: variant.parts.map((p) => ({ x: p.x, y: p.y, w: p.w, h: p.h, labSourceRuns: p.runs, labPreserveHoles: true, labPad: gapPx, labDW: p.w + 2 * gapPx, labDH: p.h + 2 * gapPx })),
        },
      ],
    });
  }
  if (vectorParts > 0) bh059Log('info', `BRENNHOLT FINISH VECTOR SOLID RASTERS · ${vectorParts} parts`);
  if (items.length !== analysis.movable.size) throw new Error(`BRENNHOLT FINISH movable mapping ${items.length}/${analysis.movable.size}`);
  return items;
}

async function bh059Run(direction, options = {}) {
  const dir = direction === 'down' || direction === 'area' ? direction : 'left';
  if (bh059Busy || (dir === 'left' && bh059LeftSnapshot) || bh059Direction !== 'left') return;
  const context = window.preclusterContext;
  if (!window.tivverRenderedSvg || !window.tivverRawSvg || !context?.parts) {
    window.safeStatus?.(bh059Both((t) => t.runFirst), 'warn');
    return;
  }
  if ((document.getElementById('solverMode')?.value || 'tivver') !== 'tivver' || document.getElementById('sheetMode')?.value === 'irregular') {
    window.safeStatus?.(bh059Both((t) => t.rectOnly), 'warn');
    return;
  }
  const automatic = Number.isInteger(options.nativeEpoch);
  if (automatic) {
    window.bhAssertRunEpoch(options.nativeEpoch, 'Brennholt Finish');
    if (window.bhTivverSession?.phase !== 'running') return;
  } else if (window.bhAnySolverBusy?.()) {
    window.safeStatus?.(bh059Both((t) => t.wait), 'warn');
    return;
  }

  bh059Busy = true;
  bh059Progress(0, BH059_PROGRESS[dir]);
  bh059SyncUi();
  bh059Step(() => window.bhUpdateCorelOutputButtons?.('brennholt-finish'));
  const generation = bh059Generation;
  const session = window.bhTivverSession;
  const before = bh059Snapshot();
  if (dir !== 'left' && !bh059LeftSnapshot) bh059LeftSnapshot = before;
  const isCurrent = () =>
    generation === bh059Generation &&
    (window.sourceText ?? '') === before.source &&
    (!automatic || (options.nativeEpoch === window.bhNativeStopEpoch && window.bhTivverSession === session && session?.phase === 'running'));
  const started = performance.now();
  const texts = BH059_TEXTS;
  try {
    const figures = bh059Figures(context);
    const { resMm, gapPx, margin } = figures;
    const analysis = bh059AnalyzeSkeleton(window.tivverRenderedSvg, resMm);
    bh059LastAnalysis = analysis;
    if (analysis.movable.size === 0) {
      window.safeStatus?.(bh059Both((t) => t.stable), 'good');
      bh059SetStatus(bh059T('stable'), 'good');
      return;
    }
    const sheetH = Math.max(resMm, (Number(document.getElementById('sheetH')?.value) || 1525) - 2 * margin);
    const usedW = Math.max(resMm, analysis.right - margin, Number.isFinite(analysis.finalWidth) ? analysis.finalWidth : 0);
    const usedH = Math.max(resMm, analysis.bottom - margin);
    const GW = Math.max(1, Math.ceil(usedW / resMm));
    const GH = Math.max(1, Math.ceil((dir === 'left' ? sheetH : usedH) / resMm));

    bh059Backup ??= { ...before, output: document.getElementById('bh0325OutputStatus')?.textContent ?? '' };
    bh059Log('info', `BRENNHOLT FINISH ANALYSIS · ${dir} · roots ${analysis.total} · skeleton ${analysis.stable.size} · movable ${analysis.movable.size} · large ${analysis.largeThreshold.toFixed(1)} mm² · floor ${analysis.stableHistoryFloor.toFixed(1)} mm² · history ${analysis.history.length} · box ${GW}×${GH}`);
    bh059SetStatus(`${bh059T('skeleton')} ${analysis.stable.size} · ${bh059T('movable')} ${analysis.movable.size} · ${bh059T('preparing')}`);

    const workspace = window.tivverRenderedSvg;
    const marginPx = Math.round(margin / resMm);
    const shapes = [];
    let done = 0;
    for (const index of analysis.stable) {
      if (generation !== bh059Generation) throw bh059Stopped();
      bh059SetStatus(`${bh059T('rasterizing')} ${++done}/${analysis.stable.size}…`);
      const raster = await window.__velmoraRasterizePart(workspace, analysis.groups.get(index).group, resMm, index, false);
      if (!isCurrent()) throw bh059Stopped();
      shapes.push({ w: raster.w, h: raster.h, x: raster.x - marginPx, y: raster.y - marginPx, source: raster.runs });
    }
    const obstacles = bh059CheckObstacles(
      await bh059NativeJob('finish-obstacles-', 'native_finish_obstacles', { GW, GH, gapPx: Math.max(0, Math.round(gapPx)), shapes }, 'Нативний Brennholt Finish доступний у програмі Brennholt.', isCurrent),
      GW,
      GH,
    );

    const items = await bh059Items(analysis, context, figures, isCurrent);
    bh059SetStatus(`${bh059T('fastFill')} · ${items.length} ${bh059T('roots')} · 6 candidates…`);
    const fixed =
      dir === 'area'
        ? [...analysis.stable].map((index) => analysis.boxes.get(index)).filter(Boolean).map((box) => ({ x: (box.minX - margin) / resMm, y: (box.minY - margin) / resMm, w: box.w / resMm, h: box.h / resMm, area: 1 }))
        : [];

    const serialized = __labSerializeFullNestItems(items);
    const candidates = [];
    const take = (plan) => {
      if (!plan || !Array.isArray(plan.placed) || plan.placed.length !== items.length) return;
      candidates.push(__labHydratePlan(plan, items));
    };
    const jobs = Array.from({ length: BH059_JOBS }, (_, workerIndex) =>
      window.__fsSpawnWorker(
        { items: serialized, GH, GW, blockedRuns: obstacles, resMm, gapPx, workerIndex, objective: dir },
        (message) => {
          if (message?.type === 'best') take(message.plan);
          else if (message?.type === 'done') take(message.best);
        },
        false,
        bh059Workers,
      ),
    );
    await Promise.allSettled(jobs);
    if (generation !== bh059Generation) throw bh059Stopped();
    bh059Terminate();
    if (!isCurrent()) throw bh059Stopped();
    if (candidates.length === 0) throw new Error('FAST fill could not place every movable root inside the Tivver skeleton');
    const spaced = bh059KeepRealGap(candidates, items, analysis, figures, { GW, GH });
    if (!isCurrent()) throw bh059Stopped();
    if (spaced.length === 0) throw new Error('FAST fill could not keep the gap in the real outlines of every movable root');

    const request = {
      resMm,
      direction: dir,
      gh: GH,
      candidates: spaced.map((plan) => ({
        placed: [
          ...plan.placed.map((p) => ({ area: Number(p.item?.area) > 0 ? p.item.area : Number(p.area) > 0 ? p.area : 1, w: p.w ?? p.variant.w, h: p.h ?? p.variant.h, x: p.x, y: p.y })),
          ...fixed,
        ],
      })),
    };
    const choice = await bh059Policy(request, isCurrent);
    const plan = spaced[choice.index];

    if (dir !== 'area') {
      const minGain = Math.max(0.25, 0.25 * resMm);
      const old = dir === 'left' ? analysis.originalMovableMomentLeft : bh059OriginalDownMoment(analysis, margin + GH * resMm);
      const fresh = choice.metric.moment;
      if (Number.isFinite(old) && Number.isFinite(fresh) && fresh >= old - minGain) {
        throw new Error(`FAST fill found no useful ${dir} gain · moment ${old.toFixed(1)} → ${fresh.toFixed(1)} mm`);
      }
    }

    const drawing = bh059BuildDrawing(plan, items, analysis, dir, margin, resMm);
    bh059ValidateDrawing(drawing, analysis);

    let areaReport = '';
    if (dir === 'area') {
      const oldArea = await bh059BoundingArea([...analysis.boxes.values()], isCurrent);
      const newBoxes = bh059RootGroupsOf(drawing)
        .map((group) => bh059WorldBox(group, drawing))
        .filter(Boolean);
      const newArea = await bh059BoundingArea(newBoxes, isCurrent);
      if (!(newArea < oldArea - 0.01)) throw new Error(bh059T('noArea'));
      areaReport = ` · ${(oldArea / 1e6).toFixed(4)} m² → ${(newArea / 1e6).toFixed(4)} m²`;
    }
    // The drawing that would be exported keeps the gap and the margin in its real outlines, or
    // the pass is not applied.
    const audit = bhAuditResultDrawing(drawing, 'BRENNHOLT FINISH GAP AUDIT');
    if (!audit.gapOk || !audit.marginOk) {
      const f3 = (value) => (Number.isFinite(value) ? value.toFixed(3) : 'n/a');
      throw new Error(`FAST fill left a pair under the gap · ${f3(audit.minGap)} / ${audit.target.toFixed(3)} mm · margin ${f3(audit.minBoundary)} / ${audit.margin} mm`);
    }
    if (!isCurrent()) throw bh059Stopped();

    window.tivverRenderedSvg = drawing;
    bh059Step(() => window.__tivverBuildTabs?.());
    bh059Applied = true;
    bh059Direction = dir;
    const seconds = ((performance.now() - started) / 1000).toFixed(2);
    const used = analysis.history.length;
    const line = [`BRENNHOLT FINISH ${dir.toUpperCase()}${areaReport}`, `skeleton ${analysis.stable.size}`, `moved ${items.length}`, `${used} BEST`];
    if (used < 2) line.push('weak history');
    line.push(`${seconds}s`);
    bh059ResultLine(window.bhStripOverflowLine?.(line.join(' · ')) ?? line.join(' · '));
    const status = (t) => `${t.done[dir]} · ${analysis.stable.size} ${t.locked} · ${items.length} ${t.moved} · ${spaced.length} ${t.complete} · ${seconds}s${areaReport}`;
    window.safeStatus?.(bh059Both(status), 'good');
    bh059SetStatus(status(texts[bh059English() ? 'en' : 'uk']), 'good');
    bh059Log('good', `BRENNHOLT FINISH ACCEPT · ${dir} · candidate ${choice.index}/${spaced.length} · moment ${choice.metric.moment.toFixed(2)} · ${seconds}s`);
    bh059RelatchResult(`brennholt-finish-${dir}`);
  } catch (error) {
    if (isCurrent() && !__velmoraIsStopError(error)) {
      const message = String(error?.message ?? error);
      bh059ShowSnapshot(before);
      bh059Applied = before.applied;
      bh059Direction = 'left';
      bh059SetStatus(`${bh059T('notApplied')[dir]}${message}`, 'warn');
      window.safeStatus?.(bh059Both((t) => `${t.keptPrevious}${message}`), 'warn');
    }
  } finally {
    if (generation === bh059Generation) {
      bh059Terminate();
      const current = isCurrent();
      if (dir === 'left' && current) {
        bh059LeftSnapshot = bh059Snapshot();
        bh059Direction = 'left';
      }
      bh059Busy = false;
      if (current) bh059Progress(100, 'готово');
      const exportButton = document.getElementById('export');
      const blocked = window.bhGeometryProductionBlocked?.() === true;
      if (exportButton && !blocked && window.bhResolveProductionPreview?.() && !window.bhAnySolverBusy?.()) exportButton.disabled = false;
      bh059RelatchResult('packing-finish');
      bh059SyncUi();
    }
  }
}

function bh059RestoreLeft() {
  const left = bh059LeftSnapshot;
  if (window.bhAnySolverBusy?.() || !left || left.source !== (window.sourceText ?? '')) return;
  bh059ShowSnapshot(left);
  bh059Applied = left.applied;
  bh059Direction = 'left';
  const skipped = left.packingSkipped === true;
  window.safeStatus?.(bh059Both((t) => (skipped ? t.restoredTivver : t.restoredLeft)), 'good');
  bh059SetStatus(bh059T(skipped ? 'restoredTivver' : 'restoredLeft'), 'good');
  bh059Progress(100, 'готово');
  bh059RelatchResult('brennholt-finish-restore-left');
  bh059SyncUi();
}

function bh059Restore() {
  if (bh059Busy || !bh059Backup) return;
  bh059ShowSnapshot({ ...bh059Backup, line: bh059Backup.line || 'TIVVER RESTORED' });
  bh059Applied = false;
  bh059LeftSnapshot = null;
  bh059Direction = 'left';
  window.safeStatus?.(bh059Both((t) => t.restoredExact), 'good');
  bh059RelatchResult('brennholt-finish-restore-tivver');
  bh059SyncUi();
}

// --- buttons -------------------------------------------------------------------------------------

function bh059InstallUi() {
  if (document.getElementById('bh059FinishArea')) return;
  for (const id of ['bh059FinishLeft', 'bh059FinishDown', 'bh059FinishRestore']) document.getElementById(id)?.remove();
  const toolbar = document.getElementById('resultActionsToolbar') ?? document.getElementById('export')?.parentElement;
  if (!toolbar) return;
  const button = (id, direction) => {
    const element = document.createElement('button');
    element.type = 'button';
    element.id = id;
    element.addEventListener('click', () => {
      if (bh059Direction === direction && bh059Applied) bh059RestoreLeft();
      else bh059Run(direction);
    });
    toolbar.append(element);
    return element;
  };
  button('bh059FinishDown', 'down');
  button('bh059FinishArea', 'area');
  const status = document.createElement('div');
  status.id = 'bh059FinishStatus';
  status.hidden = true;
  toolbar.append(status);
  const sync = () => setTimeout(bh059SyncUi, 0);
  for (const id of ['uiLanguage', 'solverMode', 'sheetMode']) document.getElementById(id)?.addEventListener('change', sync);
  // The pass's line is written in the language of its moment; after a switch it is dropped
  // rather than left standing in the other language.
  document.getElementById('uiLanguage')?.addEventListener('change', () => bh059SetStatus(''));
  window.addEventListener('brennholt:solver-idle', sync);
  bh059SyncUi();
}

function bh059SyncUi() {
  const down = document.getElementById('bh059FinishDown');
  const area = document.getElementById('bh059FinishArea');
  if (!down || !area) return;
  const visible = (document.getElementById('solverMode')?.value || 'tivver') === 'tivver' && (document.getElementById('sheetMode')?.value || 'sheets') === 'sheets';
  const ready =
    !bh059Busy && Boolean(bh059LeftSnapshot) && Boolean(window.tivverRenderedSvg) && Boolean(window.tivverRawSvg) && Boolean(window.preclusterContext?.parts) && !window.bhAnySolverBusy?.();
  const restoreLabel = bh059LeftSnapshot?.packingSkipped ? bh059T('restoreTivver') : bh059T('restoreLeft');
  for (const [button, direction, other] of [
    [down, 'down', 'area'],
    [area, 'area', 'down'],
  ]) {
    const applied = bh059Applied && bh059Direction === direction;
    button.hidden = !visible;
    button.disabled = !ready || (bh059Applied && bh059Direction === other);
    button.textContent = bh059Busy ? bh059T('packing') : applied ? restoreLabel : bh059T(direction);
    button.title = applied ? bh059T('restoreTip') : bh059T(direction === 'down' ? 'downTip' : 'areaTip');
  }
}

// Console access for diagnostics.
function bh059ConsoleState() {
  const analysis = bh059LastAnalysis;
  return {
    busy: bh059Busy,
    applied: bh059Applied,
    direction: bh059Direction,
    leftSaved: Boolean(bh059LeftSnapshot),
    baselineOnly: Boolean(bh059LeftSnapshot?.packingSkipped),
    history: bh059History.length,
    analysis: analysis ? { total: analysis.total, stable: analysis.stable.size, movable: analysis.movable.size } : null,
  };
}
const bh059ConsoleHistory = () => bh059History.map((snapshot) => ({ width: snapshot.width, label: snapshot.label, count: snapshot.items.size }));

window.__brennholtFinish = {
  left: () => bh059Run('left'),
  down: () => bh059Run('down'),
  area: () => bh059Run('area'),
  restore: () => bh059Restore(),
  restoreLeft: () => bh059RestoreLeft(),
  reset: () => bh059Reset('console'),
  get history() {
    return bh059ConsoleHistory();
  },
  get state() {
    return bh059ConsoleState();
  },
};
window.__brennholtFinishLeft = {
  run: () => bh059Run('left'),
  restore: () => bh059Restore(),
  reset: () => bh059Reset('console'),
  get history() {
    return bh059ConsoleHistory();
  },
  get state() {
    return bh059ConsoleState();
  },
};

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', bh059InstallUi, { once: true });
else bh059InstallUi();
