// The irregular container mode: its current container. A container drawing (an offcut in
// millimetres) is rasterised at the mode's resolution into usable material and prepared by the
// native side with the edge margin (`native_container_prepare`); only the newest load commits.
// The source containers of the source list load through here, and so does the mode's own file
// input. The mode's runs on the container are irregular_runs.js.

var irContainerText = '';
var irContainerName = '';
var irContainerPrepared = null;
var irContainerLoading = false;
var irContainerError = '';
var irContainerLoadToken = 0;
var __brennholtIrregularContainers = [];

const BH_IR_MAX_PIXELS = 50000000;
// Usable material is what the offcut covers: a pixel counts when it is wholly covered (an edge
// pixel that the outline only crosses would let a part overhang the edge), and shapes are
// filled without their stroke, which would reach past the outline; lines have only a stroke.
const BH_IR_MATERIAL_ALPHA = 250;
const BH_IR_LENGTH_MM = { mm: 1, cm: 10, in: 25.4, pt: 25.4 / 72, pc: 25.4 / 6, px: 25.4 / 96 };
const BH_IR_MATERIAL_STYLE =
  'path,polygon,polyline,rect,circle,ellipse{fill:#000!important;stroke:none!important;opacity:1!important;fill-opacity:1!important}line{stroke:#000!important;stroke-opacity:1!important}';

let bhIrPrepareQueue = Promise.resolve();

// A physical length in millimetres: the whole trimmed text is a plain number (no exponent)
// with no unit (millimetres) or one of mm, cm, in, pt, pc, px; anything else gives none.
function __irLengthMm(text) {
  const match = /^([+-]?(?:\d+(?:\.\d*)?|\.\d+))(mm|cm|in|pt|pc|px)?$/i.exec(String(text ?? '').trim());
  const mm = match ? Number(match[1]) * BH_IR_LENGTH_MM[(match[2] || 'mm').toLowerCase()] : Number.NaN;
  return Number.isFinite(mm) && mm > 0 ? mm : null;
}

// The leading number of an attribute ("100%" gives 100).
function __irNumeric(text) {
  return Number.parseFloat(String(text ?? ''));
}

// The drawing's view box and size in millimetres, with how the size was found.
function bhIrContainerSize(root) {
  const width = __irLengthMm(root.getAttribute('width'));
  const height = __irLengthMm(root.getAttribute('height'));
  let vb = String(root.getAttribute('viewBox') ?? '').trim().split(/[\s,]+/).map(Number);
  if (!(vb.length === 4 && vb.every(Number.isFinite) && vb[2] > 0 && vb[3] > 0)) {
    const w = __irNumeric(root.getAttribute('width'));
    const h = __irNumeric(root.getAttribute('height'));
    if (!(w > 0 && h > 0)) throw new Error('Container SVG: потрібен viewBox або коректні width + height. Sheet W/H більше не використовуються як fallback.');
    vb = [0, 0, w, h];
  }
  if (width && height) return { vb, widthMm: width, heightMm: height, sizeSource: 'SVG physical width/height' };
  if (height) return { vb, widthMm: (height * vb[2]) / vb[3], heightMm: height, sizeSource: 'SVG height + viewBox ratio' };
  if (width) return { vb, widthMm: width, heightMm: (width * vb[3]) / vb[2], sizeSource: 'SVG width + viewBox ratio' };
  return { vb, widthMm: vb[2], heightMm: vb[3], sizeSource: 'viewBox (1 unit = 1 mm)' };
}

// Material pixels of the drawing painted solid black into GW × GH pixels of `resMm` each: the
// view box is stretched onto them as the result drawing scales it onto the offcut's size, so
// that a pixel of the container is a pixel of the parts placed on it.
async function bhIrMaterialRuns(root, size, GW, GH, resMm) {
  const copy = root.cloneNode(true);
  const [vx, vy, vw, vh] = size.vb;
  copy.setAttribute('viewBox', [vx, vy, (GW * resMm * vw) / size.widthMm, (GH * resMm * vh) / size.heightMm].join(' '));
  copy.setAttribute('width', String(GW));
  copy.setAttribute('height', String(GH));
  copy.setAttribute('preserveAspectRatio', 'none');
  const style = copy.ownerDocument.createElementNS(BH_DRAWING_NS, 'style');
  style.textContent = BH_IR_MATERIAL_STYLE;
  copy.append(style);
  const url = URL.createObjectURL(new Blob([new XMLSerializer().serializeToString(copy)], { type: 'image/svg+xml' }));
  try {
    const image = new Image();
    await new Promise((resolve, reject) => {
      image.onload = resolve;
      image.onerror = () => reject(new Error('Container SVG render error'));
      image.src = url;
    });
    const canvas = document.createElement('canvas');
    canvas.width = GW;
    canvas.height = GH;
    const context = canvas.getContext('2d', { willReadFrequently: true });
    context.drawImage(image, 0, 0, GW, GH);
    const pixels = context.getImageData(0, 0, GW, GH).data;
    const rows = [];
    let material = 0;
    for (let y = 0; y < GH; y++) {
      const row = [];
      let start = -1;
      for (let x = 0; x <= GW; x++) {
        const solid = x < GW && pixels[4 * (y * GW + x) + 3] > BH_IR_MATERIAL_ALPHA;
        if (solid && start < 0) start = x;
        if (!solid && start >= 0) {
          row.push([start, x - 1]);
          material += x - start;
          start = -1;
        }
      }
      rows.push(row);
    }
    if (material === 0) throw new Error('Container raster порожній. Перевір замкнений контур SVG.');
    return rows;
  } finally {
    URL.revokeObjectURL(url);
  }
}

// The mode's raster resolution (at least 0.25 mm per pixel) and its edge margin.
function bhIrContainerSettings() {
  const resolution = Number(document.getElementById('irRes')?.value);
  return {
    resMm: Math.max(0.25, Number.isFinite(resolution) && resolution > 0 ? resolution : 1),
    edgeMm: Math.max(0, Number(document.getElementById('irEdgeMargin')?.value ?? document.getElementById('margin')?.value) || 0),
  };
}

// One native preparation at a time, whatever the outcome of the one before.
function __irNativeContainerPrepare(invoke, request) {
  const run = bhIrPrepareQueue.then(() => invoke('native_container_prepare', { request }));
  bhIrPrepareQueue = run.catch(() => undefined);
  return run;
}

function bhIrCheckedRuns(rows, GH) {
  if (!Array.isArray(rows) || rows.length !== GH) throw new Error('Invalid native container preparation');
  return rows;
}

async function __irRasterizeContainer(text, resolution, edgeMarginMm) {
  // The drawing is read through the safe boundary; what it refuses is told apart by a plain
  // read: a broken document or a root that is not an SVG element.
  let root;
  try {
    root = window.BrennholtSvg.parse(text).documentElement;
  } catch {
    const plain = new DOMParser().parseFromString(String(text ?? ''), 'image/svg+xml');
    if (plain.getElementsByTagName('parsererror').length > 0) throw new Error('Container SVG parse error');
    if (bhLocalName(plain.documentElement).toLowerCase() !== 'svg') throw new Error('Container: файл не є SVG');
    throw new Error('Container SVG parse error');
  }
  const resMm = Number(resolution) > 0 ? Number(resolution) : 1;
  const size = bhIrContainerSize(root);
  const GW = Math.max(1, Math.round(size.widthMm / resMm));
  const GH = Math.max(1, Math.round(size.heightMm / resMm));
  if (GW * GH > BH_IR_MAX_PIXELS) throw new Error(`Container raster завеликий: ${GW}×${GH}px (${((GW * GH) / 1e6).toFixed(1)} MP). Збільш raster mm/px.`);
  const margin = Math.max(0, Number(edgeMarginMm) || 0);
  const edgePx = Math.ceil(margin / resMm);
  const material = await bhIrMaterialRuns(root, size, GW, GH, resMm);
  const invoke = window.__BRENNHOLT__?.core?.invoke;
  if (typeof invoke !== 'function') throw new Error('Нативна підготовка контейнера доступна у програмі Brennholt.');
  const answer = await __irNativeContainerPrepare(invoke, { w: GW, h: GH, radius: edgePx, allowedRuns: material });
  const count = answer?.allowedCount;
  if (!Number.isInteger(count) || count < 0 || count > GW * GH) throw new Error('Invalid native container preparation');
  const allowedRuns = bhIrCheckedRuns(answer.allowedRuns, GH);
  const blockedRuns = bhIrCheckedRuns(answer.blockedRuns, GH);
  if (count === 0) throw new Error('Після edge margin контейнер став порожнім.');
  const mask = new Uint8Array(GW * GH);
  allowedRuns.forEach((row, y) => {
    for (const run of row) {
      const [a, b] = run ?? [];
      if (!Number.isInteger(a) || !Number.isInteger(b) || a > b || a < 0 || b > GW - 1) throw new Error('Invalid native container runs');
      mask.fill(1, y * GW + a, y * GW + b + 1);
    }
  });
  return { text, resMm, edgeMarginMm: margin, edgePx, widthMm: size.widthMm, heightMm: size.heightMm, GW, GH, mask, allowedRuns, blockedRuns, areaMm2: count * resMm * resMm, sizeSource: size.sizeSource, vb: size.vb };
}

// The mode's own lines in its panel (the production page keeps the panel hidden).
function bhIrPanelLine(id) {
  let line = document.getElementById(id);
  if (!line) {
    line = document.createElement('div');
    line.id = id;
    document.getElementById('irDisplayCard')?.append(line);
  }
  return line;
}

function bhIrShow(state, meta) {
  bhIrPanelLine('irState').textContent = state;
  bhIrPanelLine('irMeta').textContent = meta;
}

// The container's outline in the mode's viewer.
function __irRenderContainerBase(prepared) {
  const viewer = document.getElementById('irSvgViewer');
  if (!viewer || !prepared?.text) return;
  try {
    const root = document.importNode(window.BrennholtSvg.parse(prepared.text).documentElement, true);
    root.setAttribute('width', '100%');
    root.removeAttribute('height');
    root.setAttribute('data-velmora-irregular-container-base', '1');
    viewer.replaceChildren(root);
  } catch (error) {
    console.warn('[Brennholt] container outline not drawn', error);
  }
}

function __irUpdateButtons() {
  const run = document.getElementById('irRun');
  if (run) run.disabled = !(window.__brennholtSourceReady === true && irContainerPrepared && !irContainerLoading && window.irRunning !== true);
  const stop = document.getElementById('irStop');
  if (stop) stop.disabled = window.irRunning !== true;
}

const BH_IR_NOTICE = {
  loading: { en: 'Wait until the container finishes loading.', uk: 'Дочекайтеся завершення завантаження контейнера.' },
  choose: { en: 'Choose a container in Sources using the lower checkbox.', uk: 'Оберіть контейнер у списку джерел нижньою галочкою.' },
};

function bhIrHideNotice() {
  const notice = document.getElementById('bhContainerNotice');
  if (notice) notice.hidden = true;
}

// True when a prepared container can be run on; otherwise the notice says what is missing.
function __irRequireContainerForRun() {
  if (irContainerPrepared && irContainerText && !irContainerLoading && !irContainerError) return true;
  const texts = irContainerLoading ? BH_IR_NOTICE.loading : BH_IR_NOTICE.choose;
  const english = document.getElementById('uiLanguage')?.value === 'en';
  let notice = document.getElementById('bhContainerNotice');
  if (!notice) {
    notice = document.createElement('div');
    notice.id = 'bhContainerNotice';
    notice.className = 'note warn';
    notice.setAttribute('role', 'status');
    document.getElementById('irContainerSlot')?.append(notice);
  }
  notice.textContent = english ? texts.en : texts.uk;
  notice.hidden = false;
  window.safeStatus?.(texts, 'warn');
  try {
    window.__bhSetResultProgress?.(0, english ? 'Not started' : 'Не запущено');
  } catch (error) {
    console.warn('[Brennholt] result progress skipped', error);
  }
  return false;
}

async function __velmoraLoadSharedContainerFile(file, origin) {
  window.__brennholtIrregularExportSvg = null;
  const irregularFast = document.getElementById('solverMode')?.value === 'fullnest' && document.getElementById('sheetMode')?.value === 'irregular';
  if (irregularFast) {
    const exportButton = document.getElementById('export');
    if (exportButton) exportButton.disabled = true;
  }
  const token = ++irContainerLoadToken;
  const previous = { text: irContainerText, name: irContainerName, prepared: irContainerPrepared, error: irContainerError };
  const name = String(file?.name || 'container.svg');
  irContainerLoading = true;
  irContainerError = '';
  bhIrShow(`${name} · loading…`, 'Читаю та готую container raster…');
  __irUpdateButtons();
  try {
    const text = await file.text();
    if (token !== irContainerLoadToken) return undefined;
    irContainerText = text;
    const { resMm, edgeMm } = bhIrContainerSettings();
    const prepared = await __irRasterizeContainer(text, resMm, edgeMm);
    if (token !== irContainerLoadToken) return undefined;
    irContainerPrepared = { ...prepared, name };
    irContainerName = name;
    irContainerLoading = false;
    __irRenderContainerBase(irContainerPrepared);
    bhIrShow(
      `✓ ${name}`,
      `${name} · ${prepared.widthMm.toFixed(1)}×${prepared.heightMm.toFixed(1)} mm · raster ${prepared.GW}×${prepared.GH} · usable ${(prepared.areaMm2 / 1e6).toFixed(3)} m² · size: ${prepared.sizeSource}`,
    );
    window.dispatchEvent(new CustomEvent('brennholt:container-loaded', { detail: { origin } }));
    bhIrHideNotice();
    return true;
  } catch (error) {
    if (token !== irContainerLoadToken) return undefined;
    ({ text: irContainerText, name: irContainerName, prepared: irContainerPrepared } = previous);
    irContainerLoading = false;
    irContainerError = `${name}: ${error?.message ?? error}`;
    bhIrShow('container error', `ERROR: ${irContainerError}`);
    return false;
  } finally {
    if (token === irContainerLoadToken) irContainerLoading = false;
    __irUpdateButtons();
  }
}

// A new resolution or edge margin prepares the current container again, when idle.
async function bhIrReprepareContainer() {
  if (!irContainerText || irContainerLoading || window.irRunning === true) return;
  const token = ++irContainerLoadToken;
  const text = irContainerText;
  const name = irContainerName || 'container.svg';
  try {
    const { resMm, edgeMm } = bhIrContainerSettings();
    const prepared = await __irRasterizeContainer(text, resMm, edgeMm);
    if (token !== irContainerLoadToken) return;
    irContainerPrepared = { ...prepared, name };
    irContainerError = '';
    __irRenderContainerBase(irContainerPrepared);
    bhIrShow(`✓ ${name}`, `${name} · ${prepared.widthMm.toFixed(1)}×${prepared.heightMm.toFixed(1)} mm · raster ${prepared.GW}×${prepared.GH} · usable ${(prepared.areaMm2 / 1e6).toFixed(3)} m² · size: ${prepared.sizeSource}`);
  } catch (error) {
    if (token !== irContainerLoadToken) return;
    bhIrShow('container error', `ERROR: ${error?.message ?? error}`);
  } finally {
    __irUpdateButtons();
  }
}

function bhIrInstallContainerSettings() {
  for (const id of ['irRes', 'irEdgeMargin']) document.getElementById(id)?.addEventListener('change', () => bhIrReprepareContainer());
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', bhIrInstallContainerSettings, { once: true });
else bhIrInstallContainerSettings();
