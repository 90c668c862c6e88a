// Workbench page code: the visible run/stop control of every nesting mode. The routing trigger
// `runPrimarySolver` is hidden behind `bhPrimaryDesktopButton`, which reads RUN with the chosen
// solver while idle and STOP (or STOPPING… · STOP IMMEDIATELY during a soft stop) while any
// engine works. Also the route label, route info and container note of the router, the result
// marking of a finished production result, and the progress block under the control.

const BH_PRIMARY_TEXTS = {
  uk: {
    run: 'ЗАПУСТИТИ',
    stop: 'ЗУПИНИТИ',
    stopping: 'ЗУПИНЯЄТЬСЯ… · ЗУПИНИТИ НЕГАЙНО',
    override: ' · ⚠ ІГНОР',
    stopTip: 'Зупинити всі активні обчислення Brennholt',
    blockedTip: 'Знайдено незамкнуті CUT-криві. Замкніть геометрію або явно проігноруйте попередження.',
    overrideTip: 'Попередження геометрії проігноровано оператором. Виробничий вивід дозволено; перевірте результат.',
    overrideRun: 'ЗАПУСК З ІГНОРУВАННЯМ ГЕОМЕТРІЇ · перевірте результат',
    engineReused: ' · використовується перевірене ядро без зміни математики.',
    noteSheet: 'ПРЯМОКУТНИЙ ЛИСТ: Tivver розкладає як відкритий STRIP. W × H лише показує рамку листа і додається в експорт; автоматичного поділу поки немає.',
    noteIrregular: 'НЕРЕГУЛЯРНИЙ КОНТЕЙНЕР: SVG задає реальну межу матеріалу. W × H вище — лише стандартний лист для залишків; використовується той самий глобальний край.',
    placed: 'розміщено',
    sheets: 'листів',
    pastEdge: 'за краєм листа',
    containers: 'контейнерів',
    used: 'зайнято W×H',
    utilization: 'використання',
    overrideMark: '⚠ ІГНОРУВАННЯ ГЕОМЕТРІЇ',
    overrideOutput: '⚠ ІГНОРУВАННЯ ГЕОМЕТРІЇ · SVG/Corel дозволені · перевірте результат',
  },
  en: {
    run: 'RUN',
    stop: 'STOP',
    stopping: 'STOPPING… · STOP IMMEDIATELY',
    override: ' · ⚠ OVERRIDE',
    stopTip: 'Stop all active Brennholt solver work',
    blockedTip: 'Open CUT curves detected. Close the source geometry or explicitly ignore the warning.',
    overrideTip: 'Geometry warning overridden by operator. Production output is enabled; verify before machining.',
    overrideRun: 'RUNNING WITH GEOMETRY OVERRIDE · verify output',
    engineReused: ' · existing proven engine is reused without changing its mathematics.',
    noteSheet: 'RECTANGULAR SHEET: Tivver packs an open-width STRIP. W × H is only a visible/exported sheet guide; automatic splitting is temporarily disabled.',
    noteIrregular: 'IRREGULAR MASK: SVG defines the real material boundary. W × H above is only fallback standard stock for leftovers; the same global edge margin is used.',
    placed: 'placed',
    sheets: 'sheets',
    pastEdge: "past the sheet's edge",
    containers: 'containers',
    used: 'used W×H',
    utilization: 'utilization',
    overrideMark: '⚠ GEOMETRY OVERRIDE',
    overrideOutput: '⚠ GEOMETRY OVERRIDE · SVG/Corel output enabled · verify result',
  },
};
const BH_PRIMARY_STOP_STYLE = `
#bhPrimaryDesktopButton.bh-stop-active { background: #b42332 !important; border-color: #e05260 !important; color: #fff !important;
  font-weight: 700; font-size: 16px; }
#bhPrimaryDesktopButton.bh-stop-active:hover { background: #c92d3d !important; }
#bhRunProgress { display: grid; gap: 4px; margin-top: 8px; }
#compound.bh-stat-warn, #bhSourceContext.bh-context-warn { color: #ffb35c; }
`;

const bhPrimaryById = (id) => document.getElementById(id);
const bhPrimaryText = (key) => BH_PRIMARY_TEXTS[bhPrimaryById('uiLanguage')?.value === 'en' ? 'en' : 'uk'][key];
const bhPrimarySolverLabel = () => bhPrimaryById('solverMode')?.selectedOptions?.[0]?.textContent?.trim() ?? '';

function bhInstallPrimaryStopStyle() {
  if (bhPrimaryById('bhPrimaryStopStyle')) return;
  const style = document.createElement('style');
  style.id = 'bhPrimaryStopStyle';
  style.textContent = BH_PRIMARY_STOP_STYLE;
  document.head.append(style);
}

// A graceful stop of the running maximum-compression batch is pending.
function bhPrimarySoftStopPending() {
  return window.bhTivverSession?.phase === 'stopping';
}

function bhSyncPrimaryRunButton() {
  const button = bhPrimaryById('bhPrimaryDesktopButton');
  if (!button) return;
  if (window.bhAnySolverBusy?.()) {
    const label = bhPrimarySoftStopPending() ? bhPrimaryText('stopping') : bhPrimaryText('stop');
    button.classList.add('bh-stop-active');
    button.dataset.bhStopMode = '1';
    button.dataset.bhStopLabel = label;
    button.textContent = label;
    button.title = bhPrimaryText('stopTip');
    button.disabled = false;
    return;
  }
  button.classList.remove('bh-stop-active');
  delete button.dataset.bhStopMode;
  delete button.dataset.bhStopLabel;
  const overridden = window.bhGeometryOverrideActive?.() === true;
  const blocked = window.bhGeometryRunBlocked?.() === true;
  button.textContent = `${bhPrimaryText('run')} · ${bhPrimarySolverLabel()}${overridden ? bhPrimaryText('override') : ''}`;
  button.title = blocked ? bhPrimaryText('blockedTip') : overridden ? bhPrimaryText('overrideTip') : '';
  const optionDisabled = bhPrimaryById('solverMode')?.selectedOptions?.[0]?.disabled === true;
  button.disabled = blocked || window.__brennholtSourceReady !== true || optionDisabled;
}

function bhPrimaryShowGeometryBlock() {
  const message = window.bhGeometryAuditMessage?.(window.bhCurrentGeometryAudit) ?? 'Open CUT curves detected.';
  window.safeStatus?.(message, 'bad');
  window.bhRenderSourceGeometryAudit?.();
}

function bhPrimaryClick() {
  const trigger = bhPrimaryById('runPrimarySolver');
  const button = bhPrimaryById('bhPrimaryDesktopButton');
  const solver = bhPrimaryById('solverMode')?.value || 'tivver';
  if (window.bhAnySolverBusy?.() || button?.dataset.bhStopMode === '1') {
    if (solver === 'fullnest') window.bhImmediateStopFastEstimate?.();
    else window.bhRequestStop?.();
    return;
  }
  if ((bhPrimaryById('sheetMode')?.value || 'sheets') === 'irregular' && typeof window.__irRequireContainerForRun === 'function' && !window.__irRequireContainerForRun()) return;
  if (window.bhGeometryRunBlocked?.()) {
    bhPrimaryShowGeometryBlock();
    return;
  }
  if (window.bhGeometryOverrideActive?.()) {
    window.__bhDebugLog?.('warn', 'RUN · GEOMETRY OVERRIDE · open CUT warning explicitly accepted by operator · production output enabled');
    window.safeStatus?.({ uk: BH_PRIMARY_TEXTS.uk.overrideRun, en: BH_PRIMARY_TEXTS.en.overrideRun }, 'warn');
  }
  if (!trigger) return;
  trigger.disabled = false;
  trigger.click();
  bhSyncPrimaryRunButton();
}

// The result progress label and bar, under the visible control; reset to "waiting to run" when
// the solver, the container or the rectangle settings change.
function bhInstallRunProgressBlock(button) {
  if (bhPrimaryById('bhRunProgress')) return;
  const block = document.createElement('div');
  block.id = 'bhRunProgress';
  for (const id of ['resultProgressLabel', 'resultProgressWrap']) {
    const element = bhPrimaryById(id);
    if (element) block.append(element);
  }
  button.after(block);
  // Only a real change of the value resets: page code re-sends change events (a language switch).
  // The reset waits a turn: a change of container may move the solver on in the router's own
  // handler, and the progress of the pair that results is the one reset.
  for (const id of ['solverMode', 'sheetMode', 'rectTime', 'rectObjective']) {
    const select = bhPrimaryById(id);
    if (!select) continue;
    let last = select.value;
    select.addEventListener('change', () => {
      if (select.value === last) return;
      last = select.value;
      setTimeout(() => window.__bhSetResultProgress?.(0, 'очікує запуску'), 0);
    });
  }
}

function bhInstallDesktopPrimaryButton() {
  const trigger = bhPrimaryById('runPrimarySolver');
  if (!trigger || bhPrimaryById('bhPrimaryDesktopButton')) return;
  const button = document.createElement('button');
  button.type = 'button';
  button.id = 'bhPrimaryDesktopButton';
  button.className = trigger.className;
  button.setAttribute('style', trigger.getAttribute('style') ?? '');
  button.textContent = trigger.textContent;
  trigger.after(button);
  trigger.style.display = 'none';
  trigger.setAttribute('aria-hidden', 'true');
  trigger.tabIndex = -1;
  trigger.addEventListener(
    'click',
    (event) => {
      if (!window.bhGeometryRunBlocked?.()) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      bhPrimaryShowGeometryBlock();
    },
    true,
  );
  button.addEventListener('click', bhPrimaryClick);
  bhInstallRunProgressBlock(button);
  bhInstallRouteTexts();
  bhSyncPrimaryRunButton();
}

// --- route label, route info and container note ------------------------------------------------

function bhRouteTextElement(id, anchor) {
  let element = bhPrimaryById(id);
  if (!element && anchor) {
    element = document.createElement('div');
    element.id = id;
    element.className = 'note wide';
    anchor.before(element);
  }
  return element;
}

function bhSyncRouteTexts() {
  const container = bhPrimaryById('sheetMode')?.value || 'sheets';
  const solver = bhPrimaryById('solverMode')?.value || 'tivver';
  const label = bhPrimarySolverLabel();
  const trigger = bhPrimaryById('runPrimarySolver');
  const routed = typeof window.routeTarget === 'function' ? window.routeTarget(container, solver) : null;
  if (trigger) trigger.textContent = `${bhPrimaryText('run')} · ${label}`;
  const anchor = trigger ?? null;
  const note = bhRouteTextElement('bhContainerNote', anchor);
  if (note) note.textContent = container === 'irregular' ? bhPrimaryText('noteIrregular') : bhPrimaryText('noteSheet');
  const info = bhRouteTextElement('bhRouteInfo', anchor);
  if (info) info.textContent = routed ? `${label}${bhPrimaryText('engineReused')}` : '';
}

function bhInstallRouteTexts() {
  const sync = window.syncRouter;
  if (typeof sync === 'function' && !sync.bhRouteTexts) {
    const wrapped = function syncRouter(...args) {
      const result = sync.apply(this, args);
      try {
        bhSyncRouteTexts();
      } catch (error) {
        console.warn('[Brennholt] route texts skipped', error);
      }
      return result;
    };
    wrapped.bhRouteTexts = true;
    window.syncRouter = wrapped;
  }
  bhPrimaryById('uiLanguage')?.addEventListener('change', () => setTimeout(bhSyncRouteTexts, 0));
  bhSyncRouteTexts();
}

// --- result marking ----------------------------------------------------------------------------

function bhMarkNestResult() {
  const resolved = window.bhResolveProductionPreview?.();
  if (!resolved) return;
  window.bhScheduleNestingReport?.(resolved);
  window.bhLatchCorelProductionResult?.(resolved, 'mark-nest-result');
  bhResultMode = true;
  window.bh0316SetStatMode?.('result');
  bhPaintNestResult(resolved);
  if (window.bhGeometryOverrideActive?.() === true) window.bh0325SetOutputStatus?.(bhPrimaryText('overrideOutput'), 'warn');
  window.bhUpdateCorelOutputButtons?.('mark-nest-result');
}

// The statistics panel and the context line of the current result, in the page language and
// units; painted again whenever the panel's labels are (a change of language or units).
function bhPaintNestResult(resolved = window.bhResolveProductionPreview?.()) {
  if (!resolved || !bhResultMode) return;
  const sources = window.bhEnabledSources?.() ?? [];
  const count = (source) => (Number.isInteger(source.partCount) ? source.partCount : Number(source.objectCount) || 0);
  const total = sources.reduce((sum, source) => sum + count(source) * Math.max(1, Math.round(Number(source.qty) || 1)), 0);
  const preview = resolved.preview;
  const sheetCount = Number(preview?.getAttribute?.('data-velmora-sheet-count')) || 1;
  const tivver = resolved.solver === 'tivver';
  const placedParts = tivver ? Number(String(preview?.getAttribute?.('data-velmora-geometry-parts') ?? '').split('/')[0]) : Number.NaN;
  const placed = Number.isFinite(placedParts) ? placedParts : total;
  // A strip longer than its sheet is not one sheet: the header says how far it runs past it.
  const overflow = tivver ? window.bhStripOverflow?.(preview) ?? null : null;
  const language = bhPrimaryById('uiLanguage')?.value === 'en' ? 'en' : 'uk';
  const setStat = (id, value, label) => {
    const element = bhPrimaryById(id);
    if (!element) return;
    element.textContent = String(value);
    element.classList.toggle('bh-stat-warn', id === 'compound' && overflow !== null);
    const caption = element.previousElementSibling;
    if (caption) caption.textContent = label;
  };
  setStat('objects', `${placed}/${total}`, bhPrimaryText('placed'));
  if (overflow) setStat('compound', `${overflow.past}/${placed}`, bhPrimaryText('pastEdge'));
  else setStat('compound', String(sheetCount), bhPrimaryText(resolved.container === 'irregular' ? 'containers' : 'sheets'));
  let width = resolved.widthMm;
  let density = null;
  if (tivver) {
    const metrics = window.__tivverParseMetrics?.(window.tivverRawSvg) ?? {};
    if (Number.isFinite(metrics.width)) width = metrics.width;
    density = Number.isFinite(metrics.density) ? metrics.density : null;
  }
  const units = window.BrennholtUnits;
  const size = typeof units?.dimensions === 'function' ? units.dimensions(width, resolved.heightMm) : `${width.toFixed(1)} × ${resolved.heightMm.toFixed(1)} mm`;
  setStat('size', size, bhPrimaryText('used'));
  setStat('holesOut', density === null ? '—' : `${density.toFixed(2)}%`, bhPrimaryText('utilization'));
  const context = bhPrimaryById('bhSourceContext');
  if (context) {
    const parts = ['NEST RESULT', `${placed}/${total} ${bhPrimaryText('placed')}`, String(resolved.solver).toUpperCase(), resolved.layoutType];
    if (overflow) parts.push(window.bhStripOverflowMark(overflow)[language]);
    if (window.bhGeometryOverrideActive?.() === true) parts.push(bhPrimaryText('overrideMark'));
    context.textContent = parts.join(' · ');
    context.classList.toggle('bh-context-warn', overflow !== null);
    context.hidden = false;
  }
}

// A new run: the last result's line and figures say nothing about it, and a run that ends
// without a result (stopped, failed) must not leave them standing.
function bhClearNestResult() {
  const context = bhPrimaryById('bhSourceContext');
  if (context) {
    context.hidden = true;
    context.textContent = '';
  }
  if (!bhResultMode) return;
  for (const id of ['objects', 'compound', 'size', 'holesOut']) {
    const figure = bhPrimaryById(id);
    if (figure) figure.textContent = '—';
  }
}

// --- fast estimate installers ------------------------------------------------------------------

// The fast-estimate pane carries no controls: the estimate is completion-based. Emptied at once,
// on the next turn and 250 ms later, whatever order the start-up handlers run in.
function bh038CleanFastEstimateUi() {
  const clean = () => {
    const pane = bhPrimaryById('solverSettingsFull');
    if (!pane) return;
    pane.replaceChildren();
    pane.dataset.bhFastV2Clean = '1';
  };
  clean();
  setTimeout(clean, 0);
  setTimeout(clean, 250);
}

// The fast estimate builds its items from the physical input parts itself (fast_estimate.js
// prepares them straight from the independent workspace, with no cluster or PRE-FILL stage), so
// there is nothing to bridge; the installer keeps the start-up order of the adapters.
function bhInstallFastEstimateClusterBridge() {
  window.__bhFastEstimateUsesPhysicalParts = true;
}
