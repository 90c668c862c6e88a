// Workbench page code: the algorithm "Rectangular parts". `PackingEngineAdapter` wraps the
// native rectangle command with a job id and a cancel path; `BrennholtRectangles` builds the
// rectangle job from the part workspace (each part's outer rectangle, and every source contour
// riding along untouched), has the native side prepare and solve it, draws each sheet by
// wrapping the source nodes of every part in its placement matrix, and publishes the combined
// drawing for export while its inputs are unchanged.

var __brennholtRectangleExportSvg = null;
var __brennholtRectangleSheets = null;

(function installRectangles(global) {
  'use strict';

  const OWNER = 'rectangles:sheets';
  const STOP_RESEND_MS = 100;
  const BIG_RECT = 10000000;
  const FLATTEN_MM = 0.0005;
  const DEFAULT_SECONDS = 5;
  const DEFAULT_OBJECTIVE = 'bin-packing-with-leftovers';

  const LABELS = {
    option: { uk: 'Прямокутні деталі', en: 'Rectangular parts' },
    rectTimeLabel: { uk: 'Час пошуку, с', en: 'Search time, s' },
    rectObjectiveLabel: { uk: 'Критерій залишку', en: 'Remnant objective' },
    'bin-packing': { uk: 'Мінімум листів', en: 'Fewest sheets' },
    'bin-packing-with-leftovers': { uk: 'Площа залишку', en: 'Leftover area' },
    'bin-packing-with-leftovers-x': { uk: 'Ширина останнього листа', en: 'Last sheet width' },
    rectNote: {
      uk: 'Криві деталі розкладаються за прямокутними габаритами. Початкові контури й отвори зберігаються; вкладення в отвори не використовується.',
      en: 'Curved parts are packed by their bounding rectangles. Original contours and holes are preserved; nesting inside holes is not used.',
    },
  };
  const TEXTS = {
    oneOuter: { uk: 'Потрібен один зовнішній прямокутник на деталь.', en: 'Each part must have one outer rectangle.' },
    selectSheet: { uk: 'Оберіть прямокутний лист.', en: 'Select a rectangular sheet.' },
    preparing: { uk: 'Прямокутники · підготовка…', en: 'Rectangles · preparing…' },
    searching: { uk: 'Прямокутники · пошук…', en: 'Rectangles · searching…' },
    done: { uk: 'Прямокутники · готово', en: 'Rectangles · done' },
    changed: { uk: 'Вхідні дані змінилися. Запустіть повторно.', en: 'Input changed. Run again.' },
    unplaced: {
      uk: 'Рушій не встиг розмістити всі деталі. Збільште час пошуку. Нерозміщених: ',
      en: 'The engine did not finish placing all parts. Increase the search time. Unplaced: ',
    },
    stopped: { uk: 'Зупинено', en: 'Stopped' },
    sheet: { uk: 'ЛИСТ', en: 'SHEET' },
  };
  // Native texts a user reads in the page's language; every other text shows as it came.
  const NATIVE_TEXTS = {
    'Outer contour is not rectangular': { uk: 'Зовнішній контур не прямокутний. Оберіть інший алгоритм.', en: 'The outer contour is not rectangular. Choose another algorithm.' },
    'Rectangle rotation is incompatible with selected source axis': { uk: 'Поворот прямокутника не сумісний із вибраною віссю.', en: 'Rectangle rotation is incompatible with the selected axis.' },
    'Original geometry exceeds reserved rectangle': { uk: 'Вміст виходить за зарезервований прямокутник. Перевірте рамку.', en: 'The contents exceed the reserved rectangle. Check the frame.' },
    'Invalid working sheet': { uk: 'Некоректний розмір листа або край.', en: 'Invalid sheet size or edge margin.' },
  };

  const byId = (id) => document.getElementById(id);
  const english = () => byId('uiLanguage')?.value === 'en';
  const say = (texts) => (english() ? texts.en : texts.uk);
  const textError = (texts) => global.bhTextError(texts);
  const upmOf = () => (Number(global.meta?.upm) > 0 ? Number(global.meta.upm) : 1);
  const field = (id) => Number(byId(id)?.value);

  // --- the native call ----------------------------------------------------------------------

  let callCounter = 0;

  function nativeCall(request, onProgress) {
    const invoke = global.__BRENNHOLT__?.core?.invoke;
    if (typeof invoke !== 'function') return { promise: Promise.reject(new Error('Native rectangle engine requires Brennholt')), cancel() {} };
    const jobId = `rect-${Date.now()}-${++callCounter}`;
    let cancelled = false;
    let finished = false;
    let resend = null;
    const sendStop = () => invoke('native_fullnest_stop', { jobId }).catch(() => undefined);
    const cancel = () => {
      if (cancelled) return;
      cancelled = true;
      if (finished) return;
      sendStop();
      resend = setInterval(() => {
        if (!finished) sendStop();
      }, STOP_RESEND_MS);
    };
    const handle = { postMessage: cancel, terminate: cancel };
    const handles = (global.fsWorkersActive ??= []);
    handles.push(handle);
    // The page's stops cancel the fast-estimate job family; a rectangle job is one of it.
    const family = global.bhJobFamily?.('fast');
    family?.add(cancel);
    const settle = () => {
      finished = true;
      if (resend !== null) clearInterval(resend);
      const at = handles.indexOf(handle);
      if (at >= 0) handles.splice(at, 1);
      family?.delete(cancel);
    };
    const promise = (async () => {
      try {
        onProgress?.();
        const answer = await invoke('native_rectangle', { jobId, request });
        if (cancelled || global.fsStopRequested === true) throw new Error('stopped');
        if (!answer || typeof answer !== 'object') throw new Error('Invalid native rectangle reply');
        return answer;
      } catch (error) {
        if (cancelled || global.fsStopRequested === true) throw new Error('stopped');
        throw error instanceof Error ? error : new Error(String(error?.message ?? error));
      } finally {
        settle();
      }
    })();
    return { promise, cancel };
  }

  const PackingEngineAdapter = Object.freeze({
    prepare(job) {
      return nativeCall({ action: 'prepare', job }).promise;
    },
    solvePacket(packet, seconds, options = {}) {
      const wanted = Number(seconds);
      return nativeCall(
        {
          action: 'solve',
          job: packet.nativeJob,
          seconds: Number.isFinite(wanted) && wanted !== 0 ? wanted : DEFAULT_SECONDS,
          objective: options.objective || DEFAULT_OBJECTIVE,
        },
        options.onProgress,
      );
    },
  });

  // --- the job ------------------------------------------------------------------------------

  // Browser bounds [x, y, width, height] of copies of the nodes, in drawing units.
  function measuredBounds(nodes) {
    const host = document.createElementNS(BH_SVG_NS, 'svg');
    host.setAttribute('style', 'position:absolute;left:-100000px;top:-100000px;width:10px;height:10px;visibility:hidden');
    const group = document.createElementNS(BH_SVG_NS, 'g');
    for (const node of nodes) group.append(document.importNode(node, true));
    host.append(group);
    document.body.append(host);
    try {
      const box = group.getBBox();
      return [box.x, box.y, box.width, box.height];
    } finally {
      host.remove();
    }
  }

  const matrixOf = (node) => global.__velmoraSvgTransformMatrix(node.getAttribute('transform'));
  const matrixArray = (m) => [m.a, m.b, m.c, m.d, m.e, m.f];

  // A node's polygon in its own units, flattened so that the error after its transform is
  // 0.0005 mm whatever the drawing's units.
  function nodePoints(node, upm) {
    const m = matrixOf(node);
    const scale = Math.max(Math.abs(m.a), Math.abs(m.b), Math.abs(m.c), Math.abs(m.d));
    if (!(scale > 0) || !Number.isFinite(scale)) throw new Error('Invalid rectangle source transform');
    const [a, b, c, d] = [m.a / scale, m.b / scale, m.c / scale, m.d / scale];
    const q = a * a + b * b + c * c + d * d;
    const det = a * d - b * c;
    const stretch = scale * Math.sqrt((q + Math.sqrt(Math.max(0, q * q - 4 * det * det))) / 2);
    global.SvgParser.config({ tolerance: (FLATTEN_MM * upm) / stretch });
    return global.SvgParser.polygonify(node).map((p) => ({ x: p.x, y: p.y }));
  }

  // The renderer clips very large rect elements: such a display copy becomes the same path.
  function displayCopy(node, hole) {
    let copy = document.importNode(node, true);
    if (bhLocalName(node) === 'rect' && !node.hasAttribute('rx') && !node.hasAttribute('ry')) {
      const [x, y, w, h] = ['x', 'y', 'width', 'height'].map((name) => Number(node.getAttribute(name) ?? 0));
      if ([x, y, w, h].every(Number.isFinite) && w > 0 && h > 0 && [x, y, w, h].some((v) => Math.abs(v) >= BIG_RECT)) {
        const path = document.createElementNS(BH_SVG_NS, 'path');
        for (const attribute of node.attributes) if (!['x', 'y', 'width', 'height'].includes(attribute.name)) path.setAttribute(attribute.name, attribute.value);
        path.setAttribute('d', `M${x} ${y}h${w}v${h}h${-w}z`);
        copy = path;
      }
    }
    copy.setAttribute('fill', hole ? '#fff' : '#292827');
    copy.setAttribute('stroke', 'none');
    copy.style?.removeProperty?.('fill');
    copy.style?.removeProperty?.('stroke');
    return copy;
  }

  function partFromGroup(group, index, upm) {
    const archive = global.sourceArchive;
    const physical = archive.physicalParts?.[index] ?? {};
    const grouped = group.hasAttribute('data-brennholt-group-proxy');
    if (grouped && !(physical.previewNodes?.length > 0 && physical.sourceIndices?.length > 0)) throw new Error('Grouped rectangle source mapping unavailable');
    const children = [...group.children];
    const solids = children.filter((node) => node.getAttribute('data-velmora-solid') === '1');
    const roots = solids.filter((node) => node.getAttribute('data-velmora-contour-depth') === '0');
    let outer;
    if (roots.length === 1) outer = roots[0];
    else if (roots.length === 0 && solids.length === 1) outer = solids[0];
    else throw textError(TEXTS.oneOuter);

    const indices = Array.isArray(physical.sourceIndices) ? physical.sourceIndices : [];
    const sourceNodes =
      indices.length > 0
        ? indices.map((i) => archive.items[i]?.node).filter((node) => node && node.getAttribute('data-brennholt-plotter-frame') !== '1')
        : children;
    const order = (node) => node.getAttribute('data-brennholt-source-order');
    const workspaceByOrder = new Map(children.map((node) => [order(node), node]));
    const isHole = (node) => workspaceByOrder.get(order(node))?.getAttribute('data-velmora-hole') === '1';
    if (grouped && !physical.previewFrame) {
      const [x, y, width, height] = measuredBounds(sourceNodes);
      outer = document.createElementNS(BH_SVG_NS, 'rect');
      for (const [name, value] of Object.entries({ x, y, width, height })) outer.setAttribute(name, String(value));
    } else if (!grouped) {
      outer = sourceNodes.find((node) => order(node) !== null && order(node) === order(outer)) ?? outer;
    }

    let display;
    if (grouped) {
      display = group.cloneNode(false);
      display.setAttribute('data-brennholt-group-preview', '1');
      for (const node of sourceNodes) display.append(displayCopy(node, isHole(node)));
      const frame = displayCopy(physical.previewFrame ?? outer, false);
      frame.setAttribute('data-brennholt-group-preview-frame', physical.previewFrameCut ? 'cut' : 'virtual');
      display.append(frame);
    } else {
      display = document.createElementNS(BH_SVG_NS, 'g');
      const position = (node) => {
        const at = children.findIndex((child) => order(child) === order(node));
        return at < 0 ? Infinity : at;
      };
      for (const node of [...sourceNodes].sort((x, y) => position(x) - position(y))) display.append(displayCopy(node, isHole(node)));
    }

    const first = sourceNodes[0];
    const attribute = (name) => first?.getAttribute(name) ?? '';
    return {
      record: {
        index,
        sourceId: attribute('data-brennholt-source-id'),
        copyIndex: attribute('data-brennholt-copy-index'),
        groupId: attribute('data-brennholt-placement-group'),
        sourceIndices: indices.length > 0 ? [...indices] : [index],
        outer: nodePoints(outer, upm),
        matrix: matrixArray(matrixOf(outer)),
        contours: sourceNodes.map((node) => ({ points: nodePoints(node, upm), matrix: matrixArray(matrixOf(node)), hole: isHole(node) })),
        bounds: measuredBounds([outer, ...sourceNodes]),
      },
      display,
    };
  }

  function sheetSettings() {
    return {
      sheetW: field('sheetW') > 0 ? field('sheetW') : 2050,
      sheetH: field('sheetH') > 0 ? field('sheetH') : 1525,
      margin: Number.isFinite(field('margin')) ? field('margin') : 0,
      gap: Number.isFinite(field('gap')) ? field('gap') : 0,
    };
  }

  function buildJob() {
    if (!global.sourceArchive?.mappingReady) throw new Error('Original source mapping unavailable');
    const upm = upmOf();
    const restore = () => global.SvgParser.config({ tolerance: (global.bhCurveToleranceMm?.() ?? 0.1) * upm });
    try {
      global.SvgParser.config({ tolerance: FLATTEN_MM * upm });
      const { workspace } = global.buildIndependentWorkspace();
      const groups = [...workspace.children].filter((node) => bhLocalName(node) === 'g');
      const built = groups.map((group, index) => partFromGroup(group, index, upm));
      const mode = global.__velmoraOrientationMode?.();
      const search = global.__velmoraRotationSearchMode?.();
      const job = {
        parts: built.map((part) => part.record),
        upm,
        ...sheetSettings(),
        allowedAngles: global.__velmoraOrientationConstraintAngles(),
        continuous: mode === 'free' && search === 'free',
      };
      return { job, displays: built.map((part) => part.display) };
    } finally {
      restore();
    }
  }

  async function prepare() {
    const { job, displays } = buildJob();
    const answer = await PackingEngineAdapter.prepare(job);
    if (!Array.isArray(answer?.registry)) throw new Error('Invalid native rectangle reply');
    answer.registry.forEach((entry, i) => {
      entry.group = displays[entry.index ?? i] ?? null;
    });
    return { ...answer, nativeJob: job };
  }

  // --- drawings -----------------------------------------------------------------------------

  function svgNode(name, attributes) {
    const element = document.createElementNS(BH_SVG_NS, name);
    for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, String(value));
    return element;
  }

  function sheetSvg(sheet, registry) {
    const u = upmOf();
    const { sheetW, sheetH, margin } = sheetSettings();
    const svg = svgNode('svg', { xmlns: BH_SVG_NS, viewBox: `0 0 ${sheetW * u} ${sheetH * u}`, width: `${sheetW}mm`, height: `${sheetH}mm` });
    svg.append(
      svgNode('rect', { x: 0, y: 0, width: sheetW * u, height: sheetH * u, fill: '#ffffff', stroke: '#94a3b8', 'vector-effect': 'non-scaling-stroke', 'data-brennholt-sheet-outline': '1' }),
      svgNode('rect', {
        x: margin * u,
        y: margin * u,
        width: (sheetW - 2 * margin) * u,
        height: (sheetH - 2 * margin) * u,
        fill: '#edf2f7',
        stroke: '#ff6b6b',
        'stroke-width': 1.5,
        'stroke-dasharray': '8 5',
        'vector-effect': 'non-scaling-stroke',
        'data-brennholt-sheet-margin': '1',
      }),
    );
    for (const placement of sheet.plan?.placed ?? []) {
      const entry = registry[sheet.itemIndexMap?.[placement.itemIndex]];
      const m = placement.matrix;
      if (!entry || entry.instanceId !== placement.instanceId || !Array.isArray(m) || m.length !== 6 || !m.every(Number.isFinite) || !entry.group) {
        throw new Error('Invalid native rectangle geometry binding');
      }
      const index = String(entry.index);
      const group = svgNode('g', {
        transform: `matrix(${m.join(' ')})`,
        'data-brennholt-rectangle-instance': entry.instanceId,
        'data-tivver-item': index,
        'data-velmora-root-index': index,
        'data-velmora-direct-source-index': index,
        'data-velmora-source-order': index,
        'data-velmora-x-mm': margin + placement.x * 0.01,
        'data-velmora-y-mm': margin + placement.y * 0.01,
      });
      group.append(entry.group.cloneNode(true));
      svg.append(group);
    }
    return svg;
  }

  // --- the run ------------------------------------------------------------------------------

  let generation = 0;
  let last = null; // {stamp}

  function inputStamp() {
    const value = (id) => byId(id)?.value ?? '';
    return JSON.stringify([
      global.sourceText ?? '',
      upmOf(),
      value('sheetW'),
      value('sheetH'),
      value('margin'),
      value('gap'),
      value('partOrientation'),
      value('rotationSearch'),
      value('fixedAxisAngle'),
      Boolean(byId('orientation180')?.checked),
    ]);
  }

  function isCurrent() {
    return last !== null && last.stamp === inputStamp();
  }

  // A stage of the run: the progress bar and the status line say it together.
  function progress(value, texts, kind = '') {
    try {
      global.__bhSetResultProgress?.(value, say(texts), false, OWNER);
    } catch (error) {
      console.warn('[Brennholt] rectangle progress skipped', error);
    }
    global.safeStatus?.(texts, kind);
  }

  function resultLine(texts) {
    try {
      global.__bhSetResultLine?.(texts, OWNER);
    } catch (error) {
      console.warn('[Brennholt] rectangle result line skipped', error);
    }
  }

  function setExport(enabled) {
    const button = byId('export');
    if (button) button.disabled = !enabled;
  }

  function translated(message) {
    return NATIVE_TEXTS[message] ?? { uk: message, en: message };
  }

  async function run() {
    const busy = ['running', 'tivverRunning', 'fsRunning', 'tcRunning', 'irRunning'].some((flag) => global[flag] === true);
    if (busy || global.__brennholtSourceReady !== true) return;
    global.fsRunning = true;
    global.fsStopRequested = false;
    last = null;
    __brennholtRectangleExportSvg = null;
    __brennholtRectangleSheets = null;
    setExport(false);
    const stamp = inputStamp();
    const mine = ++generation;
    global.__fsUpdateButtons?.();
    try {
      if ((byId('sheetMode')?.value || 'sheets') !== 'sheets') throw textError(TEXTS.selectSheet);
      global.__bhClearUnplacedResult?.();
      byId('fsViewer')?.replaceChildren();
      progress(0, TEXTS.preparing);
      const packet = await prepare();
      if (global.fsStopRequested === true) throw new Error('stopped');
      const solve = PackingEngineAdapter.solvePacket(packet, byId('rectTime')?.value, {
        objective: byId('rectObjective')?.value,
        onProgress: () => progress(20, TEXTS.searching),
      });
      const answer = await solve.promise;
      if (mine !== generation) return;
      if (global.fsStopRequested === true || answer.solver?.stopped === true) throw new Error('stopped');
      if (inputStamp() !== stamp) throw textError(TEXTS.changed);
      const unplaced = Array.isArray(answer.unplaced) ? answer.unplaced.length : 0;
      if (unplaced > 0) throw textError({ uk: `${TEXTS.unplaced.uk}${unplaced}`, en: `${TEXTS.unplaced.en}${unplaced}` });
      const sheets = (answer.sheets ?? []).map((sheet) => {
        const placed = sheet.plan?.placed ?? [];
        return {
          svg: sheetSvg(sheet, packet.registry),
          count: placed.length,
          usedW: Number(sheet.plan?.usedW) * 0.01,
          usedH: Math.max(0, ...placed.map((p) => p.y + p.h)) * 0.01,
        };
      });
      global.__velmoraShowMultiSheetSvgs('fsViewer', sheets, 'sheet');
      const { sheetW, sheetH } = sheetSettings();
      const combined = global.__fsBuildCombinedExportSvg(sheets, { widthMm: sheetW, heightMm: sheetH });
      const audit = global.__velmoraBuildOriginalExportSvg(combined, 'original');
      if (!audit?.check?.ok) throw new Error(`Original geometry audit failed: ${JSON.stringify(audit?.check ?? null)}`);
      last = { stamp };
      __brennholtRectangleExportSvg = combined;
      __brennholtRectangleSheets = sheets;
      setExport(true);
      global.__bhSetResultProgress?.(100, say(TEXTS.done), false, OWNER);
      const parts = packet.nativeJob.parts.length;
      resultLine({ uk: `${sheets.length} лист(и) · ${parts}/${parts} деталей`, en: `${sheets.length} sheet(s) · ${parts}/${parts} parts` });
      global.safeStatus?.(
        { uk: `ПРЯМОКУТНИКИ · ${parts} деталей · ${sheets.length} лист(и)`, en: `RECTANGLES · ${parts} parts · ${sheets.length} sheet(s)` },
        'good',
      );
    } catch (error) {
      if (mine !== generation) return;
      last = null;
      __brennholtRectangleExportSvg = null;
      __brennholtRectangleSheets = null;
      setExport(false);
      const message = String(error?.message ?? error);
      const texts = message === 'stopped' ? TEXTS.stopped : error?.texts ?? translated(message);
      progress(0, texts, 'bad');
      resultLine(texts);
    } finally {
      if (mine === generation) {
        global.fsWorkersActive = [];
        global.fsRunning = false;
        global.__fsUpdateButtons?.();
        global.dispatchEvent(new CustomEvent('brennholt:solver-idle'));
      }
    }
  }

  function applyLabels() {
    const language = english() ? 'en' : 'uk';
    const option = byId('solverMode')?.querySelector('option[value="rectangles"]');
    if (option) option.textContent = LABELS.option[language];
    for (const id of ['rectTimeLabel', 'rectObjectiveLabel', 'rectNote']) {
      const element = byId(id);
      if (element) element.textContent = LABELS[id][language];
    }
    for (const option of byId('rectObjective')?.options ?? []) if (LABELS[option.value]) option.textContent = LABELS[option.value][language];
  }

  function install() {
    applyLabels();
    byId('uiLanguage')?.addEventListener('change', () => setTimeout(applyLabels, 0));
    const button = byId('rectRun');
    if (button && button.dataset.bhRectangles !== '1') {
      button.dataset.bhRectangles = '1';
      button.addEventListener('click', () => global.BrennholtRectangles.run());
    }
  }

  global.PackingEngineAdapter = PackingEngineAdapter;
  global.BrennholtRectangles = Object.freeze({ prepare, sheetSvg, run, isCurrent });

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', install, { once: true });
  else install();
})(window);

// The production resolver takes the rectangle drawing only while its inputs are unchanged.
function bhRectangleResultIsCurrent() {
  return window.BrennholtRectangles.isCurrent();
}
