// Composite input of the workbench: every nesting mode works on one drawing that holds every
// drawable leaf of the chosen sources, each copy of each source side by side, in millimetres,
// every ancestor transform baked into the leaf and the leaf labelled with its source, copy and
// order. Solvers, source archive and production output trace their parts back to the source
// through these labels. Also loads a composite as the workbench input and keeps the captions of
// the input statistics. Later layers (corner relief, plotter frames, mounting) wrap
// `bhBuildComposite`; the host interface always points at the newest layer.

const BH_COMPOSITE_GAP_MM = 20;
const BH_COMPOSITE_LEAF_TAGS = new Set(['path', 'polygon', 'polyline', 'rect', 'circle', 'ellipse', 'line']);
const BH_INHERITED_PRESENTATION = ['fill', 'fill-rule', 'clip-rule', 'stroke', 'stroke-width', 'stroke-linecap', 'stroke-linejoin', 'opacity', 'color'];
const BH_LENGTH_TO_MM = { mm: 1, cm: 10, in: 25.4, pt: 25.4 / 72, pc: 25.4 / 6, px: 25.4 / 96 };
const BH_INKSCAPE_NS = 'http://www.inkscape.org/namespaces/inkscape';

var bhLastComposite = null; // {text, root} of the last build, for `bhTakeCompositeRoot`

function bhParseLengthMm(value, fallback) {
  const match = /^([+-]?(?:\d+\.?\d*|\.\d+))(mm|cm|in|pt|pc|px)?$/i.exec(String(value ?? '').trim());
  if (!match) return fallback;
  const mm = Number(match[1]) * BH_LENGTH_TO_MM[(match[2] || 'px').toLowerCase()];
  return Number.isFinite(mm) ? mm : fallback;
}

// {x, y, vw, vh} of the view box and {w, h}, the size in millimetres.
function bhSvgViewport(root) {
  const numbers = String(root?.getAttribute('viewBox') ?? '').trim().split(/[\s,]+/).filter((part) => part !== '').map(Number);
  const hasViewBox = numbers.length === 4 && numbers.every(Number.isFinite) && numbers[2] > 0 && numbers[3] > 0;
  let x = 0;
  let y = 0;
  let vw;
  let vh;
  let w;
  let h;
  if (hasViewBox) {
    [x, y, vw, vh] = numbers;
    w = bhParseLengthMm(root.getAttribute('width'), vw);
    h = bhParseLengthMm(root.getAttribute('height'), vh);
  } else {
    w = bhParseLengthMm(root?.getAttribute('width'), 100);
    h = bhParseLengthMm(root?.getAttribute('height'), 100);
    vw = w;
    vh = h;
  }
  const nonZero = (value, other) => (value ? value : other || 100);
  return { x, y, vw: nonZero(vw, vh), vh: nonZero(vh, vw), w: nonZero(w, h), h: nonZero(h, w) };
}

// Prefixes every id of the tree and rewrites the references to them: url(#id), "#id" and the
// "id." of timing values.
function bhPrefixIds(root, prefix) {
  const renamed = new Map();
  for (const element of [root, ...root.getElementsByTagName('*')]) {
    const id = element.getAttribute('id');
    if (id === null || id === '') continue;
    renamed.set(id, prefix + id);
    element.setAttribute('id', prefix + id);
  }
  if (renamed.size === 0) return root;
  const rename = (id) => renamed.get(id);
  for (const element of [root, ...root.getElementsByTagName('*')]) {
    for (const attribute of [...element.attributes]) {
      if (attribute.name === 'id') continue;
      const value = attribute.value;
      if (!value.includes('#') && !value.includes('.')) continue;
      let next = value.replace(/url\(\s*#([^)\s]+)\s*\)/g, (whole, id) => (rename(id) ? `url(#${rename(id)})` : whole));
      if (next.startsWith('#') && rename(next.slice(1))) next = `#${rename(next.slice(1))}`;
      next = next.replace(/(^|[\s;])([^\s;.#()]+)\./g, (whole, lead, id) => (rename(id) ? `${lead}${rename(id)}.` : whole));
      if (next !== value) element.setAttributeNS(attribute.namespaceURI, attribute.name, next);
    }
  }
  return root;
}

function bhIsLayerGroup(element) {
  return element.getAttributeNS(BH_INKSCAPE_NS, 'groupmode') === 'layer' || element.getAttribute('inkscape:groupmode') === 'layer' || element.getAttribute('data-brennholt-layer') === '1';
}

// Ancestors of a leaf below the root, outermost first.
function bhAncestorsBelowRoot(leaf, root) {
  const chain = [];
  for (let parent = leaf.parentElement; parent && parent !== root; parent = parent.parentElement) chain.unshift(parent);
  return chain;
}

function bhNewTemplateToken() {
  const token = `copy-${Date.now()}-${Math.random().toString(36).slice(2, 10)}`;
  window.__bhCopyTemplateToken = token;
  return token;
}

const bhClampCopies = (qty) => Math.min(999, Math.max(1, Math.floor(Number(qty)) || 1));

function bhComposeLeafCopy(doc, leaf, copyRoot, context) {
  const { source, ci, local, placement, prefix, groupNames } = context;
  const clone = doc.importNode(leaf, true);
  for (const name of window.BrennholtSvgMetadata.INCOMING_SOURCE_STRIPPED) clone.removeAttribute(name);
  const ancestors = bhAncestorsBelowRoot(leaf, copyRoot);
  if (source.respectGrouping && source.type !== 'composite-box') {
    let name = leaf.getAttribute('data-brennholt-corel-group');
    if (!name) {
      const group = ancestors.find((element) => bhLocalName(element) === 'g' && !bhIsLayerGroup(element));
      if (group) {
        if (!groupNames.has(group)) groupNames.set(group, `SVG${groupNames.size + 1}`);
        name = groupNames.get(group);
      }
    }
    if (name) clone.setAttribute('data-brennholt-placement-group', prefix + name);
  }
  for (const property of BH_INHERITED_PRESENTATION) {
    if (clone.hasAttribute(property)) continue;
    const holder = [...ancestors].reverse().find((element) => element.hasAttribute(property)) ?? (copyRoot.hasAttribute(property) ? copyRoot : null);
    if (holder) clone.setAttribute(property, holder.getAttribute(property));
  }
  let matrix = __velmoraSvgMatrixIdentity();
  for (const element of [...ancestors, leaf]) matrix = __velmoraSvgMatrixMultiply(matrix, __velmoraSvgTransformMatrix(element.getAttribute('transform')));
  clone.setAttribute('transform', __velmoraSvgMatrixText(__velmoraSvgMatrixMultiply(placement, matrix)));
  const labels = [
    ['data-brennholt-template-token', context.token],
    ['data-brennholt-template-local', local],
    ['data-brennholt-source-id', source.id],
    ['data-brennholt-source-type', source.type || 'svg'],
    ['data-brennholt-groove-mode', source.grooveMode ? '1' : '0'],
    ['data-brennholt-copy-index', ci],
    ['data-brennholt-source-order', context.order],
    ['data-brennholt-source-offset-x-mm', context.cursor],
    ['data-brennholt-source-scale-x', context.sx],
    ['data-brennholt-source-scale-y', context.sy],
    ['data-brennholt-source-vbx', context.vp.x],
    ['data-brennholt-source-vby', context.vp.y],
  ];
  for (const [name, value] of labels) clone.setAttribute(name, String(value));
  if (source.type === 'composite-box') {
    for (let at = leaf; at && at !== copyRoot.parentNode; at = at.parentElement) {
      if (at.hasAttribute?.('data-operation')) {
        clone.setAttribute('data-brennholt-operation', at.getAttribute('data-operation'));
        break;
      }
    }
  }
  if (source.type === 'corel' && source.corelSessionId) clone.setAttribute('data-brennholt-session-id', source.corelSessionId);
  return clone;
}

// The innermost composite build; corner relief, plotter frames and mounting wrap it.
function bhBuildComposite(sources) {
  const list = (sources ?? []).filter(Boolean);
  const token = bhNewTemplateToken();
  if (list.length === 0) throw new Error(bhT('noSources'));
  const doc = document.implementation.createDocument(BH_DRAWING_NS, 'svg', null);
  const root = doc.documentElement;
  const defs = doc.createElementNS(BH_DRAWING_NS, 'defs');
  root.append(defs);
  let cursor = 0;
  let tallest = 0;
  let order = 0;
  let corelContent = null;
  for (const source of list) {
    let baseRoot;
    try {
      baseRoot = window.BrennholtSvg.parse(source.svg).documentElement;
    } catch {
      continue;
    }
    if (bhLocalName(baseRoot) !== 'svg') continue;
    const copies = bhClampCopies(source.qty);
    if (list.length === 1 && source.type === 'corel' && copies === 1) {
      const width = Number(baseRoot.getAttribute('data-brennholt-corel-content-width-mm'));
      const height = Number(baseRoot.getAttribute('data-brennholt-corel-content-height-mm'));
      if (width > 0 && height > 0 && Number.isFinite(width) && Number.isFinite(height)) corelContent = [width, height];
    }
    const base = bhSvgViewport(baseRoot);
    for (let ci = 0; ci < copies; ci++) {
      // A fresh document per copy: prefixing and splitting never touch the source text.
      const copyRoot = window.BrennholtSvg.parse(source.svg).documentElement;
      bhExpandUseElements(copyRoot);
      if (source.type === 'svg' || source.type === 'dxf' || !source.type) bhSplitSvgCompoundPaths(copyRoot);
      const vp = bhSvgViewport(copyRoot);
      const sx = vp.w / vp.vw;
      const sy = vp.h / vp.vh;
      const prefix = `bh_${source.id}_${ci}_`;
      bhPrefixIds(copyRoot, prefix);
      for (const sourceDefs of [...copyRoot.children].filter((child) => bhLocalName(child) === 'defs')) {
        for (const child of [...sourceDefs.children]) {
          const copy = doc.importNode(child, true);
          // Symbols are templates of `use` instances, all expanded by now.
          if (bhLocalName(copy) === 'symbol') continue;
          for (const symbol of [...copy.getElementsByTagName('symbol')]) symbol.remove();
          defs.append(copy);
        }
      }
      const placement = { a: sx, b: 0, c: 0, d: sy, e: cursor - sx * vp.x, f: -sy * vp.y };
      const context = { source, ci, placement, prefix, groupNames: new Map(), token, cursor, sx, sy, vp };
      const leaves = [...copyRoot.getElementsByTagName('*')].filter((element) => BH_COMPOSITE_LEAF_TAGS.has(bhLocalName(element)) && !bhIsInsideDefinitions(element));
      leaves.forEach((leaf, local) => {
        root.append(bhComposeLeafCopy(doc, leaf, copyRoot, { ...context, local, order: order++ }));
      });
      cursor += base.w + BH_COMPOSITE_GAP_MM;
      tallest = Math.max(tallest, base.h);
    }
  }
  const width = Math.max(1, cursor - BH_COMPOSITE_GAP_MM);
  const height = Math.max(1, tallest);
  root.setAttribute('viewBox', `0 0 ${width} ${height}`);
  root.setAttribute('width', `${width}mm`);
  root.setAttribute('height', `${height}mm`);
  root.setAttribute('data-brennholt-composite', '1');
  root.setAttribute('data-brennholt-composite-transform-mode', 'leaf-baked-0.2.6.1');
  if (corelContent) {
    root.setAttribute('data-brennholt-corel-content-width-mm', String(corelContent[0]));
    root.setAttribute('data-brennholt-corel-content-height-mm', String(corelContent[1]));
  }
  const text = new XMLSerializer().serializeToString(root);
  bhLastComposite = { text, root };
  return text;
}

// The drawing of the composite text just built, once: a layer over the build goes on with it
// instead of parsing a large composite again. Null for any other text.
function bhTakeCompositeRoot(text) {
  const last = bhLastComposite;
  bhLastComposite = null;
  return last && last.text === text ? last.root : null;
}

const bhGapLogText = (gap) => gap.toFixed(gap < 0.1 ? 3 : 2);

function bhLogCompositeAudit(audit) {
  if (audit.blocking) {
    const gaps = (audit.blockedGapsMm ?? []).filter(Number.isFinite).slice(0, 6).map(bhGapLogText);
    window.__bhDebugLog?.('bad', `SOURCE GEOMETRY AUDIT · open CUT ${audit.blockedOpenContours} · nearest endpoint gaps [${gaps.length > 0 ? gaps.join(',') : 'n/a'}] mm · nesting blocked`);
  } else if (audit.allowedGrooveOpen > 0) {
    window.__bhDebugLog?.('warn', `SOURCE GEOMETRY AUDIT · open GROOVE ${audit.allowedGrooveOpen} · allowed`);
  } else {
    window.__bhDebugLog?.('good', 'SOURCE GEOMETRY AUDIT · all required CUT contours closed');
  }
}

// Loads the composite of `sources` as the workbench input; false when there is nothing to load.
function bhLoadItems(sources, mode, selectedId = null) {
  window.BrennholtUnits?.assertValid?.();
  const list = (sources ?? []).filter(Boolean);
  if (list.length === 0) {
    safeStatus(() => bhT('noSources'), 'warn');
    return false;
  }
  const composite = window.bhBuildComposite(list);
  const audit = window.bhAuditCompositeOpenCurves(composite);
  bhCurrentGeometryAudit = audit;
  bhRenderSourceGeometryAudit(audit);
  bhLogCompositeAudit(audit);
  bhInternalSourceLoad = true;
  try {
    const name = mode === 'source' ? `${list[0].displayName}.svg` : 'BRENNHOLT_SELECTED.svg';
    if (!loadText(composite, name)) return false;
    try {
      bh0324RenderInputTopologyPreview();
    } catch (error) {
      window.__bhDebugLog?.('warn', 'INPUT TOPOLOGY PREVIEW failed', String(error?.message ?? error));
    }
    const frame = window.requestAnimationFrame ?? ((callback) => setTimeout(callback, 16));
    frame(() => {
      bhPaintCorelStyleInInputPreview();
      bhRenderOpenCurveMarkers(document.querySelector('#inputViewer svg'), bhCurrentGeometryAudit);
    });
    if (audit.blocking) safeStatus(() => bhGeometryAuditMessage(audit, false), 'bad');
  } finally {
    bhInternalSourceLoad = false;
  }
  bhSourceState.viewMode = mode === 'source' ? 'source' : 'all';
  bhSourceState.selectedId = mode === 'source' ? selectedId ?? list[0].id : null;
  bhCurrentCompositeSignature = window.bhSignature(list);
  bhResultMode = false;
  window.bhScheduleSave?.();
  window.bhRenderSources?.();
  bhSetStatLabels('source');
  bhRenderContext();
  return true;
}

// True when the loaded input already is what the user asks to see: loading it again would
// throw away a result made from this very input, and show nothing new.
function bhInputAlreadyShows(list, mode, selectedId = null) {
  if (bhSourceState.viewMode !== mode || (mode === 'source' && bhSourceState.selectedId !== selectedId)) return false;
  return bhCurrentCompositeSignature !== '' && window.bhSignature(list) === bhCurrentCompositeSignature && sourceReady && Boolean(sourceText);
}

function bhShowSource(id) {
  const source = bhSourceState.sources.find((entry) => entry.id === id);
  if (!source) return false;
  if (bhInputAlreadyShows([source], 'source', id)) return true;
  window.bhInvalidateNesting();
  return bhLoadItems([source], 'source', id);
}

function bhShowAllSelected() {
  const enabled = window.bhEnabledSources();
  if (enabled.length > 0 && bhInputAlreadyShows(enabled, 'all')) return true;
  window.bhInvalidateNesting();
  return bhLoadItems(enabled, 'all');
}

function bhEnsureAllForNesting() {
  const enabled = window.bhEnabledSources();
  if (bhSourceState.viewMode === 'all' && window.bhSignature(enabled) === bhCurrentCompositeSignature && sourceReady && sourceText) return true;
  return bhLoadItems(enabled, 'all');
}

// The caption of a statistic is the element before its value.
function bhSetStat(id, value, label) {
  const element = document.getElementById(id);
  if (!element) return;
  if (value !== undefined && value !== null) element.textContent = String(value);
  const caption = element.previousElementSibling;
  if (caption && label) caption.textContent = label;
}

function bhSetStatLabels(mode) {
  if (mode === 'result') return;
  bhSetStat('objects', null, bh0316Text('count'));
  bhSetStat('size', null, bh0316SizeCaption());
  bhSetStat('netArea', null, bh0316Text('area'));
  bhSetStat('solidVolume', null, bh0316Text('volume'));
  bhSetStat('solidMass', null, bh0316Text('mass'));
}

function bhRenderContext() {
  const box = document.getElementById('bhSourceContext');
  if (box && !bhResultMode) {
    box.hidden = true;
    box.replaceChildren();
  }
  window.bh0316SetStatMode?.(bhResultMode ? 'result' : 'source');
}
