// Workbench page code: the fast estimate on rectangular sheets. For every sheet six fresh
// RARO DODI jobs (worker indexes 0 to 5, one per item order) lay out every waiting part; the
// best checked plan is kept, its parts leave the queue, and the next sheet follows until
// nothing waits or a sheet places nothing. The result is shown as a stack of sheets and
// published for export only when every part was placed. Completion-based: no time setting.

var __brennholtFullNestSheets = null;
var __brennholtFullNestExportSvg = null;
var __fsCurrentSheet = null; // {widthMm, heightMm, marginMm} of the run being drawn

const BH_FAST_WORKERS = 6;
const BH_FAST_OWNER = 'fullnest:sheets';
const BH_DEFAULT_SHEET_MM = { w: 2050, h: 1525 };
const BH_MIN_RES_MM = 0.25;
const BH_OTHER_SOLVER = { uk: 'ШВИДКА ОЦІНКА: інший solver зараз працює.', en: 'FAST ESTIMATE: another solver is running.' };

const bhFast = (id) => document.getElementById(id);
const bhSeconds = (ms, digits) => (ms / 1000).toFixed(digits);

function bhFastLog(kind, text) {
  try {
    window.__bhDebugLog?.(kind, text);
  } catch {
    // The log never breaks a run.
  }
}

function bhFastProgress(value, label, indeterminate = false) {
  try {
    if (typeof window.__bhFastProgress === 'function') window.__bhFastProgress(value, label, indeterminate);
    else window.__bhSetResultProgress?.(value, label, indeterminate, BH_FAST_OWNER);
  } catch (error) {
    console.warn('[Brennholt] fast estimate progress skipped', error);
  }
}

// The mode's own panel lines (the production page keeps the panel hidden).
function bhFastPanelLine(id) {
  let line = bhFast(id);
  if (!line) {
    line = document.createElement('div');
    line.id = id;
    bhFast('fullNestSheetTestPanel')?.prepend(line);
  }
  return line;
}

function __fsSetState(text) {
  bhFastPanelLine('fsState').textContent = text;
}

function bhFastBadge(text) {
  bhFastPanelLine('fsBadge').textContent = text;
}

function bhFastMeta(text) {
  bhFastPanelLine('fsMeta').textContent = text;
}

function __fsUpdateButtons() {
  const ready = window.__brennholtSourceReady === true;
  const run = bhFast('fsRun');
  if (run) run.disabled = !ready || window.fsRunning === true;
  const rect = bhFast('rectRun');
  if (rect) rect.disabled = !ready || window.fsRunning === true;
  const stop = bhFast('fsStop');
  if (stop) stop.disabled = window.fsRunning !== true;
}

function bhSetExportEnabled(enabled) {
  const button = bhFast('export');
  if (button) button.disabled = !enabled;
}

// The sheet, its margin and the raster grid of a run, from the page's fields.
function __fsRunGeometry() {
  const field = (id) => Number(bhFast(id)?.value);
  const widthMm = field('sheetW') > 0 ? field('sheetW') : BH_DEFAULT_SHEET_MM.w;
  const heightMm = field('sheetH') > 0 ? field('sheetH') : BH_DEFAULT_SHEET_MM.h;
  const marginMm = Math.max(0, Number.isFinite(field('margin')) ? field('margin') : 0);
  const res = field('postRes');
  const resMm = Math.max(BH_MIN_RES_MM, Number.isFinite(res) && res > 0 ? res : 1);
  const safeW = widthMm - 2 * marginMm;
  const safeH = heightMm - 2 * marginMm;
  return {
    widthMm,
    heightMm,
    marginMm,
    resMm,
    safeW,
    safeH,
    GW: Math.max(1, Math.round(safeW / resMm)),
    GH: Math.max(1, Math.round(safeH / resMm)),
    gapPx: __fsGapPx(resMm),
  };
}

async function __fsSolveOneSheet(items, resMm, GW, GH, gapPx, _time, _workers, sheetNo, runStart) {
  const serialized = __labSerializeFullNestItems(items);
  bhFastLog('info', `FAST RARO DODI v2 · sheet ${sheetNo} · ${items.length} items · ${BH_FAST_WORKERS} parallel fresh candidates · repair OFF · time budget ignored`);
  const started = performance.now();
  let best = null;
  const take = (message) => {
    if (window.fsStopRequested === true) return;
    const raw = message.type === 'done' ? message.best : message.plan;
    const plan = __labHydratePlan(raw, items);
    if (!plan) return;
    if (plan.complete !== true) {
      window.__fsShowPlan(plan, resMm);
      return;
    }
    if (!__fsPlanBetter(plan, best, resMm)) return;
    best = plan;
    window.__fsShowPlan(plan, resMm, true);
    const stats = __fsPlanStats(plan, resMm);
    bhFastBadge(`SHEET ${sheetNo} · ${stats.count}/${items.length}`);
    bhFastProgress(Math.min(92, 35 + 12 * sheetNo), `Швидка оцінка · лист ${sheetNo} · ${stats.count}/${items.length}`);
    bhFastMeta(`${stats.usedW.toFixed(1)} × ${stats.usedH.toFixed(1)} mm · ${bhSeconds(performance.now() - runStart, 1)} s`);
  };
  const jobs = [];
  for (let workerIndex = 0; workerIndex < BH_FAST_WORKERS; workerIndex++) {
    const payload = { items: serialized, GH, GW, resMm, gapPx, workerIndex, objective: 'compact', remnantSearch: false, blockedRuns: [] };
    jobs.push(__fsSpawnWorker(payload, take));
  }
  const results = await Promise.all(jobs);
  bhCancelJobFamily('fast');
  if (window.fsStopRequested === true) return { best: null };
  if (results.some((result) => !result)) throw new Error('Native RARO DODI candidate failed');
  const count = best?.placed.length ?? 0;
  bhFastLog('good', `FAST RARO DODI v2 DONE · sheet ${sheetNo} · ${count}/${items.length} · ${bhSeconds(performance.now() - started, 3)} s`);
  return { best, stats: best ? __fsPlanStats(best, resMm) : null };
}

// The sheet's plan with the gap kept in the parts' real outlines (fast_estimate_gap.js).
function bhKeepSheetGap(plan, geometry, sheetNo) {
  const kept = __fsKeepRealGap(plan, geometry.resMm, geometry.GW, geometry.GH, bhGapMm());
  if (kept.closestMm !== null) {
    bhFastLog(
      kept.deferred.length > 0 ? 'warn' : 'info',
      `FAST GAP CHECK · sheet ${sheetNo} · closest ${kept.closestMm.toFixed(3)} mm of ${bhGapMm()} mm · moved ${kept.moved} · to the next sheet ${kept.deferred.length}`,
    );
  }
  return kept.plan;
}

// When the source archive lists its physical parts, the solver must see exactly those.
function bhPhysicalInputGuard(parts, items) {
  const physical = window.sourceArchive?.physicalParts;
  if (!Array.isArray(physical) || physical.length === 0) return;
  if (parts.length !== physical.length) throw new Error(`FAST DIRECT INPUT mismatch · physical ${physical.length} · raster parts ${parts.length}`);
  if (items.length !== physical.length) throw new Error(`FAST DIRECT ITEMS mismatch · physical ${physical.length} · solver items ${items.length}`);
  const grooves = physical.filter((part) => part?.grooveMode && part.grooveMode !== 'cut').length;
  bhFastLog('good', `FAST DIRECT INPUT · physical ${physical.length} · raster parts ${parts.length} · solver items ${items.length} · holes ${window.__velmoraAllowPartNesting() ? 'preserved' : 'filled'} · groove parts ${grooves}`);
}

function bhShowUnplaced(items) {
  try {
    if (items.length > 0) window.__bhShowUnplacedResult?.(items);
    else window.__bhClearUnplacedResult?.();
  } catch (error) {
    console.warn('[Brennholt] unplaced parts display skipped', error);
  }
}

// What a stopped run had done: its placed parts out of all, null before any part was counted.
let bhFastStopFigures = null;

// The status line of a stopped run, with the parts it had placed when it counted them.
function __fsStoppedText() {
  const figures = bhFastStopFigures;
  const uk = 'ШВИДКА ОЦІНКА: зупинено.';
  const en = 'FAST ESTIMATE: stopped.';
  if (!figures) return { uk, en };
  return { uk: `${uk} Розміщено ${figures.placed} з ${figures.total} деталей.`, en: `${en} ${figures.placed} of ${figures.total} parts placed.` };
}

// `unplaced` are the parts on no sheet, `unfit` those no sheet can take in any variant. A
// stopped run lists only the latter as not fitting: the others were never tried to the end.
function bhFastFinish(sheets, total, unplaced, unfit, geometry, timing, stopped) {
  const placed = total - unplaced.length;
  if (stopped) {
    bhFastStopFigures = { placed, total };
    __fsSetState('stopped');
    bhFastBadge(`${sheets.length} лист${sheets.length > 1 ? 'и' : ''} · ${placed}/${total}`);
    window.__bhSetResultLine?.(
      { uk: `зупинено · ${sheets.length} лист(и) · ${placed}/${total} деталей`, en: `stopped · ${sheets.length} sheet(s) · ${placed}/${total} parts` },
      BH_FAST_OWNER,
    );
    if (sheets.length > 0) bhFastShowSheets(sheets);
    __brennholtFullNestSheets = sheets.length > 0 ? sheets : null;
    __brennholtFullNestExportSvg = null;
    bhSetExportEnabled(false);
    window.safeStatus?.(__fsStoppedText(), 'warn');
    bhFastProgress(0, 'зупинено');
    bhShowUnplaced(unfit);
    return;
  }
  if (sheets.length > 0) {
    bhFastShowSheets(sheets);
    __fsSetState(unplaced.length > 0 ? 'partial' : 'done ✓');
    bhFastBadge(`${sheets.length} лист${sheets.length > 1 ? 'и' : ''} · ${placed}/${total}`);
    window.__bhSetResultLine?.({ uk: `${sheets.length} лист(и) · ${placed}/${total} деталей`, en: `${sheets.length} sheet(s) · ${placed}/${total} parts` }, BH_FAST_OWNER);
    bhFastMeta(
      `ШВИДКА ОЦІНКА · ${sheets.length} physical sheet(s) · placed ${placed}/${total} · prep ${bhSeconds(timing.prepMs, 2)} s · total ${bhSeconds(timing.totalMs, 2)} s`,
    );
    __brennholtFullNestSheets = sheets;
    const complete = unplaced.length === 0;
    __brennholtFullNestExportSvg = complete ? __fsBuildCombinedExportSvg(sheets, geometry) : null;
    bhSetExportEnabled(complete);
    const head = { uk: `ШВИДКА ОЦІНКА · ${sheets.length} лист(и) · ${placed}/${total} деталей`, en: `FAST ESTIMATE · ${sheets.length} sheet(s) · ${placed}/${total} parts` };
    if (unplaced.length > 0) window.safeStatus?.({ uk: `${head.uk} · нерозміщено ${unplaced.length}`, en: `${head.en} · unplaced ${unplaced.length}` }, 'bad');
    else window.safeStatus?.({ uk: `${head.uk} · export готовий`, en: `${head.en} · export ready` }, 'good');
    if (unplaced.length === 0) bhFastProgress(100, 'готово');
    else bhFastProgress((100 * placed) / Math.max(1, total), `не помістилось · ${unplaced.length}`);
  } else if (unplaced.length > 0) {
    __fsSetState('no fit');
    bhFastBadge(`0/${total}`);
    window.__bhSetResultLine?.({ uk: `0/${total} деталей`, en: `0/${total} parts` }, BH_FAST_OWNER);
    bhFastMeta('Жодна деталь не помістилася на лист.');
    window.safeStatus?.({ uk: `ШВИДКА ОЦІНКА · ${unplaced.length} деталей не помістилися на лист`, en: `FAST ESTIMATE · ${unplaced.length} part(s) did not fit on a sheet` }, 'bad');
    bhFastProgress(0, 'не помістилось');
  }
  bhShowUnplaced(unplaced);
}

function bhFastShowSheets(sheets) {
  window.__velmoraShowMultiSheetSvgs(
    'fsViewer',
    sheets.map((sheet) => ({ svg: sheet.svg, count: sheet.count, usedW: sheet.usedW })),
    'sheet',
  );
}

async function __fsRun() {
  if (window.fsRunning === true || window.__brennholtSourceReady !== true) return;
  if (window.running === true || window.tivverRunning === true || window.irRunning === true) {
    window.safeStatus?.(BH_OTHER_SOLVER, 'warn');
    return;
  }
  const runStart = performance.now();
  window.fsRunning = true;
  window.fsStopRequested = false;
  bhFastStopFigures = null;
  bhCancelJobFamily('fast');
  bhShowUnplaced([]);
  window.safeStatus?.({ uk: 'Готую розкладку…', en: 'Preparing the layout…' });
  bhFastProgress(0, 'Швидка оцінка · підготовка…', true);
  __brennholtFullNestSheets = null;
  __brennholtFullNestExportSvg = null;
  bhSetExportEnabled(false);
  __fsSetState('prepare…');
  __fsUpdateButtons();

  const stopRequested = () => window.fsStopRequested === true;
  const sheets = [];
  // The items on no sheet yet.
  const notOnSheets = () => {
    const onSheets = new Set(sheets.flatMap((sheet) => sheet.plan.placed.map((p) => p.item)));
    return items.filter((item) => !onSheets.has(item));
  };
  let total = 0;
  let unfit = [];
  let items = null;
  let geometry = null;
  let prepMs = 0;
  try {
    geometry = __fsRunGeometry();
    if (!(geometry.safeW > 0 && geometry.safeH > 0)) throw window.bhTextError({ uk: 'Некоректний розмір листа або край', en: 'Invalid sheet size or edge margin' });
    __fsCurrentSheet = geometry;
    const { resMm, GW, GH, gapPx } = geometry;
    const { workspace } = window.buildIndependentWorkspace();
    // The fresh engine grows and fills the rasters itself: the parts need no native masks.
    const parts = await window.__velmoraPrepareIndependentParts(workspace, resMm, { isCancelled: stopRequested, masks: false });
    for (const part of parts) part.parent = null; // independent parts: no PRE-FILL clusters
    if (stopRequested()) throw __velmoraStopError();
    items = await __labBuildFullNestItems(parts, resMm, window.__velmoraAllowPartNesting(), stopRequested);
    bhPhysicalInputGuard(parts, items);
    prepMs = performance.now() - runStart;
    total = items.length;

    const fits = (item) => item.variants.some((variant) => variant.w <= GW && variant.h <= GH);
    unfit = items.filter((item) => !fits(item));
    if (unfit.length > 0) bhShowUnplaced(unfit);
    let waiting = items.filter(fits);

    for (let sheetNo = 1; waiting.length > 0 && !stopRequested(); sheetNo++) {
      __fsSetState(`лист ${sheetNo}…`);
      const { best: found } = await __fsSolveOneSheet(waiting, resMm, GW, GH, gapPx, 1, BH_FAST_WORKERS, sheetNo, runStart);
      if (!found || found.placed.length === 0) break;
      const best = bhKeepSheetGap(found, geometry, sheetNo);
      const stats = __fsPlanStats(best, resMm);
      sheets.push({ plan: best, svg: __fsBuildResultSvg(best, resMm, geometry), count: stats.count, usedW: stats.usedW, usedH: stats.usedH });
      const placed = new Set(best.placed.map((p) => p.item));
      const before = waiting.length;
      waiting = waiting.filter((item) => !placed.has(item));
      if (waiting.length === before) throw window.bhTextError({ uk: `лист ${sheetNo}: solver не зменшив чергу`, en: `sheet ${sheetNo}: the solver placed nothing new` });
      window.safeStatus?.(
        { uk: `ШВИДКА ОЦІНКА · лист ${sheetNo}: ${stats.count} деталей · залишилось ${waiting.length}`, en: `FAST ESTIMATE · sheet ${sheetNo}: ${stats.count} parts · ${waiting.length} left` },
        waiting.length > 0 ? 'warn' : 'good',
      );
      bhFastProgress(Math.min(92, 35 + 12 * sheetNo), `Швидка оцінка · лист ${sheetNo}`);
    }
    bhFastFinish(sheets, total, notOnSheets(), unfit, geometry, { prepMs, totalMs: performance.now() - runStart }, stopRequested());
  } catch (error) {
    const message = String(error?.message ?? error);
    if (stopRequested() || __velmoraIsStopError(error)) {
      // Stopped while the parts were prepared or a sheet was laid out: the finished sheets stay.
      if (items) bhFastFinish(sheets, total, notOnSheets(), unfit, geometry, null, true);
      else {
        __fsSetState('stopped');
        window.safeStatus?.(__fsStoppedText(), 'warn');
        bhFastProgress(0, 'зупинено');
      }
      return;
    }
    bhFastProgress(0, 'помилка');
    __fsSetState('error');
    bhFastBadge('ERROR');
    bhFastMeta(`ERROR: ${message}`);
    const reason = window.bhErrorTexts(error);
    window.safeStatus?.({ uk: `ШВИДКА ОЦІНКА: ${reason.uk}`, en: `FAST ESTIMATE: ${reason.en}` }, 'bad');
  } finally {
    bhCancelJobFamily('fast');
    window.fsRunning = false;
    __fsUpdateButtons();
  }
}

// The stop control of the mode: asks the run to end and cancels its jobs.
function __fsStopClick() {
  if (window.fsRunning !== true) return;
  window.fsStopRequested = true;
  __fsSetState('stopping…');
  bhCancelJobFamily('fast');
}

// Once: the mode's controls call the run and the stop; both follow the source-ready state.
function bh037InstallFastFullNestV2() {
  const run = bhFast('fsRun');
  if (!run || run.dataset.bhFastEstimate === '1') return;
  run.dataset.bhFastEstimate = '1';
  run.addEventListener('click', () => window.__fsRun());
  bhFast('fsStop')?.addEventListener('click', () => window.__fsStopClick());
  window.addEventListener('brennholt:source-ready', __fsUpdateButtons);
  __fsUpdateButtons();
}
