// Workbench page code, maximum compression: the strip input. PRE-FILL of the holes of large
// parts (with the fixed axis's relative angles), the input without PRE-FILL, the topology check
// that decides between them, and the controls installed once at page start.

// --- maximum-compression input -------------------------------------------------------------------

function bhTivverControlsBusy(disabled) {
  bhTivverSetDisabled(['prefillBtn', 'tivverRunBtn', 'tivverOnlyBtn', 'export'], disabled);
}

function bhTivverClearChecks() {
  window.__velmoraRenderGeometryCheck?.(null);
  window.__velmoraRenderSourceAudit?.(null);
}

// The parts of `workspace` go to the engine as vector outlines, without PRE-FILL: they become the
// run's input under `mode`, with `bypass` ({mode, searchMode}) saying why PRE-FILL was passed by.
async function bhTivverUseVectorParts(workspace, mode, bypass) {
  const prepared = await __velmoraPrepareVectorParts(workspace);
  for (const part of prepared.parts) part.parent = null;
  preclusterContext = {
    workspace,
    parts: prepared.parts,
    resMm: 1,
    formed: 0,
    mode,
    vectorPrep: prepared,
    prefillStats: { ...bypass, angles: [], variantBuilds: 0, positionTests: 0, prefilterSkipped: 0, nearMissCount: 0, acceptedByAngle: {} },
  };
  preclusterCacheKey = __velmoraVectorPrepKey();
  return prepared;
}

async function __velmoraPrepareTivverOnly(runAfter) {
  if (running || tivverRunning || !window.sourceText) return false;
  bhTivverProgress(0, 'підготовка…', true);
  if (preclusterContext && __velmoraVectorCacheValid()) {
    bhTivverVectorCacheHits++;
    window.renderPrefill?.();
    bhTivverStatus(`VECTOR INPUT CACHE HIT · reuse #${bhTivverVectorCacheHits}`, 'good');
    if (runAfter) await window.__velmoraRunTivverDispatch();
    return true;
  }
  const started = performance.now();
  running = true;
  bhTivverControlsBusy(true);
  bhTivverClearChecks();
  try {
    bhTivverStatus('TIVVER VECTOR NO PRE-FILL: SVG clean + vector polygonify…');
    const { workspace } = window.buildIndependentWorkspace();
    const prepared = await bhTivverUseVectorParts(workspace, __velmoraVectorPrepMode(), { mode: 'no-prefill-vector', searchMode: 'vector-bypass' });
    window.renderPrefill?.();
    const info = bhTivverById('prefillInfo');
    const text = `${prepared.parts.length} independent VECTOR parts · PRE-FILL BYPASSED · ${prepared.totalPoints} polygon points`;
    if (info) window.bhWritePageText?.(info, text);
    const figures = `${prepared.parts.length} parts · ${prepared.totalPoints} points · (avg ${prepared.avgPoints.toFixed(1)}/part) · closed holes filled, open concavity preserved`;
    const took = fmt(performance.now() - started);
    bhTivverStatus({ uk: `VECTOR input готовий за ${took} · ${figures}. Запускаю Tivver…`, en: `VECTOR input ready in ${took} · ${figures}. Starting Tivver…` }, 'good');
  } catch (error) {
    preclusterContext = null;
    preclusterCacheKey = '';
    // A stop says so itself (run_control.js).
    if (!bhTivverIsStop(error)) bhTivverStatus(`TIVVER VECTOR prepare error: ${bhTivverMessage(error)}`, 'bad');
    return false;
  } finally {
    running = false;
    if (window.sourceText) bhTivverSetDisabled(['tivverOnlyBtn', 'prefillBtn'], false);
    if (preclusterContext) bhTivverSetDisabled(['tivverRunBtn'], false);
  }
  if (runAfter) await window.__velmoraRunTivverDispatch();
  return true;
}

// PRE-FILL with the fixed axis: children take angles relative to their host, and the whole
// locked cluster is turned to the axis later by the strip engine.
async function bhTivverWithFixedAxisAngles(action) {
  const fixed = __velmoraOrientationMode() === 'fixed' && !Array.isArray(window.benchmarkPrefillAnglesOverride);
  if (!fixed) return action();
  const previous = window.benchmarkPrefillAnglesOverride;
  const half = __velmoraOrientation180();
  const relative = half ? [0, 180] : [0];
  const axis = __velmoraFixedAxis();
  bhTivverLog('info', `PRE-FILL FIXED AXIS · global ${axis}${half ? ` / ${__velmoraNorm360(axis + 180)}` : ''} · relative child angles ${relative.join('/')}`);
  window.benchmarkPrefillAnglesOverride = relative;
  try {
    return await action();
  } finally {
    window.benchmarkPrefillAnglesOverride = previous;
  }
}

function bhPrefillDoneLine(elapsedMs, parts, roots, formed, stats) {
  const head = {
    uk: `PRE-FILL готово за ${fmt(elapsedMs)} · ${parts} parts → ${roots} locked clusters · вкладень ${formed}`,
    en: `PRE-FILL ready in ${fmt(elapsedMs)} · ${parts} parts → ${roots} locked clusters · nested ${formed}`,
  };
  const details = [String(stats?.searchMode ?? 'fast').toUpperCase(), `rot ${(stats?.angles ?? []).join('/')}`, `variants ${stats?.variantBuilds ?? 0}`, `position tests ${stats?.positionTests ?? 0}`];
  if (Number(stats?.reusedPositionTests) > 0) details.push(`reused tests ${stats.reusedPositionTests}`, `cache hits ${stats.scanCacheHits ?? 0}`);
  details.push(`skipped ${stats?.prefilterSkipped ?? 0}`, `near-miss ${stats?.nearMissCount ?? 0}`);
  const accepted = Object.entries(stats?.acceptedByAngle ?? {}).map(([angle, count]) => `${angle}°×${count}`);
  if (accepted.length > 0) details.push(`accepted ${accepted.join(',')}`);
  const smart = stats?.smartFine;
  if (smart?.enabled) details.push(`SMART +${smart.accepted} / ${(smart.elapsedMs / 1000).toFixed(1)}s${smart.budgetHit ? ' budget-hit' : ''}`);
  const tail = details.join(' · ');
  return { uk: `${head.uk} · ${tail}. Перевір preview, потім запускай Tivver.`, en: `${head.en} · ${tail}. Check the preview, then run Tivver.` };
}

async function __velmoraRunPrefill(force) {
  if (running || tivverRunning || !window.sourceText) return false;
  bhTivverProgress(0, 'підготовка…', true);
  if (!__velmoraAllowPartNesting()) {
    bhTivverStatus('PRE-FILL bypass: NEST PARTS INSIDE OTHER PARTS = OFF.', 'warn');
    return false;
  }
  if (!force && preclusterContext && __velmoraPrefillCacheValid()) {
    bhTivverVectorCacheHits++;
    window.renderPrefill?.();
    bhTivverStatus(`PRE-FILL CACHE HIT · reuse #${bhTivverVectorCacheHits}`, 'good');
    return true;
  }
  const started = performance.now();
  running = true;
  bhTivverControlsBusy(true);
  tivverRawSvg = '';
  tivverRenderedSvg = null;
  tivverBest = null;
  tivverSheets = [];
  bhTivverById('resultViewer')?.replaceChildren();
  bhTivverClearChecks();
  if (__velmoraOrientationMode() === 'common') velmoraCommonAxisResolved = null;
  try {
    bhTivverStatus('PRE-FILL: SVG clean + root/hole detection…');
    const built = window.buildIndependentWorkspace();
    const { workspace, roots, holes } = built;
    const resMm = n('postRes') || 1;
    if (holes === 0) {
      const prepared = await bhTivverUseVectorParts(workspace, 'no-prefill-vector', { mode: 'auto-no-holes', searchMode: 'auto-bypass-no-holes' });
      window.bhWritePageText?.(bhTivverById('prefillInfo'), `${prepared.parts.length} independent VECTOR parts · PRE-FILL AUTO BYPASS · 0 holes`);
      const time = bhTivverById('time');
      if (time) time.textContent = fmt(performance.now() - started);
      const took = fmt(performance.now() - started);
      bhTivverStatus({ uk: `PRE-FILL AUTO BYPASS · roots ${roots} · holes 0 · vector input готовий за ${took}.`, en: `PRE-FILL AUTO BYPASS · roots ${roots} · holes 0 · vector input ready in ${took}.` }, 'good');
      return true;
    }
    bhTivverStatus(`Clean ${fmt(built.parseMs ?? 0)} · roots ${roots} · holes ${holes} → raster…`);
    const parts = await window.__velmoraPrepareIndependentParts(workspace, resMm);
    for (const part of parts) part.parent = null;
    bhTivverStatus('PRE-FILL: bottom-up packing holes…');
    if (typeof window.__velmoraPreClusterFill !== 'function') throw new Error('Native PRE-FILL is unavailable.');
    const nested = await window.__velmoraPreClusterFill(parts, resMm, 1, 1, 1);
    const gapCheck = __velmoraPrefillKeepRealGap(parts, resMm);
    if (gapCheck.closestMm !== null) {
      bhTivverLog(
        gapCheck.released > 0 ? 'warn' : 'info',
        `PRE-FILL GAP CHECK · hosts ${gapCheck.hosts} · closest ${gapCheck.closestMm.toFixed(3)} mm of ${bhTivverGapMm()} mm · moved ${gapCheck.moved} · released ${gapCheck.released}`,
      );
    }
    const formed = nested - gapCheck.released;
    const stats = window.__velmoraPreClusterFill.lastStats ?? null;
    preclusterContext = { workspace, parts, resMm, formed, mode: 'prefill-vector', prefillStats: stats, angles: stats?.angles ?? [] };
    preclusterCacheKey = __velmoraPrefillKey();
    window.renderPrefill?.();
    const elapsed = performance.now() - started;
    const time = bhTivverById('time');
    if (time) time.textContent = fmt(elapsed);
    bhTivverStatus(bhPrefillDoneLine(elapsed, parts.length, parts.filter((part) => !part.parent).length, formed, stats), 'good');
    return true;
  } catch (error) {
    preclusterContext = null;
    preclusterCacheKey = '';
    bhTivverById('prefillViewer')?.replaceChildren();
    const stopped = bhTivverIsStop(error);
    window.bhWritePageText?.(bhTivverById('prefillInfo'), stopped ? { uk: 'зупинено', en: 'stopped' } : { uk: 'помилка', en: 'error' });
    if (!stopped) bhTivverStatus(`PRE-FILL error: ${bhTivverMessage(error)}`, 'bad');
    return false;
  } finally {
    running = false;
    window.__velmoraSyncNestInsideUI?.();
    if (window.sourceText) bhTivverSetDisabled(['tivverOnlyBtn', 'prefillBtn'], false);
    if (preclusterContext) bhTivverSetDisabled(['tivverRunBtn'], false);
  }
}

// The topology check of the current source: roots and holes of the independent workspace.
function bhTivverTopology() {
  try {
    const { roots, holes } = window.buildIndependentWorkspace();
    if (window.sourceArchive) {
      window.sourceArchive.physicalHoleCount = holes;
      window.sourceArchive.parserRootCount = roots;
    }
    return { roots, holes };
  } catch (error) {
    bhTivverLog('warn', `PREFILL DECISION · topology check failed · ${bhTivverMessage(error)}`);
    return { roots: 0, holes: window.__velmoraKnownSourceHoleCount() ?? 0 };
  }
}

async function bhRunTivverAutoTopologyAware() {
  if (!window.sourceText || running || tivverRunning) return;
  const { roots, holes } = bhTivverTopology();
  const allow = __velmoraAllowPartNesting();
  const prefill = allow && holes > 0;
  bhTivverLog('info', `PREFILL DECISION · actual topology roots ${roots} · holes ${holes} · nest-inside ${allow ? 'ON' : 'OFF'} · ${prefill ? 'RUN PRE-FILL' : 'BYPASS'}`);
  if (allow && holes === 0) {
    bhTivverStatus(
      {
        uk: 'PRE-FILL AUTO BYPASS · актуальна material topology не має внутрішніх отворів. Запускаю Tivver напряму.',
        en: 'PRE-FILL AUTO BYPASS · the material topology has no inner holes. Starting Tivver directly.',
      },
      'good',
    );
  }
  const ready = prefill ? await __velmoraRunPrefill(false) : await __velmoraPrepareTivverOnly(false);
  if (ready) await window.__velmoraRunTivverDispatch();
}

// The known hole count: the last topology check's, else a fresh check of a composed source,
// else the source area scan's.
function bhTopologyAwareHoleCount() {
  const recorded = Number(window.sourceArchive?.physicalHoleCount);
  if (Number.isFinite(recorded)) return Math.max(0, Math.round(recorded));
  try {
    const root = window.sourceText ? window.BrennholtSvg.parse(window.sourceText).documentElement : null;
    if (root?.hasAttribute('data-brennholt-composite')) return Math.max(0, Math.round(window.buildIndependentWorkspace().holes));
    const scan = window.__velmoraComputeSourceNetArea?.(window.sourceText);
    return Number.isFinite(scan?.holes) ? scan.holes : null;
  } catch {
    return null;
  }
}

// Installed once at page start: the topology-aware hole count, the run control of the mode, the
// forced PRE-FILL control, the dispatch to the strip runner, live drawings and the simplified page.
function bhInstallTopologyAwareProductionSolvers() {
  window.__velmoraKnownSourceHoleCount = bhTopologyAwareHoleCount;
  window.__velmoraRunTivverDispatch = __desktopRunTivverStrip;
  bhInstallTivverEdgeCompensation();
  const bind = (id, handler) => {
    const old = bhTivverById(id);
    if (!old || old.dataset.bhTopologyAware === '1') return;
    // A fresh node drops every handler the page attached before.
    const control = old.cloneNode(true);
    control.dataset.bhTopologyAware = '1';
    control.addEventListener('click', handler);
    old.replaceWith(control);
  };
  bind('tivverRunBtn', () => bhRunTivverAutoTopologyAware());
  bind('prefillBtn', () => __velmoraRunPrefill(true));
  bind('tivverOnlyBtn', () => __velmoraPrepareTivverOnly(true));
  ensureNativeModeUi();
  ensureNativeLiveListener();
  simplifyUi();
}

// Wraps the PRE-FILL step once, so that a fixed-axis orientation limits its angles; an explicit
// angle override stays untouched.
function bh036InstallFixedAxisPrefillRelativeAngles() {
  const fill = window.__velmoraPreClusterFill;
  if (typeof fill !== 'function' || fill.bhFixedAxis) return;
  const wrapped = function __velmoraPreClusterFill(...args) {
    return bhTivverWithFixedAxisAngles(() => fill.apply(this, args));
  };
  wrapped.bhFixedAxis = true;
  Object.defineProperty(wrapped, 'lastStats', { get: () => fill.lastStats, set: (value) => (fill.lastStats = value) });
  window.__velmoraPreClusterFill = wrapped;
}
