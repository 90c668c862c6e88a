// Prepared source output: the active source of the PREPROCESS panel as the composite input
// shows it (reliefs merged, real plotter frames), without nesting, into an SVG file or to
// CorelDRAW. Every contour is taken unaltered from the source archive and audited; the contours
// of one physical part and operation become one compound path per outline colour. The scopes
// with the sign frame's tube frame ("assembly", "frame") add it through the mounting tab. While
// an output runs, its busy flag holds the run button and the output actions.

const BH_PREPARED_PROTOCOL = 'brennholt-transfer/0.7';
const BH_PREPARED_STROKE_WIDTH = '.0762';
const BH_PREPARED_TEXTS = {
  en: { send: 'SEND TO COREL', options: 'Output options', newCorel: 'New Corel', svg: 'Export SVG', blocked: 'Production output blocked by open CUT geometry.', saved: 'Prepared SVG saved', cancelled: 'Prepared SVG: cancelled' },
  uk: { send: 'ВИВІД У COREL', options: 'Варіанти виводу', newCorel: 'Новий Corel', svg: 'Експорт SVG', blocked: 'Вивід заблоковано через незамкнуті контури ПОРІЗКИ.', saved: 'Підготовлений SVG збережено', cancelled: 'Підготовлений SVG: скасовано' },
};

var bhPreparedOutputBusy = false;

const bhPreparedText = (key) => BH_PREPARED_TEXTS[bhLanguage === 'en' ? 'en' : 'uk'][key];

function bhPreparedTransferId() {
  const alphabet = '0123456789abcdefghijklmnopqrstuvwxyz';
  const random = new Uint8Array(6);
  crypto.getRandomValues(random);
  return `BH_PREP_${Date.now()}_${[...random].map((byte) => alphabet[byte % 36]).join('')}`;
}

// The compound paths of one part and operation, one per outline colour in order of first use.
function bhPreparedCompounds(doc, nodes, operation, nextNumber) {
  const byColour = new Map();
  for (const node of nodes) {
    const colour = bhPreparedContourStroke(node, operation);
    if (!byColour.has(colour)) byColour.set(colour, []);
    byColour.get(colour).push(node);
  }
  return [...byColour].map(([colour, members]) => {
    const compound = bhMakeCompoundObject(members.map((node) => doc.importNode(node, true)), operation, nextNumber(), 1);
    if (!compound) throw new Error('Original vector conversion failed');
    compound.removeAttribute('style');
    compound.setAttribute('fill', 'none');
    compound.setAttribute('fill-rule', 'evenodd');
    compound.setAttribute('stroke', colour);
    compound.setAttribute('stroke-width', BH_PREPARED_STROKE_WIDTH);
    return compound;
  });
}

function bhPreparedGroup(doc, id, operation) {
  const group = doc.createElementNS(BH_DRAWING_NS, 'g');
  if (id) group.setAttribute('id', id);
  if (operation) group.setAttribute('data-operation', operation);
  return group;
}

function bhBuildPreparedTransfer(source, destination, scope = 'letters') {
  if (!source || bhPPGeneratedStale(source)) throw new Error('Regenerate preparation before output');
  const failed = bhPPFailureRefusal([source]);
  if (failed) throw new Error(failed);
  const audit = window.bhAuditCompositeOpenCurves(window.sourceText);
  if (audit.blocking) throw new Error(bhPreparedText('blocked'));
  const alone = bhSourceState.viewMode === 'source' && bhSourceState.selectedId === source.id;
  if (!alone || !sourceArchive?.ready || !sourceArchive.mappingReady) throw new Error('Prepared source mapping is not ready');
  const built = bhBuildPhysicalPartWorkspace();
  if (!built || !sourceArchive.mappingReady) throw new Error('Prepared part mapping failed');

  const root = window.BrennholtSvg.parse(window.sourceText).documentElement;
  const doc = root.ownerDocument;
  root.replaceChildren();
  root.setAttribute('data-brennholt-cut-layout', 'preparation');
  const prepared = bhPreparedGroup(doc, 'brennholt-prepared-source');
  const operationGroups = { groove: bhPreparedGroup(doc, 'GROOVE', 'groove'), cut: bhPreparedGroup(doc, 'CUT', 'cut') };
  prepared.append(operationGroups.groove, operationGroups.cut);
  root.append(prepared);

  const items = sourceArchive.items;
  const audited = new Set();
  let compounds = 0;
  const nextNumber = () => compounds++;
  for (const part of sourceArchive.physicalParts) {
    for (const operation of ['cut', 'groove']) {
      const nodes = [];
      for (const index of part.sourceIndices) {
        const item = items[index];
        if ((item.brennholtOperation === 'groove' ? 'groove' : 'cut') !== operation) continue;
        if (audited.has(index)) throw new Error('Duplicate prepared contour');
        const clone = __velmoraSafeSourceClone(item.node);
        if (window.__velmoraSourceHashIgnoringPlacementTransform(clone) !== item.hash) throw new Error('Prepared original geometry hash mismatch');
        audited.add(index);
        nodes.push(clone);
      }
      if (nodes.length === 0) continue;
      const paths = bhPreparedCompounds(doc, nodes, operation, nextNumber);
      if (paths.length === 1) operationGroups[operation].append(paths[0]);
      else {
        const group = bhPreparedGroup(doc);
        group.setAttribute('data-brennholt-physical-part', String(part.index));
        group.append(...paths);
        operationGroups[operation].append(group);
      }
    }
  }
  if (audited.size !== items.length - bhLeftOutIndices().size) throw new Error('Prepared contour audit failed');

  // The sign-frame scopes add the source's tube frame after the letters, or keep it alone.
  if (scope === 'assembly' || scope === 'frame') {
    if (typeof window.bhMountAddTransferFrame !== 'function') throw new Error('Frame is not ready');
    const letters = bhSvgViewport(root);
    window.bhMountAddTransferFrame(root, source, scope, { x: letters.x, y: letters.y, w: letters.vw, h: letters.vh });
  }
  __velmoraCorelUnlockTree(root);
  const viewport = bhSvgViewport(root);
  return {
    protocol: BH_PREPARED_PROTOCOL,
    transfer_id: bhPreparedTransferId(),
    destination,
    units: 'mm',
    geometry_mode: 'prepared-original-svg',
    precision_target_mm: 0.05,
    layout_type: 'preparation',
    width_mm: viewport.w,
    height_mm: viewport.h,
    corel_safe: { groups: root.getElementsByTagName('g').length, locks: 0, references: 0, compound_parts: compounds },
    source_audit: { ok: true, expected: audited.size, unique: audited.size, missing: 0, duplicates: 0, hash_mismatch: 0 },
    sources: { count: 1, parts: compounds, kinds: [source.type || 'svg'] },
    svg_xml: `<?xml version="1.0" encoding="UTF-8"?>\n${new XMLSerializer().serializeToString(root)}`,
  };
}

function bhPreparedHoldRunButton() {
  if (!bhPreparedOutputBusy) return;
  const run = document.getElementById('runPrimarySolver');
  if (run) run.disabled = true;
}

async function bhPreparedOutputSend(destination) {
  try {
    window.BrennholtUnits?.assertValid?.();
  } catch (error) {
    safeStatus(String(error?.message ?? error), 'bad');
    return;
  }
  const source = bhPPActiveSource();
  if (!source || bhPreparedOutputBusy || window.bhAnySolverBusy?.() === true) return;
  bhPreparedOutputBusy = true;
  bhPreparedSetMenu(false);
  bhPreparedOutputUi();
  bhPreparedHoldRunButton();
  try {
    window.bhShowSource(source.id);
    const transfer = bhBuildPreparedTransfer(source, destination === 'svg' ? 'active' : destination, 'letters');
    if (destination === 'svg') {
      const unit = window.BrennholtUnits?.get?.() === 'in' ? 'in' : 'mm';
      const content = window.BrennholtExportUnits ? window.BrennholtExportUnits.svg(transfer.svg_xml, unit) : transfer.svg_xml;
      const answer = await window.__BRENNHOLT__.core.invoke('save_svg', { request: { content, suggestedName: `${source.displayName || 'Brennholt'}_prepared.svg` } });
      if (answer?.saved) safeStatus(`${bhPreparedText('saved')} · ${answer.path}`, 'good');
      else safeStatus(bhPreparedText('cancelled'), 'warn');
    } else {
      if (typeof window.bhSendResultToCorel !== 'function') throw new Error('CorelDRAW output is not available');
      await window.bhSendResultToCorel(destination, () => transfer);
    }
  } catch (error) {
    safeStatus(String(error?.message ?? error), 'bad');
  } finally {
    bhPreparedOutputBusy = false;
    bhPreparedOutputUi();
    window.syncRouter?.();
  }
}

// --- the output actions in the panel's header ------------------------------------------------

function bhPreparedSetMenu(open) {
  const menu = document.getElementById('bhPreparedMenu');
  if (menu) menu.hidden = !open;
  document.getElementById('bhPreparedMenuBtn')?.setAttribute('aria-expanded', open ? 'true' : 'false');
}

function bhPreparedEnsureActions() {
  let actions = document.getElementById('bhPreparedActions');
  if (actions) return actions;
  const slot = document.getElementById('bhPPHeadActions');
  if (!slot) return null;
  const send = bhPPElement('button', { type: 'button', id: 'bhPreparedSend', className: 'primary' });
  const arrow = bhPPElement('button', { type: 'button', id: 'bhPreparedMenuBtn', className: 'ghost', textContent: '▾' });
  const newCorel = bhPPElement('button', { type: 'button', id: 'bhPreparedNew', className: 'ghost' });
  const svg = bhPPElement('button', { type: 'button', id: 'bhPreparedSvg', className: 'ghost' });
  const menu = bhPPElement('div', { id: 'bhPreparedMenu', className: 'bh-prepared-menu', hidden: true, role: 'menu' }, [newCorel, svg]);
  actions = bhPPElement('span', { id: 'bhPreparedActions', className: 'bh-prepared-actions' }, [send, arrow, menu]);
  slot.append(actions);
  // Clicks and keys here never fold the panel.
  for (const type of ['click', 'keydown']) actions.addEventListener(type, (event) => event.stopPropagation());
  send.addEventListener('click', () => bhPreparedOutputSend('active'));
  newCorel.addEventListener('click', () => bhPreparedOutputSend('new'));
  svg.addEventListener('click', () => bhPreparedOutputSend('svg'));
  arrow.addEventListener('click', () => bhPreparedSetMenu(menu.hidden));
  actions.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape' || menu.hidden) return;
    bhPreparedSetMenu(false);
    arrow.focus();
  });
  document.addEventListener('click', (event) => {
    if (!actions.contains(event.target)) bhPreparedSetMenu(false);
  });
  if (!document.getElementById('bhPreparedStyle')) {
    document.head.append(bhPPElement('style', { id: 'bhPreparedStyle', textContent: '.bh-prepared-actions{position:relative;display:inline-flex;gap:4px}.bh-prepared-menu{position:absolute;right:0;top:100%;z-index:5;display:grid;gap:4px;padding:6px;background:#1d2127;border:1px solid rgba(255,255,255,.14);border-radius:8px}.bh-prepared-menu[hidden]{display:none}' }));
  }
  return actions;
}

function bhPreparedOutputUi() {
  if (!bhPreparedEnsureActions()) return;
  document.getElementById('bhPreparedSend').textContent = bhPreparedText('send');
  const arrow = document.getElementById('bhPreparedMenuBtn');
  arrow.setAttribute('aria-label', bhPreparedText('options'));
  arrow.title = bhPreparedText('options');
  document.getElementById('bhPreparedNew').textContent = bhPreparedText('newCorel');
  document.getElementById('bhPreparedSvg').textContent = bhPreparedText('svg');
  const source = bhPPActiveSource();
  const blocked =
    !source ||
    window.bhAnySolverBusy?.() === true ||
    bhPreparedOutputBusy ||
    window.bhCorelTransferBusy?.() === true ||
    bhPPGeneratedStale(source);
  for (const id of ['bhPreparedSend', 'bhPreparedMenuBtn', 'bhPreparedNew', 'bhPreparedSvg']) document.getElementById(id).disabled = blocked;
}

(function bhInstallPreparedOutput() {
  const innerSync = window.bhPPSync;
  if (typeof innerSync === 'function') {
    window.bhPPSync = function bhPPSync(...args) {
      const result = innerSync.apply(this, args);
      bhPreparedOutputUi();
      return result;
    };
  }
  // The run button's synchronisation belongs to an engine module loaded after this file.
  const wrapRunButton = () => {
    const innerRunButton = window.bhSyncPrimaryRunButton;
    if (typeof innerRunButton !== 'function') return;
    window.bhSyncPrimaryRunButton = function bhSyncPrimaryRunButton(...args) {
      const result = innerRunButton.apply(this, args);
      bhPreparedHoldRunButton();
      bhPreparedOutputUi();
      return result;
    };
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', wrapRunButton, { once: true });
  else wrapRunButton();
  const innerRouter = window.syncRouter;
  if (typeof innerRouter === 'function') {
    window.syncRouter = function syncRouter(...args) {
      const result = innerRouter.apply(this, args);
      bhPreparedHoldRunButton();
      return result;
    };
  }
  for (const name of ['brennholt:solver-idle', 'brennholt:source-ready']) window.addEventListener(name, () => bhPreparedOutputUi());
  if (window.BrennholtAPI && typeof window.BrennholtAPI === 'object') {
    window.BrennholtAPI.preparation = { ...(window.BrennholtAPI.preparation ?? {}), send: bhPreparedOutputSend };
  }
})();
