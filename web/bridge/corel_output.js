// The nesting result's way to CorelDRAW: the result latch that binds the send buttons to the last
// production result of the current source, the rule that enables them, the split control of the
// result header (send to the active document; a menu with a new document, SVG and DXF export;
// the output settings), and the producer of the nesting-result transfer record: the audited
// original-source SVG, unlocked, with the shapes' own CorelDRAW outlines, structured into sheet,
// operation and part groups, without the transport attributes the nesting works with.

var bhCorelResultLatch = null;
var bhCorelButtonsLastState = '';

const BH_COREL_RECONCILE_MS = 50;
const BH_COREL_RECONCILE_TRIES = 40;
const BH_COREL_OUTPUT_TEXT = {
  send: { uk: 'ВИВІД У COREL', en: 'SEND TO COREL' },
  more: { uk: 'Інші варіанти виводу', en: 'Other output options' },
  dxf: { uk: 'ЕКСПОРТ DXF…', en: 'EXPORT DXF…' },
  settings: { uk: 'Налаштування виводу', en: 'Output settings' },
  order: { uk: 'Порядок об’єктів при експорті', en: 'Export object order' },
  blocked: {
    uk: 'Виробничий вивід у Corel заблоковано, поки є незамкнута CUT-геометрія. Розкладку можна використовувати лише для оцінки.',
    en: 'Production Corel output is blocked while open CUT geometry exists. Estimate-only nesting may still be used.',
  },
  blockedBuild: {
    uk: 'ВИРОБНИЧИЙ ВИВІД ЗАБЛОКОВАНО · незамкнута CUT-геометрія · ЛИШЕ ОЦІНКА',
    en: 'PRODUCTION OUTPUT BLOCKED · open CUT geometry · ESTIMATE ONLY',
  },
};
const bhCorelOutputText = (key) => BH_COREL_OUTPUT_TEXT[key][bhLanguage === 'en' ? 'en' : 'uk'];

const bhCorelProductionBlocked = () => window.bhGeometryProductionBlocked?.() === true;
const bhCorelTivverBlocked = (result) => result?.solver === 'tivver' && window.bhTivverExportBlocked === true;

function bhCorelGeometryAcceptable(result) {
  if (result?.solver !== 'tivver') return true;
  const check = window.preclusterContext?.lastGeometryCheck;
  return !check || check.ok !== false || window.bhGeometryOverrideActive?.() === true;
}

// --- the result latch ----------------------------------------------------------------------

function bhLatchCorelProductionResult(result, reason = '') {
  if (!result?.preview || bhCorelTivverBlocked(result) || !bhCorelGeometryAcceptable(result)) return false;
  bhCorelResultLatch = {
    solver: result.solver,
    container: result.container,
    preview: result.preview,
    widthMm: result.widthMm,
    heightMm: result.heightMm,
    suffix: result.suffix,
    layoutType: result.layoutType,
    frameCount: result.frameCount,
    sourceText: window.sourceText ?? '',
    sourceName: window.sourceName ?? '',
    geometryOk: true,
    latchedAt: Date.now(),
  };
  window.__bhDebugLog?.('good', `COREL RESULT READY · latched ${result.solver}/${result.layoutType} · ${result.frameCount} sheet(s) · ${reason}`);
  return true;
}

function bhClearCorelResultLatch(reason = '') {
  if (bhCorelResultLatch) window.__bhDebugLog?.('ui', `COREL RESULT CLEARED · ${reason}`);
  bhCorelResultLatch = null;
}

function bhResolveCorelProductionPreview() {
  const latch = bhCorelResultLatch;
  if (latch?.preview && !bhCorelTivverBlocked(latch) && latch.sourceText === (window.sourceText ?? '')) return latch;
  bhCorelResultLatch = null;
  const current = window.bhResolveProductionPreview?.() ?? null;
  return current && bhLatchCorelProductionResult(current, 'fallback') ? bhCorelResultLatch : null;
}

// Why the buttons are ready or waiting, as the debug log names it.
function bhCorelOutputReason() {
  if (bhCorelProductionBlocked()) return 'geometry-open-cut';
  if (window.bhCorelTransferBusy?.() === true) return 'transfer-pending';
  if (window.bhAnySolverBusy?.() === true) {
    const flags = ['running', 'tivverRunning', 'fsRunning', 'tcRunning', 'irRunning'].filter((name) => window[name] === true);
    return `busy:${flags.join(',')}`;
  }
  if (!bhCorelResultLatch) {
    const current = window.bhResolveProductionPreview?.() ?? null;
    if (current) bhLatchCorelProductionResult(current, 'button-refresh');
  }
  const stale = Boolean(bhCorelResultLatch) && bhCorelResultLatch.sourceText !== (window.sourceText ?? '');
  if (!bhResolveCorelProductionPreview()) return stale ? 'stale-source' : 'no-result';
  return window.bhGeometryOverrideActive?.() === true ? 'geometry-override' : 'ready';
}

function bhCanSendCorelOutput() {
  const reason = bhCorelOutputReason();
  return reason === 'ready' || reason === 'geometry-override';
}

// --- the controls --------------------------------------------------------------------------

// The split control before the export button: the active-document button, the arrow and its
// menu with the new-document button, the SVG export and the DXF export. Buttons that exist
// already are reused (their handlers and settings stay), duplicates removed.
function bhEnsureCorelOutputButtonNodes() {
  const exportButton = document.getElementById('export');
  if (!exportButton) return { active: null, fresh: null };
  const single = (id, make) => {
    const all = document.querySelectorAll(`[id="${id}"]`);
    for (let i = 1; i < all.length; i++) all[i].remove();
    return all[0] ?? make();
  };
  const button = (id, className, onClick) => {
    const element = document.createElement('button');
    element.type = 'button';
    element.id = id;
    element.className = className;
    if (onClick) element.addEventListener('click', onClick);
    return element;
  };
  let split = single('bhOutputSplit', () => null);
  if (!split) {
    const toolbar = exportButton.closest('.toolbar');
    if (!toolbar) return { active: null, fresh: null };
    split = document.createElement('div');
    split.id = 'bhOutputSplit';
    split.className = 'bh-output-split';
    exportButton.before(split);
  }
  const active = single('desktopCorelApply', () => button('desktopCorelApply', 'primary bh-output-main', () => bhCorelSendClick('active')));
  const arrow = single('bhOutputArrow', () => {
    const element = button('bhOutputArrow', 'primary bh-output-arrow');
    element.textContent = '▾';
    element.setAttribute('aria-haspopup', 'menu');
    element.setAttribute('aria-expanded', 'false');
    element.setAttribute('aria-controls', 'bhOutputMenu');
    return element;
  });
  const menu = single('bhOutputMenu', () => {
    const element = document.createElement('div');
    element.id = 'bhOutputMenu';
    element.className = 'bh-output-menu';
    element.setAttribute('role', 'menu');
    element.hidden = true;
    return element;
  });
  const fresh = single('desktopCorelNew', () => button('desktopCorelNew', 'bh-output-item', () => bhCorelSendClick('new')));
  const dxf = single('bhExportDxf', () =>
    button('bhExportDxf', 'bh-output-item', () => window.bhExportProduction?.({ brennholtFormat: 'dxf', preventDefault() {}, stopPropagation() {} })),
  );
  if (active.parentElement !== split) split.append(active);
  if (arrow.parentElement !== split) split.append(arrow);
  if (menu.parentElement !== split) split.append(menu);
  for (const item of [fresh, exportButton, dxf]) {
    item.setAttribute('role', 'menuitem');
    if (item.parentElement !== menu) menu.append(item);
  }
  if (split.dataset.bhOutputBound !== '1') {
    split.dataset.bhOutputBound = '1';
    bhBindOutputMenu(split, arrow, menu);
    bhPaintCorelOutputControls();
  }
  return { active, fresh };
}

function bhCorelSendClick(destination) {
  Promise.resolve()
    .then(() => bhSendResultToCorel(destination))
    .catch(() => {
      // The sender has reported the failure.
    });
}

const bhOutputMenuItems = (menu) => [...menu.querySelectorAll('button')].filter((item) => !item.disabled && !item.hidden);

function bhCloseOutputMenu(focusArrow) {
  const menu = document.getElementById('bhOutputMenu');
  const arrow = document.getElementById('bhOutputArrow');
  if (!menu || menu.hidden) return;
  menu.hidden = true;
  arrow?.setAttribute('aria-expanded', 'false');
  if (focusArrow) arrow?.focus();
}

function bhOpenOutputMenu(focusFirst) {
  const menu = document.getElementById('bhOutputMenu');
  const arrow = document.getElementById('bhOutputArrow');
  if (!menu || arrow?.disabled) return;
  menu.hidden = false;
  arrow?.setAttribute('aria-expanded', 'true');
  if (focusFirst) bhOutputMenuItems(menu)[0]?.focus();
}

function bhBindOutputMenu(split, arrow, menu) {
  arrow.addEventListener('click', () => (menu.hidden ? bhOpenOutputMenu(false) : bhCloseOutputMenu(false)));
  // A choice made in the menu closes it.
  menu.addEventListener('click', (event) => {
    if (event.target.closest('button')) bhCloseOutputMenu(false);
  });
  split.addEventListener('keydown', (event) => {
    if (event.key === 'ArrowDown' && event.target === arrow) {
      event.preventDefault();
      bhOpenOutputMenu(true);
      return;
    }
    if (menu.hidden) return;
    const items = bhOutputMenuItems(menu);
    const at = items.indexOf(document.activeElement);
    const move = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: items.length - 1 }[event.key];
    if (move !== undefined && items.length) {
      event.preventDefault();
      items[(move + items.length) % items.length].focus();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      bhCloseOutputMenu(true);
    }
  });
  split.addEventListener('focusout', (event) => {
    if (!split.contains(event.relatedTarget)) bhCloseOutputMenu(false);
  });
  document.addEventListener('pointerdown', (event) => {
    if (!split.contains(event.target)) bhCloseOutputMenu(false);
  });
}

// The output settings button of the result header with its panel: the export order and the
// side-by-side output of cutting and grooving (the existing controls, moved in).
function bhEnsureCompactResultOutput() {
  const header = document.getElementById('resultSectionHeader');
  const split = document.getElementById('bhOutputSplit');
  const order = document.getElementById('exportOrder');
  const operations = document.getElementById('brennholtSplitOperations');
  if (!header || !split || !order || !operations) return;
  let tools = document.getElementById('bhOutputTools');
  if (!tools) {
    tools = document.createElement('div');
    tools.id = 'bhOutputTools';
    tools.className = 'bh-output-tools compact-toolbar';
    const gear = document.createElement('button');
    gear.type = 'button';
    gear.id = 'bhOutputSettingsBtn';
    gear.className = 'ghost bh-output-settings';
    gear.textContent = '⚙';
    gear.setAttribute('aria-expanded', 'false');
    gear.setAttribute('aria-controls', 'bhOutputSettings');
    const panel = document.createElement('div');
    panel.id = 'bhOutputSettings';
    panel.className = 'bh-output-menu bh-output-settings-panel';
    panel.hidden = true;
    gear.addEventListener('click', () => {
      panel.hidden = !panel.hidden;
      gear.setAttribute('aria-expanded', String(!panel.hidden));
    });
    tools.append(gear, panel);
    header.append(tools);
  }
  if (split.parentElement !== tools) tools.prepend(split);
  const panel = document.getElementById('bhOutputSettings');
  const orderLabel = order.closest('label') ?? order;
  const operationsLabel = operations.closest('label') ?? operations;
  if (orderLabel.parentElement !== panel) panel.append(orderLabel);
  if (operationsLabel.parentElement !== panel) panel.append(operationsLabel);
  bhPaintCorelOutputControls();
}

function bhPaintCorelOutputControls() {
  const set = (id, text, title) => {
    const element = document.getElementById(id);
    if (!element) return;
    if (text !== null) element.textContent = text;
    if (title) element.title = title;
  };
  set('desktopCorelApply', bhCorelOutputText('send'));
  document.getElementById('desktopCorelApply')?.setAttribute('aria-label', bhT('sendActiveCorel'));
  set('desktopCorelNew', bhT('sendNewCorel'));
  set('bhOutputArrow', null, bhCorelOutputText('more'));
  document.getElementById('bhOutputArrow')?.setAttribute('aria-label', bhCorelOutputText('more'));
  set('bhExportDxf', bhCorelOutputText('dxf'));
  set('bhOutputSettingsBtn', null, bhCorelOutputText('settings'));
  document.getElementById('bhOutputSettingsBtn')?.setAttribute('aria-label', bhCorelOutputText('settings'));
  const orderLabel = document.getElementById('exportOrder')?.closest('label');
  const caption = orderLabel && [...orderLabel.childNodes].find((node) => node.nodeType === 3 && node.nodeValue.trim());
  if (caption) caption.nodeValue = bhCorelOutputText('order');
}

function bhInstallCorelOutputUi() {
  const { active, fresh } = bhEnsureCorelOutputButtonNodes();
  for (const button of [active, fresh]) if (button) button.hidden = false;
  const clear = document.getElementById('desktopCorelClear');
  if (clear) clear.hidden = true;
  const note = document.getElementById('desktopCorelNote');
  if (note && !note.textContent) note.textContent = bhT('corelTransferHint');
  bhEnsureCompactResultOutput();
  if (!window.__bhCorelOutputListeners) {
    window.__bhCorelOutputListeners = true;
    window.addEventListener('brennholt:irregular-run-start', () => {
      bhClearCorelResultLatch('irregular-run-start');
      bhUpdateCorelOutputButtons('irregular-run-start');
    });
    window.addEventListener('brennholt:source-ready', () => bhUpdateCorelOutputButtons('source-ready'));
    document.getElementById('uiLanguage')?.addEventListener('change', () => setTimeout(bhPaintCorelOutputControls, 0));
  }
  bhUpdateCorelOutputButtons('install');
}

function bhUpdateCorelOutputButtons(reason = '') {
  const { active, fresh } = bhEnsureCorelOutputButtonNodes();
  const why = bhCorelOutputReason();
  const ok = why === 'ready' || why === 'geometry-override';
  document.documentElement.dataset.brennholtCorelOutputReady = ok ? '1' : '0';
  const buttons = [active, fresh].filter(Boolean);
  let repaired = 0;
  for (const button of buttons) {
    if (ok && button.disabled) repaired++;
    if (button.disabled !== !ok) button.disabled = !ok;
    const title = ok ? button.textContent : bhCorelProductionBlocked() ? bhCorelOutputText('blocked') : bhT('corelTransferHint');
    if (button.title !== title) button.title = title;
  }
  if (ok && repaired && bhCorelButtonsLastState === `READY|${why}`) {
    window.__bhDebugLog?.('warn', `COREL BUTTON GUARD · repaired ${repaired} externally-disabled toolbar button(s)`);
  }

  const exportButton = document.getElementById('export');
  if (exportButton) {
    const solver = document.getElementById('solverMode')?.value || 'tivver';
    // Written only on a change: an observer of the export button calls this refresh again.
    if (window.bhAnySolverBusy?.() === true || bhCorelProductionBlocked() || (solver === 'tivver' && window.bhTivverExportBlocked === true)) {
      if (!exportButton.disabled) exportButton.disabled = true;
    } else if (exportButton.disabled) {
      const current = window.bhResolveProductionPreview?.() ?? null;
      const check = window.preclusterContext?.lastGeometryCheck;
      if (current && (current.solver !== 'tivver' || (window.preclusterContext?.sourceText === window.sourceText && check?.ok !== false))) exportButton.disabled = false;
    }
  }
  const dxf = document.getElementById('bhExportDxf');
  if (dxf && dxf.disabled !== (!exportButton || exportButton.disabled)) dxf.disabled = !exportButton || exportButton.disabled;
  const arrow = document.getElementById('bhOutputArrow');
  if (arrow) {
    const off = !ok && (!exportButton || exportButton.disabled);
    if (arrow.disabled !== off) arrow.disabled = off;
    if (off) bhCloseOutputMenu(false);
  }

  const state = `${ok ? 'READY' : 'WAIT'}|${why}`;
  if (state !== bhCorelButtonsLastState) {
    bhCorelButtonsLastState = state;
    window.__bhDebugLog?.('ui', `COREL BUTTONS · ${ok ? 'READY' : 'WAIT'} · ${why} · ${reason}`);
  }
  return ok;
}

// A solver may publish its result a turn before it clears its busy flag: refresh until a
// result is latched and no solver is busy, every 50 ms, at most 40 times.
function bhScheduleCorelButtonReconcile(reason = '') {
  let tries = 0;
  const step = () => {
    bhUpdateCorelOutputButtons(reason);
    tries++;
    if ((bhCorelResultLatch && window.bhAnySolverBusy?.() !== true) || tries >= BH_COREL_RECONCILE_TRIES) return;
    setTimeout(step, BH_COREL_RECONCILE_MS);
  };
  step();
}

// --- clean-ups for CorelDRAW ---------------------------------------------------------------

const BH_COREL_LOCK_LOCAL = new Set(['locked', 'lock', 'readonly', 'data-locked', 'data-lock']);
const BH_COREL_LOCK_FULL = new Set(['sodipodi:insensitive', 'inkscape:locked', 'inkscape:lock']);

// Removes the attributes that would make CorelDRAW import shapes locked.
function bhCorelUnlockTree(root) {
  if (!root || root.nodeType !== 1) return 0;
  let removed = 0;
  for (const element of [root, ...root.getElementsByTagName('*')]) {
    for (const attribute of [...element.attributes]) {
      const local = String(attribute.localName ?? attribute.name).toLowerCase();
      const full = String(attribute.name).toLowerCase();
      const lock =
        BH_COREL_LOCK_LOCAL.has(local) ||
        BH_COREL_LOCK_FULL.has(full) ||
        (local === 'insensitive' && String(attribute.value).trim().toLowerCase() === 'true');
      if (!lock) continue;
      if (attribute.namespaceURI) element.removeAttributeNS(attribute.namespaceURI, attribute.localName);
      if (element.hasAttribute(attribute.name)) element.removeAttribute(attribute.name);
      removed++;
    }
  }
  return removed;
}

const BH_COREL_STYLE_ATTRIBUTES = ['data-brennholt-corel-outline', 'data-brennholt-corel-outline-width-mm', 'data-brennholt-corel-fill', 'data-brennholt-corel-fill-mode'];

// Gives the shapes their CorelDRAW fill and outline back (nesting works on stroke-free shapes).
function bhRestoreCorelVisualStyle(root) {
  if (!root || root.nodeType !== 1) return 0;
  const marked = [root, ...root.getElementsByTagName('*')].filter((element) => element.hasAttribute('data-brennholt-corel-outline'));
  for (const element of marked) {
    const fill = element.getAttribute('data-brennholt-corel-fill');
    if (fill) element.setAttribute('fill', fill);
    const outline = (element.getAttribute('data-brennholt-corel-outline') ?? '').trim() || 'none';
    if (outline.toLowerCase() !== 'none') {
      element.setAttribute('stroke', outline);
      const width = Number(element.getAttribute('data-brennholt-corel-outline-width-mm'));
      if (Number.isFinite(width) && width > 0) element.setAttribute('stroke-width', String(width));
      else element.removeAttribute('stroke-width');
    } else {
      element.setAttribute('stroke', 'none');
      element.removeAttribute('stroke-width');
    }
    for (const name of BH_COREL_STYLE_ATTRIBUTES) element.removeAttribute(name);
  }
  return marked.length;
}

// The production export's name for the same step over a whole drawing.
function bhRestoreCorelVisualStyles(root) {
  return bhRestoreCorelVisualStyle(root?.documentElement ?? root);
}

const BH_TRANSPORT_ATTRIBUTES = new Set([
  'data-velmora-corel-id',
  'data-velmora-corel-index',
  'data-velmora-corel-subpath-index',
  'data-brennholt-session-id',
  'data-brennholt-copy-index',
  'data-brennholt-groove-mode',
  'data-brennholt-operation',
]);

function bhStripTransportAttributes(root) {
  for (const element of [root, ...root.getElementsByTagName('*')]) {
    for (const attribute of [...element.attributes]) {
      const name = attribute.name.toLowerCase();
      if (BH_TRANSPORT_ATTRIBUTES.has(name) || name.startsWith('data-brennholt-source-')) element.removeAttribute(attribute.name);
    }
  }
}

const bhCorelRandom = (length) => {
  let text = '';
  while (text.length < length) text += Math.random().toString(36).slice(2);
  return text.slice(0, length);
};

// The nesting-result transfer record for a destination.
function bhBuildOriginalTransferSvg(destination) {
  if (bhCorelProductionBlocked()) throw new Error(bhCorelOutputText('blockedBuild'));
  const latch = bhResolveCorelProductionPreview();
  if (!latch) throw new Error('Run nesting first.');
  if (latch.geometryOk === false) throw new Error('GEOMETRY CHECK FAIL.');
  const order = document.getElementById('exportOrder')?.value || 'nearest';
  window.bhNormalizeCorelStyleForAudit?.();
  const flat = window.__velmoraBuildOriginalExportSvg(latch.preview, order, { widthMm: latch.widthMm, heightMm: latch.heightMm });
  const check = flat?.check;
  if (!check?.ok) {
    throw new Error(`SOURCE AUDIT FAIL · missing ${check?.missing ?? '?'} · dup ${check?.duplicates ?? '?'} · hash ${check?.hashMismatch ?? '?'}`);
  }
  const drawing = window.BrennholtSvg.parse(flat.svg).documentElement;
  bhCorelUnlockTree(drawing);
  bhRestoreCorelVisualStyle(drawing);
  const split = window.bhSplitOperationsEnabled?.() === true;
  const built = bhBuildStructuredProductionSvg(drawing, latch, { splitOperations: split, orderMode: order });
  const root = built.svg;
  bhCorelUnlockTree(root);
  bhStripTransportAttributes(root);
  root.setAttribute('data-brennholt-transfer', '0.7');
  root.setAttribute('data-brennholt-geometry', 'ORIGINAL_SOURCE_STRUCTURED_COMPOUND');
  root.setAttribute('data-brennholt-precision-target-mm', '0.05');
  root.setAttribute('data-brennholt-layout', String(latch.layoutType ?? ''));
  root.setAttribute('data-brennholt-output-hierarchy', 'SHEET/GROOVE+CUT/COMPOUND_PART');
  root.setAttribute('data-brennholt-compound-count', String(built.compounds));
  if (split) root.setAttribute('data-brennholt-operation-output', 'CUT_GROOVE_SIDE_BY_SIDE');
  const safety = window.__velmoraCorelSafeAudit?.(root) ?? { lockAttrs: 0, references: 0 };
  const enabled = (window.bhEnabledSources?.() ?? (bhSourceState.sources ?? []).filter((source) => source.enabled !== false)) || [];
  const parts = enabled.reduce((sum, source) => sum + (Number(source.objectCount) || 0) * (Number(source.qty) || 1), 0);
  return {
    protocol: 'brennholt-transfer/0.7',
    transfer_id: `BH_${Date.now()}_${bhCorelRandom(7)}`,
    destination: destination === 'new' ? 'new' : 'active',
    units: 'mm',
    geometry_mode: 'original-source-structured-compound-svg',
    precision_target_mm: 0.05,
    layout_type: latch.layoutType,
    width_mm: built.widthMm,
    height_mm: built.heightMm,
    svg_xml: `<?xml version="1.0" encoding="UTF-8"?>\n${new XMLSerializer().serializeToString(root)}`,
    corel_safe: { groups: root.getElementsByTagName('g').length, locks: safety.lockAttrs ?? 0, references: safety.references ?? 0, compound_parts: built.compounds },
    source_audit: {
      ok: true,
      expected: check.expected,
      unique: check.unique,
      missing: check.missing,
      duplicates: check.duplicates,
      hash_mismatch: check.hashMismatch,
    },
    sources: { count: enabled.length, parts, kinds: [...new Set(enabled.map((source) => source.type))] },
  };
}
