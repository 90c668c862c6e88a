// Workbench page code: the file commands. `BrennholtDxf` reads a DXF drawing through
// `dxf_import` (asking for the units when the file names none; refusals in the page language
// by dxf_import_texts.js) and asks for the DXF version of an export. The export button
// rebuilds the current result from the unaltered sources, audits it, structures it into sheets
// and operations, converts it to the output unit and hands it to the native save dialog
// (`save_svg` or `save_dxf`). A one-line output status beside the buttons reports the outcome;
// the switch "CUT + GROOVE SEPARATE · side by side in one file" picks the side-by-side form.

const BH_DXF_MAX_BYTES = 16 * 1024 * 1024;
// Base64 is built in slices so that no slice exceeds the page's call limits.
const BH_BASE64_SLICE = 32768;
const BH_FILE_TEXTS = {
  en: {
    continue: 'Continue',
    cancel: 'Cancel',
    dxfTooLarge: 'DXF exceeds 16 MB',
    unitsTitle: 'DXF drawing units',
    unitsMessage: 'The file does not specify units. Drawing size in file coordinates: ',
    units: [['mm', 'Millimetres (mm)'], ['cm', 'Centimetres (cm)'], ['inch', 'Inches']],
    versionTitle: 'Export DXF',
    versionMm: 'Drawing units: millimetres. Choose the DXF version.',
    versionIn: 'Drawing units: inches. Choose the DXF version. Corel DXF import: explicitly select inches; direct SEND TO COREL or SVG preserves scale automatically.',
    ready: 'ready',
    cancelled: 'cancelled',
    contours: 'contours',
    leftOut: 'left out (on no part)',
    sheets: 'sheet(s)',
    blocked: 'Export blocked: open CUT geometry requires correction or an explicit geometry override.',
    blockedStatus: 'SVG: OPEN CUT BLOCKED',
    noResult: 'Export: the current solver has no finished result yet.',
    noResultStatus: 'SVG: no finished result',
    blockedPrefix: 'Export blocked',
  },
  uk: {
    continue: 'Продовжити',
    cancel: 'Скасувати',
    dxfTooLarge: 'DXF перевищує 16 МБ',
    unitsTitle: 'Одиниці DXF',
    unitsMessage: 'У файлі не вказані одиниці. Розмір у координатах файлу: ',
    units: [['mm', 'Міліметри (мм)'], ['cm', 'Сантиметри (см)'], ['inch', 'Дюйми']],
    versionTitle: 'Експорт DXF',
    versionMm: 'Одиниці креслення: міліметри. Виберіть версію DXF.',
    versionIn: 'Одиниці креслення: дюйми. Виберіть версію DXF. При імпорті DXF у Corel явно виберіть дюйми; кнопка ВИВІД У COREL або SVG зберігає масштаб автоматично.',
    ready: 'готовий',
    cancelled: 'скасовано',
    contours: 'контурів',
    leftOut: 'поза деталями',
    sheets: 'лист(и)',
    blocked: 'Експорт заблоковано: незамкнута CUT-геометрія потребує виправлення або явного ігнорування попередження.',
    blockedStatus: 'SVG: НЕЗАМКНУТО · ЗАБЛОКОВАНО',
    noResult: 'Export: для поточного алгоритму ще немає готового результату.',
    noResultStatus: 'SVG: немає готового результату',
    blockedPrefix: 'Export заблоковано',
  },
};
const BH_DXF_VERSIONS = [
  ['R2000', 'AutoCAD R2000'],
  ['R13', 'AutoCAD R13'],
  ['R2018', 'AutoCAD R2018'],
];

const bhFileLanguage = (language) => (String(language ?? document.getElementById('uiLanguage')?.value) === 'en' ? 'en' : 'uk');
const bhFileTexts = (language) => BH_FILE_TEXTS[bhFileLanguage(language)];
// A message in both languages, made from each language's texts; shown by the status lines in
// the page language and written again on a switch.
const bhFileMessage = (make) => ({ uk: make(BH_FILE_TEXTS.uk, 'uk'), en: make(BH_FILE_TEXTS.en, 'en') });

// --- the choice dialog -----------------------------------------------------------------------

// A modal question with one selector: the chosen value on Continue, null on Cancel or Escape.
function bhChoiceDialog({ title, message, choices, selected, language }) {
  const texts = bhFileTexts(language);
  return new Promise((resolve) => {
    const backdrop = document.createElement('div');
    backdrop.className = 'modal bh-choice-dialog';
    const panel = document.createElement('div');
    panel.className = 'modal-panel';
    panel.setAttribute('role', 'dialog');
    panel.setAttribute('aria-modal', 'true');
    const heading = document.createElement('h2');
    heading.textContent = title;
    const text = document.createElement('p');
    text.textContent = message;
    const select = document.createElement('select');
    for (const [value, caption] of choices) select.append(new Option(caption, value, false, value === selected));
    const go = document.createElement('button');
    go.type = 'button';
    go.className = 'primary';
    go.textContent = texts.continue;
    const cancel = document.createElement('button');
    cancel.type = 'button';
    cancel.textContent = texts.cancel;
    panel.append(heading, text, select, go, cancel);
    backdrop.append(panel);
    const finish = (value) => {
      document.removeEventListener('keydown', onKey, true);
      backdrop.remove();
      resolve(value);
    };
    const onKey = (event) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      finish(null);
    };
    go.addEventListener('click', () => finish(select.value));
    cancel.addEventListener('click', () => finish(null));
    document.addEventListener('keydown', onKey, true);
    document.body.append(backdrop);
    select.focus();
  });
}

// --- DXF -------------------------------------------------------------------------------------

function bhBytesToBase64(bytes) {
  let text = '';
  for (let at = 0; at < bytes.length; at += BH_BASE64_SLICE) {
    text += String.fromCharCode(...bytes.subarray(at, at + BH_BASE64_SLICE));
  }
  return btoa(text);
}

// A refusal in `language`, carrying both texts (`texts`) for the lines that are written again
// after a language switch.
function bhDxfRefusal(textIn, language) {
  const texts = { uk: textIn('uk'), en: textIn('en') };
  const error = new Error(texts[bhFileLanguage(language)]);
  error.texts = texts;
  return error;
}

async function bhReadDxf(file, call, language = 'uk', units = 'auto') {
  const texts = bhFileTexts(language);
  if (file.size > BH_DXF_MAX_BYTES) throw bhDxfRefusal((shown) => BH_FILE_TEXTS[shown].dxfTooLarge, language);
  const bytesBase64 = bhBytesToBase64(new Uint8Array(await file.arrayBuffer()));
  const importAs = async (chosenUnits) => {
    try {
      return await call('dxf_import', { request: { bytesBase64, units: chosenUnits } });
    } catch (error) {
      throw bhDxfRefusal((shown) => bhDxfImportErrorText(error?.message ?? error, shown), language);
    }
  };
  const answer = await importAs(units);
  if (answer?.unitsConfirmed !== false) return answer;
  const [minX, minY, maxX, maxY] = answer.bounds ?? [0, 0, 0, 0];
  const chosen = await bhChoiceDialog({
    title: texts.unitsTitle,
    message: `${texts.unitsMessage}${(maxX - minX).toFixed(3)} × ${(maxY - minY).toFixed(3)}`,
    choices: texts.units,
    selected: 'mm',
    language,
  });
  if (chosen === null) return null;
  return importAs(chosen);
}

function bhAskDxfVersion(language, units = 'mm') {
  const texts = bhFileTexts(language);
  return bhChoiceDialog({
    title: texts.versionTitle,
    message: units === 'in' ? texts.versionIn : texts.versionMm,
    choices: BH_DXF_VERSIONS,
    selected: 'R2000',
    language,
  });
}

window.BrennholtDxf = Object.freeze({ read: bhReadDxf, version: bhAskDxfVersion });

// --- output status and the split switch ------------------------------------------------------

// `message` is a text or {uk, en}.
function bh0325SetOutputStatus(message, kind = '') {
  const line = document.getElementById('bh0325OutputStatus');
  if (!line) return;
  window.bhWritePageText(line, message);
  line.dataset.kind = kind;
  line.hidden = line.textContent === '';
}

// The switch writes one file: the GROOVE objects on a copy of each sheet to the right of the
// CUT objects. Its caption (the desktop dictionary's `splitOps`) says so.
function bhPaintSplitSwitch() {
  const caption = document.getElementById('brennholtSplitOperationsText');
  if (caption) caption.textContent = window.bhT?.('splitOps') ?? '';
}

function bhEnsureOperationOutputUi() {
  if (document.getElementById('brennholtSplitOperations')) return;
  const exportButton = document.getElementById('export');
  const toolbar = document.getElementById('exportOrder')?.closest('.toolbar');
  if (!exportButton || !toolbar || !toolbar.contains(exportButton)) return;
  const label = document.createElement('label');
  label.className = 'check';
  const box = document.createElement('input');
  box.type = 'checkbox';
  box.id = 'brennholtSplitOperations';
  const caption = document.createElement('span');
  caption.id = 'brennholtSplitOperationsText';
  label.append(box, caption);
  exportButton.before(label);
  bhPaintSplitSwitch();
  document.getElementById('uiLanguage')?.addEventListener('change', () => setTimeout(bhPaintSplitSwitch, 0));
}

function bhSplitOperationsEnabled() {
  return document.getElementById('brennholtSplitOperations')?.checked === true;
}

// --- export ----------------------------------------------------------------------------------

function bhExportSuggestedName(resolved, split, order) {
  const base = String(window.sourceName ?? '').replace(/\.(svg|dxf)$/i, '') || 'brennholt';
  let suffix = resolved?.suffix || 'ORIGINAL';
  if (!suffix.includes('ORIGINAL_STRUCTURED_COMPOUND')) {
    suffix = suffix.replace(/ORIGINAL_FLAT_COMPOUND|ORIGINAL_FLAT|ORIGINAL_STRUCTURED/, 'ORIGINAL_STRUCTURED_COMPOUND');
  }
  return `${base}_${suffix}${split ? '_CUT_GROOVE_SIDE_BY_SIDE' : ''}_${order}.svg`;
}

function bhExportFail(status, output, kind = 'bad') {
  window.safeStatus?.(status, kind);
  bh0325SetOutputStatus(output, kind);
}

async function bhExportProduction(event) {
  const format = event?.brennholtFormat === 'dxf' ? 'dxf' : 'svg';
  const FORMAT = format.toUpperCase();
  const language = bhFileLanguage();
  try {
    window.BrennholtUnits?.assertValid?.();
  } catch (error) {
    window.safeStatus?.(String(error?.message ?? error), 'bad');
    return;
  }
  const resolved = window.bhResolveProductionPreview?.() ?? null;
  if (window.bhGeometryProductionBlocked?.()) {
    bhExportFail(bhFileMessage((t) => t.blocked), bhFileMessage((t) => t.blockedStatus));
    return;
  }
  if (!resolved) {
    bhExportFail(bhFileMessage((t) => t.noResult), bhFileMessage((t) => t.noResultStatus), 'warn');
    return;
  }
  if (resolved.solver === 'tivver' && window.preclusterContext?.lastGeometryCheck?.ok === false) {
    if (!window.bhGeometryOverrideActive?.()) {
      bhExportFail(bhFileMessage((t) => `${t.blockedPrefix}: GEOMETRY CHECK FAIL.`), 'SVG: GEOMETRY CHECK FAIL');
      return;
    }
    window.__bhDebugLog?.('warn', 'EXPORT · GEOMETRY CHECK FAIL explicitly overridden by operator');
  }

  const order = document.getElementById('exportOrder')?.value || 'nearest';
  let flat;
  try {
    window.bhNormalizeCorelStyleForAudit?.();
    flat = window.__velmoraBuildOriginalExportSvg(resolved.preview, order, { widthMm: resolved.widthMm, heightMm: resolved.heightMm });
  } catch (error) {
    const message = String(error?.message ?? error);
    bhExportFail(`Original SOURCE export error: ${message}`, `SVG: ${message}`);
    return;
  }
  const check = flat.check;
  if (!check?.ok) {
    bhExportFail(
      bhFileMessage((t) => `${t.blockedPrefix}: SOURCE AUDIT FAIL · missing ${check?.missing ?? '?'} · dup ${check?.duplicates} · unexpected ${check?.unexpected ?? 0} · hash ${check?.hashMismatch}.`),
      'SVG: SOURCE AUDIT FAIL',
    );
    return;
  }

  const split = bhSplitOperationsEnabled();
  let built;
  try {
    const drawing = window.BrennholtSvg.parse(flat.svg).documentElement;
    window.bhRestoreCorelVisualStyles?.(drawing);
    built = bhBuildStructuredProductionSvg(drawing, resolved, { splitOperations: split, orderMode: order });
  } catch (error) {
    const message = String(error?.message ?? error);
    bhExportFail(`Structured production output error: ${message}`, `SVG: ${message}`);
    return;
  }
  window.__bhDebugLog?.(
    'good',
    `SVG STRUCTURED EXPORT · ${built.sheetCount} sheet group(s) · ${built.compounds} compound objects · order ${order} · hierarchy SHEET/GROOVE/CUT`,
  );

  __velmoraCorelUnlockTree(built.svg);
  const unit = window.BrennholtUnits?.get?.() === 'in' ? 'in' : 'mm';
  const xml = `<?xml version="1.0" encoding="UTF-8"?>\n${new XMLSerializer().serializeToString(built.svg)}`;
  const content = window.BrennholtExportUnits ? window.BrennholtExportUnits.svg(xml, unit) : xml;
  let suggestedName = bhExportSuggestedName(resolved, split, order);
  const groups = built.svg.getElementsByTagName('g').length;
  const locks = __velmoraCorelSafeAudit(built.svg)?.lockAttrs ?? 0;

  let command = 'save_svg';
  const request = { content, suggestedName };
  if (format === 'dxf') {
    const version = await bhAskDxfVersion(language, unit);
    if (version === null) return;
    suggestedName = suggestedName.replace(/\.svg$/, `_${version}-${unit}.dxf`);
    Object.assign(request, { suggestedName, version, units: unit });
    command = 'save_dxf';
  }
  let answer;
  try {
    answer = await window.__BRENNHOLT__.core.invoke(command, { request });
  } catch (error) {
    const message = String(error?.message ?? error);
    bhExportFail(`Desktop Save ${FORMAT} error: ${message}`, `${FORMAT}: ${message}`);
    return;
  }
  if (!answer?.saved) {
    const cancelled = bhFileMessage((t) => `Export ${FORMAT}: ${t.cancelled}`);
    bhExportFail(cancelled, cancelled, 'warn');
    return;
  }
  const path = answer.path ? ` · ${answer.path}` : '';
  window.safeStatus?.(
    bhFileMessage(
      (t) =>
        `Export ${FORMAT} ${t.ready} · ${check.unique}/${check.expected} source contours exact · ${built.compounds} compound objects · ${built.sheetCount} sheet group(s) · ${groups} groups · locks ${locks} · ${String(resolved.solver).toUpperCase()}${path}`,
    ),
    'good',
  );
  // The parts of a strip that runs past its sheet are exported where they lie, and named.
  const overflow = resolved.solver === 'tivver' ? window.bhStripOverflow?.(resolved.preview) : null;
  const mark = overflow ? window.bhStripOverflowMark(overflow) : null;
  bh0325SetOutputStatus(
    bhFileMessage(
      (t, language) =>
        `${FORMAT} ✓ · ${check.unique}/${check.expected} ${t.contours}${check.leftOut > 0 ? ` · ${check.leftOut} ${t.leftOut}` : ''} · ${bhCount(built.compounds, 'physicalObjects', language)} · ${built.sheetCount} ${t.sheets} · groups ${groups}${mark ? ` · ${mark[language]}` : ''}${path}`,
    ),
    overflow ? 'warn' : 'good',
  );
}

function bhInstallExportButton() {
  const button = document.getElementById('export');
  if (!button || button.dataset.bhExport === '1') return;
  button.dataset.bhExport = '1';
  button.addEventListener('click', (event) => window.bhExportProduction(event));
  // The output line reports one output in the language of its moment: a switch drops it.
  document.getElementById('uiLanguage')?.addEventListener('change', () => bh0325SetOutputStatus(''));
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', bhInstallExportButton, { once: true });
else bhInstallExportButton();
