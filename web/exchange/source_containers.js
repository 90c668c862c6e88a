// Sources as offcut containers of the irregular mode. Any SVG, DXF or CorelDRAW source can serve
// (a DXF source is the audited preview of its drawing): its closed outer contours with their
// cut-outs become a container drawing in millimetres, loaded
// through the irregular mode's shared container loader. Several sources can be containers; the
// first is the current container, all of them the page's container list. A container source is
// always off for nesting, and the set is saved with the source session.

const BH_CONTAINER_TYPES = new Set(['svg', 'dxf', 'corel']);

const bhContainerText = (key) =>
  ({
    info: { en: 'Containers: ', uk: 'Контейнери: ' },
    none: { en: 'Container not selected', uk: 'Контейнер не вибрано' },
  })[key][bhLanguage === 'en' ? 'en' : 'uk'];

function bhContainerInfo(text) {
  bhIrPanelLine('irMeta').textContent = text;
  let hybrid = document.getElementById('hyInfo');
  if (!hybrid) {
    hybrid = document.createElement('div');
    hybrid.id = 'hyInfo';
    document.getElementById('hybridPanel')?.prepend(hybrid);
  }
  hybrid.textContent = text;
}

// The container drawing of a source: one black compound path per outer contour with its direct
// cut-outs; deeper contours (loose counters of removed parts) are left out.
function bhBuildSourceContainerSvg(source) {
  const closed = () => new Error(bhT('containerClosed'));
  const plain = { ...source, type: 'svg', qty: 1, enabled: true, grooveMode: false, respectGrouping: false };
  if (bhGetSourceGeometryAudit(plain).blocking) throw closed();
  const composite = window.BrennholtSvg.parse(window.bhBuildComposite([plain])).documentElement;
  const elements = [...composite.children].filter((element) => bhLocalName(element) !== 'defs' && bhLocalPathData(element) !== null);
  if (elements.length === 0) throw closed();
  const doc = document.implementation.createDocument(BH_DRAWING_NS, 'svg', null);
  const root = doc.documentElement;
  let counted = 0;
  bhBuildGrooveContainmentForest(elements, 1).forEach((tree, index) => {
    bhTreeWalk(tree, 0, () => counted++);
    const members = [tree, ...tree.children].map((node) => doc.importNode(elements[node.source], true));
    const compound = bhMakeCompoundObject(members, 'cut', index, 1);
    if (!compound) throw closed();
    compound.removeAttribute('style');
    // The build's token differs on every build; the same offcut must give the same drawing.
    compound.removeAttribute('data-brennholt-template-token');
    for (const [name, value] of [['fill', '#000'], ['fill-rule', 'evenodd'], ['stroke', 'none'], ['stroke-width', '0']]) compound.setAttribute(name, value);
    root.append(compound);
  });
  if (counted !== elements.length) throw closed();
  const host = document.createElementNS(BH_DRAWING_NS, 'svg');
  host.style.cssText = 'position:absolute;left:-100000px;top:0;visibility:hidden';
  const measured = document.importNode(root, true);
  host.append(measured);
  document.body.append(host);
  let box;
  try {
    box = measured.getBBox();
  } catch {
    box = null;
  } finally {
    host.remove();
  }
  if (!box || ![box.x, box.y, box.width, box.height].every(Number.isFinite) || !(box.width > 0) || !(box.height > 0)) throw closed();
  root.setAttribute('viewBox', `${box.x} ${box.y} ${box.width} ${box.height}`);
  root.setAttribute('width', `${box.width}mm`);
  root.setAttribute('height', `${box.height}mm`);
  return new XMLSerializer().serializeToString(root);
}

function bhRememberIrregularContainer() {
  return { text: irContainerText, name: irContainerName, prepared: irContainerPrepared, error: irContainerError };
}

function bhRestoreIrregularContainer(saved) {
  ({ text: irContainerText, name: irContainerName, prepared: irContainerPrepared, error: irContainerError } = saved);
  if (irContainerPrepared) __irRenderContainerBase(irContainerPrepared);
  __irUpdateButtons();
}

async function bhSetSourceContainers(ids, restoring = false) {
  const quiet = typeof restoring === 'object' ? restoring?.restoring === true : restoring === true;
  if (window.bhAnySolverBusy?.() === true || irContainerLoading) throw new Error(bhT('containerBusy'));
  const wanted = new Set(ids ?? []);
  const chosen = bhSourceState.sources.filter((source) => wanted.has(source.id));
  if (chosen.length !== wanted.size || chosen.some((source) => !BH_CONTAINER_TYPES.has(source.type))) throw new Error(bhT('containerClosed'));
  const saved = bhRememberIrregularContainer();
  const entries = [];
  try {
    for (const source of chosen) {
      const text = bhBuildSourceContainerSvg(source);
      const known = (__brennholtIrregularContainers ?? []).find((entry) => entry.id === source.id && entry.text === text);
      if (known) {
        entries.push({ ...known, name: source.displayName });
        continue;
      }
      const loaded = await __velmoraLoadSharedContainerFile({ name: source.displayName, text: async () => text }, 'source');
      if (loaded !== true) throw new Error(irContainerError || bhT('containerClosed'));
      entries.push({ id: source.id, name: source.displayName, text, prepared: irContainerPrepared });
    }
  } catch (error) {
    bhRestoreIrregularContainer(saved);
    throw error;
  }
  if (entries.length > 0) {
    for (const source of chosen) source.enabled = false;
    const [first] = entries;
    ({ text: irContainerText, name: irContainerName, prepared: irContainerPrepared } = first);
    irContainerError = '';
    __brennholtIrregularContainers = entries;
    __irRenderContainerBase(first.prepared);
    bhContainerInfo(`${bhContainerText('info')}${entries.length} · ${entries.map((entry) => entry.name).join(' · ')}`);
    const notice = document.getElementById('bhContainerNotice');
    if (notice) notice.hidden = true;
  } else {
    bhClearSourceContainer();
  }
  bhSourceState.containerIds = chosen.map((source) => source.id);
  window.bhInvalidateNesting();
  bhScheduleSave();
  window.bhRenderSources?.();
  if (!quiet) await bhRebuildAfterContainerChange();
  return true;
}

function bhSetSourceContainer(id, restoring = false) {
  return bhSetSourceContainers(id ? [id] : [], restoring);
}

// Adds the source to the containers or takes it out (`on` omitted: the opposite of now).
function bhToggleSourceContainer(id, on) {
  const current = bhSourceState.containerIds ?? [];
  const add = on ?? !current.includes(id);
  const next = add ? [...current.filter((entry) => entry !== id), id] : current.filter((entry) => entry !== id);
  const order = bhSourceState.sources.map((source) => source.id);
  return bhSetSourceContainers(next.sort((a, b) => order.indexOf(a) - order.indexOf(b)));
}

function bhClearSourceContainer() {
  irContainerLoadToken++;
  irContainerText = '';
  irContainerName = '';
  irContainerPrepared = null;
  irContainerLoading = false;
  irContainerError = '';
  window.__brennholtIrregularExportSvg = null;
  __brennholtIrregularContainers = [];
  window.__brennholtIrregularSheets = null;
  document.getElementById('irSvgViewer')?.replaceChildren();
  bhContainerInfo(bhContainerText('none'));
  __irUpdateButtons();
}

// Loads the enabled sources again after the containers changed; with none, the input empties.
async function bhRebuildAfterContainerChange() {
  if (window.bhEnabledSources().length > 0) {
    window.bhShowAllSelected();
    return true;
  }
  bhClearInput();
  bhCurrentCompositeSignature = '';
  for (const id of ['netArea', 'solidVolume', 'solidMass', 'curveLength']) {
    const element = document.getElementById(id);
    if (element) element.textContent = '—';
  }
  const objects = document.getElementById('objects');
  if (objects) objects.textContent = '0';
  __irUpdateButtons();
  window.syncRouter?.();
  window.bhSyncPrimaryRunButton?.();
  return false;
}

(function bhInstallSourceContainers() {
  // A container the irregular page loaded itself ends every source container.
  window.addEventListener('brennholt:container-loaded', (event) => {
    if (event.detail?.origin === 'source' || (bhSourceState.containerIds ?? []).length === 0) return;
    bhSourceState.containerIds = [];
    __brennholtIrregularContainers = [];
    window.bhInvalidateNesting();
    bhScheduleSave();
    window.bhRenderSources?.();
    bhRebuildAfterContainerChange().catch((error) => safeStatus(String(error?.message ?? error), 'bad'));
  });
  document.getElementById('sheetMode')?.addEventListener('change', () => window.bhRenderSources?.());
})();
