// The PREPROCESS panel under the input preview: corner reliefs of the active source (generate,
// remove, cutter diameter, maximum angle, output mode), their overlay in the preview, where a
// click switches a single relief off or on, and the badges of the source rows. Later sections
// (plotter frames, prepared output, sign frame) append to the panel's body and wrap `bhPPSync`.
// Wraps the source list drawing and the input load so that the panel follows them.

const BH_PP_COLLAPSED_KEY = 'brennholt-preprocess-collapsed-v031';
const BH_PP_COLOURS = {
  cut: { stroke: '#ff5c38', fill: 'rgba(255,92,56,.11)' },
  groove: { stroke: '#a53cff', fill: 'rgba(165,60,255,.11)' },
  off: { stroke: '#8893a0', fill: 'rgba(120,130,140,.05)' },
};
const BH_PP_TEXTS = {
  en: {
    section: 'CORNER RELIEF · DOGBONES',
    toggle: 'Expand / collapse PREPROCESS',
    diameter: 'Cutter diameter, mm',
    angle: 'Max. angle, °',
    output: 'Output',
    separate: 'SEPARATE LINE',
    merge: 'MERGE INTO CONTOUR',
    targetCut: 'TARGET: CUT',
    targetGroove: 'TARGET: GROOVE',
    remove: 'REMOVE',
    generate: 'GENERATE DOGBONES',
    regenerate: 'REGENERATE',
    removeBones: 'REMOVE DOGBONES',
    notGenerated: 'not generated',
    saved: (e, n) => `saved ${e}/${n}`,
    active: (e, n) => `active ${e}/${n}`,
    failed: (list) => `⚠ not applied: ${list}`,
    stale: '⚠ Parameters or output mode have changed. Regenerate the dogbones before they can be used in nesting.',
    note: 'Without GROOVE mode → CUT; with GROOVE mode → GROOVE. Dogbones are merged into the closed contour by default. Built-in geometry compensation: +0.05 mm along the angle bisector.',
  },
  uk: {
    section: 'КУТОВЕ РОЗВАНТАЖЕННЯ · КІСТОЧКИ',
    diameter: 'Діаметр фрези, мм',
    angle: 'Макс. кут, °',
    output: 'Вивід',
    separate: 'ОКРЕМА ЛІНІЯ',
    toggle: 'Розгорнути / згорнути PREPROCESS',
    merge: 'ЗЛИТИ У КОНТУР',
    targetCut: 'ЦІЛЬ: ПОРІЗКА',
    targetGroove: 'ЦІЛЬ: ВИБІРКА',
    remove: 'ПРИБРАТИ',
    generate: 'ЗГЕНЕРУВАТИ КІСТОЧКИ',
    regenerate: 'ПЕРЕГЕНЕРУВАТИ',
    removeBones: 'ПРИБРАТИ КІСТОЧКИ',
    notGenerated: 'не згенеровано',
    saved: (e, n) => `збережено ${e}/${n}`,
    active: (e, n) => `активно ${e}/${n}`,
    failed: (list) => `⚠ не застосовано: ${list}`,
    stale: '⚠ Параметри або режим змінилися. У нестінг старі кісточки не передаються, доки їх не перегенерувати.',
    note: 'Без ВИБІРКИ → ПОРІЗКА, з ВИБІРКОЮ → ВИБІРКА. Кісточки за замовчуванням зливаються у замкнений контур. Вбудована компенсація геометрії: +0.05 мм по бісектрисі.',
  },
};
const BH_PP_STYLE = `
#bhPreprocessPanel { margin: 8px 0 12px; position: relative; z-index: 2; width: 100%; box-sizing: border-box; background: #1d2127; border: 1px solid rgba(255, 255, 255, 0.14); border-radius: 10px; font-size: 12px; }
#bhPreprocessPanel .bh-pp-head { display: flex; align-items: center; gap: 8px; padding: 10px; cursor: pointer; user-select: none; }
#bhPreprocessPanel[data-collapsed="1"] .bh-pp-head { padding: 8px 10px; }
#bhPreprocessPanel .bh-pp-head b, #bhPreprocessPanel summary { color: #ffb45f; }
#bhPreprocessPanel .bh-pp-file { opacity: 0.8; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
#bhPreprocessPanel .bh-pp-spacer { flex: 1; }
#bhPreprocessPanel .bh-pp-body { padding: 0 10px 10px; display: grid; gap: 8px; }
#bhPreprocessPanel .bh-pp-grid { display: flex; flex-wrap: wrap; gap: 6px 12px; align-items: end; margin-top: 6px; }
#bhPreprocessPanel .bh-pp-grid label { display: grid; gap: 2px; }
#bhPreprocessPanel .bh-pp-grid input { width: 90px; }
#bhPreprocessPanel .bh-pp-status.warn { color: #ff8f72; }
#bhPreprocessPanel .bh-pp-stale { color: #ff8f72; }
#bhPreprocessPanel button.bh-pp-regenerate { border-color: #ff8f72; }
#bhPreprocessPanel .bh-pp-note { opacity: 0.75; }
.bh-pp-badge { color: #ffb45f; }
.bh-pp-badge.stale { color: #ff8f72; }
`;

const bhPPText = (key) => BH_PP_TEXTS[bhLanguage === 'en' ? 'en' : 'uk'][key];

function bhPPCollapsed() {
  try {
    return window.localStorage?.getItem(BH_PP_COLLAPSED_KEY) === '1';
  } catch {
    return false;
  }
}

function bhPPSetCollapsed(collapsed) {
  try {
    window.localStorage?.setItem(BH_PP_COLLAPSED_KEY, collapsed ? '1' : '0');
  } catch {
    // Not remembered; the panel still follows the click.
  }
  bhPPApplyCollapse();
}

function bhPPApplyCollapse() {
  const panel = document.getElementById('bhPreprocessPanel');
  if (!panel) return;
  const collapsed = bhPPCollapsed();
  panel.dataset.collapsed = collapsed ? '1' : '0';
  panel.querySelector('.bh-pp-arrow').textContent = collapsed ? '▸' : '▾';
  panel.querySelector('.bh-pp-head').setAttribute('aria-expanded', collapsed ? 'false' : 'true');
  document.getElementById('bhPPBody').hidden = collapsed;
}

function bhPPElement(tag, properties = {}, children = []) {
  const element = document.createElement(tag);
  for (const [name, value] of Object.entries(properties)) {
    if (name in element) element[name] = value;
    else element.setAttribute(name, value);
  }
  element.append(...children);
  return element;
}

function bhPPEnsureUi() {
  const existing = document.getElementById('bhPreprocessPanel');
  if (existing) return existing;
  const viewer = document.getElementById('inputViewer');
  if (!viewer) return null;
  const anchor = viewer.closest('.overview') ?? viewer.parentElement;
  const head = bhPPElement('div', { className: 'bh-pp-head', role: 'button', tabIndex: 0 }, [
    bhPPElement('span', { className: 'bh-pp-arrow', textContent: '▾' }),
    bhPPElement('b', { textContent: 'PREPROCESS' }),
    bhPPElement('span', { id: 'bhPPFile', className: 'bh-pp-file' }),
    bhPPElement('span', { id: 'bhPPTarget', className: 'pill bh-pp-target' }),
    bhPPElement('span', { className: 'bh-pp-spacer' }),
    bhPPElement('span', { id: 'bhPPHeadActions', className: 'bh-pp-head-actions' }),
  ]);
  const tool = bhPPElement('input', { id: 'bhPPTool', type: 'number', min: '0.2', max: '20', step: '0.1' });
  const angle = bhPPElement('input', { id: 'bhPPAngle', type: 'number', min: '10', max: '179', step: '1' });
  const output = bhPPElement('select', { id: 'bhPPOutput' }, [new Option('', 'separate'), new Option('', 'merge')]);
  const primary = bhPPElement('button', { type: 'button', id: 'bhPPPrimary', className: 'primary' });
  const remove = bhPPElement('button', { type: 'button', id: 'bhPPRemove', className: 'ghost', hidden: true });
  const section = bhPPElement('details', { id: 'bhPPReliefSection', open: true }, [
    bhPPElement('summary', { id: 'bhPPReliefTitle' }),
    bhPPElement('div', { className: 'bh-pp-grid' }, [
      bhPPElement('label', { id: 'bhPPToolLabel' }, [document.createTextNode(''), tool]),
      bhPPElement('label', { id: 'bhPPAngleLabel' }, [document.createTextNode(''), angle]),
      bhPPElement('label', { id: 'bhPPOutputLabel' }, [document.createTextNode(''), output]),
      primary,
      remove,
      bhPPElement('span', { id: 'bhPPStatus', className: 'bh-pp-status' }),
    ]),
    bhPPElement('div', { id: 'bhPPStale', className: 'bh-pp-stale', hidden: true }),
    bhPPElement('div', { id: 'bhPPNote', className: 'bh-pp-note' }),
  ]);
  const body = bhPPElement('div', { id: 'bhPPBody', className: 'bh-pp-body' }, [section]);
  const panel = bhPPElement('section', { id: 'bhPreprocessPanel', className: 'bh-pp-panel', hidden: true }, [head, body]);
  anchor.after(panel);
  if (!document.getElementById('bhPPStyle')) document.head.append(bhPPElement('style', { id: 'bhPPStyle', textContent: BH_PP_STYLE }));
  // Sections added later to the panel itself belong in its body.
  new MutationObserver(() => {
    for (const child of [...panel.children]) if (child !== head && child !== body) body.append(child);
  }).observe(panel, { childList: true });

  const toggle = () => bhPPSetCollapsed(!bhPPCollapsed());
  head.addEventListener('click', (event) => {
    if (event.target.closest('#bhPPHeadActions')) return;
    toggle();
  });
  head.addEventListener('keydown', (event) => {
    if (event.target.closest('#bhPPHeadActions') || (event.key !== 'Enter' && event.key !== ' ')) return;
    event.preventDefault();
    toggle();
  });
  tool.addEventListener('change', () => bhPPChangeSetting((cfg) => {
    cfg.toolDiameterMm = bhPPToolValue(tool.value);
    bhPPStoreToolDefault(cfg.toolDiameterMm);
  }));
  angle.addEventListener('change', () => bhPPChangeSetting((cfg) => {
    cfg.maxAngleDeg = bhPPAngleValue(angle.value);
  }));
  output.addEventListener('change', () => bhPPChangeSetting((cfg) => {
    cfg.outputMode = output.value === 'separate' ? 'separate' : 'merge';
    cfg.outputModeUserSet = true;
  }));
  primary.addEventListener('click', () => {
    const source = bhPPActiveSource();
    if (!source) return;
    const current = bhPPCfg(source).applied && !bhPPGeneratedStale(source);
    (current ? bhPPRemove(source) : bhPPGenerate(source)).catch((error) => safeStatus(String(error?.message ?? error), 'bad'));
  });
  remove.addEventListener('click', () => {
    const source = bhPPActiveSource();
    if (source) bhPPRemove(source).catch((error) => safeStatus(String(error?.message ?? error), 'bad'));
  });
  window.BrennholtUnits?.refreshControls?.();
  return panel;
}

// A changed setting makes existing reliefs stale; nothing is regenerated.
function bhPPChangeSetting(change) {
  const source = bhPPActiveSource();
  if (!source) return;
  change(bhPPCfg(source));
  bhScheduleSave();
  bhPPSync();
}

// --- generation and removal ------------------------------------------------------------------

function bhPPAfterChange() {
  window.bhInvalidateNesting();
  bhScheduleSave();
  bhPPReloadCurrent();
  window.bhRenderSources?.();
  bhPPSync();
}

const bhPPRange = (values, digits) => `${Math.min(...values).toFixed(digits)}…${Math.max(...values).toFixed(digits)}`;

async function bhPPGenerate(source) {
  let reliefs;
  try {
    reliefs = bhPPDetectCandidates(source);
  } catch (error) {
    safeStatus(`PREPROCESS: не вдалося знайти кути · ${error?.message ?? error}`, 'bad');
    return false;
  }
  const cfg = bhPPCfg(source);
  const name = bhPPDisplayName(source);
  if (reliefs.length === 0) {
    bhPPClearSettings(source);
    bhPPAfterChange();
    safeStatus(`PREPROCESS · ${name} · кісточки не знайдено`, 'warn');
    return false;
  }
  const target = bhPPTarget(source);
  cfg.bones = reliefs;
  cfg.applied = true;
  cfg.generated = {
    target,
    toolDiameterMm: cfg.toolDiameterMm,
    maxAngleDeg: cfg.maxAngleDeg,
    extraReachMm: cfg.extraReachMm,
    outputMode: cfg.outputMode,
    reliefModel: BH_PP_MODEL,
    sourceHash: bhPPSourceHash(source),
    generatedAt: Date.now(),
  };
  bhPPAfterChange();
  window.__bhDebugLog?.(
    'good',
    `PREPROCESS CORNER RELIEF 0.2.1 · GENERATED · ${name} · ${reliefs.length} bone(s) · target ${target.toUpperCase()} · Ø${cfg.toolDiameterMm.toFixed(2)} mm · <=${cfg.maxAngleDeg.toFixed(0)}° · START +R · END +R · centerline ${bhPPRange(reliefs.map((r) => r.centerlineLengthMm), 3)} mm · end center ${bhPPRange(reliefs.map((r) => r.endCenterMm), 3)} mm`,
  );
  return true;
}

async function bhPPRemove(source) {
  bhPPClearSettings(source);
  bhPPAfterChange();
  window.__bhDebugLog?.('good', `PREPROCESS CORNER RELIEF · REMOVED · ${bhPPDisplayName(source)}`);
  return true;
}

// Reloads what the input shows after a change of the composite, keeping the zoomed view when
// the same sources are shown.
function bhPPReloadCurrent() {
  try {
    const shownContext = () => {
      const shown = bhSourceState.viewMode === 'source' ? bhSourceState.sources.filter((source) => source.id === bhSourceState.selectedId) : window.bhEnabledSources();
      return JSON.stringify([bhSourceState.viewMode, bhSourceState.selectedId, shown.map((source) => [source.id, bhPPSourceHash(source), source.qty])]);
    };
    const before = shownContext();
    const keep = (bhSourceState.viewMode === 'source' || bhSourceState.viewMode === 'all') && !bhResultMode && bhInputViewport.view ? { ...bhInputViewport.view } : null;
    if (bhSourceState.viewMode === 'source' && bhSourceState.selectedId) window.bhShowSource(bhSourceState.selectedId);
    else window.bhShowAllSelected();
    const svg = document.querySelector('#inputViewer > svg');
    if (keep && svg && shownContext() === before) {
      bhInputPreserveOnResize.add(svg);
      bhInputViewport.view = keep;
      bhInputViewport.dragging = false;
      bhInputViewportClamp();
      bhInputViewportApply();
    }
  } catch (error) {
    console.warn('PREPROCESS reload', error);
  }
}

// --- the overlay in the input preview --------------------------------------------------------

function bhPPToggleBone(source, key) {
  const bone = bhPPCfg(source).bones.find((entry) => entry.key === key);
  if (!bone) return;
  bone.enabled = bone.enabled === false;
  bhPPAfterChange();
}

// Offset of a source's first copy in the loaded composite.
function bhPPLoadedCopyOffset(sourceId) {
  const item = (sourceArchive?.items ?? []).find((entry) => entry.node.getAttribute('data-brennholt-source-id') === sourceId && (entry.node.getAttribute('data-brennholt-copy-index') ?? '0') === '0');
  return Number(item?.node.getAttribute('data-brennholt-source-offset-x-mm')) || 0;
}

function bhPPPaint() {
  const svg = document.querySelector('#inputViewer > svg');
  for (const old of svg?.querySelectorAll('[data-bh-pp-overlay]') ?? []) old.remove();
  const source = bhPPActiveSource();
  const cfg = bhPPCfg(source);
  if (!svg || !cfg?.applied || cfg.bones.length === 0) return;
  // Inside a group of the source's first copy, so that the preview packing moves it along.
  const host = [...svg.querySelectorAll('[data-brennholt-source-bucket]')].find((group) => group.getAttribute('data-brennholt-source-bucket') === `${source.id}::0`);
  if (!host) return;
  const stale = bhPPGeneratedStale(source);
  const target = cfg.generated?.target ?? bhPPTarget(source);
  const R = Math.max(0.1, Number(cfg.generated?.toolDiameterMm) || cfg.toolDiameterMm || 3) / 2;
  const group = document.createElementNS(BH_DRAWING_NS, 'g');
  group.setAttribute('data-bh-pp-overlay', '1');
  group.setAttribute('transform', `translate(${bhPPLoadedCopyOffset(source.id)} 0)`);
  for (const bone of cfg.bones) {
    const on = bone.enabled !== false;
    const colours = on && !stale ? BH_PP_COLOURS[target === 'groove' ? 'groove' : 'cut'] : BH_PP_COLOURS.off;
    const line = document.createElementNS(BH_DRAWING_NS, 'line');
    for (const [name, value] of [['x1', bone.x1], ['y1', bone.y1], ['x2', bone.x2], ['y2', bone.y2], ['stroke', colours.stroke], ['stroke-width', '2px'], ['vector-effect', 'non-scaling-stroke'], ['stroke-linecap', 'round'], ['pointer-events', 'none']]) {
      line.setAttribute(name, String(value));
    }
    const circle = document.createElementNS(BH_DRAWING_NS, 'circle');
    for (const [name, value] of [['cx', bone.x2], ['cy', bone.y2], ['r', R], ['fill', colours.fill], ['stroke', colours.stroke], ['stroke-width', '1.8px'], ['vector-effect', 'non-scaling-stroke'], ['data-bh-pp-hit', bone.key], ['pointer-events', 'all']]) {
      circle.setAttribute(name, String(value));
    }
    circle.style.cursor = 'pointer';
    const title = document.createElementNS(BH_DRAWING_NS, 'title');
    title.textContent = `${bone.kind} · ${Number(bone.angleDeg).toFixed(1)}° · ${on ? 'ON' : 'OFF'}`;
    circle.append(title);
    circle.addEventListener('pointerdown', (event) => event.stopPropagation());
    circle.addEventListener('click', (event) => {
      event.stopPropagation();
      bhPPToggleBone(source, bone.key);
    });
    group.append(line, circle);
  }
  host.append(group);
}

// --- source rows and synchronisation ---------------------------------------------------------

function bhPPDecorateRows() {
  for (const row of document.querySelectorAll('#bhSourceList .bh-source-row')) {
    row.querySelector('.bh-pp-badge')?.remove();
    const source = bhSourceState.sources.find((entry) => entry.id === row.dataset.sourceId);
    const cfg = bhPPCfg(source);
    if (!cfg?.applied) continue;
    const stale = bhPPGeneratedStale(source);
    const enabled = cfg.bones.filter((bone) => bone.enabled !== false).length;
    const badge = document.createElement('span');
    badge.className = stale ? 'bh-pp-badge stale' : 'bh-pp-badge';
    badge.textContent = stale ? ' · PRE ⚠' : ` · PRE 🦴${enabled}`;
    (row.querySelector('.bh-source-meta') ?? row).append(badge);
  }
}

function bhPPSetLabel(id, text) {
  const label = document.getElementById(id);
  if (label) bhPPSetCaption(label, text);
}

// The label's caption is its first non-empty text; the control inside stays.
function bhPPSetCaption(label, text) {
  const node = [...label.childNodes].find((child) => child.nodeType === Node.TEXT_NODE && child.data.trim() !== '') ?? [...label.childNodes].find((child) => child.nodeType === Node.TEXT_NODE);
  if (node) node.data = text;
  else label.prepend(document.createTextNode(text));
}

function bhPPApplyLanguage() {
  document.querySelector('#bhPreprocessPanel .bh-pp-head')?.setAttribute('title', bhPPText('toggle'));
  document.getElementById('bhPPReliefTitle').textContent = bhPPText('section');
  bhPPSetLabel('bhPPAngleLabel', bhPPText('angle'));
  bhPPSetLabel('bhPPOutputLabel', bhPPText('output'));
  // The diameter caption carries the display unit; the length fields write it.
  if (!window.BrennholtUnits) bhPPSetLabel('bhPPToolLabel', bhPPText('diameter'));
  const output = document.getElementById('bhPPOutput');
  output.options[0].textContent = bhPPText('separate');
  output.options[1].textContent = bhPPText('merge');
  document.getElementById('bhPPRemove').textContent = bhPPText('remove');
  document.getElementById('bhPPStale').textContent = bhPPText('stale');
  document.getElementById('bhPPNote').textContent = bhPPText('note');
}

function bhPPFailureList(source) {
  return bhPPCurrentFailures(source)
    .map((failure) => `owner ${failure.owner} · ${failure.kind} · ${failure.reason}`)
    .join('; ');
}

// Whether the field, or the length display that stands for it, has the keyboard focus.
function bhPPBeingEdited(field) {
  const focused = document.activeElement;
  return focused === field || (focused?.dataset.bhLengthDisplay !== undefined && focused.dataset.bhLengthDisplay === field.id);
}

function bhPPSync() {
  const panel = bhPPEnsureUi();
  if (!panel) return;
  bhPPDecorateRows();
  bhPPApplyCollapse();
  bhPPApplyLanguage();
  const source = bhPPActiveSource();
  const controls = ['bhPPTool', 'bhPPAngle', 'bhPPOutput', 'bhPPPrimary', 'bhPPRemove'].map((id) => document.getElementById(id));
  if (!source) {
    panel.hidden = bhSourceState.sources.length === 0;
    for (const old of document.querySelectorAll('#inputViewer [data-bh-pp-overlay]')) old.remove();
    document.getElementById('bhPPFile').textContent = '';
    document.getElementById('bhPPTarget').textContent = '';
    for (const control of controls) control.disabled = true;
    document.getElementById('bhPPPrimary').textContent = bhPPText('generate');
    document.getElementById('bhPPStatus').textContent = '';
    document.getElementById('bhPPStale').hidden = true;
    return;
  }
  const sameSource = source.id === __bhPPLastSourceId;
  bhPPRememberSource(source.id);
  panel.hidden = false;
  for (const control of controls) control.disabled = false;
  const cfg = bhPPCfg(source);
  const stale = bhPPGeneratedStale(source);
  document.getElementById('bhPPFile').textContent = bhPPDisplayName(source);
  const target = bhPPTarget(source);
  const pill = document.getElementById('bhPPTarget');
  pill.textContent = bhPPText(target === 'groove' ? 'targetGroove' : 'targetCut');
  pill.dataset.target = target;
  // A field the user is typing in keeps what was typed until it is committed: a redraw of the
  // same source meanwhile (a language switch, a source list update) must not put the stored value back.
  const typing = (field) => sameSource && bhPPBeingEdited(field);
  const tool = document.getElementById('bhPPTool');
  if (Number(tool.value) !== cfg.toolDiameterMm && !typing(tool)) tool.value = String(cfg.toolDiameterMm);
  const angle = document.getElementById('bhPPAngle');
  if (Number(angle.value) !== cfg.maxAngleDeg && !typing(angle)) angle.value = String(cfg.maxAngleDeg);
  document.getElementById('bhPPOutput').value = cfg.outputMode === 'separate' ? 'separate' : 'merge';

  const n = cfg.bones.length;
  const e = cfg.bones.filter((bone) => bone.enabled !== false).length;
  const primary = document.getElementById('bhPPPrimary');
  const status = document.getElementById('bhPPStatus');
  primary.classList.remove('bh-pp-regenerate', 'bh-pp-remove');
  status.classList.remove('warn');
  let state = 'none';
  if (!cfg.applied) {
    primary.textContent = bhPPText('generate');
    status.textContent = bhPPText('notGenerated');
  } else if (stale) {
    state = 'stale';
    primary.textContent = bhPPText('regenerate');
    primary.classList.add('bh-pp-regenerate');
    status.textContent = bhPPText('saved')(e, n);
  } else {
    state = 'active';
    primary.textContent = bhPPText('removeBones');
    primary.classList.add('bh-pp-remove');
    status.textContent = bhPPText('active')(e, n);
    const failed = bhPPFailureList(source);
    if (failed) {
      status.textContent += ` · ${bhPPText('failed')(failed)}`;
      status.classList.add('warn');
    }
  }
  panel.dataset.state = state;
  document.getElementById('bhPPRemove').hidden = state !== 'stale';
  document.getElementById('bhPPStale').hidden = state !== 'stale';
  bhPPPaint();
}

// --- start-up --------------------------------------------------------------------------------

(function bhInstallCornerReliefPanel() {
  const plainRender = window.bhRenderSources;
  if (typeof plainRender === 'function') {
    window.bhRenderSources = function bhRenderSources(...args) {
      const result = plainRender.apply(this, args);
      try {
        bhPPSync();
      } catch (error) {
        console.warn('PREPROCESS render', error);
      }
      return result;
    };
  }
  const plainLoad = window.bhLoadItems;
  if (typeof plainLoad === 'function') {
    window.bhLoadItems = function bhLoadItems(...args) {
      const result = plainLoad.apply(this, args);
      setTimeout(() => bhPPSync(), 0);
      return result;
    };
  }
  // Seen before the row's own handler; the panel follows the row 80 ms later.
  document.addEventListener(
    'click',
    (event) => {
      const row = event.target?.closest?.('#bhSourceList .bh-source-row');
      if (!row) return;
      const id = row.dataset.sourceId;
      setTimeout(() => {
        bhPPRememberSource(bhSourceState.selectedId ?? id);
        bhPPSync();
      }, 80);
    },
    true,
  );
  const start = () => setTimeout(() => {
    bhPPEnsureUi();
    let changed = false;
    for (const source of bhSourceState.sources) {
      const before = JSON.stringify(source.preprocess?.cornerRelief ?? null);
      const cfg = bhPPCfg(source);
      if (cfg.outputMode !== 'merge' && cfg.outputModeUserSet !== true) cfg.outputMode = 'merge';
      if (JSON.stringify(cfg) !== before) changed = true;
    }
    if (changed) bhScheduleSave();
    bhPPSync();
    window.__bhDebugLog?.('good', 'PREPROCESS CORNER RELIEF CORE 0.5.0 · exact L/C/Q · analytic capsule · BODY/HOLE boolean · fractional seam · polygon fallback');
    setTimeout(() => bhPPSync(), 900);
  }, 0);
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start, { once: true });
  else start();
})();
