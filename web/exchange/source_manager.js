// The source manager card: the list of sources with their switches and copies, the import of
// SVG and DXF files (picked or dropped, several at once), the summary line and the geometry
// alert. It is the first card of the side panel; the core's own single-file card is hidden.

const BH_SOURCE_FILE_TYPES = '.svg,.dxf,image/svg+xml,application/dxf';
const BH_SOURCE_MANAGER_STYLE = `
#bhSourceManager.drag { outline: 2px dashed var(--accent, #f6a04d); }
.bh-source-list { display: grid; gap: 6px; margin: 8px 0; }
.bh-source-row { display: grid; grid-template-columns: auto minmax(0, 1fr) auto; grid-template-areas: "switches name remove" "switches controls controls";
  gap: 4px 8px; padding: 6px 8px; border: 1px solid rgba(255, 255, 255, 0.14); border-radius: 8px; cursor: pointer; }
.bh-source-switches { grid-area: switches; display: flex; flex-direction: column; gap: 6px; }
.bh-source-name { grid-area: name; display: flex; flex-direction: column; min-width: 0; }
.bh-source-name b { overflow: hidden; text-overflow: ellipsis; white-space: nowrap; }
.bh-source-meta { font-size: 11px; opacity: 0.75; }
.bh-source-controls { grid-area: controls; display: flex; flex-wrap: wrap; gap: 4px 12px; align-items: center; font-size: 12px; }
.bh-source-controls label { display: inline-flex; align-items: center; gap: 4px; }
.bh-source-qty { width: 64px; }
.bh-source-delete { grid-area: remove; padding: 0 8px; }
.bh-source-row.active { border-color: var(--accent, #f6a04d); }
.bh-source-row.off { opacity: 0.6; }
.bh-source-row.bad { border-color: #ff3148; }
.bh-source-row.warned { border-color: #ff9d32; }
.bh-source-row.container { border-color: #3d8bff; border-width: 2px; }
#brennholtSourceGeometryAlert { font-size: 12px; display: grid; gap: 6px; }
#bhSourceImportErrors { font-size: 12px; display: grid; gap: 4px; color: #ff6b7d; }
#brennholtSourceGeometryAlert.bad { color: #ff6b7d; }
/* The line of a finished result spans the overview: the statistics and the input preview keep their row. */
.overview > #bhSourceContext { grid-column: 1 / -1; }
#brennholtSourceGeometryAlert.warn { color: #ffb35c; }
`;

const BH_SOURCE_MANAGER_TEXTS = {
  importFailed: { en: 'Import failed: ', uk: 'Не вдалося імпортувати: ' },
  savedGeometry: { en: ' · saved geometry', uk: ' · saved geometry' },
};

function bhSourceManagerText(key, language = bhLanguage) {
  const own = BH_SOURCE_MANAGER_TEXTS[key];
  return own ? own[language === 'en' ? 'en' : 'uk'] : bhT(key);
}

function bhElement(tag, properties = {}, children = []) {
  const element = document.createElement(tag);
  for (const [name, value] of Object.entries(properties)) {
    if (name === 'dataset') Object.assign(element.dataset, value);
    else if (name in element) element[name] = value;
    else element.setAttribute(name, value);
  }
  element.append(...children);
  return element;
}

// The failures of an import, one {uk, en} per file, shown in the page language and written
// again after a switch.
async function bhImportSourceFiles(files) {
  const notes = [];
  let added = 0;
  const note = (name, error) => {
    const texts = window.bhErrorTexts(error);
    return name ? { uk: `${name}: ${texts.uk}`, en: `${name}: ${texts.en}` } : texts;
  };
  for (const file of files) {
    try {
      if (/\.dxf$/i.test(file.name)) {
        if (await bhAddDxfSource(file, false)) added++;
      } else {
        bhAddSvgSource(file.name, await file.text(), false);
        added++;
      }
    } catch (error) {
      notes.push(note(file.name, error));
      window.__bhDebugLog?.('bad', `SVG/DXF IMPORT · ${window.bhPageText(notes.at(-1))}`);
    }
  }
  if (added > 0) {
    try {
      window.bhShowAllSelected();
    } catch (error) {
      notes.push(note(null, error));
    }
  }
  if (notes.length > 0) {
    const line = (language) => `${bhSourceManagerText('importFailed', language)}${notes.map((text) => text[language]).join('; ')}`;
    safeStatus({ uk: line('uk'), en: line('en') }, 'bad');
  }
  bhShowImportFailures(notes);
  return added;
}

// The failures of the last import, one line per file, in the card where the files were added.
function bhShowImportFailures(notes) {
  const box = document.getElementById('bhSourceImportErrors');
  if (!box) return;
  const heading = { uk: bhSourceManagerText('importFailed', 'uk').trim(), en: bhSourceManagerText('importFailed', 'en').trim() };
  const lines = (notes.length > 0 ? [heading, ...notes] : []).map((message) => {
    const line = bhElement('div');
    window.bhWritePageText(line, message);
    return line;
  });
  box.replaceChildren(...lines);
  box.hidden = notes.length === 0;
}

function ensureSourceManagerUi() {
  if (document.getElementById('bhSourceManager')) return;
  const side = document.querySelector('#bhWorkbench > .side') ?? document.querySelector('.side');
  if (!side) return;
  const input = bhElement('input', { type: 'file', id: 'bhSourceFiles', accept: BH_SOURCE_FILE_TYPES, multiple: true, hidden: true });
  const addButton = bhElement('button', { type: 'button', id: 'bhAddSourceBtn', className: 'primary' });
  const allButton = bhElement('button', { type: 'button', id: 'bhAllSelectedBtn', className: 'ghost' });
  const card = bhElement('section', { className: 'card', id: 'bhSourceManager' }, [
    bhElement('h3', { className: 'card-title', id: 'bhSourcesTitle' }),
    bhElement('div', { className: 'toolbar bh-source-actions' }, [addButton, allButton, input]),
    bhElement('div', { id: 'bhSourceImportErrors', role: 'alert', hidden: true }),
    bhElement('div', { id: 'bhSourceList', className: 'bh-source-list' }),
    bhElement('div', { id: 'bhSourceSummary', className: 'note' }),
    bhElement('div', { id: 'brennholtSourceGeometryAlert', hidden: true }),
  ]);
  side.prepend(card);
  const style = document.createElement('style');
  style.id = 'bhSourceManagerStyle';
  style.textContent = BH_SOURCE_MANAGER_STYLE;
  document.head.append(style);
  const svgCard = document.getElementById('svgCard');
  if (svgCard) svgCard.hidden = true;

  addButton.addEventListener('click', () => input.click());
  allButton.addEventListener('click', () => {
    try {
      window.bhShowAllSelected();
    } catch (error) {
      safeStatus(String(error?.message ?? error), 'bad');
    }
  });
  input.addEventListener('change', () => {
    const files = [...(input.files ?? [])];
    input.value = ''; // the same file may be chosen again
    bhImportSourceFiles(files);
  });
  card.addEventListener('dragover', (event) => {
    event.preventDefault();
    card.classList.add('drag');
  });
  card.addEventListener('dragleave', () => card.classList.remove('drag'));
  card.addEventListener('drop', (event) => {
    event.preventDefault();
    card.classList.remove('drag');
    bhImportSourceFiles([...(event.dataTransfer?.files ?? [])].filter((file) => /\.(svg|dxf)$/i.test(file.name)));
  });

  const stats = document.querySelector('.workspace .stat-grid');
  if (stats && !document.getElementById('bhSourceContext')) stats.before(bhElement('div', { id: 'bhSourceContext', className: 'bh-source-context', hidden: true }));
  const run = document.getElementById('runPrimarySolver');
  if (run && !document.getElementById('bhResetBtn')) {
    const reset = bhElement('button', { type: 'button', id: 'bhResetBtn', className: 'ghost full' });
    reset.addEventListener('click', () => window.bhHardReset?.());
    run.after(reset);
  }
  document.getElementById('uiLanguage')?.addEventListener('change', () => setTimeout(() => window.bhRenderSources?.(), 0));
  window.bhRenderSources?.();
}

// Parts and holes of a source as the statistics measure them (outer contours with their holes;
// the two contours of an "i" are one part), kept on its record whenever an input holding its
// first copy is measured. Before that, its object count.
function bhSourceCountText(source) {
  if (!Number.isInteger(source.partCount)) return bhCount(Number(source.objectCount) || 0, 'objects');
  const holes = Number(source.holeCount) || 0;
  return bhCount(source.partCount, 'parts') + (holes > 0 ? ` · ${bhCount(holes, 'holes')}` : '');
}

// `bySource`: source id → {parts, holes} of one measurement.
function bhRememberSourcePartCounts(bySource) {
  let changed = false;
  for (const source of bhSourceState.sources) {
    const counts = bySource?.[source.id];
    if (!counts || (source.partCount === counts.parts && source.holeCount === counts.holes)) continue;
    source.partCount = counts.parts;
    source.holeCount = counts.holes;
    changed = true;
  }
  if (!changed) return;
  bhScheduleSave();
  window.bhRenderSources?.();
}

// Each change of a row's controls drops the results, saves and redraws.
// `reload`: 'selection' when the change alters what a run takes (an enable box, a copy count):
// the shown source again, or the enabled sources together, so that the preview and its figures
// show what RUN will nest; 'any' for a change of the geometry of any source shown.
function bhSourceChanged(source, reload) {
  window.bhInvalidateNesting();
  bhScheduleSave();
  window.bhRenderSources?.();
  try {
    if (reload === 'selection') bhReloadSelection(source);
    else if (reload === 'any') {
      if (bhSourceState.viewMode === 'source' && bhSourceState.selectedId) window.bhShowSource(bhSourceState.selectedId);
      else window.bhShowAllSelected();
    }
  } catch (error) {
    safeStatus(String(error?.message ?? error), 'bad');
  }
}

const BH_RELOAD_WAIT_MS = 250;

// The input is not replaced under a running engine: the reload waits until nothing runs.
function bhReloadSelection(source) {
  if (window.bhAnySolverBusy?.()) {
    setTimeout(() => {
      if (bhSourceState.sources.includes(source)) bhReloadSelection(source);
    }, BH_RELOAD_WAIT_MS);
    return;
  }
  if (bhSourceState.viewMode === 'source') {
    if (bhSourceState.selectedId === source.id) window.bhShowSource(source.id);
    return;
  }
  if (window.bhEnabledSources().length === 0) window.bhClearInput();
  else window.bhShowAllSelected();
}

function bhSourceRow(source) {
  const containers = bhSourceState.containerIds ?? [];
  const containerAt = containers.indexOf(source.id);
  const audit = bhGetSourceGeometryAudit(source);
  const box = source.type === 'composite-box';
  const row = bhElement('div', { className: 'bh-source-row', dataset: { sourceId: source.id } });
  row.classList.toggle('active', bhSourceState.viewMode === 'source' && bhSourceState.selectedId === source.id);
  row.classList.toggle('off', !source.enabled);
  row.classList.toggle('bad', Boolean(audit.blocking));
  const leftOut = bhLeftOutContours(source.id);
  row.classList.toggle('warned', !audit.blocking && (audit.allowedGrooveOpen > 0 || leftOut.length > 0));
  row.classList.toggle('container', containerAt >= 0);

  const enabled = bhElement('input', { type: 'checkbox', className: 'bh-source-enabled', checked: source.enabled && containerAt < 0, disabled: containerAt >= 0, title: bhT('enabled') });
  enabled.addEventListener('change', () => {
    source.enabled = enabled.checked;
    bhSourceChanged(source, 'selection');
  });
  const switches = bhElement('div', { className: 'bh-source-switches' }, [enabled]);
  const irregular = document.getElementById('sheetMode')?.value === 'irregular';
  let containerChoice = null;
  if (irregular && ['corel', 'svg', 'dxf'].includes(source.type)) {
    const asContainer = bhElement('input', { type: 'checkbox', className: 'bh-source-container', checked: containerAt >= 0 });
    asContainer.addEventListener('change', async () => {
      try {
        if (typeof window.bhToggleSourceContainer !== 'function') throw new Error('source containers are not available');
        await window.bhToggleSourceContainer(source.id);
      } catch (error) {
        safeStatus(String(error?.message ?? error), 'bad');
        window.bhRenderSources?.();
      }
    });
    containerChoice = bhElement('label', { className: 'check bh-source-container-label' }, [asContainer, document.createTextNode(` ${bhT('asContainer')}`)]);
  }

  let metaText = `${String(source.type).toUpperCase()} · ${bhSourceCountText(source)}`;
  if (source.type === 'corel' && !source.liveCorel) metaText += bhSourceManagerText('savedGeometry');
  for (const warning of [bhGeometryAuditMessage(audit, true), bhLeftOutContoursMessage(leftOut, true)]) {
    if (warning) metaText += ` · ${warning}`;
  }
  if (containerAt >= 0) metaText += ` · ${bhT('containerSource').toUpperCase()} ${containerAt + 1}`;
  const name = bhElement('div', { className: 'bh-source-name' }, [
    bhElement('b', { textContent: source.displayName, title: source.displayName }),
    bhElement('span', { className: 'bh-source-meta', textContent: metaText }),
  ]);

  const qty = bhElement('input', { type: 'number', className: 'bh-source-qty', min: '1', max: '999', step: '1', value: String(source.qty), title: bhT('qty') });
  qty.addEventListener('change', () => {
    source.qty = bhClampQty(qty.value);
    qty.value = String(source.qty);
    bhSourceChanged(source, 'selection');
  });
  const groove = bhElement('input', { type: 'checkbox', className: 'bh-source-groove', checked: source.grooveMode, disabled: box });
  groove.addEventListener('change', () => {
    source.grooveMode = groove.checked;
    bhSourceChanged(source, 'any');
  });
  const controls = bhElement('div', { className: 'bh-source-controls' }, [
    bhElement('label', { className: 'bh-source-qty-label' }, [document.createTextNode(`${bhT('qty')} `), qty]),
    bhElement('label', { className: 'check' }, [groove, document.createTextNode(` ${bhT('groove')}`)]),
  ]);
  if (containerChoice) controls.append(containerChoice);
  if (!box) {
    const grouping = bhElement('input', { type: 'checkbox', className: 'bh-source-grouping', checked: Boolean(source.respectGrouping) });
    grouping.addEventListener('change', () => {
      source.respectGrouping = grouping.checked;
      bhSourceChanged(source, 'any');
    });
    controls.append(bhElement('label', { className: 'check', title: bhT('groupingHint') }, [grouping, document.createTextNode(` ${bhT('respectGrouping')}`)]));
  }
  const remove = bhElement('button', { type: 'button', className: 'ghost bh-source-delete', textContent: '×', title: bhT('delete') });
  remove.addEventListener('click', () => bhDeleteSource(source.id));
  row.append(switches, name, controls, remove);
  row.addEventListener('click', (event) => {
    if (event.target.closest('input, button, label, select')) return;
    try {
      window.bhShowSource(source.id);
    } catch (error) {
      safeStatus(String(error?.message ?? error), 'bad');
    }
  });
  return row;
}

function bhRenderSources() {
  const list = document.getElementById('bhSourceList');
  if (!list) return;
  const title = document.getElementById('bhSourcesTitle');
  if (title) title.textContent = bhT('sources');
  const add = document.getElementById('bhAddSourceBtn');
  if (add) add.textContent = bhT('addSvg');
  const all = document.getElementById('bhAllSelectedBtn');
  if (all) all.textContent = bhT('allSelected');
  const reset = document.getElementById('bhResetBtn');
  if (reset) {
    reset.textContent = bhT('reset');
    reset.title = bhT('resetHint');
  }
  const sources = bhSourceState.sources;
  list.replaceChildren(...sources.map(bhSourceRow));
  const summary = document.getElementById('bhSourceSummary');
  if (summary) {
    if (sources.length === 0) summary.textContent = bhT('emptySources');
    else {
      const enabled = window.bhEnabledSources();
      const total = (count) => enabled.reduce((sum, source) => sum + count(source) * bhClampQty(source.qty), 0);
      const parts = total((source) => (Number.isInteger(source.partCount) ? source.partCount : Number(source.objectCount) || 0));
      const holes = total((source) => Number(source.holeCount) || 0);
      const containers = (bhSourceState.containerIds ?? []).length;
      summary.textContent =
        `${enabled.length}/${sources.length} ${bhT('selectedSources')} · ${bhCount(parts, 'partsForNest')}` +
        (holes > 0 ? ` · ${bhCount(holes, 'holes')}` : '') +
        (containers > 0 ? (bhLanguage === 'en' ? ` · containers: ${containers}` : ` · контейнери: ${containers}`) : '');
    }
  }
  bhRenderSourceGeometryAudit(bhCurrentGeometryAudit);
  window.BrennholtUnits?.refreshControls?.();
}
