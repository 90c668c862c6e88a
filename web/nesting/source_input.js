// Workbench core: the one loaded input drawing. Holds its page state (text, name, measures,
// readiness, archive, area), loads a drawing as the input (`loadText`, `loadFile`), and keeps
// the small helpers the rest of the page shares: the status line, numeric inputs, lengths in
// millimetres and durations. Later layers (source manager, physical parts) wrap what they need.
// Uses `BrennholtSvg`, `BrennholtUnits` and the source archive of source_archive.js.

var sourceText = '';
var sourceName = '';
var meta = null; // {vb, wmm, hmm, upm}: view box, size in millimetres, drawing units per millimetre
var sourceReady = false;
var preclusterContext = null;
var preclusterCacheKey = '';
var preclusterCacheHits = 0;
var sourceAreaInfo = null;

const BH_NOT_RUN_TEXT = { uk: 'ще не запускалось', en: 'not run yet' };
const BH_ENGINE_LABEL = 'SVG parser + Tivver DIRECT';
// Buttons that start work on the loaded input.
const BH_INPUT_RUN_BUTTONS = ['tivverRunBtn', 'fsRun', 'tcRun', 'irRun', 'rectRun', 'prefillBtn', 'tivverOnlyBtn'];

// The status line and one line of the debug log. The message is a text or {uk, en}, shown in
// the page language (page_texts.js). Installed as a data property: `window.status` is a text
// property of the browser, and assigning a function to it would store its source.
Object.defineProperty(window, 'status', {
  configurable: true,
  writable: true,
  value: function status(text, kind) {
    const line = document.getElementById('status');
    if (line) {
      line.className = kind ? String(kind) : '';
      window.bhWritePageText(line, text);
    }
    try {
      window.__bhDebugLog?.(kind || 'info', window.bhPageText(text));
    } catch {
      // The log never breaks the status line.
    }
  },
});

// The number in the input with this id (NaN when it is missing or empty).
function n(id) {
  const element = document.getElementById(id);
  if (!element || String(element.value).trim() === '') return Number.NaN;
  return Number(element.value);
}

const BH_LENGTH_FACTORS_MM = { mm: 1, cm: 10, in: 25.4, pt: 25.4 / 72, px: 25.4 / 96 };

// "100mm", "1 in", "96" (pixels) → millimetres; anything else is no length (null).
function parseMm(text) {
  const match = /^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?)\s*(mm|cm|in|pt|px)?\s*$/i.exec(String(text ?? ''));
  if (!match) return null;
  const value = Number(match[1]) * BH_LENGTH_FACTORS_MM[(match[2] || 'px').toLowerCase()];
  return Number.isFinite(value) ? value : null;
}

// 850 → "850 ms", 12345 → "12.3 s", 125000 → "2:05".
function fmt(ms) {
  const value = Number(ms) || 0;
  if (value < 1000) return `${Math.round(value)} ms`;
  if (value < 60000) return `${(value / 1000).toFixed(1)} s`;
  const minutes = Math.floor(value / 60000);
  const seconds = Math.round((value - minutes * 60000) / 1000);
  return `${minutes}:${String(seconds).padStart(2, '0')}`;
}

function engineOK() {
  return Boolean(window.SvgParser && window.SvgNest && window.GeometryUtil && window.ClipperLib);
}

function __velmoraSetSourceReady(ready, detail) {
  sourceReady = Boolean(ready);
  window.__brennholtSourceReady = sourceReady;
  if (sourceReady) window.sourceText = sourceText;
  else delete window.sourceText;
  if (!sourceReady) return;
  const payload = detail ?? { name: sourceName, objects: sourceArchive?.items?.length ?? 0 };
  const announce = () => {
    for (const name of ['syncRouter', 'bhSyncPrimaryRunButton', '__irUpdateButtons']) {
      try {
        window[name]?.();
      } catch (error) {
        console.warn(`[Brennholt] ${name} failed`, error);
      }
    }
    window.dispatchEvent(new CustomEvent('brennholt:source-ready', { detail: payload }));
  };
  const frame = window.requestAnimationFrame ?? ((callback) => setTimeout(callback, 16));
  frame(() => frame(announce));
}

// The measures of an input root: view box numbers, size in millimetres, units per millimetre.
function bhInputMeasures(root) {
  const vb = String(root.getAttribute('viewBox') ?? '').trim().split(/[\s,]+/).map(Number);
  if (vb.length !== 4 || !vb.every(Number.isFinite)) throw window.bhTextError({ uk: 'немає коректного viewBox', en: 'no valid viewBox' });
  const wmm = parseMm(root.getAttribute('width'));
  const hmm = parseMm(root.getAttribute('height'));
  let upmX = wmm ? vb[2] / wmm : null;
  let upmY = hmm ? vb[3] / hmm : null;
  if (upmX === null && upmY === null) throw window.bhTextError({ uk: 'не можу визначити масштаб у мм', en: 'cannot tell the scale in mm' });
  upmX ??= upmY;
  upmY ??= upmX;
  const upm = (upmX + upmY) / 2;
  if (!(upm > 0) || !Number.isFinite(upm)) throw window.bhTextError({ uk: 'не можу визначити масштаб у мм', en: 'cannot tell the scale in mm' });
  return { vb, wmm: wmm || vb[2] / upm, hmm: hmm || vb[3] / upm, upm };
}

// Top-level drawables and groups (of the only layer group when there is one), and compound paths.
function bhInputObjectCounts(root) {
  let scope = root;
  const groups = [...root.children].filter((child) => child.localName === 'g');
  if (groups.length === 1 && /layer/i.test(groups[0].getAttribute('id') ?? '')) scope = groups[0];
  const objects = [...scope.children].filter((child) => child.localName === 'g' || __velmoraIsDrawableSourceElement(child)).length;
  let compound = 0;
  for (const path of root.getElementsByTagName('path')) {
    if ((String(path.getAttribute('d') ?? '').match(/[Mm]/g) ?? []).length > 1) compound++;
  }
  return { objects, compound };
}

// Every result of an earlier input goes: engines, viewers, tabs and the run grid.
function bhClearResultsForNewInput() {
  try {
    window.__BRENNHOLT__?.core?.invoke?.('stop_native_tivver', {})?.catch?.(() => undefined);
  } catch {
    // The stop is best effort: there may be no native side.
  }
  for (const id of ['resultViewer', 'runGrid', 'tabs', 'fsViewer', 'tcViewer', 'irSvgViewer', 'prefillViewer']) {
    document.getElementById(id)?.replaceChildren();
  }
  // The result area of every mode forgets the runs of the earlier input.
  if (typeof window.__bhResetResultArea === 'function') window.__bhResetResultArea();
  else window.bhWritePageText(document.getElementById('resultInfo'), BH_NOT_RUN_TEXT);
  window.bhWritePageText(document.getElementById('prefillInfo'), BH_NOT_RUN_TEXT);
  window.dispatchEvent(new Event('brennholt:results-invalidated'));
  const exportButton = document.getElementById('export');
  if (exportButton) exportButton.disabled = true;
}

function bhShowRawInputPreview(root) {
  const viewer = document.getElementById('inputViewer');
  if (!viewer) return;
  const preview = document.importNode(root, true);
  preview.setAttribute('width', '100%');
  preview.removeAttribute('height');
  preview.setAttribute('preserveAspectRatio', 'xMidYMid meet');
  viewer.replaceChildren(preview);
}

function loadText(text, name) {
  __velmoraSetSourceReady(false);
  try {
    let normalised;
    let root;
    try {
      normalised = window.BrennholtSvg.text(text);
      root = window.BrennholtSvg.parse(normalised).documentElement;
    } catch (error) {
      if (/Unsupported SVG XML declaration/.test(String(error?.message))) throw error;
      throw new Error('XML parser error');
    }
    const measures = bhInputMeasures(root);
    sourceText = normalised;
    sourceName = String(name ?? 'source.svg');
    sourceArchive = __velmoraBuildSourceArchive(normalised);
    preclusterContext = null;
    preclusterCacheKey = '';
    bhClearResultsForNewInput();
    meta = measures;

    const counts = bhInputObjectCounts(root);
    const setText = (id, value) => {
      const element = document.getElementById(id);
      if (element) element.textContent = String(value);
    };
    setText('objects', counts.objects);
    setText('compound', counts.compound);
    const corelW = Number(root.getAttribute('data-brennholt-corel-content-width-mm'));
    const corelH = Number(root.getAttribute('data-brennholt-corel-content-height-mm'));
    const [w, h] = corelW > 0 && corelH > 0 ? [corelW, corelH] : [meta.wmm, meta.hmm];
    const size = document.getElementById('size');
    if (size && typeof window.BrennholtUnits?.setDimensions === 'function') window.BrennholtUnits.setDimensions(size, w, h);
    else setText('size', `${Math.round(w)}×${Math.round(h)}`);

    bhShowRawInputPreview(root);
    for (const id of BH_INPUT_RUN_BUTTONS) {
      const button = document.getElementById(id);
      if (button) button.disabled = false;
    }
    setTimeout(() => window.__velmoraRefreshSourceArea?.(), 0);
    __velmoraSetSourceReady(true, { name: sourceName, objects: sourceArchive.items.length, preview: true });
    window.status({ uk: `Завантажено ${sourceName}. SOURCE READY · RUN сам підготує потрібний input.`, en: `Loaded ${sourceName}. SOURCE READY · RUN prepares the input itself.` }, 'good');
    return true;
  } catch (error) {
    __velmoraSetSourceReady(false);
    const reason = window.bhErrorTexts(error);
    window.status({ uk: `SVG error: ${reason.uk}`, en: `SVG error: ${reason.en}` }, 'bad');
    return false;
  }
}

async function loadFile(file) {
  if (!file) return false;
  const svg = /\.svg$/i.test(String(file.name ?? '')) || file.type === 'image/svg+xml';
  if (!svg) {
    window.status({ uk: 'Потрібен SVG.', en: 'An SVG file is needed.' }, 'warn');
    return false;
  }
  return loadText(await file.text(), file.name);
}

// The core's own file input and drop zone load one drawing straight as the input.
function bhInstallCoreLoader() {
  const input = document.getElementById('file');
  const zone = document.getElementById('dropzone');
  input?.addEventListener('change', () => {
    const file = input.files?.[0];
    if (file) loadFile(file);
  });
  if (!zone) return;
  zone.addEventListener('dragover', (event) => {
    event.preventDefault();
    zone.classList.add('drag');
  });
  zone.addEventListener('dragleave', () => zone.classList.remove('drag'));
  zone.addEventListener('drop', (event) => {
    event.preventDefault();
    zone.classList.remove('drag');
    const file = [...(event.dataTransfer?.files ?? [])].find((f) => /\.svg$/i.test(f.name) || f.type === 'image/svg+xml');
    if (file) loadFile(file);
  });
}

function bhStartCoreInput() {
  bhInstallCoreLoader();
  const label = document.getElementById('engineLabel');
  if (engineOK()) {
    if (label) label.textContent = BH_ENGINE_LABEL;
    window.status({ uk: 'Parser готовий. Завантаж SVG.', en: 'Parser ready. Load an SVG.' }, 'good');
  } else {
    if (label) label.textContent = 'PARSER FAILED';
    window.status({ uk: 'Не завантажились залежності SVG parser.', en: 'The SVG parser could not be loaded.' }, 'bad');
  }
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', bhStartCoreInput, { once: true });
else bhStartCoreInput();
