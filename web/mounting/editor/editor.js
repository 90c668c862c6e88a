// The mounting editor: `MountingLab`. Holds the letters of one source, the form, and one
// current computation (an epoch number and an abort controller: newer input aborts the old
// run, whose late answer is dropped). A run builds a frame with its holes
// (`BrennholtLabFrame`) or holes along the centrelines (`BrennholtMountingHoles`), publishes
// the result with its status lines and cut table, and redraws the preview.
(function installMountingLab(global) {
  'use strict';

  const document = global.document;
  const $ = (id) => document.getElementById(id);
  const V = () => global.BrennholtMountingView;
  const N = () => global.BrennholtMountingNative;
  const log = (...args) => global.BrennholtMountingLog?.write(...args);

  const TEXT = {
    noViewBox: 'SVG повинен мати viewBox.',
    ratio: 'Співвідношення width/height та viewBox відрізняється. Збережіть SVG із узгодженими розмірами.',
    notLoaded: 'Файл не завантажено.',
    analysing: 'Аналіз геометрії…',
    pending: 'Очікує перерахунку…',
    failed: 'Генерація не завершена.',
    stopped: 'Зупинено.',
    unknown: 'Невідома помилка',
    holesOff: 'Отвори вимкнено. Центральні лінії залишені для перевірки.',
    noInput: 'Не вдалося побудувати раму й отвори.',
  };
  const fill = (text, ...values) => text.replace(/\{(\d+)\}/g, (_, i) => String(values[Number(i)]));

  // The form: id → default (booleans are checkboxes).
  const DEFAULTS = {
    frameEnabled: false,
    frameProfile: 20,
    frameSideLeft: true,
    frameSideRight: true,
    frameBraceStep: 1200,
    frameBraceGap: 500,
    frameOverhangs: true,
    frameAuto: true,
    frameTop: 30,
    frameBottom: 120,
    frameLengthAuto: true,
    frameLength: 390,
    frameExtension: 0,
    frameEdge: 5,
    enabled: true,
    diameter: 4,
    endOffset: 15,
    edge: 5,
    minSupport: 0,
    density: 150,
    frameStrokeDensity: false,
    showLines: true,
    showFrame: true,
    showRejected: true,
    showNumbers: true,
  };
  const SCHEDULING = ['width', 'diameter', 'edge', 'density', 'endOffset', 'minSupport', 'frameProfile', 'frameTop', 'frameBottom', 'frameLength', 'frameExtension', 'frameEdge', 'frameBraceGap', 'frameBraceStep'];
  const CLEARING = new Set(['width', 'frameLength', 'frameExtension']);
  const SWITCHES = ['frameEnabled', 'frameAuto', 'frameLengthAuto', 'frameOverhangs', 'frameSideLeft', 'frameSideRight', 'frameStrokeDensity'];
  const VIEW_TOGGLES = ['showLines', 'showFrame', 'showRejected', 'showNumbers'];
  const DEBOUNCE_MS = 300;
  const UNIT_MM = { mm: 1, cm: 10, in: 25.4, pt: 25.4 / 72, pc: 25.4 / 6, px: 25.4 / 96, '': 25.4 / 96 };

  const state = {
    source: null,
    name: '',
    parts: null,
    result: null,
    displayResult: null,
    box: null,
    scale: 1,
    vb: null,
    view: null,
    controller: null,
    epoch: 0,
    timer: null,
    preparedSource: null,
    preparedWidth: null,
    preparedParts: null,
    draggingFrame: null,
    draggingHole: null,
    editMode: 'frame',
    frameEnds: null,
    frameBraces: null,
    frameSuppressedOwners: [],
    holeOverrides: {},
    activeFrameId: null,
    desktopInput: null,
    startedAt: 0,
    metrics: null,
  };

  // --- Form --------------------------------------------------------------------------------

  const checked = (id) => Boolean($(id)?.checked);
  const number = (id) => Number($(id)?.value);
  const spacing = () => 300 - number('density');

  function holeSettings() {
    return { diameterMm: number('diameter'), stepMm: spacing(), edgeMm: number('edge'), density: 100 };
  }

  function frameSettings() {
    const autoLength = checked('frameLengthAuto');
    return {
      profileMm: number('frameProfile'),
      auto: checked('frameAuto'),
      topMm: number('frameTop'),
      bottomMm: number('frameBottom'),
      autoLength,
      lengthMm: number('frameLength'),
      extensionMm: number('frameExtension'),
      edgeMm: number('frameEdge'),
      minSupportMm: number('minSupport'),
      ends: autoLength && !state.frameEnds ? null : state.frameEnds,
      braceStepMm: number('frameBraceStep'),
      braceGapMm: number('frameBraceGap'),
      strokeByDensity: checked('frameStrokeDensity'),
      braces: state.frameBraces,
      suppressedOwners: state.frameSuppressedOwners.slice(),
      sides: { left: checked('frameSideLeft'), right: checked('frameSideRight') },
      overhangs: checked('frameOverhangs'),
    };
  }

  // Every control of the form: booleans for checkboxes, numbers otherwise.
  function values() {
    const out = {};
    for (const id of Object.keys(DEFAULTS)) out[id] = typeof DEFAULTS[id] === 'boolean' ? checked(id) : number(id);
    return out;
  }

  function setValue(id, value) {
    const input = $(id);
    if (!input) return;
    if (typeof DEFAULTS[id] === 'boolean') input.checked = Boolean(value);
    else input.value = String(value);
  }

  // The enabling rules, without firing change handlers.
  function controls() {
    const frame = checked('frameEnabled');
    const holes = checked('enabled');
    $('frameOptions').hidden = !frame;
    $('frameNote').hidden = !frame;
    $('frameTop').disabled = checked('frameAuto');
    $('frameBottom').disabled = checked('frameAuto');
    $('frameLength').disabled = checked('frameLengthAuto');
    $('frameExtension').disabled = !checked('frameLengthAuto');
    for (const id of ['diameter', 'endOffset', 'edge']) $(id).disabled = !holes;
    if (frame) $('endOffset').disabled = true;
    $('density').disabled = !(holes || (frame && checked('frameOverhangs')));
    $('frameDragHint').hidden = !(frame && !checked('frameAuto'));
    global.BrennholtMountingEdits?.controls?.();
  }

  function hint() {
    const spaced = spacing();
    $('densityValue').textContent = fill('{0} мм', spaced);
    const frame = state.result?.frame ?? state.displayResult?.frame;
    const recommended = Math.max(number('minSupport'), number('diameter') + 0.2, spaced / 2);
    if (checked('frameEnabled') && frame) {
      $('effective').textContent = fill('Рекомендована відстань між додатковими опорами: {0} мм · просвіт рами: {1} мм · перемички за кожною буквою від {2} мм', recommended.toFixed(1), frame.clearGapMm.toFixed(1), frame.braceGapMm);
    } else if (checked('frameEnabled')) {
      $('effective').textContent = fill('Рекомендована відстань між додатковими опорами: {0} мм', recommended.toFixed(1));
    } else {
      $('effective').textContent = fill('Орієнтовна відстань між проміжними отворами: {0} мм', spaced.toFixed(1));
    }
  }

  const status = (text) => ($('status').textContent = text);
  const showError = (text) => ($('error').textContent = text ?? '');

  // --- Loading -----------------------------------------------------------------------------

  function lengthMm(text) {
    const match = /^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?)\s*([a-z]*)\s*$/i.exec(String(text ?? ''));
    if (!match) return null;
    const unit = match[2].toLowerCase();
    if (!(unit in UNIT_MM)) return null;
    const value = Number(match[1]) * UNIT_MM[unit];
    return Number.isFinite(value) && value > 0 ? value : null;
  }

  function resetFrameEdits() {
    state.frameEnds = null;
    state.frameBraces = null;
    state.frameSuppressedOwners = [];
  }

  function load(text, name, options = {}) {
    const close = global.BrennholtMountingLog?.start('editor.load', { name });
    state.holeOverrides = {};
    resetFrameEdits();
    state.preparedWidth = null;
    invalidate(false);
    try {
      const doc = global.BrennholtSvg.parse(String(text));
      const root = doc.documentElement;
      const box = String(root.getAttribute('viewBox') ?? '').trim().split(/[\s,]+/).map(Number);
      if (box.length !== 4 || !box.every(Number.isFinite) || box[2] <= 0 || box[3] <= 0) throw new Error(TEXT.noViewBox);
      const width = lengthMm(root.getAttribute('width'));
      const height = lengthMm(root.getAttribute('height'));
      if (width && height && Math.abs(width / height - box[2] / box[3]) > 0.001) throw new Error(TEXT.ratio);
      const widthMm = width ?? (box[2] * 25.4) / 96;
      state.source = String(text);
      state.name = name ?? '';
      state.vb = { x: box[0], y: box[1], width: box[2], height: box[3] };
      $('fileName').textContent = state.name;
      setValue('width', widthMm.toFixed(3));
      setValue('frameAuto', true);
      setValue('frameLengthAuto', true);
      setValue('frameLength', widthMm.toFixed(3));
      state.view = null;
      controls();
      close?.('done');
      if (!options.noRun) run();
    } catch (error) {
      state.source = null;
      state.result = null;
      state.displayResult = null;
      $('preview').replaceChildren();
      status(TEXT.notLoaded);
      showError(error.message);
      close?.('error', { message: error.message });
      throw error;
    }
  }

  // The letters of the desktop input, scale 1, lettering box (0, 0, width, height).
  function prepareLetters() {
    const input = state.desktopInput;
    if (!input) throw new Error(TEXT.noInput);
    state.parts = JSON.parse(JSON.stringify(input.parts));
    state.scale = 1;
    state.vb = { x: 0, y: 0, width: input.width, height: input.height };
    state.box = { x: 0, y: 0, width: input.width, height: input.height };
    state.preparedSource = state.source;
    state.preparedWidth = number('width');
    state.preparedParts = input.parts;
    setValue('width', input.width);
  }

  // --- Computation -------------------------------------------------------------------------

  function invalidate(keepDisplay) {
    if (keepDisplay) state.displayResult = state.result ?? state.displayResult;
    else state.displayResult = null;
    global.BrennholtMountingEdits?.stopDrags?.();
    $('fabrication').hidden = true;
    state.controller?.abort();
    state.controller = null;
    state.epoch++;
    state.result = null;
    showError('');
    $('stop').disabled = true;
  }

  function cancel() {
    clearTimeout(state.timer);
    state.timer = null;
    invalidate(true);
  }

  const busy = () => Boolean(state.controller || state.timer || state.draggingFrame || state.draggingHole);

  async function run() {
    clearTimeout(state.timer);
    state.timer = null;
    invalidate(true);
    if (!state.source) return;
    const epoch = state.epoch;
    const controller = new AbortController();
    state.controller = controller;
    $('stop').disabled = false;
    status(TEXT.analysing);
    state.startedAt = performance.now();
    const close = global.BrennholtMountingLog?.start('editor.run', { frame: checked('frameEnabled') });
    const current = () => state.epoch === epoch;
    try {
      const input = state.desktopInput;
      if (state.preparedSource !== state.source || state.preparedWidth !== number('width') || state.preparedParts !== input?.parts || !state.parts) {
        state.displayResult = null;
        prepareLetters();
        state.view = null;
      }
      draw();
      const C = global.BrennholtLabCenterline;
      const closePrepare = global.BrennholtMountingLog?.start('centerline.prepare', { parts: state.parts.length });
      await C.prepareSource(state.source, state.parts, state.scale, controller.signal);
      closePrepare?.('done');
      if (!current()) return;
      let result;
      if (checked('frameEnabled')) {
        result = await global.BrennholtLabFrame.build(state.parts, holeSettings(), frameSettings(), controller.signal, (text) => current() && status(text));
      } else {
        const settings = { ...holeSettings(), density: 100, endOffsetMm: number('endOffset'), minSupportMm: number('minSupport') };
        result = await global.BrennholtMountingHoles.build(state.parts, settings, (done, all) => current() && status(fill('Центральні лінії: {0}/{1} елементів…', done, all)), controller.signal);
      }
      if (!current()) return;
      if (!result.frame) {
        state.metrics = await global.BrennholtMountingEdits?.prepareMetrics?.(result, state.parts, controller.signal);
        if (!current()) return;
      } else state.metrics = null;
      const fitView = Boolean(result.frame) && !state.displayResult;
      publish(result, fitView);
      close?.('done', { holes: result.holes.length });
    } catch (error) {
      if (!current() || N().isAbort(error)) {
        close?.('cancel');
        return;
      }
      state.result = null;
      state.displayResult = null;
      draw();
      status(TEXT.failed);
      showError(error?.message || TEXT.unknown);
      log('editor.error', { message: error?.message });
      close?.('error', { message: error?.message });
    } finally {
      if (current()) {
        state.controller = null;
        $('stop').disabled = true;
        cutTable();
        global.BrennholtMountingEdits?.controls?.();
      }
    }
  }

  function schedule() {
    clearTimeout(state.timer);
    invalidate(true);
    hint();
    draw();
    status(TEXT.pending);
    $('stop').disabled = false;
    state.timer = setTimeout(() => {
      state.timer = null;
      run();
    }, DEBOUNCE_MS);
  }

  // --- Publishing --------------------------------------------------------------------------

  function statusLines(result) {
    const holesOn = checked('enabled');
    const holes = holesOn ? result.holes : [];
    const terminal = holes.filter((h) => h.terminal).length;
    const rejectedEdge = (result.diagnostics ?? []).filter((d) => d.kind === 'rejected' && d.reason === 'edge').length;
    const box = state.box;
    const lines = [
      fill('Елементів: {0} · схем: {1}', result.parts, result.patterns),
      fill('Отворів: {0} (опорних: {1}, проміжних: {2}) · відкинуто через край: {3}', holes.length, terminal, holes.length - terminal, rejectedEdge),
      fill('Розмір SVG: {0} × {1} мм · {2} мс', box.width.toFixed(1), box.height.toFixed(1), Math.round(performance.now() - state.startedAt)),
    ];
    const frame = result.frame;
    if (frame) {
      const offsets = [frame.topMm, frame.bottomMm].map((v) => v.toFixed(1)).join(' / ');
      lines.push(fill('Рама: {0} × {1} мм · профіль {2} мм · напрямні від верху: {3} мм · додаткових перемичок: {4} · сегментів виступів: {5} (поріг {6} мм)',
        frame.bounds.width.toFixed(1), frame.bounds.height.toFixed(1), frame.width, offsets, frame.braces.length, frame.overhangs.length, frame.overhangThresholdMm));
      if (frame.overhangIssues?.length) lines.push(fill('Не вдалося розмістити безпечне кріплення на виступах: {0}', frame.overhangIssues.map((i) => `буква ${i.owner + 1}`).join(', ')));
    }
    const missing = (result.supports ?? []).filter((s) => s.missing > 0);
    if (missing.length) {
      const list = missing.map((s) => `елемент ${s.owners.map((o) => o + 1).join(', ')} — бракує ${s.missing}`).join('; ');
      lines.push(fill(frame ? 'Недостатньо кріплень на цих напрямних (перемістіть раму або змініть відстань між напрямними): {0}' : 'Недостатньо місця для мінімальних опор: {0}', list));
    }
    if (frame && result.minFill > 0) lines.push(fill('Для мінімальних 2/3 опор додатково вибрано {0} точок; нижню межу відстані збережено.', result.minFill));
    if (result.rejectedManual > 0) lines.push(fill('Ручних отворів поза допустимим матеріалом або відстанню: {0}', result.rejectedManual));
    return lines;
  }

  function publish(result, fitView) {
    global.BrennholtMountingEdits?.applyOverrides?.(result);
    state.result = result;
    state.displayResult = null;
    const frame = result.frame;
    if (frame) {
      if (checked('frameLengthAuto') || state.frameEnds) setValue('frameLength', Number(frame.lengthMm.toFixed(3)));
      if (checked('frameAuto')) {
        setValue('frameTop', frame.topMm.toFixed(2));
        setValue('frameBottom', frame.bottomMm.toFixed(2));
      }
    }
    if (fitView) state.view = null;
    draw();
    hint();
    status(statusLines(result).join('\n'));
    log('analysis.publish', { ms: Math.round(performance.now() - state.startedAt), holes: result.holes.length, parts: result.parts });
  }

  // --- Preview and cut table ---------------------------------------------------------------

  function draw() {
    const result = state.result ?? state.displayResult;
    const drawn = V().draw($('preview'), {
      box: state.box,
      view: state.view,
      parts: state.parts,
      result,
      hideHoles: Boolean(state.draggingFrame),
      show: { lines: checked('showLines'), frame: checked('showFrame'), rejected: checked('showRejected'), numbers: checked('showNumbers'), holes: checked('enabled') },
    });
    if (drawn && !state.view) state.view = V().fit(state.box, result?.frame);
    state.drawn = drawn;
    global.BrennholtMountingEdits?.decorate?.(drawn);
    return drawn;
  }

  const KIND_LABEL = { rail: '{0}. Напрямна', side: '{0}. Бокова', brace: '{0}. Перемичка', overhang: '{0}. Виступ' };

  function cutTable() {
    const frame = state.result?.frame;
    const section = $('fabrication');
    if (!frame || busy()) {
      section.hidden = true;
      return;
    }
    const rows = frame.members.map((m, i) => {
      const tr = document.createElement('tr');
      const cells = [fill(KIND_LABEL[m.kind] ?? '{0}', i + 1), String(m.profileWidthMm), m.lengthMm.toFixed(1), `${m.startCutDeg.toFixed(1)} / ${m.endCutDeg.toFixed(1)}`, String(m.quantity)];
      cells.forEach((text, k) => {
        const td = document.createElement('td');
        // The profile and length cells are lengths: the units layer shows them in inches too.
        if (k === 1) td.dataset.mountLengthMm = String(m.profileWidthMm);
        if (k === 2) td.dataset.mountLengthMm = String(m.lengthMm);
        td.textContent = text;
        tr.append(td);
      });
      return tr;
    });
    $('cutRows').replaceChildren(...rows);
    const total = frame.members.reduce((sum, m) => sum + m.lengthMm * m.quantity, 0);
    $('cutTotal').textContent = fill('{0} деталей · сумарна довжина {1} м', frame.members.length, (total / 1000).toFixed(3));
    section.hidden = false;
  }

  // --- Wiring ------------------------------------------------------------------------------

  function onSwitch(id) {
    controls();
    const clears = id === 'frameLengthAuto' || (id === 'frameAuto' && checked('frameAuto')) || (id === 'frameEnabled' && checked('frameEnabled') && checked('frameAuto'));
    if (clears) resetFrameEdits();
    schedule();
  }

  function onHoles() {
    controls();
    if (checked('frameEnabled')) {
      schedule();
      return;
    }
    draw();
    status(checked('enabled') ? fill('Отворів: {0}', state.result?.holes.length ?? 0) : TEXT.holesOff);
  }

  function stop() {
    clearTimeout(state.timer);
    state.timer = null;
    invalidate(true);
    draw();
    status(TEXT.stopped);
  }

  function install() {
    for (const id of SCHEDULING) {
      $(id)?.addEventListener('input', () => {
        if (CLEARING.has(id)) resetFrameEdits();
        schedule();
      });
    }
    for (const id of SWITCHES) $(id)?.addEventListener('change', () => onSwitch(id));
    $('enabled').addEventListener('change', onHoles);
    for (const id of VIEW_TOGGLES) $(id).addEventListener('change', draw);
    $('run').addEventListener('click', () => run());
    $('stop').addEventListener('click', stop);
    $('fitView').addEventListener('click', () => {
      state.view = null;
      draw();
    });
    controls();
    hint();
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', install, { once: true });
  else install();

  // The log's text file, handed to the browser's download.
  global.BrennholtMountingFiles = Object.freeze({
    saveText(text, name, type = 'text/plain') {
      const url = URL.createObjectURL(new Blob([text], { type: `${type};charset=utf-8` }));
      const link = document.createElement('a');
      link.href = url;
      link.download = name;
      link.click();
      setTimeout(() => URL.revokeObjectURL(url), 1000);
    },
  });

  global.MountingLab = {
    load,
    run,
    state,
    plan: () => state.result,
    controls,
    cancel,
    schedule,
    publish,
    draw,
    cutTable,
    busy,
    values,
    setValue,
    holeSettings,
    frameSettings,
    statusLines,
    status,
    showError,
    invalidate,
    resetFrameEdits,
    DEFAULTS,
    TEXT,
  };
})(typeof window !== 'undefined' ? window : globalThis);
