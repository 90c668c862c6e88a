// Workbench page code: the common result area every nesting mode reports into. A progress bar
// with its label and the result line (`resultInfo`) above the result view, and the panel of the
// parts that did not fit under the run button. Several runs may report at once (a mode that
// finishes late, a mode the user has left): each report names its owner, and only the owner of
// the current mode selection shows. What each owner reported last is kept, so switching back to
// a mode shows its own progress and result line again, and a mode without a run shows none.

const BH_PROGRESS_MODE_NAMES = { tivver: 'Максимальне стиснення', fullnest: 'Швидка оцінка', pattern: 'Патерн' };
// Labels that already name their mode keep their own words.
const BH_PROGRESS_MODE_PREFIXES = ['Максимальне стиснення', 'Maximum compression', 'Швидка оцінка', 'Fast estimate', 'Патерн', 'Pattern', 'Прямокутники', 'Rectangles'];
const BH_PROGRESS_IDLE_LABEL = 'очікує запуску';
const BH_RESULT_LINE_NONE = { uk: 'ще не запускалось', en: 'not run yet' };
const BH_UNPLACED_CARDS = 16;
const BH_UNPLACED_SVG_NS = 'http://www.w3.org/2000/svg';
const BH_UNPLACED_TEXTS = {
  en: {
    title: (n) => `${n} part(s) did not fit the layout`,
    advice: 'Check sheet size, margins and allowed orientations. Red parts below were not placed.',
    part: (k) => `Part ${k}`,
    more: (n) => `And ${n} more…`,
  },
  uk: {
    title: (n) => `${n} деталей не помістилися в розкладку`,
    advice: 'Перевірте розмір листа, край і дозволені кути повороту. Червоні деталі нижче не розміщено.',
    part: (k) => `Деталь ${k}`,
    more: (n) => `І ще ${n}…`,
  },
};

// Owner "{solver}:{container}" → {progress: the arguments of its last report, line: its result line}.
const bhResultAreaByOwner = new Map();

function bhProgressOwner() {
  const solver = document.getElementById('solverMode')?.value || 'tivver';
  const container = document.getElementById('sheetMode')?.value || 'sheets';
  return `${solver}:${container}`;
}

const bhOwnsCurrentMode = (owner, current) => !owner || owner === current || owner === current.split(':')[0];

function bhOwnerRecord(owner) {
  if (!bhResultAreaByOwner.has(owner)) bhResultAreaByOwner.set(owner, { progress: null, line: null });
  return bhResultAreaByOwner.get(owner);
}

function __bhSetResultProgress(value, label = '', indeterminate = false, owner = null) {
  const current = bhProgressOwner();
  if (!bhOwnsCurrentMode(owner, current)) return false;
  const record = bhOwnerRecord(current);
  record.progress = { value, label: label || record.progress?.label || '', indeterminate };
  bhPaintResultProgress(value, label, indeterminate, current);
  return true;
}

function bhPaintResultProgress(value, label, indeterminate, current) {
  const percent = Math.min(100, Math.max(0, Number(value) || 0));
  const wrap = document.getElementById('resultProgressWrap');
  const bar = document.getElementById('resultProgressBar');
  const text = document.getElementById('resultProgressLabel');
  if (wrap) {
    wrap.classList.toggle('indeterminate', Boolean(indeterminate));
    if (indeterminate) wrap.removeAttribute('aria-valuenow');
    else wrap.setAttribute('aria-valuenow', String(Math.round(percent)));
    wrap.dataset.progressOwner = current;
  }
  if (bar && !indeterminate) {
    bar.style.width = `${percent}%`;
    bar.style.transform = '';
  }
  if (label !== '' && label !== null && label !== undefined && text) {
    const raw = String(label);
    const mode = BH_PROGRESS_MODE_NAMES[current.split(':')[0]] ?? '';
    // The idle label and labels that already name their mode are shown as they come.
    const bare = raw === BH_PROGRESS_IDLE_LABEL || mode === '' || BH_PROGRESS_MODE_PREFIXES.some((prefix) => raw.startsWith(prefix));
    const full = bare ? raw : `${mode} · ${raw}`;
    const shown = typeof window.__bhTranslateResultProgressLabel === 'function' ? window.__bhTranslateResultProgressLabel(full) : full;
    text.setAttribute('data-brennholt-progress-label', full);
    text.textContent = shown;
    wrap?.setAttribute('aria-valuetext', shown);
  }
}

function __bhResetResultProgress() {
  return __bhSetResultProgress(0, BH_PROGRESS_IDLE_LABEL);
}

// The result line of a finished or running run: a text or {uk, en}.
function __bhSetResultLine(message, owner = null) {
  const current = bhProgressOwner();
  if (!bhOwnsCurrentMode(owner, current)) return false;
  bhOwnerRecord(current).line = message;
  window.bhWritePageText(document.getElementById('resultInfo'), message);
  return true;
}

// The result line the current mode wrote last, as it was written (a text or {uk, en}).
function __bhCurrentResultLine() {
  return bhResultAreaByOwner.get(bhProgressOwner())?.line ?? BH_RESULT_LINE_NONE;
}

// Shows what the current mode reported last, or the idle state.
function bhShowCurrentResultArea() {
  const current = bhProgressOwner();
  const record = bhResultAreaByOwner.get(current);
  const progress = record?.progress ?? { value: 0, label: BH_PROGRESS_IDLE_LABEL, indeterminate: false };
  bhPaintResultProgress(progress.value, progress.label, progress.indeterminate, current);
  window.bhWritePageText(document.getElementById('resultInfo'), record?.line ?? BH_RESULT_LINE_NONE);
}

// Every result is gone (new input, invalidated nesting): every mode shows the idle state.
function __bhResetResultArea() {
  bhResultAreaByOwner.clear();
  bhShowCurrentResultArea();
}

const __bhFastProgress = (value, label, indeterminate = false) => __bhSetResultProgress(value, label, indeterminate, 'fullnest:sheets');
const __bhPatternProgress = (value, label, indeterminate = false) => __bhSetResultProgress(value, label, indeterminate, 'pattern:sheets');
const __bhIrregularProgress = (value, label, indeterminate = false) => __bhSetResultProgress(value, label, indeterminate, 'fullnest:irregular');

// --- parts that did not fit ------------------------------------------------------------------

let bhUnplacedShown = null; // the items on show, painted again on a change of language

function bhUnplacedMaskPicture(part) {
  const { w, h, mask } = part;
  const scale = Math.min(120 / w, 90 / h);
  const width = Math.max(1, Math.round(w * scale));
  const height = Math.max(1, Math.round(h * scale));
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  if (!context) return null;
  const pixels = context.createImageData(width, height);
  for (let y = 0; y < height; y++) {
    const sy = Math.min(h - 1, Math.floor(((y + 0.5) * h) / height));
    for (let x = 0; x < width; x++) {
      const sx = Math.min(w - 1, Math.floor(((x + 0.5) * w) / width));
      if (!mask[sy * w + sx]) continue;
      pixels.data.set([208, 32, 48, 255], 4 * (y * width + x));
    }
  }
  context.putImageData(pixels, 0, 0);
  const image = document.createElement('img');
  image.alt = '';
  image.src = canvas.toDataURL('image/png');
  return image;
}

function bhUnplacedOutlinePicture(part) {
  const svg = document.createElementNS(BH_UNPLACED_SVG_NS, 'svg');
  const paint = (shape) => {
    shape.setAttribute('fill', '#ffd7da');
    shape.setAttribute('stroke', '#c52233');
    shape.setAttribute('stroke-width', '2');
    shape.setAttribute('vector-effect', 'non-scaling-stroke');
  };
  let box = null;
  try {
    box = part.group?.getBBox?.();
  } catch {
    box = null;
  }
  if (part.group && box && box.width > 0 && box.height > 0) {
    const pad = 0.06 * Math.max(box.width, box.height);
    const clone = part.group.cloneNode(true);
    clone.removeAttribute('transform');
    for (const shape of clone.querySelectorAll('path, polygon, polyline, rect, circle, ellipse, line')) paint(shape);
    svg.setAttribute('viewBox', `${box.x - pad} ${box.y - pad} ${box.width + 2 * pad} ${box.height + 2 * pad}`);
    svg.append(clone);
  } else {
    const rect = document.createElementNS(BH_UNPLACED_SVG_NS, 'rect');
    for (const [name, value] of [['x', 8], ['y', 8], ['width', 84], ['height', 54]]) rect.setAttribute(name, String(value));
    paint(rect);
    svg.setAttribute('viewBox', '0 0 100 70');
    svg.append(rect);
  }
  return svg;
}

function bhPaintUnplaced(panel, items) {
  const texts = BH_UNPLACED_TEXTS[document.getElementById('uiLanguage')?.value === 'en' ? 'en' : 'uk'];
  const title = document.createElement('div');
  title.className = 'unplaced-title';
  title.textContent = texts.title(items.length);
  const advice = document.createElement('p');
  advice.textContent = texts.advice;
  const cards = items.slice(0, BH_UNPLACED_CARDS).map((item, position) => {
    const part = item?.part ?? item;
    const card = document.createElement('div');
    card.className = 'unplaced-card';
    const picture = part?.mask && part.w > 0 && part.h > 0 ? bhUnplacedMaskPicture(part) : null;
    const caption = document.createElement('div');
    caption.textContent = texts.part((Number.isInteger(part?.index) ? part.index : position) + 1);
    card.append(picture ?? bhUnplacedOutlinePicture(part ?? {}), caption);
    return card;
  });
  panel.replaceChildren(title, advice, ...cards);
  if (items.length > BH_UNPLACED_CARDS) {
    const more = document.createElement('p');
    more.textContent = texts.more(items.length - BH_UNPLACED_CARDS);
    panel.append(more);
  }
}

function __bhClearUnplacedResult() {
  bhUnplacedShown = null;
  const panel = document.getElementById('unplacedResult');
  if (!panel) return;
  panel.hidden = true;
  panel.replaceChildren();
  panel.style.removeProperty('display');
}

function __bhShowUnplacedResult(items) {
  const list = Array.isArray(items) ? items : [];
  if (list.length === 0) {
    __bhClearUnplacedResult();
    return;
  }
  const panel = document.getElementById('unplacedResult');
  if (!panel) return;
  const after = document.getElementById('bhPrimaryDesktopButton') ?? document.getElementById('runPrimarySolver');
  if (after && after.nextElementSibling !== panel) after.after(panel);
  bhUnplacedShown = list;
  bhPaintUnplaced(panel, list);
  panel.hidden = false;
  panel.style.setProperty('display', 'block', 'important');
}

function bhInstallResultArea() {
  const clear = () => __bhClearUnplacedResult();
  // Capture: the panel is cleared before the run button's own handlers start a new run.
  document.getElementById('runPrimarySolver')?.addEventListener('click', clear, true);
  // A language switch fires the container's change again without changing it: the parts that
  // did not fit stay.
  let shownOwner = bhProgressOwner();
  for (const id of ['solverMode', 'sheetMode']) {
    document.getElementById(id)?.addEventListener('change', () => {
      if (bhProgressOwner() !== shownOwner) clear();
      shownOwner = bhProgressOwner();
      bhShowCurrentResultArea();
    });
  }
  document.getElementById('uiLanguage')?.addEventListener('change', () => {
    const panel = document.getElementById('unplacedResult');
    if (bhUnplacedShown && panel) bhPaintUnplaced(panel, bhUnplacedShown);
  });
}

Object.assign(window, {
  __bhSetResultProgress,
  __bhResetResultProgress,
  __bhSetResultLine,
  __bhCurrentResultLine,
  __bhResetResultArea,
  __bhFastProgress,
  __bhPatternProgress,
  __bhIrregularProgress,
  __bhShowUnplacedResult,
  __bhClearUnplacedResult,
});

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', bhInstallResultArea, { once: true });
else bhInstallResultArea();
