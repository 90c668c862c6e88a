// The boxes page: the list of boxes, the form of the active one, its preferences, units and
// language, the three previews and the outputs handed to the workbench. Geometry comes from the
// box scripts; every request to the workbench goes through `BrennholtCompositeMessages`.
(function installCompositePage(global) {
  'use strict';

  const doc = global.document;
  const Fields = global.BrennholtBoxFields;
  const P = global.BrennholtBoxPattern;
  const J = global.BrennholtBoxJoints;
  const Holes = global.BrennholtBoxHoles;
  const Frame = global.BrennholtBoxFrame;
  const Cutting = global.BrennholtBoxCutting;
  const Production = global.BrennholtBoxProduction;
  const Sheets = global.BrennholtBoxSheets;
  const U = global.BrennholtCompositeUnits;
  const I18n = global.BrennholtCompositeI18n;
  const Messages = global.BrennholtCompositeMessages;
  const Form = global.BrennholtCompositeForm;
  const Drawing = global.BrennholtCompositeDrawing;

  const SETTINGS_KEY = 'brennholt-composite-last-settings-v1';
  const UNITS_KEY = 'brennholt-composite-units-v1';
  const SAVE_DELAY_MS = 200;
  const NOTICE_MS = 2800;
  const ZOOM_MIN = 0.25;
  const ZOOM_MAX = 8;
  const HELP = {
    boxes: ['Короби', 'Список коробів сторінки. Галочка додає короб до виробничого виводу й нестінгу; + додає копію поточних налаштувань.'],
    face: ['Лице', 'Розмір лиця, глибина борта, товщина композиту та кількість однакових коробів.'],
    folds: ['Загини та кути', 'Один або два загини, тип і ширина полиці, кутове з’єднання та орієнтація кутів.'],
    frame: ['Рама та отвори', 'Труба рами, втоплення та монтажні отвори першого й другого загину.'],
    result: ['Результат', 'Розмір заготовки, довжини порізки CUT та загинів V-CUT, кількість отворів.'],
    output: ['Вивід та інтеграція', 'Передача позначених коробів у розкладку, CorelDRAW, SVG, DXF та друк A4.'],
    tube: ['Налаштування порізки труби', 'Довжина хлиста, пропил, торцювання, мінімальний залишок і залишки на складі.'],
  };

  const state = {
    boxes: [],
    counter: 0,
    activeId: null,
    working: Fields.defaults(),
    tube: { ...Cutting.TUBE_DEFAULTS },
    units: { length: 'mm', material: 'mm' },
    language: 'uk',
    tab: 'box',
    views: { box: { zoom: 1, panX: 0, panY: 0 }, '3d': { zoom: 1, panX: 0, panY: 0 }, tube: { zoom: 1, panX: 0, panY: 0 } },
    grid: true,
    dims: true,
    added: 0,
    saving: false,
    tubeRender: 0,
  };
  let inputs = null;
  let saveTimer = null;
  let noticeTimer = null;
  let preview = null;
  let helpReturn = null;

  const $ = (id) => doc.getElementById(id);
  const tr = (text) => I18n.translate(state.language, text);
  const lengthText = (mm) => U.display(mm, state.units.length, state.language);
  const numberText = (mm) => lengthText(mm).replace(/\s\S+$/, '');
  const setText = (element, ukrainian) => I18n.setText(element, ukrainian, state.language);

  function notice(text, kind = '') {
    const element = $('notice');
    setText(element, text);
    element.className = kind;
    element.hidden = false;
    global.clearTimeout(noticeTimer);
    noticeTimer = global.setTimeout(() => (element.hidden = true), NOTICE_MS);
  }

  // --- Preferences ------------------------------------------------------------------------------

  const storage = () => {
    try {
      return global.localStorage;
    } catch {
      return null;
    }
  };

  const finiteNonNegative = (v) => typeof v === 'number' && Number.isFinite(v) && v >= 0;

  // A saved box is taken only when every field is present and of its default's kind.
  function savedBoxValid(saved) {
    if (!saved || typeof saved !== 'object') return false;
    const defaults = Fields.defaults();
    for (const [key, value] of Object.entries(defaults)) {
      if (key === 'withFrame' && !(key in saved)) continue;
      if (key === 'frameTubeSettings') continue;
      if (!(key in saved)) return false;
      const got = saved[key];
      if (key === 'imported') continue;
      if (value === null) {
        if (got !== null && !finiteNonNegative(got)) return false;
      } else if (typeof value === 'number') {
        if (!finiteNonNegative(got)) return false;
      } else if (Array.isArray(value)) {
        if (!Array.isArray(got) || !got.every((flag) => typeof flag === 'boolean')) return false;
      } else if (typeof got !== typeof value) return false;
    }
    for (const key of ['faceW', 'faceH', 'side', 'material', 'quantity', 'returnLip', 'holeDiameter', 'holeTargetH', 'holeTargetV', 'puzzleToolDiameter']) if (!(saved[key] > 0)) return false;
    if (![1, 2].includes(saved.folds) || !['manual', 'svg'].includes(saved.mode) || !['v45', 'puzzle', 'folded'].includes(saved.cornerJoint)) return false;
    if (!Fields.CORNERS.every((corner) => ['h', 'v'].includes(saved.corners?.[corner]))) return false;
    if (!Fields.SIDES.every((side) => typeof saved.returnSides?.[side] === 'boolean')) return false;
    if (!Fields.CORNERS.every((corner) => [null, 'h', 'v'].includes(saved.frameOverrides?.[corner]))) return false;
    const imported = saved.imported;
    if (imported !== null) {
      const box = imported?.bbox;
      if (!(imported?.mmPerUnit > 0) || ![box?.x, box?.y, box?.width, box?.height].every(Number.isFinite) || typeof imported.content !== 'string') return false;
    }
    return true;
  }

  function restorePreferences() {
    const store = storage();
    let box = Fields.defaults();
    try {
      const units = JSON.parse(store?.getItem(UNITS_KEY) ?? 'null');
      if (units?.version === 1) {
        state.units.length = units.length === 'in' ? 'in' : 'mm';
        state.units.material = units.material === 'in' ? 'in' : 'mm';
      }
    } catch {
      // Units stay in millimetres.
    }
    let saved = null;
    try {
      saved = JSON.parse(store?.getItem(SETTINGS_KEY) ?? 'null');
    } catch {
      saved = null;
    }
    if (saved?.version === 1 && savedBoxValid(saved.box)) {
      const restored = structuredClone(saved.box);
      if (!('withFrame' in restored)) restored.withFrame = restored.tubeW > 0 && restored.tubeH > 0;
      if (restored.mode === 'manual' && restored.imported) {
        const recovery = `${SETTINGS_KEY}-manual-import-recovery`;
        try {
          if (!store.getItem(recovery)) store.setItem(recovery, JSON.stringify(saved));
        } catch {
          // The recovery copy is a courtesy only.
        }
        restored.imported = null;
      }
      box = Fields.normalize(restored);
    }
    const tube = saved?.version === 1 ? saved.tube : null;
    if (tube && typeof tube === 'object') {
      for (const key of ['tubeStockLength', 'tubeKerf', 'tubeEndTrim', 'tubeMinRemnant']) {
        if (finiteNonNegative(tube[key]) && (key !== 'tubeStockLength' || tube[key] >= 100)) state.tube[key] = tube[key];
      }
      if (typeof tube.tubeRemnantsText === 'string') state.tube.tubeRemnantsText = tube.tubeRemnantsText;
    }
    return box;
  }

  function savePreferences() {
    global.clearTimeout(saveTimer);
    saveTimer = null;
    try {
      storage()?.setItem(SETTINGS_KEY, JSON.stringify({ version: 1, box: state.working, tube: state.tube }));
      storage()?.setItem(UNITS_KEY, JSON.stringify({ version: 1, length: state.units.length, material: state.units.material }));
    } catch {
      // A full or missing storage loses only the preferences.
    }
  }

  const schedulePreferences = () => {
    global.clearTimeout(saveTimer);
    saveTimer = global.setTimeout(savePreferences, SAVE_DELAY_MS);
  };

  // --- Boxes ------------------------------------------------------------------------------------

  const activeRecord = () => state.boxes.find((record) => record.id === state.activeId);
  const entryOf = (record) => ({ id: record.id, number: state.boxes.indexOf(record) + 1, fields: record.id === state.activeId ? state.working : record.fields });

  function newRecord(fields) {
    state.counter += 1;
    return { id: `box-${state.counter}`, outputSelected: true, fields: structuredClone(fields) };
  }

  function scopeRecords(scope) {
    if (scope === 'current') return [activeRecord()];
    if (scope === 'selected') return state.boxes.filter((record) => record.outputSelected !== false);
    return [...state.boxes];
  }

  function activate(id) {
    activeRecord().fields = structuredClone(state.working);
    state.activeId = id;
    state.working = structuredClone(activeRecord().fields);
    state.views.box = { zoom: 1, panX: 0, panY: 0 };
    Form.fill(inputs, state.working, state.tube, state.units);
    draw();
  }

  function addBox() {
    activeRecord().fields = structuredClone(state.working);
    const record = newRecord({ ...state.working, boxName: `Короб ${state.boxes.length + 1}` });
    state.boxes.push(record);
    activate(record.id);
  }

  function removeBox(id) {
    if (state.boxes.length <= 1) {
      notice('Має залишитися хоча б один короб.', 'bad');
      return;
    }
    const index = state.boxes.findIndex((record) => record.id === id);
    if (id === state.activeId) activeRecord().fields = structuredClone(state.working);
    state.boxes.splice(index, 1);
    if (id === state.activeId) {
      state.activeId = state.boxes[Math.max(0, index - 1)].id;
      state.working = structuredClone(activeRecord().fields);
      Form.fill(inputs, state.working, state.tube, state.units);
    }
    draw();
  }

  // --- Form -------------------------------------------------------------------------------------

  const isFrameBox = (box) => Fields.hasFrame(box) && box.folds === 2 && box.returnType === 'frame';

  function frameDefaults(box) {
    Object.assign(box, { recessAuto: true, returnLipAuto: true, holesFirst: false, holesReturn: true });
  }

  function onFieldChange(spec, input, event) {
    if (event) {
      if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
      event.preventDefault();
      const unit = Form.unitOf(spec, state.units);
      const step = unit === 'in' ? 0.001 : spec.step ?? 1;
      const current = U.parseField(input.value, unit);
      if (current === null) return;
      const shown = unit === 'in' ? current / U.MM_PER_INCH : current;
      const next = Math.round((shown + (event.key === 'ArrowUp' ? step : -step)) * 1e6) / 1e6;
      input.value = String(Math.max(unit === 'in' ? (spec.min ?? 0) / U.MM_PER_INCH : spec.min ?? 0, next));
    }
    if ((spec.kind === 'length' || spec.kind === 'material') && !Form.commitLength(spec, input, state.units)) return;
    const box = state.working;
    const before = { ...box };
    if (spec.key === 'withFrame') {
      if (!input.checked) {
        box.frameTubeSettings = { tubeW: box.tubeW, tubeH: box.tubeH, recess: box.recess };
        for (const key of ['tubeW', 'tubeH', 'recess']) inputs.get(key).dataset.mm = '0';
      } else {
        const remembered = box.frameTubeSettings?.tubeW > 0 ? box.frameTubeSettings : { tubeW: 20, tubeH: 20, recess: 5 };
        for (const key of ['tubeW', 'tubeH', 'recess']) inputs.get(key).dataset.mm = String(remembered[key]);
      }
    }
    readForm();
    if (spec.key === 'folds') {
      box.holesFirst = box.folds === 1;
      box.holesReturn = box.folds === 2;
      if (box.folds === 2 && box.returnType === 'frame') frameDefaults(box);
    }
    if (spec.key === 'returnType' && box.returnType === 'frame') frameDefaults(box);
    if (spec.key === 'returnLip') box.returnLipAuto = false;
    if (spec.key === 'recess') box.recessAuto = false;
    if (spec.key === 'cornerLayout' && before.cornerLayout !== box.cornerLayout) box.frameOverrides = { tl: null, tr: null, br: null, bl: null };
    settle();
  }

  // Reads the whole form into the working copy by the record's rules.
  function readForm() {
    const { box, tube } = Form.read(inputs, state.units);
    const merged = { ...state.working, ...box, returnSides: { ...state.working.returnSides, ...box.returnSides } };
    if (!box.withFrame) Object.assign(merged, { frameTubeSettings: state.working.withFrame ? { tubeW: state.working.tubeW, tubeH: state.working.tubeH, recess: state.working.recess } : state.working.frameTubeSettings });
    Object.assign(state.working, Fields.normalize(merged));
    state.tube = Cutting.readTubeSettings({ ...tube });
  }

  // Applies the automatic frame values, saves the working copy into the active record and redraws.
  function settle() {
    const box = state.working;
    if (isFrameBox(box)) {
      if (box.recessAuto) box.recess = box.material;
      if (box.returnLipAuto) box.returnLip = box.tubeH + box.material;
    }
    Fields.applyCornerLayout(box);
    Form.fill(inputs, box, state.tube, state.units);
    activeRecord().fields = structuredClone(box);
    draw();
  }

  // Commits every enabled length field; focuses the first invalid one.
  function commitFields() {
    for (const spec of Form.ALL) {
      const input = inputs.get(spec.key);
      if (input.disabled || input.closest('.field').hidden) continue;
      if ((spec.kind === 'length' || spec.kind === 'material') && !Form.commitLength(spec, input, state.units)) {
        input.focus();
        notice('Перевірте виділений розмір.', 'bad');
        return false;
      }
    }
    readForm();
    settle();
    return true;
  }

  // --- Drawing ----------------------------------------------------------------------------------

  const drawingTexts = () => ({
    pitch: (actual, wished) => tr(`${numberText(actual)} (${numberText(wished)}) мм`).replace(/мм$/, state.units.length === 'in' ? 'in' : tr('мм')),
    edge: (mm) => lengthText(mm),
    axis: (mm) => lengthText(mm),
    axisReturn: (mm) => lengthText(mm),
    length: (mm) => lengthText(mm),
    profile: (w, h) => tr(`Профіль ${numberText(w)} × ${numberText(h)} мм`).replace(/мм|mm$/, state.units.length === 'in' ? 'in' : tr('мм')),
    bar: (i) => tr(`Хлист ${i}`),
    remnant: (i) => tr(`Залишок ${i}`),
    mark: (mark) => tr(mark),
    free: (mm, keep) => `${state.language === 'en' ? 'left' : 'залишиться'} ${lengthText(mm)}${keep ? (state.language === 'en' ? ' · keep' : ' · зберегти') : ''}`,
    empty: tr('Немає труб для розкладки'),
  });

  const unitWord = () => (state.units.length === 'in' ? 'in' : tr('мм'));
  const inchify = (text) => (state.units.length === 'in' ? text.replace(/(\d+(?:[.,]\d+)?) (мм|mm)/g, (_, value) => `${numberText(Number(value.replace(',', '.')))} in`) : text);

  function status(box = state.working) {
    return Production.boxGeometryStatus(box);
  }

  function drawList() {
    const list = $('boxList');
    list.replaceChildren();
    state.boxes.forEach((record, i) => {
      const fields = record.id === state.activeId ? state.working : record.fields;
      const item = doc.createElement('li');
      item.dataset.id = record.id;
      item.classList.toggle('active', record.id === state.activeId);
      const check = doc.createElement('input');
      check.type = 'checkbox';
      check.checked = record.outputSelected !== false;
      check.title = tr('Додати у виробничий вивід і нестінг');
      check.addEventListener('click', (event) => event.stopPropagation());
      check.addEventListener('change', () => {
        record.outputSelected = check.checked;
        draw();
      });
      const dot = doc.createElement('span');
      dot.className = 'dot';
      dot.style.background = Sheets.screenColour(i + 1);
      const label = doc.createElement('span');
      label.className = 'grow';
      label.dataset.noTranslate = '';
      label.textContent = `${tr(`К${i + 1}`)} · ${fields.boxName || tr('Без назви')}`;
      const meta = doc.createElement('span');
      meta.className = 'meta';
      meta.textContent = inchify(tr(`${P.clean(fields.faceW)} × ${P.clean(fields.faceH)} мм · борт ${P.clean(fields.side)} мм · ${fields.quantity} шт.`));
      label.append(meta);
      const remove = doc.createElement('button');
      remove.type = 'button';
      remove.className = 'remove';
      remove.textContent = '×';
      remove.title = tr('Видалити');
      remove.addEventListener('click', (event) => {
        event.stopPropagation();
        removeBox(record.id);
      });
      item.append(check, dot, label, remove);
      item.addEventListener('click', () => record.id !== state.activeId && activate(record.id));
      list.append(item);
    });
  }

  function drawPattern(current) {
    $('boxView').innerHTML = Drawing.patternSvg(state.working, current, { view: state.views.box, showGrid: state.grid, showDims: state.dims, texts: drawingTexts() });
  }

  function drawNotes(current) {
    const box = state.working;
    const second = P.returnPlan(box);
    setText($('returnNote'), box.folds === 2 ? (second.valid ? P.returnNote(box) : second.reason) : '');
    $('returnNote').classList.toggle('bad', box.folds === 2 && !second.valid);
    const joint = box.cornerJoint === 'puzzle' ? J.puzzleNote(box) : box.cornerJoint === 'folded' ? J.foldedNote(box) : '';
    setText($('jointNote'), joint);
    $('jointNote').classList.toggle('bad', !J.jointValid(box));
    const holes = Holes.holeValidity(box);
    setText($('holeWarning'), inchify([holes.valid ? '' : holes.reason, ...holes.warnings.filter((w) => w !== holes.reason)].filter(Boolean).join(' ')));
    setText($('holeSummaryText'), inchify(Holes.holeSummary(box)));
    const lengths = Production.productionLengths(box);
    setText($('summaryBlank'), tr(`Заготовка CUT: ${numberText(current.blankWidth)} × ${numberText(current.blankHeight)} мм · Отворів: ${current.holeCount}`).replace(/мм|mm(?= ·)/, unitWord()));
    setText(
      $('summaryLengths'),
      state.units.length === 'in'
        ? `Порізка CUT: ${P.clean(lengths.cut / 304.8)} ft · Загини V-CUT: ${P.clean(lengths.groove / 304.8)} ft`
        : `Порізка CUT: ${P.clean(lengths.cut / 1000)} м · Загини V-CUT: ${P.clean(lengths.groove / 1000)} м`,
    );
    const plans = Holes.mountHolePlans(box);
    const pitches = `${numberText(plans.top.pitch)}/${numberText(plans.bottom.pitch)} (${numberText(box.holeTargetH)}) · ${numberText(plans.left.pitch)}/${numberText(plans.right.pitch)} (${numberText(box.holeTargetV)})`;
    $('holeResult').textContent = `${current.holeCount} · ${pitches} · ${lengthText(Holes.firstAxis(box))}`;
    $('statusText').className = current.valid ? '' : 'bad';
    setText($('statusText'), current.valid ? 'Короб готовий до виводу.' : 'Короб некоректний і не піде у вивід.');
    const card = Frame.frameCard(box, (mm) => lengthText(mm));
    const frameOn = Fields.hasFrame(box);
    setText($('frameOuter'), frameOn ? inchify(card.outer.replace(/^(Зовнішній габарит рами: )(\S+)/, (_, head, value) => `${head}${numberText(Number(value))}`)) : '');
    setText($('frameMembers'), frameOn ? `↑ ${card.members.top} · → ${card.members.right} · ↓ ${card.members.bottom} · ← ${card.members.left}` : '');
    setText($('frameBraces'), frameOn ? card.braces : '');
    setText($('frameSummary'), frameOn ? inchify(card.summary) : '');
  }

  function drawButtons() {
    const selected = scopeRecords('selected');
    const allValid = selected.length > 0 && selected.every((record) => status(entryOf(record).fields).valid);
    $('saveSvg').disabled = !allValid;
    $('saveDxf').disabled = !allValid;
    setText($('printA4'), `Друк на А4 / PDF · ${selected.length}`);
    $('inchNote').hidden = state.units.length !== 'in';
    $('lengthUnit').value = state.units.length;
    $('materialUnit').value = state.units.material;
    const hint = state.units.length === 'in' ? '96, 72; 1x1: 2x48, 36' : '2400, 1800; 20x20: 2x1200, 900';
    inputs.get('tubeRemnantsText').placeholder = hint;
  }

  function draw() {
    const current = status();
    Form.applyVisibility(inputs, state.working);
    drawList();
    drawPattern(current);
    drawNotes(current);
    drawButtons();
    scheduleTubeSummary();
    preview?.schedule();
    schedulePreferences();
  }

  // --- Tube cutting -----------------------------------------------------------------------------

  const tubeStamp = (records) => () => JSON.stringify([records().map((entry) => entry.fields), Cutting.readTubeSettings(state.tube)]);

  function cutterFor(scope) {
    const entries = () => scopeRecords(scope).map(entryOf);
    return Cutting.createCutter({ entries, settings: () => state.tube, stamp: tubeStamp(entries) });
  }

  let tubeTimer = null;
  function scheduleTubeSummary() {
    global.clearTimeout(tubeTimer);
    tubeTimer = global.setTimeout(refreshTube, 150);
  }

  async function refreshTube() {
    const render = ++state.tubeRender;
    try {
      const plan = await cutterFor('selected').tubeCutPlan();
      if (render !== state.tubeRender) return;
      setText($('tubeSummary'), inchify(Cutting.cutSummaryText(plan, (mm) => `${P.clean(mm)} мм`)));
      $('tubeView').innerHTML = Drawing.tubeSvg(plan, drawingTexts());
    } catch (error) {
      if (render !== state.tubeRender) return;
      setText($('tubeSummary'), String(error?.message ?? error));
    }
  }

  // --- Output -----------------------------------------------------------------------------------

  const { exportScope, snapshot, addToNesting, sendToCorel, saveFile, printPages } = global.BrennholtCompositeOutputs.create({
    state, $, tr, setText, lengthText, notice, entryOf, status, scopeRecords, commitFields, cutterFor,
  });

  // --- Drawing interaction ----------------------------------------------------------------------

  function askLength(question, current, { allowEmpty = false, positive = false } = {}) {
    const answer = global.prompt(tr(question), current === null ? '' : U.fieldText(current, state.units.length));
    if (answer === null) return undefined;
    if (allowEmpty && answer.trim() === '') return null;
    const mm = U.parseField(answer, state.units.length);
    if (mm === null || (positive ? !(mm > 0) : mm < 0)) {
      notice('Введіть коректний розмір у вибраних одиницях.', 'bad');
      return undefined;
    }
    return mm;
  }

  function onDrawingClick(event) {
    const target = event.target.closest('[data-action]');
    if (!target) return;
    const box = state.working;
    const action = target.dataset.action;
    if (action === 'layer') {
      const layer = target.dataset.layer;
      if (layer === 'return') box.holesReturn = !box.holesReturn;
      else if (layer === 'butterfly' && box.folds === 2) {
        notice('Парні отвори метелика обов’язкові для двох загинів.');
        return;
      } else box.holesFirst = !box.holesFirst;
    } else if (action === 'corner') {
      const corner = target.dataset.corner;
      box.corners[corner] = box.corners[corner] === 'h' ? 'v' : 'h';
    } else if (action === 'frame-corner') {
      const corner = target.dataset.corner;
      const current = box.frameOverrides[corner] ?? box.corners[corner];
      box.frameOverrides[corner] = current === 'h' ? 'v' : 'h';
    } else if (action === 'brace') {
      const index = Number(target.dataset.index);
      const count = Frame.framePlanOf(box).braceCount;
      box.frameBraceActive = Array.from({ length: count }, (_, i) => (i === index ? box.frameBraceActive[i] === false : box.frameBraceActive[i] !== false));
    } else if (action === 'dim') {
      const dim = target.dataset.dim;
      const questions = {
        pitchH: ['Бажаний крок отворів верху й низу, мм', 'holeTargetH', { positive: true }],
        pitchV: ['Бажаний крок отворів ліворуч і праворуч, мм', 'holeTargetV', { positive: true }],
        edge: ['Відступ отворів від краю, мм', 'holeEdge', {}],
        axisFirst: ['Відстань від заднього краю борта до центра отворів, мм', 'holeAxisFirst', { allowEmpty: true }],
        axisReturn: ['Відстань від другого V-CUT до центра отворів, мм', 'holeAxisReturn', { allowEmpty: true }],
      };
      if (!questions[dim]) return;
      const [question, key, options] = questions[dim];
      const value = askLength(question, box[key], options);
      if (value === undefined) return;
      box[key] = value;
    } else return;
    Form.fill(inputs, box, state.tube, state.units);
    settle();
  }

  function setBraceCount(delta) {
    const box = state.working;
    const plan = Frame.framePlanOf(box);
    const count = Math.min(20, Math.max(0, plan.braceCount + delta));
    box.frameBraceCount = count;
    box.frameBraceActive = Array.from({ length: count }, (_, i) => box.frameBraceActive[i] !== false);
    settle();
  }

  function followComposite() {
    state.working.frameOverrides = { tl: null, tr: null, br: null, bl: null };
    state.working.frameBraceCount = null;
    settle();
  }

  // --- Views ------------------------------------------------------------------------------------

  function showTab(tab) {
    if (tab === 'tube' && !commitFields()) return;
    state.tab = tab;
    for (const button of doc.querySelectorAll('#previewTabs [data-tab]')) button.classList.toggle('active', button.dataset.tab === tab);
    $('boxView').hidden = tab !== 'box';
    $('view3d').hidden = tab !== '3d';
    $('tubeView').hidden = tab !== 'tube';
    if (tab === '3d') preview?.show();
    if (tab === 'tube') refreshTube();
  }

  function zoom(factor, origin) {
    const view = state.views[state.tab];
    const next = Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, view.zoom * factor));
    if (origin) {
      const k = 1 - view.zoom / next;
      view.panX += origin.x * k;
      view.panY += origin.y * k;
    }
    view.zoom = next;
    if (state.tab === 'box') drawPattern(status());
  }

  function installViewControls() {
    const area = $('boxView');
    let drag = null;
    area.addEventListener('wheel', (event) => {
      event.preventDefault();
      const svg = area.querySelector('svg');
      const box = svg?.viewBox.baseVal;
      const rect = area.getBoundingClientRect();
      const origin = box ? { x: -((event.clientX - rect.left) / rect.width - 0.5) * box.width, y: -((event.clientY - rect.top) / rect.height - 0.5) * box.height } : null;
      zoom(event.deltaY < 0 ? 1.12 : 1 / 1.12, origin);
    }, { passive: false });
    area.addEventListener('pointerdown', (event) => {
      if (event.target.closest('[data-action]')) return;
      drag = { x: event.clientX, y: event.clientY };
    });
    global.addEventListener('pointerup', () => (drag = null));
    area.addEventListener('pointermove', (event) => {
      if (!drag) return;
      const svg = area.querySelector('svg');
      const rect = area.getBoundingClientRect();
      const box = svg?.viewBox.baseVal;
      if (!box) return;
      const scale = Math.max(box.width / rect.width, box.height / rect.height);
      state.views.box.panX += (event.clientX - drag.x) * scale;
      state.views.box.panY += (event.clientY - drag.y) * scale;
      drag = { x: event.clientX, y: event.clientY };
      drawPattern(status());
    });
    area.addEventListener('click', onDrawingClick);
    $('zoomFit').addEventListener('click', () => {
      state.views[state.tab] = { zoom: 1, panX: 0, panY: 0 };
      if (state.tab === 'box') drawPattern(status());
    });
    $('zoomIn').addEventListener('click', () => zoom(1.25));
    $('zoomOut').addEventListener('click', () => zoom(1 / 1.25));
    $('showGrid').addEventListener('change', (event) => {
      state.grid = event.target.checked;
      drawPattern(status());
    });
    $('showDims').addEventListener('change', (event) => {
      state.dims = event.target.checked;
      drawPattern(status());
    });
  }

  // --- Help -------------------------------------------------------------------------------------

  function installHelp() {
    for (const section of doc.querySelectorAll('[data-help]')) {
      const [title, text] = HELP[section.dataset.help];
      const button = doc.createElement('button');
      button.type = 'button';
      button.className = 'help-button';
      button.textContent = '?';
      button.setAttribute('aria-label', title);
      button.addEventListener('click', () => {
        helpReturn = button;
        setText($('helpTitle'), title);
        setText($('helpText'), text);
        $('helpOverlay').hidden = false;
      });
      section.append(button);
    }
    $('helpOverlay').addEventListener('click', (event) => event.target === $('helpOverlay') && closeHelp());
    doc.addEventListener('keydown', (event) => event.key === 'Escape' && closeHelp());
  }

  function closeHelp() {
    if ($('helpOverlay').hidden) return;
    $('helpOverlay').hidden = true;
    helpReturn?.focus();
  }

  // --- Language and units -----------------------------------------------------------------------

  function setLanguage(language) {
    state.language = language === 'en' ? 'en' : 'uk';
    doc.documentElement.lang = state.language;
    doc.title = `Brennholt — ${state.language === 'en' ? 'Composite Boxes' : 'Композитні короби'}`;
    I18n.applyToDom(doc.body, state.language);
    draw();
    refreshTube();
  }

  function setUnits(kind, unit) {
    state.units[kind] = unit === 'in' ? 'in' : 'mm';
    Form.fill(inputs, state.working, state.tube, state.units);
    draw();
    savePreferences();
  }

  function reset() {
    const name = state.working.boxName;
    state.working = Fields.defaults();
    state.working.boxName = name;
    state.tube = { ...Cutting.TUBE_DEFAULTS };
    Form.fill(inputs, state.working, state.tube, state.units);
    showTab('box');
    settle();
  }

  function buildFrameCard() {
    const card = doc.createElement('section');
    card.className = 'card';
    card.id = 'frameCard';
    card.innerHTML =
      '<h2>Рама</h2><p id="frameOuter"></p><p id="frameMembers"></p><p class="row">Перемички: <span id="frameBraces"></span> <button type="button" id="braceLess">−</button><button type="button" id="braceMore">+</button><button type="button" id="frameFollow">За композитом</button></p><p id="frameSummary"></p>';
    const holes = doc.createElement('section');
    holes.className = 'card';
    holes.innerHTML = '<h2>Отвори</h2><p id="holeSummaryText"></p>';
    $('moreInfo').append(holes, card, $('resultSection'));
    $('braceLess').addEventListener('click', () => setBraceCount(-1));
    $('braceMore').addEventListener('click', () => setBraceCount(1));
    $('frameFollow').addEventListener('click', followComposite);
  }

  function hostLanguage() {
    try {
      const api = global.parent !== global && Messages.sameOriginParent() ? global.parent.BrennholtAPI : null;
      const language = typeof api?.language === 'function' ? api.language() : api?.language;
      return language === 'en' ? 'en' : 'uk';
    } catch {
      return 'uk';
    }
  }

  function previewDocument() {
    return global.BrennholtPreviewGeometry.exportCurrent(state.working);
  }

  function start() {
    const restored = restorePreferences();
    inputs = Form.build(doc, onFieldChange);
    buildFrameCard();
    installHelp();
    installViewControls();
    const first = newRecord(restored);
    state.boxes = [first];
    state.activeId = first.id;
    state.working = structuredClone(restored);
    Form.fill(inputs, state.working, state.tube, state.units);
    $('addBox').addEventListener('click', addBox);
    $('resetBox').addEventListener('click', reset);
    $('lengthUnit').addEventListener('change', (event) => setUnits('length', event.target.value));
    $('materialUnit').addEventListener('change', (event) => setUnits('material', event.target.value));
    $('addToNesting').addEventListener('click', addToNesting);
    $('sendCorel').addEventListener('click', () => sendToCorel('active'));
    $('sendNewCorel').addEventListener('click', () => sendToCorel('new'));
    $('saveSvg').addEventListener('click', () => saveFile('svg'));
    $('saveDxf').addEventListener('click', () => saveFile('dxf'));
    $('printA4').addEventListener('click', printPages);
    for (const button of doc.querySelectorAll('#previewTabs [data-tab]')) button.addEventListener('click', () => showTab(button.dataset.tab));
    if (global.BrennholtCompositePreview) {
      preview = global.BrennholtCompositePreview.create({
        host: $('host3d'),
        message: $('message3d'),
        document: previewDocument,
        language: () => state.language,
        units: () => state.units.length,
        boxId: () => state.activeId,
        visible: () => state.tab === '3d',
        translate: tr,
      });
    }
    Messages.listen({
      BRENNHOLT_COMPOSITE_LANGUAGE: (data) => setLanguage(data.language),
      BRENNHOLT_COMPOSITE_HIDE_HELP: () => {
        closeHelp();
        preview?.suspend();
      },
      BRENNHOLT_COMPOSITE_SHOW: () => preview?.resume(),
    });
    doc.addEventListener('visibilitychange', () => {
      if (doc.hidden) {
        savePreferences();
        preview?.suspend();
      } else preview?.resume();
    });
    global.addEventListener('pagehide', savePreferences);
    setLanguage(hostLanguage());
  }

  global.BrennholtCompositeOutput = Object.freeze({ snapshot });
  global.BrennholtCompositePage = Object.freeze({ state, exportScope, status: () => status(), activate, removeBox, addBox, refreshTube, commitFields, viewer: () => preview?.viewer ?? null });

  if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', start, { once: true });
  else start();
})(window);
