// The irregular container mode's runs. Six fresh RARO DODI jobs fill the prepared container
// (its blocked pixels sent with the items, the engine's remnant search on), like one sheet of
// the fast estimate; with several chosen containers the parts flow from one container to the
// next. A result is drawn from the parts' own groups over the container's outline, and is
// published for export only when every part found a place. The container itself (loading,
// rasterising, the notice) is irregular_containers.js.

var irWorkersActive;
var irStartedAt = 0;
var irFirstFitMs = null;
var __brennholtIrregularExportSvg;
var __brennholtIrregularSheets;
irWorkersActive ??= [];
__brennholtIrregularExportSvg ??= null;
__brennholtIrregularSheets ??= null;

const BH_IR_WORKERS = 6;
const BH_IR_OWNER = 'fullnest:irregular';
const BH_IR_PROGRESS_MS = 500;
const BH_IR_DRAW_MS = 90;
// The full fits, best first, that the real-outline check tries before it gives a part up.
const BH_IR_GAP_CANDIDATES = 12;
const BH_IR_CANVAS_MAX = { w: 1200, h: 720 };
const BH_IR_SHAPE_STYLE =
  '.ir-container-shape *{fill:#edf2f7;stroke:#94a3b8;stroke-width:1px;vector-effect:non-scaling-stroke}' +
  '.ir-container-shape line{fill:none}.ir-part *{stroke-width:1px;vector-effect:non-scaling-stroke}';

const bhIrEnglish = () => document.getElementById('uiLanguage')?.value === 'en';
const bhIrText = (texts) => (bhIrEnglish() ? texts.en : texts.uk);

function bhIrLog(kind, text) {
  try {
    window.__bhDebugLog?.(kind, text);
  } catch {
    // The log never breaks a run.
  }
}

function bhIrProgress(value, label, indeterminate = false) {
  try {
    window.__bhSetResultProgress?.(value, label, indeterminate, BH_IR_OWNER);
  } catch (error) {
    console.warn('[Brennholt] irregular progress skipped', error);
  }
}

function bhIrBadge(text) {
  bhIrPanelLine('irBadge').textContent = text;
}

const bhIrIsSelected = () => document.getElementById('solverMode')?.value === 'fullnest' && document.getElementById('sheetMode')?.value === 'irregular';

function bhIrExportEnabled(enabled) {
  if (!bhIrIsSelected()) return;
  const button = document.getElementById('export');
  if (button) button.disabled = !enabled;
}

// Seconds with two decimals and " s", or a dash.
function __velmoraFmtSec(ms) {
  return Number.isFinite(ms) ? `${(ms / 1000).toFixed(2)} s` : '—';
}

function __velmoraFmtUsed(bounds) {
  return bounds ? `${bounds.usedW.toFixed(1)}×${bounds.usedH.toFixed(1)} mm` : '—';
}

// Millimetre bounds of every placed variant part of a plan, or null when nothing is placed.
function __irPlanBoundsMm(plan, container) {
  const resMm = Number(container?.resMm) || 1;
  let minX = Infinity;
  let minY = Infinity;
  let maxX = -Infinity;
  let maxY = -Infinity;
  for (const placement of plan?.placed ?? []) {
    for (const part of placement.variant?.parts ?? []) {
      minX = Math.min(minX, (placement.x + part.x) * resMm);
      minY = Math.min(minY, (placement.y + part.y) * resMm);
      maxX = Math.max(maxX, (placement.x + part.x + part.w) * resMm);
      maxY = Math.max(maxY, (placement.y + part.y + part.h) * resMm);
    }
  }
  if (!Number.isFinite(minX)) return null;
  return { minX, minY, maxX, maxY, usedW: maxX - minX, usedH: maxY - minY };
}

// Millimetre bounds of a hybrid run: its vector placements (their stored `bounds`, else their
// `shape` points turned by `angle` degrees and moved to `x`, `y`, all in millimetres of the
// core) shifted by the core's pixel position, together with the raster plan's parts; null when
// neither placed anything.
function __hyLayoutBoundsMm(accepted, rasterPlan, core, resMm) {
  const res = Number(resMm) || 1;
  const shiftX = (Number(core?.x) || 0) * res;
  const shiftY = (Number(core?.y) || 0) * res;
  const boxes = [];
  for (const placement of accepted ?? []) {
    const box = placement?.bounds ?? bhHyShapeBounds(placement);
    if (box) boxes.push({ minX: box.minX + shiftX, minY: box.minY + shiftY, maxX: box.maxX + shiftX, maxY: box.maxY + shiftY });
  }
  const raster = __irPlanBoundsMm(rasterPlan, { resMm: res });
  if (raster) boxes.push(raster);
  if (!boxes.length) return null;
  const minX = Math.min(...boxes.map((b) => b.minX));
  const minY = Math.min(...boxes.map((b) => b.minY));
  const maxX = Math.max(...boxes.map((b) => b.maxX));
  const maxY = Math.max(...boxes.map((b) => b.maxY));
  return { minX, minY, maxX, maxY, usedW: maxX - minX, usedH: maxY - minY };
}

function bhHyShapeBounds(placement) {
  const points = placement?.shape ?? [];
  if (!points.length) return null;
  const a = ((Number(placement.angle) || 0) * Math.PI) / 180;
  const [c, s] = [Math.cos(a), Math.sin(a)];
  const box = { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity };
  for (const point of points) {
    const [px, py] = Array.isArray(point) ? point : [point.x, point.y];
    const x = (Number(placement.x) || 0) + px * c - py * s;
    const y = (Number(placement.y) || 0) + px * s + py * c;
    box.minX = Math.min(box.minX, x);
    box.minY = Math.min(box.minY, y);
    box.maxX = Math.max(box.maxX, x);
    box.maxY = Math.max(box.maxY, y);
  }
  return Number.isFinite(box.minX + box.minY + box.maxX + box.maxY) ? box : null;
}

// The canvas keeps the container's raster ratio within 1200 × 720 pixels.
function __irSyncCanvasAspect(container) {
  const canvas = document.getElementById('irCanvas');
  if (!canvas || !(container?.GW > 0 && container?.GH > 0)) return;
  const scale = Math.min(BH_IR_CANVAS_MAX.w / container.GW, BH_IR_CANVAS_MAX.h / container.GH);
  canvas.width = Math.max(1, Math.round(container.GW * scale));
  canvas.height = Math.max(1, Math.round(container.GH * scale));
}

// The container's own drawing (through the safe boundary) scaled from its view box onto its
// size in millimetres, in the result drawing's units.
function __irContainerFrame(container) {
  const u = bhUpm();
  const source = window.BrennholtSvg.parse(container.text).documentElement;
  const [vx, vy, vw, vh] = container.vb;
  const frame = bhSvgElement('g', {
    class: 'ir-container-shape',
    'data-velmora-irregular-frame': '1',
    transform: `scale(${(container.widthMm * u) / vw} ${(container.heightMm * u) / vh}) translate(${-vx} ${-vy})`,
  });
  for (const child of source.children) {
    if (String(child.localName).toLowerCase() !== 'style') frame.append(document.importNode(child, true));
  }
  return frame;
}

// The result drawing of one container: the container's own drawing (through the safe
// boundary) scaled onto its size in millimetres, and one "ir-part" group per placed part.
function __irBuildResultSvg(plan, container) {
  const u = Number(window.meta?.upm) > 0 ? Number(window.meta.upm) : 1;
  const W = container.widthMm;
  const H = container.heightMm;
  const svg = bhSvgElement('svg', {
    xmlns: BH_SVG_NS,
    viewBox: `0 0 ${W * u} ${H * u}`,
    width: `${W}mm`,
    height: `${H}mm`,
    'data-velmora-irregular-result': '1',
    'data-velmora-container-width-mm': W,
    'data-velmora-container-height-mm': H,
    // The one frame, as a drawing of several containers lists each: the report names it.
    'data-velmora-irregular-frames': JSON.stringify([{ xMm: 0, yMm: 0, widthMm: W, heightMm: H, name: container.name }]),
  });
  svg.append(bhSvgElement('rect', { x: 0, y: 0, width: W * u, height: H * u, fill: '#ffffff' }));
  try {
    svg.append(__irContainerFrame(container));
  } catch (error) {
    console.warn('IR container preview import failed', error);
  }
  const style = bhSvgElement('style');
  style.textContent = BH_IR_SHAPE_STYLE;
  svg.append(style);
  for (const placement of plan?.placed ?? []) {
    const group = __fsPlacedPartGroup(placement, container.resMm, 0, 'ir-part');
    if (group) svg.append(group);
  }
  return svg;
}

// Several containers side by side, without gaps, as one drawing for export.
function __irBuildMultiResultSvg(entries) {
  const u = Number(window.meta?.upm) > 0 ? Number(window.meta.upm) : 1;
  const used = entries.filter((entry) => (entry.plan?.placed?.length ?? 0) > 0);
  const totalW = used.reduce((sum, entry) => sum + entry.container.widthMm, 0);
  const maxH = Math.max(0, ...used.map((entry) => entry.container.heightMm));
  const frames = [];
  const root = bhSvgElement('svg', {
    xmlns: BH_SVG_NS,
    viewBox: `0 0 ${totalW * u} ${maxH * u}`,
    width: `${totalW}mm`,
    height: `${maxH}mm`,
    'data-velmora-irregular-result': '1',
    'data-velmora-sheet-count': used.length,
    'data-velmora-container-width-mm': totalW,
    'data-velmora-container-height-mm': maxH,
  });
  let offset = 0;
  used.forEach((entry, i) => {
    const number = String(i + 1);
    const single = entry.svg ?? __irBuildResultSvg(entry.plan, entry.container);
    for (const child of single.children) {
      const name = String(child.localName).toLowerCase();
      if (name === 'style') {
        if (i === 0) root.append(child.cloneNode(true));
        continue;
      }
      if (name !== 'g') continue;
      const clone = child.cloneNode(true);
      clone.setAttribute('transform', `translate(${offset * u} 0) ${child.getAttribute('transform') ?? ''}`.trim());
      if (clone.hasAttribute('data-velmora-irregular-frame')) clone.setAttribute('data-velmora-irregular-frame', number);
      if (clone.hasAttribute('data-velmora-root-index')) {
        clone.setAttribute('data-velmora-sheet', number);
        clone.setAttribute('data-velmora-x-mm', String(Number(child.getAttribute('data-velmora-x-mm')) + offset));
      }
      root.append(clone);
    }
    frames.push({ xMm: offset, yMm: 0, widthMm: entry.container.widthMm, heightMm: entry.container.heightMm, name: entry.container.name });
    offset += entry.container.widthMm;
  });
  root.setAttribute('data-velmora-irregular-frames', JSON.stringify(frames));
  return root;
}

// A copy of a result drawing in the mode's viewer, fitted to it.
function __irShowSvg(svg) {
  const viewer = document.getElementById('irSvgViewer');
  if (!viewer || !svg) return;
  const copy = document.importNode(typeof svg === 'string' ? window.BrennholtSvg.parse(svg).documentElement : svg, true);
  copy.removeAttribute('width');
  copy.removeAttribute('height');
  copy.setAttribute('preserveAspectRatio', 'xMidYMid meet');
  Object.assign(copy.style, { width: '100%', height: '100%', maxWidth: '100%', maxHeight: '70vh', display: 'block' });
  viewer.replaceChildren(copy);
}

let bhIrLastDraw = -Infinity;

function __irRenderPlan(plan, container, force = false) {
  const now = performance.now();
  if (!force && now - bhIrLastDraw < BH_IR_DRAW_MS) return;
  bhIrLastDraw = now;
  __irShowSvg(__irBuildResultSvg(plan, container));
}

// A fast payload goes to one fresh job (the irregular job family), any other to one classic job.
function __irSpawnWorker(payload, onMessage) {
  if (payload?.fastEstimate) {
    const { fastEstimate: _fast, ...request } = payload;
    return __fsSpawnWorker(request, onMessage, true);
  }
  return window.__nativeClassicWorker(payload, onMessage, 'ir');
}

function __irDestroyWorkers() {
  for (const handle of [...(window.irWorkersActive ?? [])]) {
    try {
      handle.postMessage?.({ type: 'stop' });
      handle.terminate?.();
    } catch (error) {
      console.warn('[Brennholt] irregular job stop failed', error);
    }
  }
  bhCancelJobFamily('irregular');
  window.irWorkersActive = [];
}

function bhIrStopped(error) {
  return window.irStopRequested === true || __velmoraIsStopError(error) || String(error?.message ?? error) === 'stopped';
}

// The engine's items for the current source at the container's resolution.
async function bhIrBuildItems(resMm) {
  const stopRequested = () => window.irStopRequested === true;
  const { workspace } = window.buildIndependentWorkspace();
  const parts = await window.__velmoraPrepareIndependentParts(workspace, resMm, { isCancelled: stopRequested, masks: false });
  for (const part of parts) part.parent = null;
  if (stopRequested()) throw __velmoraStopError();
  return __labBuildFullNestItems(parts, resMm, window.__velmoraAllowPartNesting(), stopRequested);
}

// Of two full fits the narrower wins; at equal width, the smaller left moment of the remnant.
function bhIrFullFitBetter(plan, best) {
  if (!best) return true;
  if (plan.usedW !== best.usedW) return plan.usedW < best.usedW;
  const a = plan.remnantLeftMoment;
  const b = best.remnantLeftMoment;
  return Number.isFinite(a) && Number.isFinite(b) && a < b;
}

function bhIrEnd(topLevel) {
  __irDestroyWorkers();
  if (!topLevel) return;
  window.irRunning = false;
  __irUpdateButtons();
  window.dispatchEvent(new CustomEvent('brennholt:solver-idle'));
}

// One container run. A nested run (from the multi-container flow) answers {plan, container,
// solveMs} and passes its errors on; a top-level run shows and publishes its own result.
async function __irRunSingle(options = {}) {
  const nested = options.nested === true;
  if (!nested && window.irRunning === true) return undefined;
  if (window.__brennholtSourceReady !== true || !__irRequireContainerForRun()) return undefined;
  window.irRunning = true;
  const started = performance.now();
  if (!nested) {
    irStartedAt = started;
    window.irStopRequested = false;
    __brennholtIrregularSheets = null;
    window.dispatchEvent(new CustomEvent('brennholt:irregular-run-start'));
  }
  __brennholtIrregularExportSvg = null;
  bhIrExportEnabled(false);
  bhIrProgress(0, 'Швидка оцінка · підготовка…');
  if (!nested) bhShowUnplaced([]);
  __irUpdateButtons();

  let timer = null;
  try {
    const { resMm, edgeMm } = bhIrContainerSettings();
    let container = options.container ?? null;
    if (!container) {
      bhIrShow('prepare…', 'Rasterizing container…');
      container = { ...(await __irRasterizeContainer(irContainerText, resMm, edgeMm)), name: irContainerName || 'container.svg' };
    }
    irContainerPrepared = container;
    if (!nested) __irRenderContainerBase(container);
    const items = options.items ?? (await bhIrBuildItems(container.resMm));
    const serialized = __labSerializeFullNestItems(items);
    const gapPx = Math.max(0, Math.ceil(bhGapMm() / container.resMm));
    const N = items.length;
    const prepMs = performance.now() - started;
    bhIrShow(
      'running…',
      `Container ${container.widthMm.toFixed(1)}×${container.heightMm.toFixed(1)} mm · usable ${(container.areaMm2 / 1e6).toFixed(3)} m² · ${N} parts · prep ${(prepMs / 1000).toFixed(2)} s`,
    );
    bhIrLog('info', `IRREGULAR FAST START · ${N} parts · ${BH_IR_WORKERS} candidates · bounded left relocation ON`);

    let bestPartial = null;
    let bestComplete = null;
    let bestFull = null;
    let fullFits = 0;
    const fullPlans = [];
    let finished = 0;
    let tests = 0;
    const solveStarted = performance.now();
    const consider = (raw) => {
      if (window.irStopRequested === true) return;
      const plan = __labHydratePlan(raw, items);
      if (!plan) return;
      if (__fsPlanBetter(plan, bestPartial, container.resMm)) {
        bestPartial = plan;
        if (!bestFull) (options.onPlan ?? ((p) => __irRenderPlan(p, container)))(plan);
      }
      if (plan.complete !== true) return;
      if (__fsPlanBetter(plan, bestComplete, container.resMm)) bestComplete = plan;
      if (plan.placed.length !== N) return;
      fullFits++;
      fullPlans.push(plan);
      irFirstFitMs ??= performance.now() - started;
      if (!bhIrFullFitBetter(plan, bestFull)) return;
      bestFull = plan;
      (options.onPlan ?? ((p) => __irRenderPlan(p, container, true)))(plan);
      if (!nested) {
        bhIrBadge(`FULL FIT · ${__velmoraFmtSec(irFirstFitMs)}`);
        bhIrPanelLine('irMeta').textContent =
          `full fits ${fullFits} · first fit ${__velmoraFmtSec(irFirstFitMs)} · solve ${__velmoraFmtSec(performance.now() - solveStarted)} · prep ${__velmoraFmtSec(prepMs)} · ${BH_IR_WORKERS} workers · tests ${tests}`;
      }
    };
    irFirstFitMs = null;
    const report = () => {
      if (window.irStopRequested === true) __irDestroyWorkers();
      const k = (bestFull ?? bestPartial)?.placed.length ?? 0;
      const seconds = Math.floor((performance.now() - solveStarted) / 1000);
      if (options.onProgress) options.onProgress(k, finished, seconds);
      else {
        const label = bhIrEnglish()
          ? `Fast estimate · ${k}/${N} · passes ${finished}/${BH_IR_WORKERS} · ${seconds}s`
          : `Швидка оцінка · ${k}/${N} · проходи ${finished}/${BH_IR_WORKERS} · ${seconds} с`;
        bhIrProgress((100 * k) / Math.max(1, N), label);
      }
    };
    timer = setInterval(report, BH_IR_PROGRESS_MS);
    const jobs = [];
    for (let workerIndex = 0; workerIndex < BH_IR_WORKERS; workerIndex++) {
      const payload = {
        fastEstimate: true,
        items: serialized,
        GW: container.GW,
        GH: container.GH,
        resMm: container.resMm,
        gapPx,
        workerIndex,
        objective: 'compact',
        remnantSearch: true,
        blockedRuns: container.blockedRuns,
      };
      jobs.push(
        Promise.resolve(
          __irSpawnWorker(payload, (message) => {
            if (message.type === 'partial') consider(message.plan);
            else if (message.type === 'done') consider(message.best);
          }),
        ).then((result) => {
          finished++;
          tests += Number(result?.totalTests) || 0;
          return result;
        }),
      );
    }
    const results = await Promise.all(jobs);
    clearInterval(timer);
    timer = null;
    const solveMs = performance.now() - solveStarted;
    if (window.irStopRequested === true) throw __velmoraStopError();
    if (results.some((result) => !result)) throw new Error('Native irregular candidate failed');
    bhIrLog('good', `IRREGULAR FAST DONE · ${(bestFull ?? bestComplete)?.placed.length ?? 0}/${N} · ${finished}/${BH_IR_WORKERS} · ${(solveMs / 1000).toFixed(3)} s · stop ${window.irStopRequested === true}`);
    const kept = bhIrKeepGap(fullPlans, bestComplete, container, N);
    if (nested) return { plan: kept.bestFull ?? kept.bestComplete, container, solveMs };
    bhIrFinishSingle({ ...kept, container, items, N, prepMs, solveMs, tests, started });
    return undefined;
  } catch (error) {
    if (nested) throw error;
    __brennholtIrregularExportSvg = null;
    bhIrExportEnabled(false);
    if (bhIrStopped(error)) {
      bhIrShow('stopped', '');
      bhIrProgress(0, 'зупинено');
      window.safeStatus?.({ en: 'Irregular estimate stopped.', uk: 'Розкладку в нерегулярному контейнері зупинено.' }, 'warn');
    } else {
      const message = String(error?.message ?? error);
      bhIrShow('error', `ERROR: ${message}`);
      bhIrProgress(0, 'помилка');
      window.safeStatus?.(`IRREGULAR RARO DODI: ${message}`, 'bad');
    }
    return undefined;
  } finally {
    if (timer !== null) clearInterval(timer);
    bhIrEnd(!nested);
  }
}

// The run's plan kept at the gap and the margin in the real outlines (irregular_gap.js): the
// best full fit that keeps them with every part, else the best plan with the parts that had to
// be left out of it (a partial plan).
function bhIrKeepGap(fullPlans, bestComplete, container, N) {
  const ranked = [...fullPlans].sort((a, b) => (bhIrFullFitBetter(a, b) ? -1 : bhIrFullFitBetter(b, a) ? 1 : 0)).slice(0, BH_IR_GAP_CANDIDATES);
  let fallback = null;
  for (const plan of ranked.length > 0 ? ranked : [bestComplete].filter(Boolean)) {
    const kept = __irKeepRealGap(plan, container);
    if (kept.closestMm !== null) {
      bhIrLog(
        kept.deferred.length > 0 ? 'warn' : 'info',
        `IRREGULAR GAP CHECK · ${container.name} · short by up to ${kept.shortfallMm.toFixed(3)} mm of the gap ${bhGapMm()} mm or the edge margin ${container.edgeMarginMm} mm · moved ${kept.moved} · left out ${kept.deferred.length}`,
      );
    }
    if (kept.plan.placed.length === N) return { bestFull: kept.plan, bestComplete: kept.plan };
    fallback ??= kept.plan;
  }
  return { bestFull: null, bestComplete: fallback };
}

function bhIrFinishSingle({ bestFull, bestComplete, container, items, N, prepMs, solveMs, tests, started }) {
  const totalMs = performance.now() - started;
  if (bestFull) {
    __irRenderPlan(bestFull, container, true);
    const svg = __irBuildResultSvg(bestFull, container);
    __brennholtIrregularExportSvg = svg;
    bhIrExportEnabled(true);
    const bounds = __irPlanBoundsMm(bestFull, container);
    const badge = `USED W ${bounds.usedW.toFixed(1)} mm`;
    const meta =
      `PLACED ${N}/${N} · USED ${__velmoraFmtUsed(bounds)} · MAX X ${bounds.maxX.toFixed(1)} mm · FIRST FIT ${__velmoraFmtSec(irFirstFitMs)} · ` +
      `SOLVE ${__velmoraFmtSec(solveMs)} · TOTAL ${__velmoraFmtSec(totalMs)} · PREP ${__velmoraFmtSec(prepMs)} · ` +
      `HOLES ${window.__velmoraAllowPartNesting() ? 'ON' : 'OFF'} · ${BH_IR_WORKERS} workers · tests ${tests}`;
    bhIrShow('done', meta);
    bhIrBadge(badge);
    __irStoreRun(bestFull, container, meta, badge, totalMs);
    bhIrProgress(100, `готово · ${N}/${N}`);
    window.__bhSetResultLine?.({ uk: `${N}/${N} деталей`, en: `${N}/${N} parts` }, BH_IR_OWNER);
    window.safeStatus?.({ uk: `✓ Нерегулярний контейнер: розміщено ${N}/${N} · export готовий`, en: `✓ Irregular container: ${N}/${N} placed · export ready` }, 'good');
    bhShowUnplaced([]);
    return;
  }
  const stopped = window.irStopRequested === true;
  const k = bestComplete?.placed.length ?? 0;
  if (bestComplete) __irRenderPlan(bestComplete, container, true);
  bhIrShow(
    stopped ? 'stopped' : 'no full fit',
    bhIrText({
      en: `Fast passes finished in ${(solveMs / 1000).toFixed(2)} s · placed ${k}/${N}. Check container size, margins and rotations.`,
      uk: `Швидкі проходи завершено за ${(solveMs / 1000).toFixed(2)} с · розміщено ${k}/${N}. Перевірте розмір контейнера, край і кути повороту.`,
    }),
  );
  bhIrBadge(k > 0 ? `PARTIAL ${k}/${N}` : 'NO FIT');
  bhIrProgress((100 * k) / Math.max(1, N), `${stopped ? 'зупинено' : 'не вмістилось'} · ${k}/${N}`);
  const placed = new Set((bestComplete?.placed ?? []).map((p) => p.item));
  const unplaced = items.filter((item) => !placed.has(item));
  bhShowUnplaced(unplaced);
  window.__bhSetResultLine?.({ uk: `${k}/${N} деталей`, en: `${k}/${N} parts` }, BH_IR_OWNER);
  window.safeStatus?.(
    { en: `Irregular container: ${k}/${N} placed, ${unplaced.length} not placed.`, uk: `Нерегулярний контейнер: розміщено ${k}/${N}, нерозміщено ${unplaced.length}.` },
    'warn',
  );
}

// The parts flow through the chosen containers in order; what is left after the last one is
// listed as unplaced.
async function bhIrRunMulti(chosen) {
  if (window.irRunning === true || window.__brennholtSourceReady !== true || !__irRequireContainerForRun()) return;
  const started = performance.now();
  window.irRunning = true;
  window.irStopRequested = false;
  irStartedAt = started;
  bhIrProgress(0, 'Швидка оцінка · підготовка контейнерів…', true);
  window.dispatchEvent(new CustomEvent('brennholt:irregular-run-start'));
  __brennholtIrregularExportSvg = null;
  __brennholtIrregularSheets = null;
  bhIrExportEnabled(false);
  bhShowUnplaced([]);
  __irUpdateButtons();
  try {
    const { resMm, edgeMm } = bhIrContainerSettings();
    const containers = [];
    for (const entry of chosen) {
      const same = entry.prepared && entry.prepared.resMm === resMm && entry.prepared.edgeMarginMm === edgeMm && entry.prepared.text === entry.text;
      const prepared = same ? entry.prepared : await __irRasterizeContainer(entry.text, resMm, edgeMm);
      containers.push({ ...prepared, name: entry.name || 'container.svg' });
    }
    const items = await bhIrBuildItems(resMm);
    const A = items.length;
    let waiting = items;
    const entries = [];
    const n = containers.length;
    for (let i = 0; i < n && waiting.length > 0 && window.irStopRequested !== true; i++) {
      const container = containers[i];
      const placedBefore = A - waiting.length;
      bhIrLog('info', `IRREGULAR CONTAINER ${i + 1}/${n} · ${container.name} · remaining ${waiting.length}`);
      const onProgress = (k, passes, seconds) => {
        const placed = placedBefore + k;
        const label = bhIrEnglish()
          ? `Containers · ${i + 1}/${n} · ${placed}/${A} · passes ${passes}/${BH_IR_WORKERS} · ${seconds}s`
          : `Контейнери · ${i + 1}/${n} · ${placed}/${A} · проходи ${passes}/${BH_IR_WORKERS} · ${seconds} с`;
        bhIrProgress((100 * placed) / Math.max(1, A), label);
      };
      const outcome = await __irRunSingle({ nested: true, items: waiting, container, onPlan: (p) => __irRenderPlan(p, container), onProgress });
      const plan = outcome?.plan;
      if (!plan || plan.placed.length === 0) continue;
      const svg = __irBuildResultSvg(plan, container);
      const bounds = __irPlanBoundsMm(plan, container);
      entries.push({ plan, container, svg, count: plan.placed.length, usedW: bounds?.usedW ?? 0 });
      const placed = new Set(plan.placed.map((p) => p.item.part.index));
      waiting = waiting.filter((item) => !placed.has(item.part.index));
    }
    const stopped = window.irStopRequested === true;
    const P = A - waiting.length;
    const R = waiting.length;
    const words = bhIrEnglish() ? 'parts' : 'деталей';
    if (entries.length > 0) {
      window.__velmoraShowMultiSheetSvgs(
        'irSvgViewer',
        entries.map((entry) => ({ svg: entry.svg, count: entry.count, usedW: entry.usedW, label: `${entry.container.name} · ${entry.count} ${words}` })),
        'container',
      );
    }
    __brennholtIrregularSheets = entries;
    const seconds = ((performance.now() - started) / 1000).toFixed(2);
    const message = { en: `Containers: ${P}/${A} placed · ${R} not placed · ${seconds}s`, uk: `Контейнери: розміщено ${P}/${A} · нерозміщено ${R} · ${seconds} с` };
    bhIrShow(stopped ? 'stopped' : R > 0 ? 'no full fit' : 'done', bhIrText(message));
    bhIrProgress((100 * P) / Math.max(1, A), bhIrText(message));
    window.safeStatus?.(message, R > 0 ? 'warn' : 'good');
    window.__bhSetResultLine?.({ uk: `${P}/${A} деталей`, en: `${P}/${A} parts` }, BH_IR_OWNER);
    bhShowUnplaced(waiting);
    if (R === 0 && !stopped) {
      __brennholtIrregularExportSvg = __irBuildMultiResultSvg(entries);
      bhIrExportEnabled(true);
    }
    bhIrLog('good', `IRREGULAR MULTI DONE · ${n} containers · ${P}/${A} placed · remaining ${R}`);
  } catch (error) {
    __brennholtIrregularExportSvg = null;
    bhIrExportEnabled(false);
    if (bhIrStopped(error)) {
      bhIrShow('stopped', '');
      bhIrProgress(0, 'зупинено');
    } else {
      const message = String(error?.message ?? error);
      bhIrShow('error', `ERROR: ${message}`);
      bhIrProgress(0, 'помилка');
      window.safeStatus?.(`IRREGULAR MULTI: ${message}`, 'bad');
    }
  } finally {
    bhIrEnd(true);
  }
}

// The click handler of `irRun`: several chosen containers flow, else the current one.
async function __irRun() {
  const chosen = (window.__brennholtIrregularContainers ?? []).filter((entry) => entry?.text);
  if (chosen.length >= 2) return bhIrRunMulti(chosen);
  return __irRunSingle();
}

function bhIrStopClick() {
  if (window.irRunning !== true) return;
  window.irStopRequested = true;
  bhIrShow('stopping…', '');
  __irDestroyWorkers();
}

// --- run slots: the last five results of the container and the hybrid runs ----------------------

var irRunSlots = [null, null, null, null, null];
var hyRunSlots = [null, null, null, null, null];
var irActiveSlot = -1;
var hyActiveSlot = -1;
let bhRunSerial = 0;
const BH_SLOT_EPSILON = 0.000001;

function __runHistoryTarget(slots, score) {
  const empty = slots.findIndex((slot) => !slot);
  if (empty >= 0) return empty;
  let worst = -1;
  slots.forEach((slot, i) => {
    if (!(Number.isFinite(slot.score) && slot.score > score + BH_SLOT_EPSILON)) return;
    const current = slots[worst];
    if (worst < 0 || slot.score > current.score || (slot.score === current.score && slot.serial < current.serial)) worst = i;
  });
  if (worst >= 0) return worst;
  let oldest = 0;
  const age = (slot) => (Number.isFinite(slot.serial) ? slot.serial : Infinity);
  slots.forEach((slot, i) => {
    if (age(slot) < age(slots[oldest])) oldest = i;
  });
  return oldest;
}

function __runHistoryBestIndex(slots) {
  let best = -1;
  slots.forEach((slot, i) => {
    if (!slot || !Number.isFinite(slot.score)) return;
    const current = slots[best];
    if (
      best < 0 ||
      slot.score < current.score - BH_SLOT_EPSILON ||
      (Math.abs(slot.score - current.score) < BH_SLOT_EPSILON && slot.totalMs < current.totalMs)
    ) {
      best = i;
    }
  });
  return best;
}

function __runHistoryUpdateButtons(prefix, slots, active) {
  const best = __runHistoryBestIndex(slots);
  slots.forEach((slot, i) => {
    const button = document.getElementById(`${prefix}Slot${i + 1}`);
    if (!button) return;
    button.disabled = !slot;
    button.className = `run-slot${i === best ? ' best' : ''}${i === active ? ' active' : ''}`;
    button.textContent = `RUN ${i + 1}`;
    button.title = slot?.meta || 'empty';
  });
}

function __runHistoryReset() {
  irRunSlots = [null, null, null, null, null];
  hyRunSlots = [null, null, null, null, null];
  irActiveSlot = -1;
  hyActiveSlot = -1;
  __runHistoryUpdateButtons('ir', irRunSlots, irActiveSlot);
  __runHistoryUpdateButtons('hy', hyRunSlots, hyActiveSlot);
}

function __irStoreRun(plan, container, meta, badge, totalMs) {
  const bounds = __irPlanBoundsMm(plan, container);
  if (!bounds) return -1;
  const slot = { serial: ++bhRunSerial, score: bounds.usedW, totalMs, meta, badge, bounds, svg: new XMLSerializer().serializeToString(__irBuildResultSvg(plan, container)) };
  const i = __runHistoryTarget(irRunSlots, slot.score);
  irRunSlots[i] = slot;
  irActiveSlot = i;
  __runHistoryUpdateButtons('ir', irRunSlots, irActiveSlot);
  return i;
}

function __irShowRunSlot(i) {
  const slot = irRunSlots[i];
  if (!slot) return;
  irActiveSlot = i;
  __irShowSvg(slot.svg);
  bhIrPanelLine('irMeta').textContent = slot.meta;
  bhIrBadge(slot.badge);
  bhIrPanelLine('irState').textContent = `saved RUN ${i + 1}`;
  __runHistoryUpdateButtons('ir', irRunSlots, irActiveSlot);
}

function __hyStoreRun(svg, meta, badge, score, totalMs, geometryOK = true) {
  if (!svg || !Number.isFinite(score)) return -1;
  const text = typeof svg === 'string' ? svg : new XMLSerializer().serializeToString(svg);
  const slot = { serial: ++bhRunSerial, score, totalMs, meta, badge, svg: text, geometryOK };
  const i = __runHistoryTarget(hyRunSlots, score);
  hyRunSlots[i] = slot;
  hyActiveSlot = i;
  __runHistoryUpdateButtons('hy', hyRunSlots, hyActiveSlot);
  return i;
}

function __hyShowRunSlot(i) {
  const slot = hyRunSlots[i];
  if (!slot) return;
  hyActiveSlot = i;
  const viewer = document.getElementById('hyViewer');
  if (viewer) window.BrennholtSvg.render(viewer, slot.svg);
  window.__brennholtHybridResultSvg = slot.svg;
  window.__brennholtHybridRawSvg = null;
  const line = (id) => {
    let element = document.getElementById(id);
    if (!element) {
      element = document.createElement('div');
      element.id = id;
      document.getElementById('hybridPanel')?.append(element);
    }
    return element;
  };
  line('hyMeta').textContent = slot.meta;
  line('hyBadge').textContent = slot.badge;
  line('hyState').textContent = `saved RUN ${i + 1}`;
  const button = document.getElementById('export');
  if (button) button.disabled = slot.geometryOK !== true;
  __runHistoryUpdateButtons('hy', hyRunSlots, hyActiveSlot);
}

// Once: the mode's run and stop controls.
function bhIrInstallRuns() {
  const run = document.getElementById('irRun');
  if (!run || run.dataset.bhIrregular === '1') return;
  run.dataset.bhIrregular = '1';
  run.addEventListener('click', () => window.__irRun());
  document.getElementById('irStop')?.addEventListener('click', () => bhIrStopClick());
  window.addEventListener('brennholt:source-ready', () => __irUpdateButtons());
  for (let i = 0; i < 5; i++) {
    document.getElementById(`irSlot${i + 1}`)?.addEventListener('click', () => __irShowRunSlot(i));
    document.getElementById(`hySlot${i + 1}`)?.addEventListener('click', () => __hyShowRunSlot(i));
  }
  __irUpdateButtons();
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', bhIrInstallRuns, { once: true });
else bhIrInstallRuns();
