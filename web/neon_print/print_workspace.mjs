// The export workspace ("Експорт і підготовка до друку"): the whole housing as one STL, or the
// housing cut to the printer bed, joined, numbered and packed on plates. The cut planning runs
// in the print worker; packing solves go through the host adapter under their own job ids.
// Every step checks that the workspace is still open, its epoch unchanged and the model the
// same before anything is saved.

import { moduleHelpButton } from '../shared/module-help.mjs';
import { checkBed, DEFAULT_BED } from './bed_fit.mjs';
import { checkCutSearch } from './auto_cut.mjs';
import { checkJointSettings, DEFAULT_JOINTS } from './joints.mjs';
import { layoutAssemblyPaper, paperPageScene } from './assembly_paper.mjs';
import { assemblyPDF } from './assembly_pdf.mjs';
import { createCutEditor } from './cut_editor.mjs';
import { checkCutPlan, checkPlanCurrent, contextSignature } from './cut_plan.mjs';
import { createPackingProgress, PROGRESS_TEXTS } from './packing_progress.mjs';
import { PLATES_FILE, UNCUT_FILE } from './print_export.mjs';
import { checkQuality, QUALITY_PRESETS, qualityLabel } from './trajectories.mjs';

export const WORKSPACE_TEXTS = {
  title: 'Експорт і підготовка до друку',
  cutToBed: 'Порізати по розміру столу',
  apply: 'Застосувати налаштування',
  applyFirst: 'Застосуй налаштування, щоб оновити підготовку.',
  noLayout: 'Повний макет не згенеровано. Натисни «Згенерувати всі».',
  recut: 'Перерахувати різи',
  editCuts: 'Редагувати різи',
  confirm: 'Підтвердити підготовку',
  save: 'Зберегти STL',
  finish: 'Завершити порізку',
  close: 'Закрити',
  screenshot: 'Скріншот',
  screenshotFailed: 'Не вдалося створити PNG.',
  screenshotSaved: 'Скріншот збережено.',
  quality: 'Якість STL',
  rebuilding: 'Перебудовую макет із новою точністю…',
  rebuildFailed: 'Не вдалося перебудувати макет. Зміни точність або повтори побудову.',
  wholeSaved: 'Цілий STL збережено.',
  packing: 'Розкладаю деталі по столах…',
  finished: 'Порізку збережено. Схема збірки доступна у виводі Corel.',
  cancelled: 'Експорт скасовано: модель змінилася.',
  a4: 'Схема збірки · А4',
  a4Info: (pages, d, w, h) => `А4: ${pages} · 1:${d} · ${w} × ${h} мм`,
  a4Saved: 'Схему збірки збережено.',
  projectionSent: 'Проєкцію нижньої підошви передано.',
  assemblySent: 'Схему збірки передано.',
  projectionTimeout: 'Проєкція перевищила 60 секунд.',
  outputs: { svg: 'SVG', dxf: 'DXF', active: 'Corel: активний документ', new: 'Corel: новий документ' },
  joints: 'Додати шип–паз для деталей',
  clearance: 'Зазор, мм',
  bedX: 'Стіл X, мм',
  bedY: 'Стіл Y, мм',
  search: 'Пошук різів',
  modes: { balanced: 'Основний', fast: 'Швидкий' },
  analysing: 'Аналізую деталі…',
  cutting: 'Ріжу та перевіряю шипи, отвори й номери…',
  cutProgress: (p) => `Шукаю різи… Різів: ${p.cuts}`,
  parts: (parts, ready) => `Деталей: ${parts} · вміщуються: ${ready}`,
  plates: (parts, plates) => `Збережено: деталей ${parts}, столів ${plates}, проміжок 3 мм.`,
};

export const ASSEMBLY_PDF_FILE = 'brennholt-neon-assembly-a4.pdf';
export const SCREENSHOT_FILE = 'neon-print-preview.png';
const PROJECTION_LIMIT_MS = 60_000;
const KEYS = { joints: 'neon-print-joints', search: 'neon-print-cut-search' };

function readStored(key, check, fallback) {
  try {
    const text = globalThis.localStorage?.getItem(key);
    return text == null ? fallback : check(JSON.parse(text));
  } catch {
    return fallback;
  }
}
const store = (key, value) => {
  try {
    globalThis.localStorage?.setItem(key, JSON.stringify(value));
  } catch {
    // Storage refused: the setting lives for this page only.
  }
};

export function loadPrintSettings() {
  return {
    bed: [...DEFAULT_BED],
    joints: readStored(KEYS.joints, checkJointSettings, { ...DEFAULT_JOINTS }),
    search: readStored(KEYS.search, checkCutSearch, 'balanced'),
  };
}

function element(tag, attributes = {}, children = []) {
  const node = document.createElement(tag);
  for (const [k, v] of Object.entries(attributes)) if (k === 'text') node.textContent = v;
  else node.setAttribute(k, v);
  for (const child of children) node.append(child);
  return node;
}

// The options of the quality select: the presets, and a quality from a project that is none.
function qualityOptions(current) {
  const options = QUALITY_PRESETS.map((p) => [p.value, p.label]);
  if (!QUALITY_PRESETS.some((p) => p.value === current)) options.push([current, qualityLabel(current)]);
  return options.map(([value, text]) => element('option', { value: String(value), text }));
}

// `page`: {desktop, model() → {model, stl} or null, isCurrent(key) → boolean, key() → model key,
// generationKey() → what the cut plan's signature covers (default: the model key), confirmInput(),
// quality() → the STL quality the layout was built at, rebuild(quality) → a promise of the whole
// layout built again at another quality, screenshot() → a promise of the 3-D view as a PNG Blob}.
export function createPrintWorkspace(page) {
  let settings = loadPrintSettings();
  let worker = null;
  let epoch = 0;
  let pending = new Map();
  let requestCounter = 0;
  let packing = null;
  let plan = { state: 'none', parts: [], cuts: [], context: null };
  // The last confirmed plan record with the model key it was made for (kept for projects after
  // the workspace closes).
  let kept = null;

  let editing = false;
  const dialog = element('dialog', { id: 'printExportDialog', class: 'print-workspace' });
  const field = (id, label, value) => element('label', {}, [label + ' ', element('input', { id, type: 'text', inputmode: 'decimal', value: String(value), autocomplete: 'off' })]);
  const check = (id, label, checked) => {
    const input = element('input', { id, type: 'checkbox' });
    input.checked = checked;
    return element('label', { class: 'check' }, [input, ' ' + label]);
  };
  const button = (id, text) => element('button', { id, type: 'button', text });
  const help = (topic) => moduleHelpButton(document, topic);
  const select = element('select', { id: 'printSearch' }, Object.entries(WORKSPACE_TEXTS.modes).map(([value, text]) => element('option', { value, text })));
  const qualitySelect = element('select', { id: 'printQuality' });
  const progress = createPackingProgress();
  dialog.append(
    element('div', { class: 'module-help-heading' }, [element('h2', { class: 'print-head', text: WORKSPACE_TEXTS.title }), help('export')]),
    element('div', { id: 'exportPrintSettings', class: 'grid2' }, [
      field('printBedX', WORKSPACE_TEXTS.bedX, settings.bed[0]),
      field('printBedY', WORKSPACE_TEXTS.bedY, settings.bed[1]),
      element('label', {}, [WORKSPACE_TEXTS.search + ' ', select]),
      element('label', {}, [WORKSPACE_TEXTS.quality + ' ', qualitySelect]),
      check('printJoints', WORKSPACE_TEXTS.joints, settings.joints.enabled),
      field('printClearance', WORKSPACE_TEXTS.clearance, settings.joints.clearance),
      check('printCutToBed', WORKSPACE_TEXTS.cutToBed, true),
    ]),
    element('div', { class: 'row' }, [button('printApply', WORKSPACE_TEXTS.apply), button('printRecut', WORKSPACE_TEXTS.recut), element('button', { id: 'printEditCuts', type: 'button', 'aria-pressed': 'false', text: WORKSPACE_TEXTS.editCuts }), help('cutting'), button('printConfirm', WORKSPACE_TEXTS.confirm), button('printSave', WORKSPACE_TEXTS.save), button('printFinish', WORKSPACE_TEXTS.finish), button('printClose', WORKSPACE_TEXTS.close)]),
    element('div', { id: 'baseProjectionExport', class: 'row' }, [button('printA4', WORKSPACE_TEXTS.a4), ...Object.entries(WORKSPACE_TEXTS.outputs).map(([d, text]) => element('button', { type: 'button', 'data-output': d, text })), button('printScreenshot', WORKSPACE_TEXTS.screenshot), help('projection')]),
    element('p', { id: 'printParts', class: 'note' }),
    progress.element,
  );
  // The manual cut editor works on the parts of the current preparation.
  const editor = createCutEditor({
    ask: (action, extra) => ask(action, extra),
    run: (step) => guarded(step),
    apply: async (cuts) => {
      say(WORKSPACE_TEXTS.cutting);
      takeParts(await ask('manualApply', { cuts }));
      say('');
    },
  });
  editor.element.id = 'printCutView';
  dialog.append(
    editor.element,
    element('p', { id: 'printProgress', class: 'note' }),
    element('p', { id: 'printStatus', class: 'status', role: 'status' }),
  );
  document.body.append(dialog);
  select.value = settings.search;
  const showQuality = (value) => {
    qualitySelect.replaceChildren(...qualityOptions(value));
    qualitySelect.value = String(value);
  };
  showQuality(page.quality());
  const $ = (id) => dialog.querySelector(`#${id}`);
  const say = (text, kind = '') => {
    $('printStatus').textContent = text;
    $('printStatus').dataset.kind = kind;
  };
  const mode = () => ($('printCutToBed').checked ? 'combined' : 'whole');

  function render() {
    const combined = mode() === 'combined';
    const ready = plan.state === 'ready';
    $('printRecut').hidden = !combined;
    // The cut editor is shown on demand, on the parts of a preparation not yet confirmed.
    const editable = combined && plan.parts.length > 0 && !ready;
    $('printEditCuts').hidden = !editable;
    $('printEditCuts').setAttribute('aria-pressed', String(editing && editable));
    $('printConfirm').hidden = !combined || plan.state !== 'draft';
    $('printFinish').hidden = !combined || !ready;
    $('printA4').hidden = !combined || !ready;
    $('printSave').hidden = combined && !ready;
    const fitting = plan.parts.filter((p) => p.fit.fits && !p.pendingCuts.length).length;
    $('printParts').textContent = combined && plan.parts.length ? WORKSPACE_TEXTS.parts(plan.parts.length, fitting) : '';
    editor.show(combined ? plan.parts : [], editing && editable);
  }

  function startWorker() {
    worker?.terminate();
    worker = new Worker(new URL('./print_worker.mjs', import.meta.url), { type: 'module', name: 'print-worker' });
    pending = new Map();
    worker.onmessage = ({ data }) => {
      if (data.autoCutProgress) return void ($('printProgress').textContent = WORKSPACE_TEXTS.cutProgress(data.autoCutProgress));
      if (data.manualCutProgress) return;
      if (data.packingProgress) return void progress.update(data.packingProgress);
      if (data.packing) return void relaySolve(data.packing);
      const entry = pending.get(data.id);
      pending.delete(data.id);
      if (!entry) return;
      if (data.error) entry.reject(new Error(data.error));
      else entry.resolve(data.result);
    };
    worker.onerror = (event) => {
      for (const entry of pending.values()) entry.reject(new Error(String(event.message ?? 'print worker failed')));
      pending.clear();
    };
  }

  function ask(action, extra = {}) {
    const id = ++requestCounter;
    return new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject });
      worker.postMessage({ id, action, bed: settings.bed, joints: settings.joints, ...extra });
    });
  }

  async function relaySolve({ solverId, request }) {
    const signal = packing?.signal;
    try {
      const plan = await page.desktop.packSheet(request, signal);
      worker?.postMessage({ packingResponse: { solverId, plan } });
    } catch (error) {
      worker?.postMessage({ packingResponse: { solverId, error: String(error?.message ?? error) } });
    }
  }

  // Runs `step` unless the workspace was closed, re-opened or the model changed meanwhile.
  async function guarded(step) {
    const mine = epoch;
    const key = page.key();
    const stillCurrent = () => dialog.open && mine === epoch && page.isCurrent(key);
    try {
      await step(stillCurrent);
    } catch (error) {
      if (!stillCurrent()) return say(WORKSPACE_TEXTS.cancelled, 'bad');
      say(String(error?.message ?? error), 'bad');
    } finally {
      // Progress belongs to the step that ends here; the part count stays.
      $('printProgress').textContent = '';
      render();
    }
  }

  const takeParts = (result) => {
    plan = { ...plan, parts: result.parts, cuts: result.cuts, state: result.ready ? 'draft' : 'cutting' };
  };

  // What the print worker needs of the model: the mesh, the paths and holes, and the
  // construction notes that pieces are rebuilt from.
  const analysedModel = (model) => ({
    vertices: model.vertices,
    indices: model.indices,
    profile: model.profile,
    preparedPaths: model.preparedPaths,
    holes: model.holes,
    cutSweepSettings: model.cutSweepSettings,
    cutConstruction: model.cutConstruction,
  });

  async function prepare() {
    const built = page.model();
    if (!built) return say(WORKSPACE_TEXTS.noLayout, 'bad');
    if (mode() === 'whole') return render();
    await guarded(async (stillCurrent) => {
      startWorker();
      say(WORKSPACE_TEXTS.analysing);
      const { model } = built;
      takeParts(await ask('analyse', { model: analysedModel(model) }));
      if (!stillCurrent()) throw new Error(WORKSPACE_TEXTS.cancelled);
      // The model the parts were analysed from: another one makes the plan stale.
      plan = { ...plan, model: page.key() };
      if (plan.state !== 'draft') {
        say(WORKSPACE_TEXTS.cutting);
        takeParts(await ask('autoCut', { mode: settings.search }));
      }
      say('');
    });
  }

  async function applySettings() {
    let quality;
    let changed;
    try {
      const bed = checkBed([Number($('printBedX').value.replace(',', '.')), Number($('printBedY').value.replace(',', '.'))]);
      const joints = checkJointSettings({ enabled: $('printJoints').checked, clearance: Number($('printClearance').value.replace(',', '.')) });
      const search = checkCutSearch(select.value);
      quality = checkQuality(qualitySelect.value);
      changed =
        JSON.stringify([bed, joints, search]) !== JSON.stringify([settings.bed, settings.joints, settings.search]) || quality !== page.quality() || plan.model !== page.key();
      settings = { bed, joints, search };
      store(KEYS.joints, joints);
      store(KEYS.search, search);
    } catch (error) {
      return say(error.message, 'bad');
    }
    // Only a changed bed, joints, search or model (the quality builds it again) makes the plan
    // stale; an apply that changes none of them keeps the cuts, confirmed or drawn by hand.
    if (!changed) {
      say('');
      return render();
    }
    plan = { state: 'none', parts: [], cuts: [], context: null };
    kept = null;
    render();
    // Another STL quality builds the whole layout again first; the parts come from that model.
    if (quality !== page.quality()) {
      const mine = epoch;
      say(WORKSPACE_TEXTS.rebuilding);
      try {
        await page.rebuild(quality);
      } catch {
        if (mine === epoch) say(WORKSPACE_TEXTS.rebuildFailed, 'bad');
        return;
      }
      if (mine !== epoch || !dialog.open) return;
      showQuality(page.quality());
    }
    return prepare();
  }

  async function save() {
    const built = page.model();
    if (!built) return say(WORKSPACE_TEXTS.noLayout, 'bad');
    await guarded(async (stillCurrent) => {
      page.confirmInput();
      if (mode() === 'whole') {
        await page.desktop.save(built.stl, UNCUT_FILE, 'model/stl', stillCurrent);
        return say(WORKSPACE_TEXTS.wholeSaved, 'good');
      }
      say(WORKSPACE_TEXTS.packing);
      const own = (packing = new AbortController());
      progress.start(() => {
        own.abort();
        progress.stopping();
      });
      let result;
      try {
        result = await ask('exportCombined');
      } catch (error) {
        if (own.signal.aborted && stillCurrent()) return say(PROGRESS_TEXTS.stopped, 'warn');
        throw error;
      } finally {
        progress.end();
        if (packing === own) packing = null;
      }
      if (!stillCurrent()) throw new Error(WORKSPACE_TEXTS.cancelled);
      // A stop that came after the last solve still keeps the file from being written.
      if (own.signal.aborted) return say(PROGRESS_TEXTS.stopped, 'warn');
      await page.desktop.save(result.stl, PLATES_FILE, 'model/stl', stillCurrent);
      plan = { ...plan, plates: result.plates, packed: result.parts };
      say(WORKSPACE_TEXTS.plates(result.parts.length, result.plates.length), 'good');
    });
  }

  // The 3-D view as a PNG, through the checked save.
  async function screenshot() {
    let picture;
    try {
      picture = await page.screenshot();
    } catch {
      return say(WORKSPACE_TEXTS.screenshotFailed, 'bad');
    }
    try {
      await page.desktop.save(picture, SCREENSHOT_FILE, 'image/png');
      say(WORKSPACE_TEXTS.screenshotSaved, 'good');
    } catch (error) {
      say(String(error?.message ?? error), 'bad');
    }
  }

  // The assembly documents of the confirmed cuts, with the cut plan record they rest on.
  const generationKey = () => (page.generationKey ? page.generationKey() : page.key());
  async function assembly() {
    const made = await ask('assembly');
    const signature = await contextSignature(generationKey(), settings.bed, settings.joints);
    // A housing that fits the bed whole has no cuts, so no plan record.
    plan = { ...plan, record: made.cutPlan.cuts.length ? checkCutPlan({ ...made.cutPlan, signature }) : null };
    kept = { record: plan.record, key: page.key() };
    return made;
  }

  async function saveA4() {
    await guarded(async (stillCurrent) => {
      const made = await assembly();
      const paper = layoutAssemblyPaper({ ...made.paper, bed: settings.bed });
      const pdf = assemblyPDF(paper.pages.map((_, i) => paperPageScene(paper, i)));
      say(WORKSPACE_TEXTS.a4Info(paper.pages.length, paper.denominator, paper.size[0], paper.size[1]));
      if (!stillCurrent()) throw new Error(WORKSPACE_TEXTS.cancelled);
      // The checked print save takes no PDF: the plan is handed over as a download.
      const link = element('a', { href: URL.createObjectURL(new Blob([pdf], { type: 'application/pdf' })), download: ASSEMBLY_PDF_FILE });
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60_000);
      plan = { ...plan, paper: { pages: paper.pages.length, denominator: paper.denominator, clipped: paper.clipped, size: paper.size } };
      say(WORKSPACE_TEXTS.a4Saved, 'good');
    });
  }

  // The base projection of the whole housing, in a worker of its own with a 60 s limit.
  function wholeProjection(model) {
    const own = new Worker(new URL('./print_worker.mjs', import.meta.url), { type: 'module', name: 'print-worker' });
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => (own.terminate(), reject(new Error(WORKSPACE_TEXTS.projectionTimeout))), PROJECTION_LIMIT_MS);
      own.onmessage = ({ data }) => {
        clearTimeout(timer);
        own.terminate();
        if (data.error) reject(new Error(data.error));
        else resolve(data.result);
      };
      own.postMessage({ id: 1, action: 'baseProjection', model: { vertices: model.vertices, indices: model.indices } });
    });
  }

  async function output(destination) {
    const built = page.model();
    if (!built) return say(WORKSPACE_TEXTS.noLayout, 'bad');
    await guarded(async (stillCurrent) => {
      const assembled = mode() === 'combined' && plan.state === 'ready';
      const data = assembled ? (await assembly()).projection : await wholeProjection(built.model);
      const { polygons, bounds, ...projection } = data;
      await page.desktop.projection(projection, destination, stillCurrent);
      say(assembled ? WORKSPACE_TEXTS.assemblySent : WORKSPACE_TEXTS.projectionSent, 'good');
    });
  }

  const on = (id, handler) => $(id).addEventListener('click', handler);
  on('printApply', applySettings);
  on('printRecut', () => {
    plan = { state: 'none', parts: [], cuts: [], context: null };
    kept = null;
    prepare();
  });
  on('printEditCuts', () => {
    editing = !editing;
    render();
  });
  on('printScreenshot', screenshot);
  on('printConfirm', () => {
    plan = { ...plan, state: 'ready', key: page.key() };
    render();
  });
  on('printSave', save);
  on('printA4', saveA4);
  for (const node of dialog.querySelectorAll('[data-output]')) node.addEventListener('click', () => output(node.dataset.output));
  on('printFinish', () =>
    guarded(async () => {
      await assembly();
      say(WORKSPACE_TEXTS.finished, 'good');
    }),
  );
  on('printClose', () => close());
  $('printCutToBed').addEventListener('change', () => {
    render();
    if (mode() === 'combined' && plan.state === 'none') prepare();
  });
  for (const id of ['printBedX', 'printBedY', 'printClearance']) $(id).addEventListener('input', () => say(WORKSPACE_TEXTS.applyFirst));
  for (const id of ['printJoints']) $(id).addEventListener('change', () => say(WORKSPACE_TEXTS.applyFirst));
  for (const control of [select, qualitySelect]) control.addEventListener('change', () => say(WORKSPACE_TEXTS.applyFirst));

  function open() {
    epoch++;
    if (!dialog.open) dialog.show();
    showQuality(page.quality());
    say('');
    // The parts live in the worker: a closed workspace or a changed model prepares them again.
    if (plan.state !== 'pending' && (!worker || (plan.state === 'ready' && plan.key !== page.key()))) plan = { state: 'none', parts: [], cuts: [], context: null };
    render();
    if (plan.state === 'pending') return restorePending();
    if (plan.state === 'none') return prepare();
  }

  // A cut plan from a project: checked against the current model, bed and joints first, then
  // replayed cut by cut on the analysed parts.
  async function restorePending() {
    const built = page.model();
    if (!built) return say(WORKSPACE_TEXTS.noLayout, 'bad');
    const record = plan.record;
    // A plan that is stale or cannot be replayed is dropped; "Перерахувати різи" starts afresh.
    plan = { state: 'none', parts: [], cuts: [], context: null };
    await guarded(async (stillCurrent) => {
      await checkPlanCurrent(record, generationKey(), settings.bed, settings.joints);
      startWorker();
      say(WORKSPACE_TEXTS.analysing);
      const { model } = built;
      await ask('analyse', { model: analysedModel(model) });
      const restored = await ask('restoreAssembly', { plan: record });
      if (!stillCurrent()) throw new Error(WORKSPACE_TEXTS.cancelled);
      plan = { state: 'ready', parts: restored.parts, cuts: restored.cuts, context: null, key: page.key(), model: page.key(), record };
      kept = { record, key: page.key() };
      say('');
    });
  }

  // The print settings and cut plan of a project: shown in the fields, the plan pending until the
  // workspace checks it against the model.
  function restore({ bed, joints, search, cutPlan }) {
    close();
    settings = { bed: checkBed(bed), joints: checkJointSettings(joints), search: checkCutSearch(search) };
    store(KEYS.joints, settings.joints);
    store(KEYS.search, settings.search);
    $('printBedX').value = String(settings.bed[0]);
    $('printBedY').value = String(settings.bed[1]);
    $('printJoints').checked = settings.joints.enabled;
    $('printClearance').value = String(settings.joints.clearance);
    select.value = settings.search;
    kept = null;
    plan = cutPlan ? { state: 'pending', parts: [], cuts: [], context: null, record: checkCutPlan(cutPlan) } : { state: 'none', parts: [], cuts: [], context: null };
    say('');
    render();
  }

  // Closing ends the worker and stops any packing job.
  function close() {
    epoch++;
    packing?.abort();
    packing = null;
    progress.end();
    worker?.terminate();
    worker = null;
    for (const entry of pending.values()) entry.reject(new Error(WORKSPACE_TEXTS.cancelled));
    pending.clear();
    if (dialog.open) dialog.close();
  }

  return {
    open,
    close,
    restore,
    // What a project keeps of the workspace: the settings and the confirmed (or still pending) plan.
    get project() {
      const record = plan.state === 'pending' ? plan.record : kept?.key === page.key() ? kept.record : null;
      return { bed: settings.bed, joints: settings.joints, search: settings.search, record };
    },
    get state() {
      return { open: dialog.open, drafts: editor.drafts, estimate: editor.estimate, editing: !editor.element.hidden, plan: plan.state, record: plan.record ?? null, paper: plan.paper ?? null, parts: plan.parts, cuts: plan.cuts, plates: plan.plates ?? null, packed: plan.packed ?? null, settings, mode: mode(), saveShown: !$('printSave').hidden, status: $('printStatus').textContent };
    },
  };
}
