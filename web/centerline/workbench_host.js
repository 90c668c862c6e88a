// The host side of the centreline page (`BrennholtAPI.neon`) and the source side that it shares
// with the 3-D print page (`BrennholtAPI.printing`: the selected source, the source list, one
// source). Keeps the centreline document store (created once from the engine version) and the
// generation counter that tells current centreline work from outdated work; stores generated
// and edited documents, sends the prepared neon drawing out (SVG, DXF, CorelDRAW) and adds a
// centreline back into the sources.

const BH_NEON_TEXT = {
  gone: { uk: 'Джерело більше не доступне.', en: 'The source is no longer available.' },
  unavailable: { uk: 'Джерело недоступне.', en: 'The source is unavailable.' },
  loading: { uk: 'Траєкторії ще завантажуються.', en: 'The paths are still loading.' },
  changed: { uk: 'Вибраний ввід або траєкторія неону змінилися.', en: 'The selected input or neon paths changed.' },
  busy: { uk: 'Дочекайся завершення поточної операції.', en: 'Wait for the current operation.' },
  radius: { uk: 'Радіус скруглення: від 0,1 до 1000 мм.', en: 'Corner radius: 0.1 to 1000 mm.' },
  destination: { uk: 'Invalid neon output destination', en: 'Invalid neon output destination' },
  centreline: { uk: ' · центральна лінія.svg', en: ' · centreline.svg' },
};
const bhNeonText = (key) => BH_NEON_TEXT[key][bhLanguage === 'en' ? 'en' : 'uk'];

var bhNeonGeneration = 0;
var bhNeonStore = null;
var bhNeonStorePending = null;

function bhNeonAbort() {
  const error = new Error('Cancelled');
  error.name = 'AbortError';
  return error;
}

const bhIsBoxSource = (source) => source?.type === 'composite-box';
const bhSourceById = (id) => (bhSourceState.sources ?? []).find((source) => source.id === id) ?? null;
const bhPrintable = (source) => source && !bhIsBoxSource(source) && !(bhSourceState.containerIds ?? []).includes(source.id);
const bhSourceDisplayName = (source) => source?.displayName || source?.originalName || 'SVG';

function bhPrintingSelected() {
  const source = window.bhPPActiveSource();
  if (!bhPrintable(source)) return null;
  return { id: source.id, name: bhSourceDisplayName(source), hash: bhPPSourceHash(source), inputKind: source.inputKind ?? '' };
}

function bhPrintingSource(id) {
  const source = bhSourceById(id);
  if (!bhPrintable(source)) throw new Error(bhNeonText('gone'));
  return { id: source.id, name: bhSourceDisplayName(source), hash: bhPPSourceHash(source), svg: source.svg, inputKind: source.inputKind ?? '' };
}

// The input the centreline section follows: the selected source, or, for a centreline made by
// the page from the input it is open on, that input while it exists unchanged.
function bhNeonSelected() {
  const selected = bhPrintingSelected();
  if (!selected) return null;
  const source = bhSourceById(selected.id);
  const origin = source.neonOrigin;
  if (source.inputKind === 'neon-centerline' && origin) {
    const openOn = bhFrameObject('neon', 'BrennholtNeon')?.sourceId;
    const original = bhSourceById(origin.sourceId);
    if (openOn && openOn === origin.sourceId && bhPrintable(original) && bhMountGeometryKey(original) === origin.sourceKey) {
      return { id: original.id, name: bhSourceDisplayName(original), hash: bhPPSourceHash(original), inputKind: original.inputKind ?? '', geometryKey: origin.sourceKey };
    }
  }
  return { ...selected, geometryKey: bhMountGeometryKey(source) };
}

function bhNeonSource(id) {
  const answer = bhPrintingSource(id);
  const source = bhSourceById(id);
  let open = 0;
  try {
    open = Number(bhGetSourceGeometryAudit(source)?.openContours) || 0;
  } catch {
    open = 0;
  }
  return { ...answer, geometryKey: bhMountGeometryKey(source), modeHint: source.inputKind === 'neon-centerline' || open > 0 ? 'line' : 'silhouette' };
}

// The document store, created once from the engine version.
function bhNeonStoreReady() {
  if (bhNeonStore) return Promise.resolve(bhNeonStore);
  if (!bhNeonStorePending) {
    bhNeonStorePending = window.BrennholtCenterlineClient.fingerprint().then(
      (version) => {
        bhNeonStore = window.BrennholtNeonDocuments.create({ version, sourceInfo: (id) => bhNeonSource(id) });
        return bhNeonStore;
      },
      (error) => {
        bhNeonStorePending = null;
        throw error;
      },
    );
  }
  return bhNeonStorePending;
}

const bhNeonModules = {};
function bhNeonModule(name) {
  // Relative to the workbench page, not to this script.
  bhNeonModules[name] ??= import(new URL(`./centerline/${name}.mjs`, document.baseURI).href);
  return bhNeonModules[name];
}

const bhNeonFrameShown = () => bhActiveSection === 'neon' && !bhModuleFrame('neon')?.hidden;

// The stored document when it still belongs to the selected input at that revision.
function bhNeonCurrentDocument(id, revision) {
  let doc;
  try {
    doc = bhNeonStore.get(id);
  } catch {
    throw new Error(bhNeonText('changed'));
  }
  const selected = bhNeonSelected();
  if (!selected || selected.id !== doc.sourceId || selected.geometryKey !== doc.sourceKey || doc.revision !== revision) throw new Error(bhNeonText('changed'));
  return doc;
}

// The document with the drawing of its source: the one-copy composite without plotter frames.
function bhNeonSnapshot(id, revision, generation) {
  if (generation !== bhNeonGeneration) throw bhNeonAbort();
  const doc = bhNeonCurrentDocument(id, revision);
  const source = bhSourceById(doc.sourceId);
  const build = window.bhPlotterBaseComposite ?? window.bhBuildComposite;
  return { doc, source, base: build([{ ...source, qty: 1, enabled: true }]) };
}

const bhNeonSuggestedName = (source) => String(source?.displayName || 'Brennholt').replace(/\.(svg|dxf)$/i, '');

function bhNeonTransfer(snapshot, destination) {
  const drawing = window.BrennholtNeonOutput.build(snapshot.base, snapshot.doc);
  const expected = drawing.originalContours + drawing.generatedContours;
  return {
    protocol: 'brennholt-transfer/0.7',
    transfer_id: `BH_NEON_${Date.now()}_${Math.random().toString(36).slice(2, 8).padEnd(6, '0')}`,
    destination,
    units: 'mm',
    geometry_mode: 'prepared-original-svg',
    layout_type: 'neon',
    precision_target_mm: 0.05,
    width_mm: drawing.width,
    height_mm: drawing.height,
    svg_xml: drawing.svg,
    corel_safe: { groups: 2, locks: 0, references: 0, compound_parts: expected },
    source_audit: { ok: true, expected, unique: expected, missing: 0, duplicates: 0, hash_mismatch: 0, original_contours: drawing.originalContours, generated_neon_contours: drawing.generatedContours },
    sources: { count: 1, parts: expected, kinds: [snapshot.source.type || 'svg'] },
  };
}

async function bhNeonOutput(id, revision, destination) {
  if (bhPreparedOutputBusy || window.bhAnySolverBusy?.()) throw new Error(bhNeonText('busy'));
  const generation = bhNeonGeneration;
  bhPreparedOutputBusy = true;
  try {
    await bhNeonStoreReady();
    const snapshot = () => bhNeonSnapshot(id, revision, generation);
    if (destination === 'svg' || destination === 'dxf') {
      const first = snapshot();
      let version = null;
      if (destination === 'dxf') {
        version = await window.BrennholtDxf.version(bhLanguage, 'mm');
        if (!version) return { saved: false };
      }
      const { doc, source, base } = snapshot();
      const drawing = window.BrennholtNeonOutput.build(base, doc);
      const request = { content: drawing.svg, suggestedName: `${bhNeonSuggestedName(first.source)}_neon.${destination}` };
      if (destination === 'dxf') Object.assign(request, { version, units: 'mm' });
      return await bhInvokeNative(destination === 'dxf' ? 'save_dxf' : 'save_svg', { request });
    }
    if (destination === 'active' || destination === 'new') {
      snapshot();
      return await bhSendResultToCorel(destination, (target) => bhNeonTransfer(snapshot(), target), 'mm');
    }
    throw new Error(bhNeonText('destination'));
  } finally {
    bhPreparedOutputBusy = false;
    window.bhPreparedOutputUi?.();
  }
}

async function bhNeonAddSource(id, revision) {
  const generation = bhNeonGeneration;
  await bhNeonStoreReady();
  const { doc, source, base } = bhNeonSnapshot(id, revision, generation);
  const drawing = window.BrennholtNeonOutput.build(base, doc, true);
  const record = window.bhAddSvgSource(`${bhNeonSuggestedName(source)}${bhNeonText('centreline')}`, drawing.svg, false);
  record.inputKind = 'neon-centerline';
  record.neonOrigin = { sourceId: doc.sourceId, documentId: doc.id, revision: doc.revision, sourceKey: doc.sourceKey };
  window.bhShowSource(record.id);
  bhScheduleSave();
  window.bhRenderSources?.();
  activateTab('nesting');
  return { id: record.id };
}

async function bhNeonEdit(request) {
  const input = JSON.parse(JSON.stringify(request));
  await bhNeonStoreReady();
  const [geometry, repeats] = await Promise.all([bhNeonModule('edit-geometry'), bhNeonModule('repeats')]);
  geometry.validateEdits(input.edges);
  if (input.repeatGroups !== undefined && input.repeatGroups !== null) repeats.validateRepeatGroups(input.repeatGroups);
  let edges = input.edges;
  let rounding = null;
  if (input.rounding) {
    const radius = Number(input.rounding.radius);
    if (!(Number.isFinite(radius) && radius >= 0.1 && radius <= 1000)) throw new Error(bhNeonText('radius'));
    const { roundEditableCurves } = await bhNeonModule('rounding');
    edges = roundEditableCurves(input.edges, radius).edges;
    geometry.validateEdits(edges);
    rounding = { radius, baseEdges: input.edges };
  }
  if (input.generation !== bhNeonGeneration || !bhNeonFrameShown()) throw bhNeonAbort();
  const doc = bhNeonCurrentDocument(input.id, input.revision);
  return bhNeonStore.publish({ ...doc, edges, rounding, repeatGroups: input.repeatGroups ?? doc.repeatGroups ?? [], edited: true, editedAt: Date.now() });
}

async function bhNeonPublish(input) {
  await bhNeonStoreReady();
  const { generation, ...doc } = input;
  if (generation !== bhNeonGeneration || bhNeonSelected()?.id !== doc.sourceId) throw bhNeonAbort();
  return bhNeonStore.publish(doc);
}

function bhInstallNeonHost() {
  const api = (window.BrennholtAPI = window.BrennholtAPI || {});
  api.printing = Object.assign(api.printing || {}, {
    language: () => bhLanguage,
    openSources: () => activateTab('nesting'),
    openNeon: () => activateTab('neon'),
    selected: bhPrintingSelected,
    sources: () =>
      (bhSourceState.sources ?? []).filter(bhPrintable).map((source) => ({
        id: source.id,
        name: bhSourceDisplayName(source),
        type: source.type,
        hash: bhPPSourceHash(source),
        selected: bhSourceState.selectedId === source.id,
      })),
    source: bhPrintingSource,
  });
  api.neon = {
    async ready() {
      try {
        await bhNeonStoreReady();
      } catch (error) {
        safeStatus(String(error?.message ?? error), 'bad');
      }
      return true;
    },
    language: () => bhLanguage,
    visible: bhNeonFrameShown,
    selected: bhNeonSelected,
    sources: () => api.printing.sources().map((source) => ({ ...source, geometryKey: bhMountGeometryKey(bhSourceById(source.id)) })),
    source: bhNeonSource,
    prepare(id) {
      const source = bhSourceById(id);
      if (!bhPrintable(source)) throw new Error(bhNeonText('unavailable'));
      return bhMountInput(bhMountParts(source), bhSourceDisplayName(source), bhMountGeometryKey(source));
    },
    importSource: (name, svg) => ({ id: window.bhAddSvgSource(name, svg, false).id }),
    list() {
      if (bhNeonStore) return bhNeonStore.list();
      bhNeonStoreReady().catch((error) => safeStatus(String(error?.message ?? error), 'bad'));
      return [];
    },
    document(id) {
      if (!bhNeonStore) throw new Error(bhNeonText('loading'));
      return bhNeonStore.get(id);
    },
    remove: (id) => bhNeonStoreReady().then((store) => store.remove(id)),
    beginGeneration: () => ++bhNeonGeneration,
    cancelGeneration() {
      bhNeonGeneration++;
    },
    publish: bhNeonPublish,
    edit: bhNeonEdit,
    output: bhNeonOutput,
    addSource: bhNeonAddSource,
  };
}
