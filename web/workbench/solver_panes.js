// Workbench core: the solver panes of card 4 (each solver's own settings), and the mirrored
// engine views that copy the chosen engine's drawing into the result view. The result view
// belongs to the chosen container and solver: switching to another pair keeps the drawing of
// the pair left and shows the drawing of the pair chosen (or nothing, when it has none), until
// the results are invalidated (window event `brennholt:results-invalidated`).
// Publishes `buildSettings`, `syncPane`, `mirrorViewer` and `syncSelect` on the window.
(function installSolverPanes() {
  'use strict';

  const PANES = {
    tivver: 'solverSettingsTivver',
    fullnest: 'solverSettingsFull',
    pattern: 'solverSettingsPattern',
    rectangles: 'solverSettingsRectangles',
  };
  const TIVVER_TIMES = [
    ['15', '15 с · швидко'],
    ['30', '30 с · нормально'],
    ['60', '60 с · якісніше'],
    ['120', '120 с · глибоко'],
  ];
  // Each engine view is mirrored only while the container and solver are its own.
  const MIRRORED_VIEWS = {
    fsViewer: (container, solver) => container === 'sheets' && (solver === 'fullnest' || solver === 'rectangles'),
    tcViewer: (container, solver) => container === 'sheets' && solver === 'pattern',
    irSvgViewer: (container, solver) => container === 'irregular' && solver === 'fullnest',
  };
  const HIDDEN_PANEL_CONTROLS = ['fsRun', 'fsStop', 'tcRun', 'tcStop', 'irDisplayCard'];

  const byId = (id) => document.getElementById(id);
  const containerKind = () => byId('sheetMode')?.value || 'sheets';
  const solverKind = () => byId('solverMode')?.value || 'tivver';
  const pairKey = () => `${solverKind()}:${containerKind()}`;

  // Pair "{solver}:{container}" → the result view's nodes when that pair was left.
  const resultViews = new Map();
  let shownPair = null;

  function step(action) {
    try {
      action();
    } catch (error) {
      console.warn('[Brennholt] solver pane step skipped', error);
    }
  }

  // Binds a visible select to a hidden one both ways; the hidden one stays what engines read.
  function syncSelect(visible, hidden) {
    if (!visible || !hidden || visible.dataset.bhSyncedTo === hidden.id) return;
    visible.dataset.bhSyncedTo = hidden.id;
    visible.value = hidden.value;
    visible.addEventListener('change', () => {
      if (hidden.value === visible.value) return;
      hidden.value = visible.value;
      hidden.dispatchEvent(new Event('change', { bubbles: true }));
    });
    hidden.addEventListener('change', () => {
      if (visible.value !== hidden.value) visible.value = hidden.value;
    });
  }

  function labelledSelect(caption, id, options, wide) {
    const label = document.createElement('label');
    if (wide) label.className = 'wide';
    label.append(caption);
    const select = document.createElement('select');
    select.id = id;
    for (const [value, text] of options) select.add(new Option(text, value));
    label.append(select);
    return label;
  }

  function buildTivverPane(pane) {
    if (pane.dataset.bhReady === '1') return;
    pane.append(
      labelledSelect('Час пошуку', 'uiTivverTime', TIVVER_TIMES),
      labelledSelect('Паралельні запуски', 'uiTivverRuns', ['1', '2', '3', '4'].map((n) => [n, n])),
    );
    syncSelect(byId('uiTivverTime'), byId('tivverTime'));
    syncSelect(byId('uiTivverRuns'), byId('tivverRuns'));
    pane.dataset.bhReady = '1';
  }

  // The tile panel's own controls move into the pattern pane, so each setting has one control.
  function buildPatternPane(pane) {
    const moves = [
      ['tcPatternCount', false, false],
      ['tcPhaseGrid', false, false],
      ['tcFreeGrowth', true, true],
      ['tcGrowthWindow', true, false],
      ['tcUseCache', true, true],
    ];
    for (const [id, wide, check] of moves) {
      const label = byId(id)?.closest('label');
      if (!label || label.parentElement === pane) continue;
      label.classList.toggle('wide', wide);
      label.classList.toggle('check', check);
      pane.append(label);
    }
  }

  function buildSettings() {
    step(() => byId(PANES.tivver) && buildTivverPane(byId(PANES.tivver)));
    step(() => byId(PANES.pattern) && buildPatternPane(byId(PANES.pattern)));
  }

  function hasDrawing(value) {
    if (Array.isArray(value)) return value.length > 0;
    return typeof value === 'string' ? value.length > 0 : Boolean(value);
  }

  function exportDrawingExists(container, solver) {
    if (solver === 'fullnest' && container === 'irregular') return hasDrawing(window.__brennholtIrregularExportSvg);
    if (solver === 'rectangles') return hasDrawing(window.__brennholtRectangleExportSvg);
    if (solver === 'fullnest') return hasDrawing(window.__brennholtFullNestExportSvg);
    if (solver === 'pattern') return hasDrawing(window.__brennholtPatternExportSvg);
    return hasDrawing(window.tivverRenderedSvg) || hasDrawing(window.tivverSheets);
  }

  // The drawing of the pair now chosen: the one kept when it was left, else its engine view while
  // it holds a result of that pair, else nothing.
  function showPairResult(container, solver) {
    const target = byId('resultViewer');
    const key = pairKey();
    if (!target || shownPair === key) return;
    if (shownPair !== null && target.firstChild) resultViews.set(shownPair, [...target.childNodes]);
    else if (shownPair !== null) resultViews.delete(shownPair);
    shownPair = key;
    // The report follows the drawing: the chosen pair's result, or none.
    step(() => window.bhScheduleNestingReport?.(window.bhResolveProductionPreview?.() ?? null));
    const kept = resultViews.get(key);
    if (kept) {
      target.replaceChildren(...kept);
      return;
    }
    const view = Object.keys(MIRRORED_VIEWS).find((id) => MIRRORED_VIEWS[id](container, solver));
    if (view && exportDrawingExists(container, solver) && window.mirrorViewer(view)) return;
    target.replaceChildren();
  }

  function syncPane() {
    const container = containerKind();
    const solver = solverKind();
    step(() => showPairResult(container, solver));
    step(() => {
      const resLabel = byId('postRes')?.closest('label');
      if (resLabel) resLabel.hidden = solver === 'rectangles';
    });
    step(() => {
      for (const [kind, id] of Object.entries(PANES)) byId(id)?.classList.toggle('active', kind === solver);
    });
    step(() => {
      const exportButton = byId('export');
      if (exportButton) exportButton.disabled = !exportDrawingExists(container, solver);
    });
  }

  function mirrorViewer(id) {
    const source = byId(id);
    const target = byId('resultViewer');
    const ownPair = MIRRORED_VIEWS[id];
    if (!source || !target || !ownPair || !ownPair(containerKind(), solverKind())) return false;
    if (!source.firstElementChild) return false;
    target.replaceChildren(...[...source.childNodes].map((node) => node.cloneNode(true)));
    return true;
  }

  function insideSheetHeading(node) {
    const element = node.nodeType === Node.ELEMENT_NODE ? node : node.parentElement;
    return Boolean(element?.closest('[data-bh-sheet-heading]'));
  }

  // A language change relabels sheet headings only; copying then would reset the result
  // view's zoom and pan for nothing.
  function installMirroredViews() {
    for (const id of Object.keys(MIRRORED_VIEWS)) {
      step(() => {
        const view = byId(id);
        if (!view || view.dataset.bhMirrored === '1') return;
        view.dataset.bhMirrored = '1';
        new MutationObserver((mutations) => {
          if (mutations.every((mutation) => insideSheetHeading(mutation.target))) return;
          // A drawing kept for a pair this view serves is older than the engine's view now.
          for (const key of resultViews.keys()) {
            const [solver, container] = key.split(':');
            if (MIRRORED_VIEWS[id](container, solver)) resultViews.delete(key);
          }
          window.mirrorViewer(id);
        }).observe(view, { childList: true, subtree: true, attributes: true, characterData: true });
        window.mirrorViewer(id);
      });
    }
  }

  function hidePanelButtons() {
    for (const id of HIDDEN_PANEL_CONTROLS) {
      const element = byId(id);
      if (element) element.hidden = true;
    }
  }

  Object.assign(window, { buildSettings, syncPane, mirrorViewer, syncSelect });

  function start() {
    const sync = () => {
      step(() => window.buildSettings());
      step(() => window.syncPane());
    };
    byId('solverMode')?.addEventListener('change', sync);
    byId('sheetMode')?.addEventListener('change', sync);
    window.addEventListener('brennholt:results-invalidated', () => resultViews.clear());
    sync();
    step(installMirroredViews);
    step(hidePanelButtons);
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start, { once: true });
  else start();
})();
