// Sources of the workbench and their session: the drawings the user wants to nest (SVG files,
// DXF files converted by the native side, CorelDRAW selections), each with its copies and
// switches. The whole list is saved through `source_session_save` a quarter of a second after
// every change and restored through `source_session_load` when the page starts; a fresh install
// gets the two sample drawings once. The list card itself is source_manager.js.

const BH_SESSION_SAVE_DELAY_MS = 250;
const BH_COREL_DUPLICATE_MS = 1800;
const BH_COREL_FINGERPRINT_KEEP_MS = 5000;
const BH_SAMPLE_SOURCES = [
  ['./samples/Brennholt_Logo.svg', 'Brennholt · Логотип.svg'],
  ['./samples/Brennholt_Text.svg', 'Brennholt · Напис.svg'],
];
const BH_COREL_CANONICAL_TAGS = new Set(['path', 'polygon', 'polyline', 'rect', 'circle', 'ellipse', 'line']);

const bhClampQty = (value) => {
  const number = Math.floor(Number(value));
  return Number.isFinite(number) && number >= 1 ? Math.min(999, number) : 1;
};

function bhSerializableState() {
  const containerIds = [...(bhSourceState.containerIds ?? [])];
  return {
    version: 1,
    selectedId: bhSourceState.selectedId ?? null,
    containerId: containerIds[0] ?? null,
    containerIds,
    viewMode: bhSourceState.viewMode,
    sources: bhSourceState.sources.map((source) => ({ ...source, liveCorel: false })),
  };
}

// The native side moves a stored session it could not read aside before the first save; the
// user is told where it was kept.
function bhReportKeptSession(answer) {
  const kept = answer?.keptAside;
  if (typeof kept !== 'string' || kept === '') return;
  safeStatus(
    {
      uk: `Збережений список джерел не вдалося прочитати; його збережено як ${kept}.`,
      en: `The saved source list could not be read; it was kept as ${kept}.`,
    },
    'warn',
  );
  window.__bhDebugLog?.('warn', `SOURCE SESSION · unreadable file kept as ${kept}`);
}

function bhScheduleSave() {
  clearTimeout(bhSaveTimer);
  bhSaveTimer = setTimeout(() => {
    bhSaveTimer = null;
    bhInvokeNative('source_session_save', { state: bhSerializableState() })
      .then(bhReportKeptSession)
      .catch((error) => console.warn('Source session save failed:', error));
  }, BH_SESSION_SAVE_DELAY_MS);
}

function bhSourceText(svg) {
  const text = window.BrennholtSvg.text(svg);
  if (typeof text !== 'string' || !text.includes('<svg')) throw new Error('Invalid SVG');
  return text;
}

// Instances of `use` must expand into geometry, or the source is refused with the reason.
function bhCheckUseInstances(text) {
  bhExpandUseElements(window.BrennholtSvg.parse(text).documentElement);
}

// A drawing without any shape would be a source of nothing: it is refused with the reason.
const BH_EMPTY_SOURCE = {
  uk: 'У кресленні немає жодної фігури (контуру, прямокутника, кола…): джерело не додано.',
  en: 'The drawing holds no shape (path, rectangle, circle…): the source was not added.',
};

function bhAddSvgSource(name, svg, show = true, type = 'svg') {
  const text = bhSourceText(svg);
  bhCheckUseInstances(text);
  const objectCount = bhSourceObjectCount(text, true);
  if (objectCount === 0) throw window.bhTextError(BH_EMPTY_SOURCE);
  const fileName = name ? String(name) : 'source.svg';
  const record = {
    id: bhNewId(),
    type,
    displayName: fileName,
    originalName: fileName,
    svg: text,
    enabled: true,
    qty: 1,
    grooveMode: false,
    respectGrouping: false,
    objectCount,
    addedAt: Date.now(),
    liveCorel: false,
  };
  bhSourceState.sources.push(record);
  bhSourceState.selectedId = record.id;
  bhSourceState.viewMode = 'source';
  window.bhInvalidateNesting();
  bhScheduleSave();
  window.bhRenderSources?.();
  if (show) window.bhShowSource(record.id);
  const audit = bhGetSourceGeometryAudit(record);
  if (audit.blocking) safeStatus(() => bhGeometryAuditMessage(audit, false), 'bad');
  else safeStatus(() => `${bhT('svgAdded')} · ${record.displayName}`, 'good');
  return record;
}

async function bhAddDxfSource(file, show = true, units = 'auto') {
  const reader = window.BrennholtDxf?.read;
  if (typeof reader !== 'function') throw new Error('DXF import is not available');
  const answer = await reader(file, bhInvokeNative, bhLanguage, units);
  if (!answer) return null;
  const record = bhAddSvgSource(file.name, answer.svg, false, 'dxf');
  record.dxfInfo = { version: answer.version, units: answer.unitsLabel, contours: answer.contours, parts: answer.parts, openContours: answer.openContours };
  bhScheduleSave();
  window.bhRenderSources?.();
  if (show) window.bhShowSource(record.id);
  window.__bhDebugLog?.('good', `DXF IMPORT · ${file.name} · ${answer.version} · units ${answer.unitsLabel} → mm · ${answer.parts} parts · ${answer.openContours} open contours`);
  return record;
}

// A canonical CorelDRAW capture stores y growing upwards; the workbench reads y downwards.
// The drawing is reflected once and marked, so a second pass leaves it alone.
function bhFixCorelCanonicalYAxis(text) {
  if (typeof text !== 'string' || !text.includes('<svg')) return text;
  let root;
  try {
    root = window.BrennholtSvg.parse(text).documentElement;
  } catch {
    return text;
  }
  if (bhLocalName(root) !== 'svg' || root.getAttribute('data-brennholt-corel-y-axis') === 'svg-down-v1') return text;
  try {
    const canonical = [...root.getElementsByTagName('*')].filter((element) => BH_COREL_CANONICAL_TAGS.has(bhLocalName(element)) && element.hasAttribute('data-velmora-corel-id'));
    if (canonical.length === 0) return text;
    const nested = canonical.filter((element) => element.parentNode !== root).length;
    if (nested > 0) throw new Error(`COREL Y-AXIS FIX refused unexpected nested canonical SVG (${nested}/${canonical.length})`);
    const vp = bhSvgViewport(root);
    const flip = 2 * vp.y + vp.vh;
    if (!Number.isFinite(flip) || !(vp.vh > 0)) throw new Error('COREL Y-AXIS FIX could not resolve SVG viewBox height');
    const reflection = { a: 1, b: 0, c: 0, d: -1, e: 0, f: flip };
    for (const element of canonical) {
      element.setAttribute('transform', __velmoraSvgMatrixText(__velmoraSvgMatrixMultiply(reflection, __velmoraSvgTransformMatrix(element.getAttribute('transform')))));
    }
    root.setAttribute('data-brennholt-corel-y-axis', 'svg-down-v1');
    root.setAttribute('data-brennholt-corel-y-axis-fix', 'desktop-0.3.0.23');
    window.__bhDebugLog?.('good', `COREL Y-AXIS FIX · ${canonical.length} canonical objects · vertical reflection removed`);
    return new XMLSerializer().serializeToString(root);
  } catch (error) {
    window.__bhDebugLog?.('bad', 'COREL Y-AXIS FIX', String(error?.message ?? error));
    throw error;
  }
}

function bhAcknowledgeCorel(sessionId) {
  return bhInvokeNative('corel_bridge_ack', { request: { sessionId } }).catch((error) => console.warn('Corel acknowledge failed:', error));
}

function bhAddCorelSource(request) {
  if (!request?.session_id || !request?.source_svg) throw new Error('Corel request is incomplete');
  const svg = bhFixCorelCanonicalYAxis(bhSourceText(request.source_svg));
  const corrected = { ...request, source_svg: svg };
  const fingerprint = `${request.document_name ?? request.source_document_name ?? ''}\n${svg}`;
  const now = Date.now();
  for (const [key, at] of bhRecentCorelAdds) if (now - at > BH_COREL_FINGERPRINT_KEEP_MS) bhRecentCorelAdds.delete(key);
  const previous = bhRecentCorelAdds.get(fingerprint);
  bhRecentCorelAdds.set(fingerprint, now);
  if (previous !== undefined && now - previous < BH_COREL_DUPLICATE_MS) {
    bhAcknowledgeCorel(request.session_id);
    safeStatus('Duplicate Corel ADD suppressed', 'warn');
    return bhSourceState.sources.find((source) => source.type === 'corel' && source.svg === svg) ?? null;
  }
  const displayName = bhCorelDisplayName(request);
  const record = {
    id: bhNewId(),
    type: 'corel',
    displayName,
    originalName: request.source_name || `${displayName}.svg`,
    corelBase: displayName.replace(/_\d{2}$/, ''),
    svg,
    enabled: true,
    qty: 1,
    grooveMode: false,
    respectGrouping: false,
    objectCount: bhSourceObjectCount(svg, false),
    addedAt: now,
    liveCorel: true,
    corelSessionId: request.session_id,
    corelRequest: corrected,
  };
  window.corelSession = corrected;
  bhLiveCorelSessions.add(request.session_id);
  bhSourceState.sources.push(record);
  bhSourceState.selectedId = record.id;
  bhSourceState.viewMode = 'source';
  bhAcknowledgeCorel(request.session_id);
  window.bhInvalidateNesting();
  bhScheduleSave();
  window.bhRenderSources?.();
  window.bhShowSource(record.id);
  const audit = bhGetSourceGeometryAudit(record);
  if (audit.blocking) safeStatus(() => bhGeometryAuditMessage(audit, false), 'bad');
  else safeStatus(() => `${bhT('corelAdded')} · ${displayName} · Y-axis corrected`, 'good');
  window.updateCorelBridgeUi?.(`${displayName} · ${record.objectCount} objects · Y-axis corrected`);
  return record;
}

// Rebuilds one stored record; null when it carries no drawing.
function bhRestoredSource(stored, repaired) {
  if (typeof stored?.svg !== 'string') return null;
  const type = stored.type || 'svg';
  let svg = bhSourceText(stored.svg);
  const record = { ...stored, type };
  if (type === 'corel') {
    const fixed = bhFixCorelCanonicalYAxis(svg);
    if (fixed !== svg) repaired.count++;
    svg = fixed;
    if (record.corelRequest && typeof record.corelRequest === 'object') record.corelRequest = { ...record.corelRequest, source_svg: svg };
  }
  const box = type === 'composite-box';
  record.svg = svg;
  record.objectCount = box ? 1 : bhSourceObjectCount(svg, type === 'svg' || type === 'dxf');
  record.enabled = stored.enabled !== false;
  record.qty = bhClampQty(stored.qty);
  record.grooveMode = box ? false : Boolean(stored.grooveMode);
  record.respectGrouping = box ? false : Boolean(stored.respectGrouping);
  record.liveCorel = false;
  return record;
}

async function bhSeedSampleSources() {
  for (const [url, name] of BH_SAMPLE_SOURCES) {
    try {
      const response = await fetch(url, { cache: 'no-store' });
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      bhAddSvgSource(name, await response.text(), false, 'svg');
    } catch (error) {
      console.warn('Welcome SVG seed failed:', error);
    }
  }
}

function bhSessionReadFailure(error) {
  const detail = String(error?.message ?? error);
  safeStatus(
    {
      uk: `Збережений список джерел не вдалося прочитати (${detail}). Його буде збережено поруч із новим.`,
      en: `The saved source list could not be read (${detail}). It will be kept beside the new one.`,
    },
    'warn',
  );
}

async function bhRestoreSources() {
  const repaired = { count: 0 };
  let restoredContainers = [];
  try {
    let stored;
    try {
      stored = await bhInvokeNative('source_session_load', {});
    } catch (error) {
      bhSessionReadFailure(error);
      throw error;
    }
    if (Array.isArray(stored?.sources)) {
      const sources = [];
      for (const entry of stored.sources) {
        const record = bhRestoredSource(entry, repaired);
        if (record) sources.push(record);
      }
      bhSourceState.sources = sources;
    }
    bhSourceState.selectedId = stored?.selectedId ?? null;
    const ids = Array.isArray(stored?.containerIds) ? stored.containerIds : stored?.containerId ? [stored.containerId] : [];
    const wanted = new Set(ids);
    restoredContainers = bhSourceState.sources.filter((source) => wanted.has(source.id)).map((source) => source.id);
    bhSourceState.viewMode = stored?.viewMode === 'source' ? 'source' : 'all';
    if (stored?.freshInstall === true && bhSourceState.sources.length === 0) {
      await bhSeedSampleSources();
      if (bhSourceState.sources.length > 0) {
        bhSourceState.viewMode = 'all';
        bhSourceState.selectedId = null;
        bhScheduleSave();
        window.__bhDebugLog?.('good', `WELCOME SOURCES · seeded ${bhSourceState.sources.length} Brennholt sample SVG(s)`);
      }
    }
  } catch (error) {
    console.warn('Source session restore:', error);
  }
  window.bhRenderSources?.();
  if (restoredContainers.length > 0) {
    try {
      if (typeof window.bhSetSourceContainers !== 'function') throw new Error('source containers are not available');
      await window.bhSetSourceContainers(restoredContainers, { restoring: true });
    } catch (error) {
      console.warn('Source container restore:', error);
      bhSourceState.containerIds = [];
      window.bhClearSourceContainer?.();
      bhScheduleSave();
      window.bhRenderSources?.();
    }
  }
  if (repaired.count > 0) {
    bhScheduleSave();
    safeStatus(`COREL Y-AXIS FIX · repaired ${repaired.count} saved Corel source${repaired.count === 1 ? '' : 's'}`, 'good');
  }
  window.__bhSourceSessionRestored = true;
  if (bhSourceState.sources.length > 0) {
    try {
      if (typeof window.bhRebuildAfterContainerChange === 'function') await window.bhRebuildAfterContainerChange();
      else if (bhSourceState.viewMode === 'source' && bhSourceState.sources.some((source) => source.id === bhSourceState.selectedId)) window.bhShowSource(bhSourceState.selectedId);
      else window.bhShowAllSelected();
    } catch (error) {
      console.warn('Source session restore:', error);
      safeStatus(String(error?.message ?? error), 'bad');
    }
  }
}

// The figures of an input that is gone: none of them describe anything now.
const BH_INPUT_FIGURES = ['areaInfo', 'objects', 'compound', 'size', 'curveLength', 'netArea', 'solidVolume', 'solidMass'];

function bhClearInput() {
  sourceText = '';
  sourceName = '';
  bhCurrentGeometryAudit = bhEmptyGeometryAudit();
  bhRenderSourceGeometryAudit(bhCurrentGeometryAudit);
  __velmoraSetSourceReady(false);
  document.getElementById('inputViewer')?.replaceChildren();
  for (const id of BH_INPUT_FIGURES) {
    const figure = document.getElementById(id);
    if (figure) figure.textContent = '—';
  }
  bhRenderContext();
}

function bhDeleteSource(id) {
  const index = bhSourceState.sources.findIndex((source) => source.id === id);
  if (index < 0) return false;
  if ((bhSourceState.containerIds ?? []).includes(id)) {
    if (window.bhAnySolverBusy?.() || window.irContainerLoading) {
      safeStatus(() => bhT('containerBusy'), 'warn');
      return false;
    }
    const rest = bhSourceState.containerIds.filter((containerId) => containerId !== id);
    if (typeof window.bhSetSourceContainers === 'function') window.bhSetSourceContainers(rest);
    else bhSourceState.containerIds = rest;
  }
  bhSourceState.sources.splice(index, 1);
  if (bhSourceState.selectedId === id) {
    bhSourceState.selectedId = null;
    bhSourceState.viewMode = 'all';
  }
  window.bhInvalidateNesting();
  bhScheduleSave();
  window.bhRenderSources?.();
  if (bhSourceState.sources.length > 0) window.bhShowAllSelected();
  else bhClearInput();
  return true;
}
