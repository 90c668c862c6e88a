// Desktop layer: the production shape of the settings panel. Adds its Advanced section (the
// irregular-nesting preview, result geometry preview, engine and workers choices, and the curve
// tolerance's disclosure), hides the old top strips, and adds the output status line
// `bh0325OutputStatus` to the result toolbar. Texts follow `uiLanguage` one turn after a change.

const BH_ADVANCED_TEXTS = {
  uk: { summary: 'Розширені налаштування' },
  en: { summary: 'Advanced settings' },
};

// Each select: its id, label [en, uk], options [value, en, uk] and start value.
const BH_ADVANCED_SELECTS = [
  {
    id: 'bh0325NativeModeSelect',
    label: ['Native Tivver preview', 'Прев’ю Native Tivver'],
    options: [
      ['live', 'Live preview · default', 'Live preview · за замовчуванням'],
      ['fast', 'Final only', 'Тільки фінальний результат'],
    ],
  },
  {
    id: 'bh0326ResultPreviewSelect',
    label: ['Result geometry preview', 'Геометрія прев’ю результату'],
    options: [
      ['brennholt', 'Brennholt preview · default', 'Brennholt preview · за замовчуванням'],
      ['proxy', 'Tivver proxy · diagnostic', 'Tivver proxy · діагностика'],
    ],
  },
  {
    id: 'bh0325EngineSelect',
    label: ['Native Tivver engine', 'Двигун Native Tivver'],
    options: [
      ['auto', 'AUTO · CPU detect', 'AUTO · визначити CPU'],
      ['modern', 'MODERN-V3 · force', 'MODERN-V3 · примусово'],
      ['legacy', 'LEGACY-PORTABLE · force', 'LEGACY-PORTABLE · примусово'],
    ],
  },
  {
    id: 'bh0325WorkersSelect',
    label: ['Native Tivver workers', 'Потоки Native Tivver'],
    options: ['1', '2', '3', '4', '6', '8', '12', '16'].map((n) => (n === '3' ? [n, '3 · default', '3 · за замовчуванням'] : [n, n, n])),
  },
];
const BH_DEFAULT_WORKERS = '3';

const BH_PRODUCTION_PANEL_STYLE = `
#desktopNativeMode, #desktopCorelBridge { display: none !important; }
#bh0325AdvancedSettings .bh-advanced-body { display: grid; gap: 10px; padding: 8px 0 4px; }
#bh0325AdvancedSettings label { display: grid; gap: 4px; color: var(--muted); font-size: 12px; }
#bh0325AdvancedGeometry:empty { display: none; }
#bh0325OutputStatus { flex: 1 1 100%; width: 100%; margin: 4px 0 0; padding: 6px 9px; border: 1px solid var(--line);
  border-radius: 8px; color: var(--muted); background: #101620; font-size: 11px; line-height: 1.35; }
#bh0325OutputStatus[hidden] { display: none; }
#bh0325OutputStatus[data-kind="good"] { border-color: #3f7864; color: #91d8bc; background: #102019; }
#bh0325OutputStatus[data-kind="bad"] { border-color: #8a4f55; color: #ffadb5; background: #251518; }
#bh0325OutputStatus[data-kind="warn"] { border-color: #82652f; color: #e8c77c; background: #211a0f; }
#bh0325OutputStatus[data-kind="wait"] { border-color: #435a72; color: #a9c6e2; background: #101923; }
`;

function bhNativeCpuLog(text) {
  try {
    window.__bhDebugLog?.('native-cpu', text);
  } catch {
    // The diagnostics log never stops a settings change.
  }
}

function bhAddProductionPanelStyle() {
  if (document.getElementById('bh0325ProductionStyle')) return;
  const style = document.createElement('style');
  style.id = 'bh0325ProductionStyle';
  style.textContent = BH_PRODUCTION_PANEL_STYLE;
  document.head.append(style);
}

function bhBuildAdvancedSection(body) {
  const section = document.createElement('details');
  section.id = 'bh0325AdvancedSettings';
  section.className = 'modal-section';
  const summary = document.createElement('summary');
  summary.id = 'bh0325AdvancedSummary';
  const content = document.createElement('div');
  content.className = 'bh-advanced-body';
  for (const entry of BH_ADVANCED_SELECTS) {
    const label = document.createElement('label');
    const caption = document.createElement('span');
    caption.dataset.bhAdvancedLabel = entry.id;
    const select = document.createElement('select');
    select.id = entry.id;
    for (const [value] of entry.options) select.add(new Option(value, value));
    label.append(caption, select);
    content.append(label);
  }
  const geometry = document.createElement('div');
  geometry.id = 'bh0325AdvancedGeometry';
  content.append(geometry);
  section.append(summary, content);
  body.prepend(section);
  return section;
}

function bhStartAdvancedValues() {
  const mode = document.getElementById('bh0325NativeModeSelect');
  if (mode) {
    mode.value = 'live';
    window.setNativeMode?.(true);
  }
  const preview = document.getElementById('bh0326ResultPreviewSelect');
  if (preview) preview.value = 'brennholt';
  const engine = document.getElementById('bh0325EngineSelect');
  if (engine) engine.value = 'auto';
  const workers = document.getElementById('bh0325WorkersSelect');
  if (workers) {
    const hidden = String(document.getElementById('tivverWorkers')?.value ?? '');
    workers.value = [...workers.options].some((option) => option.value === hidden) ? hidden : BH_DEFAULT_WORKERS;
  }
}

// The preview select is governed by the result preview policy, which binds its own handler.
function bhBindAdvancedHandlers() {
  document.getElementById('bh0325NativeModeSelect')?.addEventListener('change', (event) => {
    window.setNativeMode?.(event.currentTarget.value !== 'fast');
  });
  document.getElementById('bh0325EngineSelect')?.addEventListener('change', (event) => {
    bhNativeCpuLog(`NATIVE TIVVER ENGINE OVERRIDE · ${String(event.currentTarget.value).toUpperCase()}`);
  });
  document.getElementById('bh0325WorkersSelect')?.addEventListener('change', (event) => {
    const value = event.currentTarget.value;
    const hidden = document.getElementById('tivverWorkers');
    if (hidden) hidden.value = value;
    bhNativeCpuLog(`NATIVE TIVVER WORKERS · ${value}`);
  });
}

function bhPaintAdvancedSection() {
  const section = document.getElementById('bh0325AdvancedSettings');
  if (!section) return;
  const english = bhLanguage === 'en';
  const summary = section.querySelector(':scope > summary');
  if (summary) summary.textContent = english ? BH_ADVANCED_TEXTS.en.summary : BH_ADVANCED_TEXTS.uk.summary;
  for (const entry of BH_ADVANCED_SELECTS) {
    const caption = section.querySelector(`[data-bh-advanced-label="${entry.id}"]`);
    if (caption) caption.textContent = english ? entry.label[0] : entry.label[1];
    const select = document.getElementById(entry.id);
    if (!select) continue;
    for (const [value, en, uk] of entry.options) {
      const option = [...select.options].find((o) => o.value === value);
      if (option) option.textContent = english ? en : uk;
    }
  }
}

function bhRepaintProductionPanel() {
  bhLanguageStep('Advanced section texts', bhPaintAdvancedSection);
  bhLanguageStep('settings panel', () => bhSyncSettingsUi());
}

function bhAddOutputStatusLine() {
  const exportButton = document.getElementById('export');
  // The export button may already sit in the output menu of the result header.
  const toolbar = exportButton?.closest('.toolbar') ?? document.getElementById('resultActionsToolbar');
  if (!toolbar) return;
  window.bhEnsureCorelOutputButtonNodes?.();
  if (document.getElementById('bh0325OutputStatus')) return;
  const line = document.createElement('div');
  line.id = 'bh0325OutputStatus';
  line.hidden = true;
  line.setAttribute('role', 'status');
  line.setAttribute('aria-live', 'polite');
  toolbar.append(line);
}

function bh0325InstallProductionUi() {
  if (window.__bh0325ProductionUiInstalled) return;
  window.__bh0325ProductionUiInstalled = true;

  bhLanguageStep('production style', bhAddProductionPanelStyle);
  bhLanguageStep('Advanced section', () => {
    const body = document.getElementById('helpBody');
    if (!body || document.getElementById('bh0325AdvancedSettings')) return;
    bhBuildAdvancedSection(body);
    bhStartAdvancedValues();
    bhBindAdvancedHandlers();
  });
  bhLanguageStep('curve tolerance move', () => {
    const host = document.getElementById('bh0325AdvancedGeometry');
    const disclosure = document.querySelector('[data-bh-curve-tolerance="1"]');
    if (host && disclosure && disclosure.parentElement !== host) host.append(disclosure);
  });
  bhLanguageStep('old strips', () => {
    for (const id of ['desktopNativeMode', 'desktopCorelBridge']) {
      const strip = document.getElementById(id);
      if (strip) strip.hidden = true;
    }
  });
  bhLanguageStep('output status line', bhAddOutputStatusLine);
  bhRepaintProductionPanel();
  document.getElementById('uiLanguage')?.addEventListener('change', () => setTimeout(bhRepaintProductionPanel, 0));
}
