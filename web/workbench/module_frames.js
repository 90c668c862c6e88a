// Section tabs and module frames of the workbench, and the host interface `BrennholtAPI` that
// the module pages reach through their parent window (same origin only). The boxes, centreline
// and 3-D print sections load their pages into frames on first use and keep them; each page is
// told the language and whether it is shown (the boxes page by posted messages), and the
// centreline and 3-D print pages get the Ctrl shortcuts while shown. The letters section is an
// empty panel.

const BH_MODULE_FRAMES = {
  composite: {
    id: 'compositeModeFrame',
    tab: 'compositeModeBtn',
    page: './boxes/index.html?v=149',
    title: { uk: 'Композитні короби', en: 'Композитні короби' },
    object: null,
  },
  neon: { id: 'neonModeFrame', tab: 'neonModeBtn', page: './centerline/index.html?v=172', title: { uk: 'Центральна лінія', en: 'Centerline' }, object: 'BrennholtNeon' },
  printing: {
    id: 'printingModeFrame',
    tab: 'printingModeBtn',
    page: './neon_print/index.html?v=179',
    title: { uk: '3D-друк · основи LED-неону', en: '3D-друк · основи LED-неону' },
    object: 'BrennholtNeonPrint',
  },
};
const BH_SECTION_TABS = [
  ['nesting', 'nestingModeBtn', 'Джерела / розкладка', 'Sources / nesting'],
  ['composite', 'compositeModeBtn', 'Короба', 'Boxes'],
  ['neon', 'neonModeBtn', 'Центральна лінія', 'Centerline'],
  ['printing', 'printingModeBtn', '3D-друк LED-неон', '3D print LED neon'],
  ['letters', 'letterPrintingModeBtn', '3D-друк літери', '3D print letters'],
  ['mounting', 'mountingModeBtn', 'Рама й отвори', 'Frame & holes'],
];
const BH_SECTION_MODES = new Set(BH_SECTION_TABS.map(([mode]) => mode));
const BH_LETTERS_PANEL_ID = 'letterPrintingModePanel';
const BH_MODULE_FRAME_STYLE = `
.module-frame { position: fixed; left: 0; width: 100%; border: 0; background: #101318; z-index: 7; top: 56px; height: calc(100vh - 56px); }
.module-frame[hidden] { display: none; }
html.bh-printing-active, html.bh-printing-active body { overflow: hidden; }
`;

var bhActiveSection = 'nesting';
var bhPreparedOutputBusy = false;

function bhModuleFrame(mode) {
  const spec = BH_MODULE_FRAMES[mode];
  return spec ? document.getElementById(spec.id) : null;
}

// The page object of a loaded frame (same origin), or null.
function bhFrameObject(mode, name = BH_MODULE_FRAMES[mode]?.object) {
  try {
    return name ? bhModuleFrame(mode)?.contentWindow?.[name] ?? null : null;
  } catch {
    return null;
  }
}

function positionModuleFrames() {
  const header = document.querySelector('header.top');
  const height = Math.round(header?.getBoundingClientRect().height || 56);
  for (const id of [...Object.values(BH_MODULE_FRAMES).map((spec) => spec.id), BH_LETTERS_PANEL_ID]) {
    const frame = document.getElementById(id);
    if (!frame) continue;
    frame.style.top = `${height}px`;
    frame.style.height = `calc(100vh - ${height}px)`;
  }
}

// Posts a message to the boxes page, once its frame has an address, to the workbench's origin only.
function bhPostComposite(type, fields = {}) {
  const frame = bhModuleFrame('composite');
  if (!frame?.getAttribute('src')) return;
  try {
    frame.contentWindow?.postMessage({ type, ...fields }, window.location.origin);
  } catch (error) {
    console.warn('[Brennholt] boxes page message failed', type, error);
  }
}

function updateTabLabels() {
  const en = bhLanguage === 'en';
  bhPostComposite('BRENNHOLT_COMPOSITE_LANGUAGE', { language: bhLanguage });
  for (const [, id, uk, english] of BH_SECTION_TABS) {
    const tab = document.getElementById(id);
    if (tab) tab.textContent = en ? english : uk;
  }
  for (const [mode, spec] of Object.entries(BH_MODULE_FRAMES)) {
    const frame = bhModuleFrame(mode);
    if (frame) frame.title = spec.title[en ? 'en' : 'uk'];
    bhFrameObject(mode)?.setLanguage?.(bhLanguage);
  }
  window.BrennholtMountingWorkspace?.setLanguage?.(bhLanguage);
  positionModuleFrames();
}

function activateTab(mode) {
  if (bhPreparedOutputBusy || !BH_SECTION_MODES.has(mode)) return undefined;
  const previous = bhActiveSection;
  const changed = previous !== mode;
  if (changed) window.bhModuleTourEnter?.(mode);
  if (previous === 'neon' && changed) bhFrameObject('neon')?.setVisible?.(false);
  if (previous === 'printing' && changed) bhFrameObject('printing')?.setVisible?.(false);
  if (previous === 'mounting' && changed) window.BrennholtMountingWorkspace?.leave?.();
  bhActiveSection = mode;
  if (mode !== 'composite') bhPostComposite('BRENNHOLT_COMPOSITE_HIDE_HELP');
  for (const [name, spec] of Object.entries(BH_MODULE_FRAMES)) {
    const frame = document.getElementById(spec.id);
    if (frame) frame.hidden = name !== mode;
  }
  if (mode === 'composite') bhPostComposite('BRENNHOLT_COMPOSITE_SHOW');
  const letters = document.getElementById(BH_LETTERS_PANEL_ID);
  if (letters) letters.hidden = mode !== 'letters';
  document.body.classList.toggle('bh-module-active', mode !== 'nesting');
  document.documentElement.classList.toggle('bh-printing-active', mode === 'printing');
  for (const [name, id] of BH_SECTION_TABS) {
    const tab = document.getElementById(id);
    if (!tab) continue;
    tab.setAttribute('aria-selected', String(name === mode));
    tab.classList.toggle('active', name === mode);
    tab.tabIndex = name === mode ? 0 : -1;
  }
  if (mode === 'nesting') return undefined;
  if (changed) window.bhCloseTour?.(false);
  positionModuleFrames();
  if (mode === 'mounting') return window.BrennholtMountingWorkspace?.enter?.();
  const frame = bhModuleFrame(mode);
  if (!frame) return undefined;
  if (!frame.getAttribute('src')) frame.setAttribute('src', BH_MODULE_FRAMES[mode].page);
  else if (mode !== 'composite') bhFrameObject(mode)?.setVisible?.(true);
  return undefined;
}

function bhInstallModuleFrames() {
  if (document.getElementById('compositeModeFrame')) return;
  const style = document.createElement('style');
  style.id = 'bhModuleFrameStyle';
  style.textContent = BH_MODULE_FRAME_STYLE;
  document.head.append(style);
  for (const [mode, spec] of Object.entries(BH_MODULE_FRAMES)) {
    const frame = document.createElement('iframe');
    frame.id = spec.id;
    frame.className = 'module-frame';
    frame.hidden = true;
    frame.title = spec.title.uk;
    frame.addEventListener('load', () => {
      if (!frame.getAttribute('src')) return;
      if (mode === 'composite') {
        bhPostComposite('BRENNHOLT_COMPOSITE_LANGUAGE', { language: bhLanguage });
        return;
      }
      const page = bhFrameObject(mode);
      page?.setLanguage?.(bhLanguage);
      page?.setVisible?.(bhActiveSection === mode);
    });
    frame.addEventListener('load', () => window.bhInstallModuleHelp?.(mode));
    document.body.append(frame);
  }
  const letters = document.createElement('section');
  letters.id = BH_LETTERS_PANEL_ID;
  letters.className = 'module-frame';
  letters.setAttribute('role', 'tabpanel');
  letters.setAttribute('aria-labelledby', 'letterPrintingModeBtn');
  letters.hidden = true;
  document.body.append(letters);
  const tabs = BH_SECTION_TABS.map(([mode, id]) => [mode, document.getElementById(id)]).filter(([, tab]) => tab);
  tabs.forEach(([mode, tab], i) => {
    tab.addEventListener('click', () => activateTab(mode));
    tab.addEventListener('keydown', (event) => {
      if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return;
      const at = tabs.findIndex(([m]) => m === mode);
      const [nextMode, nextTab] = tabs[(at + (event.key === 'ArrowRight' ? 1 : tabs.length - 1)) % tabs.length];
      activateTab(nextMode);
      nextTab.focus();
      event.preventDefault();
    });
    tab.tabIndex = i === 0 ? 0 : -1;
  });
  // Ctrl shortcuts go to the shown module page unless a dialog holds the focus.
  window.addEventListener(
    'keydown',
    (event) => {
      if (!(event.ctrlKey || event.metaKey) || event.defaultPrevented) return;
      if (document.getElementById('helpModal')?.hidden === false || document.getElementById('bhHelpModal')?.classList.contains('open')) return;
      if (event.target?.closest?.('dialog, [role="dialog"], [aria-modal="true"]')) return;
      const shown = (mode) => bhModuleFrame(mode)?.hidden === false;
      if (shown('neon')) bhFrameObject('neon')?.handleShortcut?.(event);
      else if (shown('printing')) bhFrameObject('printing')?.handleShortcut?.(event);
    },
    true,
  );
  window.addEventListener('resize', positionModuleFrames);
  document.getElementById('uiLanguage')?.addEventListener('change', () => setTimeout(updateTabLabels, 0));
  bhInstallHostInterface();
  updateTabLabels();
}

// The host interface's own members. Members delegate to the page's current functions at call
// time, so that later wrappers of those functions (plotter frames, corner reliefs) stay in force.
function bhInstallHostInterface() {
  const api = (window.BrennholtAPI = window.BrennholtAPI || {});
  const call = (name) => (...args) => {
    const fn = window[name];
    if (typeof fn !== 'function') throw new Error(`${name} is not available`);
    return fn(...args);
  };
  api.version = `${BH_DESKTOP_BUILD}-core-${BH_CORE_VERSION}-topology-prefill-routing`;
  api.core = Object.assign(api.core || {}, {
    version: BH_CORE_VERSION,
    loadSvg: call('loadText'),
    invalidate: call('bhInvalidateNesting'),
    run() {
      const trigger = document.getElementById('runPrimarySolver');
      if (trigger && !trigger.disabled) trigger.click();
    },
    getProductionPreview: () => window.bhResolveProductionPreview?.() ?? undefined,
  });
  api.sources = Object.assign(api.sources || {}, {
    list: () => (bhSourceState.sources ?? []).map((source) => ({ ...source })),
    addSvg: call('bhAddSvgSource'),
    addDxf: call('bhAddDxfSource'),
    show: call('bhShowSource'),
    showAll: call('bhShowAllSelected'),
    enabled: call('bhEnabledSources'),
    buildComposite: call('bhBuildComposite'),
    delete: call('bhDeleteSource'),
    setContainer: call('bhSetSourceContainer'),
    setContainers: call('bhSetSourceContainers'),
    toggleContainer: call('bhToggleSourceContainer'),
    container: () => (bhSourceState.containerIds ?? [])[0] ?? null,
    containers: () => [...(bhSourceState.containerIds ?? [])],
  });
  api.output = Object.assign(api.output || {}, { splitOperations: () => window.bhSplitOperationsEnabled?.() === true });
  api.runtime = Object.assign(api.runtime || {}, {
    stop() {
      const solver = document.getElementById('solverMode')?.value || 'tivver';
      return call(solver === 'fullnest' ? 'bhImmediateStopFastEstimate' : 'bhRequestStop')();
    },
    reset: call('bhHardReset'),
  });
  api.corel = Object.assign(api.corel || {}, {
    sendActive: () => call('bhSendResultToCorel')('active'),
    sendNew: () => call('bhSendResultToCorel')('new'),
  });
  api.language = Object.assign(api.language || {}, { get: () => bhLanguage, set: call('bhSetLanguage') });
  api.tabs = Object.assign(api.tabs || {}, { activate: (mode) => activateTab(mode) });
  api.printProductionPages = (pages) => window.stageCompositePrint(pages);
}
