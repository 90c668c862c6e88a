// The workbench's "Рама й отвори" tab: `BrennholtMountingWorkspace`. Hosts the mounting editor
// page in a frame, hands it the letters of the selected source (moved to the origin) and takes
// its result back in source coordinates, refusing any hole outside the letter's or the
// frame's safe zone. Its production view cuts the frame's members from stock bars and shows
// the A4 pages, prints them through the host and writes the CSV cut list. The panel is written
// in Ukrainian and shown in the workbench's language and length unit by the mounting pages'
// language and units layers (`BrennholtMountingI18n`, `BrennholtMountingUnits`).
(function installMountingWorkspace(global) {
  'use strict';

  const document = global.document;
  const $ = (id) => document.getElementById(id);
  const TEXT = {
    unavailable: 'Mounting editor unavailable',
    letter: 'Unsafe letter fixing',
    frame: 'Unsafe frame fixing',
    calculating: 'Обчислення…',
    busy: 'Дочекайтеся завершення обчислень.',
    changedLayout: 'Макет змінився. Відкрийте вкладку знову.',
    changed: 'Налаштування змінено — перерахуйте порізку.',
    changedDuring: 'Налаштування змінилися — перерахуйте порізку.',
    notAll: 'Не всі деталі вмістилися.',
    counts: 'Хлистів: {0} · залишків: {1} · деталей: {2}',
    countsNote: 'Хлистів: {0} · залишків: {1} · деталей: {2} · Прямі заготовки; кутові торці виконати після розкрою.',
    pick: 'Виберіть макет у джерелах на вкладці «Розкладка».',
  };
  const SCOPES = [
    ['assembly', 'Букви + рама'],
    ['letters', 'Букви з отворами'],
    ['frame', 'Лише рама'],
  ];
  const STOCK_DEFAULTS = { stock: 6000, kerf: 3.2, trim: 0, minimum: 0, remnants: '' };
  const STOCK_FIELDS = [['bhMountStock', 'stock'], ['bhMountKerf', 'kerf'], ['bhMountTrim', 'trim'], ['bhMountMinRemnant', 'minimum'], ['bhMountRemnants', 'remnants']];
  const HOLE_DEFAULTS = { enabled: false, diameterMm: 4, stepMm: 150, edgeMm: 5, density: 100 };
  const EDITOR_PAGE = './mounting/editor/index.html?v=2';

  // The workbench's own state lives in top-level bindings of its classic scripts.
  /* global bhLanguage, bhSourceById, bhSourceState, bhPPIsContainer */
  const language = () => (typeof bhLanguage !== 'undefined' && bhLanguage === 'en' ? 'en' : 'uk');
  const sourceById = (id) => (typeof bhSourceById === 'function' ? bhSourceById(id) : null);
  const selectedSource = () => (typeof bhSourceState !== 'undefined' ? sourceById(bhSourceState.selectedId) : null);
  const isContainer = (source) => (typeof bhPPIsContainer === 'function' ? bhPPIsContainer(source) : false);
  const mountable = (source) => Boolean(source) && source.type !== 'composite-box' && !isContainer(source);
  const displayName = (source) => source?.displayName || source?.originalName || 'Brennholt';
  const translate = (text) => global.BrennholtMountingI18n?.translateText?.(text, language()) ?? text;
  const fill = (text, ...values) => translate(text).replace(/\{(\d+)\}/g, (_, i) => String(values[Number(i)]));
  const status = (text, kind = '') => {
    const line = $('bhMountStatus');
    if (!line) return;
    line.textContent = translate(text);
    line.dataset.kind = kind;
  };
  const failure = (error) => String(error?.message ?? error);
  const copy = (value) => JSON.parse(JSON.stringify(value));

  const state = { epoch: 0, shown: null, busy: false, loading: null, input: null, hadFrame: false };

  // --- Hand-over -----------------------------------------------------------------------------

  const input = (parts, name, key) => global.BrennholtMountingLetters.input(parts, name, key);
  const clearance = (point, rings) => global.BrennholtMountingHoles.clearance(point, rings);

  // The snapshot's result in source coordinates, every hole checked against its letter and
  // the frame.
  function result(snapshot, desktopInput) {
    const out = copy(snapshot.result);
    const { x: ox, y: oy } = desktopInput.origin;
    const shift = (value) => {
      if (Array.isArray(value)) value.forEach(shift);
      else if (value && typeof value === 'object') {
        if (Number.isFinite(value.x) && Number.isFinite(value.y)) {
          value.x += ox;
          value.y += oy;
        }
        for (const key of Object.keys(value)) if (value[key] && typeof value[key] === 'object') shift(value[key]);
      }
    };
    shift(out);
    if (out.frame) {
      out.frame.rows = out.frame.rows.map((y) => y + oy);
      for (const ends of out.frame.railEnds ?? []) {
        ends.left += ox;
        ends.right += ox;
      }
      for (const brace of out.frame.braces ?? []) {
        brace.topX += ox;
        brace.bottomX += ox;
      }
    }
    const letters = new Map(desktopInput.parts.map((part) => [part.owner, part]));
    const values = snapshot.values ?? {};
    const edge = Number(values.edge);
    const frameEdge = Number(values.frameEdge);
    for (const hole of out.holes) {
      const letter = letters.get(hole.owner);
      const rings = letter?.polys.map((ring) => ring.map((p) => ({ x: p.x + ox, y: p.y + oy })));
      const d = hole.diameterMm;
      if (!letter || !Number.isFinite(hole.x) || !Number.isFinite(hole.y) || !(d >= 0.5 && d <= 100) || clearance(hole, rings) < d / 2 + edge + 0.099) throw new Error(TEXT.letter);
      if (out.frame && !out.frame.bars.some((bar) => clearance(hole, [bar]) >= Math.max(frameEdge, d / 2 + 0.1) - 1e-6)) throw new Error(TEXT.frame);
      hole.group = letter.group ?? '';
    }
    return out;
  }

  // --- Editor hosting --------------------------------------------------------------------------

  function editorFrame() {
    const frame = $('bhMountEditorFrame');
    if (!state.loading) {
      state.loading = new Promise((resolve, reject) => {
        frame.addEventListener(
          'load',
          () => {
            const editor = frame.contentWindow?.BrennholtMountingEditor;
            if (!editor) {
              reject(new Error(TEXT.unavailable));
              return;
            }
            frame.contentWindow.postMessage({ type: 'BRENNHOLT_MOUNTING_LANGUAGE', language: language() }, global.location.origin);
            resolve(editor);
          },
          { once: true },
        );
        frame.setAttribute('src', EDITOR_PAGE);
      });
      state.loading.catch(() => (state.loading = null));
    }
    return state.loading;
  }

  async function open(desktopInput, settings, language, sourceId) {
    if (state.shown && state.shown.id === sourceId && state.shown.key === desktopInput.key) return;
    const epoch = ++state.epoch;
    state.busy = true;
    state.shown = { id: sourceId, key: desktopInput.key };
    state.input = desktopInput;
    state.hadFrame = false;
    $('bhMountEditorTitle').textContent = desktopInput.name;
    status(TEXT.calculating);
    controls();
    try {
      const editor = await editorFrame();
      await editor.prepare(desktopInput, settings);
      if (epoch === state.epoch) status('');
    } catch (error) {
      if (epoch === state.epoch) status(failure(error), 'bad');
    } finally {
      if (epoch === state.epoch) state.busy = false;
      controls();
    }
  }

  // The editor's preparation of another input: the tab lets go of its source first (the editor
  // no longer holds its design, so nothing of it may be stored), and opens it again when shown.
  async function generate(desktopInput, settings, signal) {
    install();
    const editor = await editorFrame();
    const shown = !$('bhMountPanel').hidden;
    state.epoch++;
    state.shown = null;
    state.input = null;
    signal?.addEventListener('abort', () => editor.cancel(), { once: true });
    try {
      return await editor.prepare(desktopInput, settings);
    } finally {
      if (shown) enter();
    }
  }

  const editorObject = () => $('bhMountEditorFrame')?.contentWindow?.BrennholtMountingEditor ?? null;

  function clear() {
    state.epoch++;
    editorObject()?.cancel();
    state.shown = null;
    state.input = null;
    state.busy = false;
    const title = $('bhMountEditorTitle');
    if (title) title.textContent = '';
    showPages([]);
  }

  const ready = () => !state.busy && Boolean(state.shown) && Boolean(editorObject()?.ready());
  const snapshot = () => editorObject()?.snapshot();

  // --- The frame as SVG ----------------------------------------------------------------------

  function frameSvg(frame, holes = []) {
    const ns = 'http://www.w3.org/2000/svg';
    const b = frame.bounds;
    const svg = document.createElementNS(ns, 'svg');
    svg.setAttribute('width', `${b.width}mm`);
    svg.setAttribute('height', `${b.height}mm`);
    svg.setAttribute('viewBox', `${b.x} ${b.y} ${b.width} ${b.height}`);
    const group = document.createElementNS(ns, 'g');
    group.setAttribute('id', 'Brennholt_Tube_Frame');
    group.setAttribute('fill', 'none');
    group.setAttribute('stroke', '#397ec3');
    group.setAttribute('stroke-width', '0.0762');
    for (const member of frame.members) {
      const path = document.createElementNS(ns, 'path');
      path.setAttribute('d', `M${member.poly.map((p) => `${p.x} ${p.y}`).join('L')}Z`);
      path.setAttribute('data-member-id', String(member.id));
      group.append(path);
    }
    for (const hole of holes) {
      const circle = document.createElementNS(ns, 'circle');
      circle.setAttribute('cx', String(hole.x));
      circle.setAttribute('cy', String(hole.y));
      circle.setAttribute('r', String(hole.diameterMm / 2));
      group.append(circle);
    }
    svg.append(group);
    return svg;
  }

  function download(text, name, type) {
    const url = URL.createObjectURL(new Blob([text], { type }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }

  // --- Production view -----------------------------------------------------------------------

  // The hidden inputs behind the unit fields hold millimetres.
  function stockFields() {
    const fields = {};
    for (const [id, key] of STOCK_FIELDS) fields[key] = key === 'remnants' ? $(id).value : Number($(id).value);
    return fields;
  }

  function fillStockFields(saved) {
    const values = { ...STOCK_DEFAULTS, ...(saved ?? {}) };
    for (const [id, key] of STOCK_FIELDS) $(id).value = String(values[key] ?? STOCK_DEFAULTS[key]);
  }

  const source = () => (state.shown ? sourceById(state.shown.id) : null);
  const quantity = () => Math.max(1, Number(source()?.qty) || 1);

  // What a plan was made from: the source, the editor's design, the fields and the quantity.
  function planInputs() {
    try {
      return JSON.stringify([state.shown, snapshot(), stockFields(), quantity()]);
    } catch {
      return null;
    }
  }

  async function computePlan() {
    const snap = snapshot();
    const frame = snap?.result?.frame ?? null;
    const fields = stockFields();
    const key = planInputs();
    const plan = await global.BrennholtMountingProduction.plan(frame, fields, quantity());
    if (key === null || key !== planInputs()) throw new Error(translate(TEXT.changedDuring));
    const stored = source();
    if (stored) stored.mounting = { ...(stored.mounting ?? {}), stockSettings: fields };
    return { plan, frame };
  }

  async function production(print) {
    view(true);
    try {
      store();
      const { plan, frame } = await computePlan();
      const stock = plan.bars.filter((b) => !b.isRemnant).length;
      status(fill(TEXT.counts, stock, plan.bars.length - stock, plan.pieces.length));
      const pages = global.BrennholtMountingProduction.pages(frame, plan, state.input?.name ?? 'Brennholt');
      status(fill(TEXT.countsNote, stock, plan.bars.length - stock, plan.pieces.length));
      showPages(pages);
      if (print) global.BrennholtAPI.printProductionPages(pages);
    } catch (error) {
      showPages([]);
      status(failure(error), 'bad');
    }
  }

  async function csv() {
    try {
      const { plan } = await computePlan();
      if (plan.unplaced.length) throw new Error(translate(TEXT.notAll));
      download(global.BrennholtMountingProduction.csv(plan), 'Brennholt_frame_cuts.csv', 'text/csv;charset=utf-8');
    } catch (error) {
      status(failure(error), 'bad');
    }
  }

  function showPages(pages) {
    const host = $('bhMountPages');
    if (!host) return;
    host.replaceChildren();
    for (const page of pages) {
      const holder = document.createElement('div');
      holder.className = 'bh-mount-a4';
      const svg = global.BrennholtSvg ? global.BrennholtSvg.parse(page).documentElement : null;
      if (svg) holder.append(document.importNode(svg, true));
      host.append(holder);
    }
  }

  function reformat() {
    const pages = global.BrennholtMountingProduction?.reformat?.() ?? [];
    if ($('bhMountPages')?.childElementCount) showPages(pages);
  }

  // The cutting view lies over the editor, which keeps its size and state underneath.
  function view(productionShown) {
    const production = $('bhMountProduction');
    if (!production) return;
    production.hidden = !productionShown;
    $('bhMountEditorFrame').style.visibility = productionShown ? 'hidden' : '';
    $('bhMountGeometryView').setAttribute('aria-pressed', String(!productionShown));
    $('bhMountStockView').setAttribute('aria-pressed', String(productionShown));
  }

  // The head's output scope; without a frame only the letters can go out, and the first result
  // with a frame switches to letters and frame.
  function syncScope(frame) {
    const select = $('bhMountOutputScope');
    if (!select) return;
    for (const option of select.options) option.disabled = !frame && option.value !== 'letters';
    if (!frame) select.value = 'letters';
    else if (!state.hadFrame) select.value = 'assembly';
    state.hadFrame = frame;
  }

  const scope = () => $('bhMountOutputScope')?.value ?? 'letters';

  // Buttons follow the editor and the workbench: nothing goes out while anything else runs.
  function controls() {
    const workbenchBusy =
      (typeof bhPreparedOutputBusy !== 'undefined' && bhPreparedOutputBusy) || global.bhAnySolverBusy?.() === true || global.bhCorelTransferBusy?.() === true || global.bhMountGenerating?.() === true;
    const off = !ready() || !source() || workbenchBusy;
    const snap = off ? null : snapshot();
    const frame = Boolean(snap?.result?.frame?.members?.length);
    const holes = Boolean(snap?.result?.holes?.length) && snap?.values?.enabled !== false;
    const disable = (id, value) => {
      const element = $(id);
      if (element) element.disabled = value;
    };
    for (const id of ['bhMountSend', 'bhMountMenuBtn', 'bhMountNewCorel', 'bhMountSvg', 'bhMountOutputScope']) disable(id, off);
    for (const id of ['bhMountPack', 'bhMountPrint', 'bhMountStockCsv', 'bhMountStockView']) disable(id, off || !frame);
    disable('bhMountToNesting', off || !holes);
    if (!off) syncScope(frame);
  }

  function setMenu(open) {
    const menu = $('bhMountMenu');
    if (menu) menu.hidden = !open;
    $('bhMountMenuBtn')?.setAttribute('aria-expanded', open ? 'true' : 'false');
  }

  // --- Tab ---------------------------------------------------------------------------------

  const PANEL = `
<div id="bhMountHead" class="bh-mount-head"><b id="bhMountEditorTitle"></b>
  <span class="bh-mount-views" role="group">
    <button type="button" id="bhMountGeometryView" aria-pressed="true">Рама й отвори</button><button type="button" id="bhMountStockView" aria-pressed="false">Порізка / А4</button>
  </span>
  <button type="button" id="bhMountToNesting">Букви з отворами → нестінг</button>
  <select id="bhMountOutputScope" title="Що виводити" aria-label="Що виводити">${SCOPES.map(([value, text]) => `<option value="${value}">${text}</option>`).join('')}</select>
  <span class="bh-mount-send"><button type="button" id="bhMountSend" class="primary">ВИВІД У COREL</button><button type="button" id="bhMountMenuBtn" aria-expanded="false" title="Варіанти виводу" aria-label="Варіанти виводу">▾</button>
    <span id="bhMountMenu" role="menu" hidden><button type="button" id="bhMountNewCorel">Новий Corel</button><button type="button" id="bhMountSvg">Експорт SVG</button></span></span>
</div>
<div id="bhMountStatus" role="status"></div>
<div id="bhMountBody">
  <iframe id="bhMountEditorFrame" title="Рама та отвори"></iframe>
  <section id="bhMountProduction" hidden>
    <div class="bh-mount-stock">
      <label>Довжина хлиста, мм <input id="bhMountStock" type="number" min="100" max="10000000" step="1"></label>
      <label>Пропил, мм <input id="bhMountKerf" type="number" min="0" max="1000" step="0.1"></label>
      <label>Запас на торці, мм <input id="bhMountTrim" type="number" min="0" max="1000" step="0.5"></label>
      <label>Зберігати залишок від, мм <input id="bhMountMinRemnant" type="number" min="0" max="10000000" step="1"></label>
      <label class="bh-mount-remnants">Наявні залишки, мм <input id="bhMountRemnants" type="text" placeholder="2400, 1800"></label>
    </div>
    <div class="bh-mount-actions">
      <button type="button" id="bhMountPack" class="primary">Перерахувати порізку</button>
      <button type="button" id="bhMountPrint">Друк А4 / PDF</button>
      <button type="button" id="bhMountStockCsv">Карта CSV</button>
    </div>
    <div id="bhMountPages"></div>
  </section>
</div>`;
  const STYLE = `
#bhMountPanel { position: fixed; left: 0; width: 100%; top: 56px; height: calc(100vh - 56px); z-index: 7; background: #101318; color: #dfe5ec; display: flex; flex-direction: column; }
#bhMountPanel[hidden] { display: none; }
#bhMountPanel .bh-mount-head { display: flex; flex-wrap: wrap; align-items: center; gap: 8px 10px; padding: 8px 16px; border-bottom: 1px solid #263140; }
#bhMountPanel .bh-mount-head > * { flex: none; margin: 0; }
#bhMountEditorTitle { max-width: 32ch; overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
#bhMountPanel .bh-mount-views { display: inline-flex; }
#bhMountPanel .bh-mount-views button { border-radius: 0; }
#bhMountPanel .bh-mount-views button:first-child { border-radius: 9px 0 0 9px; }
#bhMountPanel .bh-mount-views button:last-child { border-radius: 0 9px 9px 0; margin-left: -1px; }
#bhMountPanel .bh-mount-views button[aria-pressed="true"] { border-color: #c87527; background: #2b2118; }
#bhMountPanel #bhMountOutputScope { width: auto; min-width: 12em; }
#bhMountPanel .bh-mount-send { position: relative; display: inline-flex; gap: 2px; margin-left: auto; }
#bhMountPanel .mount-unit-select { display: inline-flex; align-items: center; gap: 6px; }
#bhMountPanel .mount-unit-select select { width: auto; }
#bhMountMenu { position: absolute; right: 0; top: 100%; margin-top: 4px; z-index: 8; display: grid; gap: 4px; padding: 6px; min-width: 180px; background: #1d2127; border: 1px solid rgba(255,255,255,.14); border-radius: 8px; }
#bhMountMenu[hidden] { display: none; }
#bhMountStatus { padding: 4px 16px; min-height: 1.6em; }
#bhMountStatus[data-kind="bad"] { color: #ff8a80; }
#bhMountBody { position: relative; flex: 1; min-height: 0; }
#bhMountEditorFrame { display: block; width: 100%; height: 100%; border: 0; }
#bhMountProduction { position: absolute; inset: 0; z-index: 1; display: flex; flex-direction: column; gap: 10px; padding: 10px 16px 0; background: #101318; }
#bhMountProduction[hidden] { display: none; }
#bhMountPanel .bh-mount-stock { display: flex; flex-wrap: wrap; align-items: flex-end; gap: 8px 14px; }
#bhMountPanel .bh-mount-stock label { display: flex; flex-direction: column; gap: 4px; font-size: 12px; color: #aeb9c6; }
#bhMountPanel .bh-mount-stock input { width: 9.5em; }
#bhMountPanel .bh-mount-stock .bh-mount-remnants input { width: 18em; }
#bhMountPanel .mount-unit-note { align-self: center; color: #aeb9c6; }
#bhMountPanel .mount-unit-invalid { border-color: #ff6b7a; }
#bhMountPanel .bh-mount-actions { display: flex; flex-wrap: wrap; gap: 8px; }
#bhMountPages { flex: 1; min-height: 0; overflow: auto; display: flex; flex-direction: column; align-items: center; gap: 16px; padding: 12px 0 32px; }
#bhMountPages:empty { display: none; }
.bh-mount-a4 { width: min(297mm, 100%); flex: none; }
.bh-mount-a4 svg { display: block; width: 100%; height: auto; background: #fff; box-shadow: 0 4px 18px #0009; }
`;

  function install() {
    if ($('bhMountPanel')) return;
    const style = document.createElement('style');
    style.textContent = STYLE;
    document.head.append(style);
    const panel = document.createElement('div');
    panel.id = 'bhMountPanel';
    panel.hidden = true;
    // The mounting layers translate this panel; the workbench's own dictionary keeps out.
    panel.setAttribute('translate', 'no');
    panel.innerHTML = PANEL;
    document.body.append(panel);
    fillStockFields(null);
    for (const [id] of STOCK_FIELDS) {
      $(id).addEventListener('input', () => {
        showPages([]);
        status(TEXT.changed);
      });
    }
    $('bhMountGeometryView').addEventListener('click', () => view(false));
    $('bhMountStockView').addEventListener('click', () => production(false));
    $('bhMountSend').addEventListener('click', () => global.BrennholtAPI.mounting.send('active'));
    $('bhMountNewCorel').addEventListener('click', () => global.BrennholtAPI.mounting.send('new'));
    $('bhMountSvg').addEventListener('click', () => global.BrennholtAPI.mounting.send('svg'));
    $('bhMountToNesting').addEventListener('click', () => global.BrennholtAPI.mounting.toNesting());
    $('bhMountMenuBtn').addEventListener('click', () => setMenu($('bhMountMenu').hidden));
    document.addEventListener('click', (event) => {
      if (!event.target?.closest?.('.bh-mount-send')) setMenu(false);
    });
    global.addEventListener('resize', position);
    $('bhMountPack').addEventListener('click', () => production(false));
    $('bhMountPrint').addEventListener('click', () => production(true));
    $('bhMountStockCsv').addEventListener('click', csv);
    global.BrennholtMountingI18n.setLanguage(language());
    global.BrennholtMountingI18n.bind(panel);
    global.BrennholtMountingUnits.start();
    setInterval(controls, 500);
  }

  // The panel starts below the workbench's header, whose height follows its wrapped tabs.
  function position() {
    const panel = $('bhMountPanel');
    if (!panel || panel.hidden) return;
    const height = Math.round(document.querySelector('header.top')?.getBoundingClientRect().height || 56);
    panel.style.top = `${height}px`;
    panel.style.height = `calc(100vh - ${height}px)`;
  }

  // Shows the tab for the selected source. The design of the source shown before is kept first;
  // the cutting fields take the new source's settings only when the source changes, and the A4
  // pages of the cutting view go whenever the source or its geometry changed.
  async function enter() {
    install();
    $('bhMountPanel').hidden = false;
    position();
    const selected = selectedSource();
    if (!mountable(selected)) {
      keepShown();
      clear();
      status(TEXT.pick);
      return;
    }
    const letters = global.BrennholtMountingLetters;
    const changed = state.shown?.id !== selected.id;
    if (changed) keepShown();
    if (changed || state.shown?.key !== letters.geometryKey(selected)) {
      showPages([]);
      view(false);
    }
    let desktopInput;
    try {
      desktopInput = input(letters.parts(selected), displayName(selected), letters.geometryKey(selected));
    } catch (error) {
      clear();
      status(failure(error), 'bad');
      return;
    }
    if (changed) fillStockFields(selected.mounting?.stockSettings);
    const m = { ...HOLE_DEFAULTS, ...(selected.mounting ?? {}) };
    await open(desktopInput, { enabled: Boolean(m.enabled), diameterMm: m.diameterMm, stepMm: m.stepMm, edgeMm: m.edgeMm, density: m.density, editor: m.editor }, language(), selected.id);
  }

  // The source shown before, when it still exists unchanged and the editor holds its design.
  function keepShown() {
    const previous = source();
    if (!previous || !ready() || global.BrennholtMountingLetters.geometryKey(previous) !== state.shown.key) return;
    try {
      store();
    } catch (error) {
      status(failure(error), 'bad');
    }
  }

  // Keeps the editor's design with its source: the result in source coordinates, checked, with
  // the mounting key it was made under.
  function store() {
    const stored = source();
    if (!ready()) throw new Error(translate(TEXT.busy));
    if (!stored || global.BrennholtMountingLetters.geometryKey(stored) !== state.shown.key) throw new Error(translate(TEXT.changedLayout));
    const snap = snapshot();
    const checked = result(snap, state.input);
    const { result: _result, ...editor } = snap;
    stored.mounting = { ...(stored.mounting ?? {}), enabled: Boolean(snap.values.enabled), diameterMm: snap.values.diameter, edgeMm: snap.values.edge, stepMm: snap.stepMm, density: 100, editor, error: null };
    stored.mounting.generated = { ...checked, key: global.bhMountKey(stored) };
    global.bhScheduleSave?.();
    return stored.mounting;
  }

  // The design is kept when the tab is left, if the editor has one.
  function leave() {
    const panel = $('bhMountPanel');
    if (panel) panel.hidden = true;
    setMenu(false);
    if (!source() || !ready()) return;
    try {
      store();
    } catch (error) {
      status(failure(error), 'bad');
    }
  }

  function setLanguage(language) {
    global.BrennholtMountingI18n.setLanguage(language);
    $('bhMountEditorFrame')?.contentWindow?.postMessage({ type: 'BRENNHOLT_MOUNTING_LANGUAGE', language }, global.location.origin);
  }

  global.BrennholtMountingWorkspace = Object.freeze({
    open,
    generate,
    clear,
    view,
    ready,
    setLanguage,
    snapshot,
    owner: () => (state.shown ? { sourceId: state.shown.id, inputKey: state.shown.key } : null),
    input,
    result,
    frameSvg,
    download,
    enter,
    leave,
    reformat,
    production,
    store,
    source,
    scope,
    controls,
    closeMenu: () => setMenu(false),
    message: (text, kind = '') => status(text, kind),
    TEXT,
  });
})(window);
