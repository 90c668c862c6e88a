// Workbench page code: what the operator sees of the geometry audit. The alert panel with its
// override button, the markers of open curve ends in the input preview, the CorelDRAW colours
// of the preview, and the guarded repair of an old preview style that only stays when it makes
// the archived source hashes match again.

const BH_OVERRIDE_TEXTS = {
  en: {
    ignore: 'IGNORE WARNING · CONTINUE',
    cancel: 'CANCEL IGNORE',
    status: 'GEOMETRY WARNING IGNORED · PRODUCTION OUTPUT ENABLED',
    active: '⚠ GEOMETRY OVERRIDE · RUN / SVG export / Corel output are enabled. Verify the result before machining.',
  },
  uk: {
    ignore: 'ІГНОРУВАТИ ПОПЕРЕДЖЕННЯ · ПРОДОВЖИТИ',
    cancel: 'СКАСУВАТИ ІГНОРУВАННЯ',
    status: 'ПОПЕРЕДЖЕННЯ ГЕОМЕТРІЇ ПРОІГНОРОВАНО · ВИРОБНИЧИЙ ВИВІД ДОЗВОЛЕНО',
    active: '⚠ GEOMETRY OVERRIDE · RUN / SVG export / Corel output are enabled. Verify the result before machining.',
  },
};

function bhSetGeometryOverride(on) {
  bhGeometryEstimateOverride = Boolean(on);
  const flags = document.documentElement.dataset;
  if (on) {
    flags.brennholtGeometryOverride = '1';
    delete flags.brennholtGeometryEstimateOnly;
  } else {
    delete flags.brennholtGeometryOverride;
    delete flags.brennholtGeometryEstimateOnly;
  }
}

function bhRenderSourceGeometryAudit(audit = bhCurrentGeometryAudit) {
  const panel = document.getElementById('brennholtSourceGeometryAlert');
  const texts = BH_OVERRIDE_TEXTS[bhLanguage === 'en' ? 'en' : 'uk'];
  const override = bhGeometryOverrideActive();
  window.__brennholtSourceGeometryBlocked = Boolean(audit?.blocking) && !override;
  window.bhSyncPrimaryRunButton?.();
  if (!panel) return;
  const messages = [bhGeometryAuditMessage(audit, false), bhLeftOutContoursMessage(bhLeftOutContours(), false)].filter(Boolean);
  panel.replaceChildren();
  if (messages.length === 0 && !override) {
    panel.hidden = true;
    panel.className = '';
    return;
  }
  panel.hidden = false;
  panel.className = override ? 'warn' : audit?.blocking ? 'bad' : 'warn';
  for (const message of messages.length > 0 ? messages : ['']) {
    const text = document.createElement('div');
    text.textContent = message;
    panel.append(text);
  }
  if (override) {
    const note = document.createElement('div');
    note.textContent = texts.active;
    panel.append(note);
  }
  if (!bhCanOverrideGeometryAudit(audit)) return;
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'ghost';
  button.textContent = override ? texts.cancel : texts.ignore;
  button.addEventListener('click', () => {
    if (bhGeometryOverrideActive()) bhSetGeometryOverride(false);
    else {
      bhSetGeometryOverride(true);
      window.__bhDebugLog?.('warn', 'SOURCE GEOMETRY OVERRIDE · operator accepted warning · RUN + SVG/Corel production output enabled');
      safeStatus({ uk: BH_OVERRIDE_TEXTS.uk.status, en: BH_OVERRIDE_TEXTS.en.status }, 'warn');
      window.bhUpdateCorelOutputButtons?.('geometry-override');
      const exportButton = document.getElementById('export');
      if (exportButton && window.bhResolveProductionPreview?.()) exportButton.disabled = false;
    }
    bhRenderSourceGeometryAudit(bhCurrentGeometryAudit);
  });
  panel.append(button);
}


// A value for a quoted attribute selector.
const bhCssString = (value) => String(value).replace(/["\\]/g, '\\$&');

// One circle per open endpoint, moved with the preview packing of its source's first copy.
function bhRenderOpenCurveMarkers(drawing, audit = bhCurrentGeometryAudit) {
  if (!drawing) return;
  drawing.querySelector('[data-brennholt-open-curve-markers]')?.remove();
  const endpoints = audit?.endpoints ?? [];
  if (endpoints.length === 0) return;
  const vb = String(drawing.getAttribute('viewBox') ?? '').trim().split(/[\s,]+/).map(Number);
  const shorter = vb.length === 4 && vb.every(Number.isFinite) ? Math.max(1, Math.min(vb[2], vb[3])) : 100;
  const r = Math.min(2.5, Math.max(0.7, 0.008 * shorter));
  const group = drawing.ownerDocument.createElementNS(BH_DRAWING_NS, 'g');
  group.setAttribute('data-brennholt-open-curve-markers', '1');
  group.setAttribute('pointer-events', 'none');
  for (const endpoint of endpoints) {
    const bucket = drawing.querySelector(`[data-brennholt-source-bucket="${bhCssString(`${endpoint.sourceId}::0`)}"]`);
    const dx = Number(bucket?.getAttribute('data-brennholt-preview-offset-x')) || 0;
    const dy = Number(bucket?.getAttribute('data-brennholt-preview-offset-y')) || 0;
    const circle = drawing.ownerDocument.createElementNS(BH_DRAWING_NS, 'circle');
    circle.setAttribute('cx', String(endpoint.x + dx));
    circle.setAttribute('cy', String(endpoint.y + dy));
    circle.setAttribute('r', String(r));
    circle.setAttribute('fill', endpoint.blocked ? '#ff3148' : '#ff9d32');
    circle.setAttribute('stroke', '#ffffff');
    circle.setAttribute('stroke-width', String(Math.max(0.25, 0.22 * r)));
    circle.setAttribute('vector-effect', 'non-scaling-stroke');
    group.append(circle);
  }
  drawing.append(group);
}

function bhPaintCorelStyleInInputPreview() {
  const drawing = document.querySelector('#inputViewer svg');
  let style = document.getElementById('brennholtCorelPreviewStyle');
  const rules = [];
  for (const element of drawing?.querySelectorAll('[data-brennholt-corel-outline]') ?? []) {
    const order = element.getAttribute('data-brennholt-source-order');
    if (order === null) continue;
    const selector = `#inputViewer [data-brennholt-source-order="${bhCssString(order)}"]`;
    if (element.getAttribute('data-velmora-hole') === '1' || element.classList.contains('hole')) {
      rules.push(`${selector}{fill:#ffffff !important;stroke:none !important}`);
      continue;
    }
    const fill = element.getAttribute('data-brennholt-corel-fill') || 'none';
    const outline = element.getAttribute('data-brennholt-corel-outline');
    let rule = `fill:${fill} !important;`;
    if (outline && outline !== 'none') {
      const width = Math.max(Number(element.getAttribute('data-brennholt-corel-outline-width-mm')) || 0.12, 0.12);
      rule += `stroke:${outline} !important;stroke-width:${width} !important;vector-effect:non-scaling-stroke !important;`;
    }
    rules.push(`${selector}{${rule}}`);
  }
  if (!style) {
    style = document.createElement('style');
    style.id = 'brennholtCorelPreviewStyle';
    document.head.append(style);
  }
  style.textContent = rules.join('\n');
}

function bhArchiveHashMismatches() {
  try {
    let count = 0;
    for (const item of sourceArchive?.items ?? []) {
      if (window.__velmoraSourceHashIgnoringPlacementTransform(__velmoraSafeSourceClone(item.node)) !== item.hash) count++;
    }
    return count;
  } catch {
    return Infinity;
  }
}

// Run before every original export: repairs the legacy preview style of CorelDRAW leaves only
// when that lowers the number of archive hash mismatches, and rolls it back otherwise.
function bhNormalizeCorelStyleForAudit() {
  const before = bhArchiveHashMismatches();
  if (before === 0) {
    window.__bhDebugLog?.('good', 'SOURCE STYLE NORMALIZE · SKIP · source hash already clean · X3-safe');
    return;
  }
  const remembered = [];
  for (const item of sourceArchive?.items ?? []) {
    const node = item.node;
    if (!node.hasAttribute('data-brennholt-corel-outline')) continue;
    for (const name of ['fill', 'stroke', 'stroke-width', 'vector-effect']) remembered.push([node, name, node.getAttribute(name)]);
    const fill = node.getAttribute('data-brennholt-corel-fill');
    if (fill) node.setAttribute('fill', fill);
    node.setAttribute('stroke', 'none');
    node.removeAttribute('stroke-width');
    node.removeAttribute('vector-effect');
  }
  const after = bhArchiveHashMismatches();
  if (after < before) {
    window.__bhDebugLog?.('good', `SOURCE STYLE NORMALIZE · LEGACY REPAIR KEPT · hash mismatch ${before} -> ${after}`);
    return;
  }
  for (let i = remembered.length - 1; i >= 0; i--) {
    const [node, name, value] = remembered[i];
    if (value === null) node.removeAttribute(name);
    else node.setAttribute(name, value);
  }
  const restored = bhArchiveHashMismatches();
  window.__bhDebugLog?.(restored === before ? 'good' : 'warn', `SOURCE STYLE NORMALIZE · ROLLBACK · repair not beneficial · hash mismatch ${before} -> ${after} -> ${restored}`);
}
