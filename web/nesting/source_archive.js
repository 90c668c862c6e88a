// Workbench core: the source archive of the loaded input. Every drawable leaf of the drawing is
// kept as a clone with a hash of its geometry, so that every export can be rebuilt from the
// unaltered originals and proven equal to them. Also the lock-attribute helpers, the CorelDRAW
// safety count, the source pill, and the parser front end that keeps definitions out of the
// cut geometry.

var sourceArchive = { ready: false, error: '', items: [], defs: [], rootAttrs: {}, mappingReady: false };

const BH_DRAWING_NS = 'http://www.w3.org/2000/svg';
// Content of these elements is drawn only through a reference (or not at all): never a leaf.
const BH_DEFINITION_CONTAINERS = new Set(['defs', 'symbol', 'clippath', 'mask', 'pattern', 'marker']);
const BH_DRAWABLE_TAGS = new Set(['path', 'polygon', 'polyline', 'rect', 'circle', 'ellipse', 'line']);
const BH_ROOT_PRESENTATION = ['style', 'fill', 'stroke', 'fill-rule', 'clip-rule', 'stroke-width', 'stroke-linecap', 'stroke-linejoin', 'color', 'opacity'];

const bhLocalName = (element) => String(element?.localName ?? element?.nodeName ?? '').toLowerCase();

function __velmoraIsDrawableSourceElement(element) {
  if (!element || element.nodeType !== 1 || !BH_DRAWABLE_TAGS.has(bhLocalName(element))) return false;
  for (let parent = element.parentElement; parent; parent = parent.parentElement) {
    if (BH_DEFINITION_CONTAINERS.has(bhLocalName(parent))) return false;
  }
  return true;
}

function bhIsInsideDefinitions(element) {
  for (let parent = element?.parentElement; parent; parent = parent.parentElement) {
    if (BH_DEFINITION_CONTAINERS.has(bhLocalName(parent))) return true;
  }
  return false;
}

// Drawables of a tree in document order, definitions left out. One walk that carries the
// "inside definitions" state down, so deeply nested drawings cost one visit per element.
function bhDrawableElements(root) {
  const found = [];
  const stack = [[root, BH_DEFINITION_CONTAINERS.has(bhLocalName(root))]];
  while (stack.length > 0) {
    const [element, hidden] = stack.pop();
    if (!hidden && element !== root && BH_DRAWABLE_TAGS.has(bhLocalName(element))) found.push(element);
    const children = element.children;
    for (let i = children.length - 1; i >= 0; i--) stack.push([children[i], hidden || BH_DEFINITION_CONTAINERS.has(bhLocalName(children[i]))]);
  }
  return found;
}

const BH_LOCK_LOCAL_NAMES = new Set(['insensitive', 'locked', 'lock', 'readonly']);

function __velmoraLockishAttr(attribute) {
  const name = String(attribute?.name ?? '').toLowerCase();
  const local = String(attribute?.localName ?? name).toLowerCase();
  if (BH_LOCK_LOCAL_NAMES.has(local)) return true;
  if (name.includes('locked') || name.includes(':lock') || name === 'data-locked' || name === 'data-lock') return true;
  // The value is read only for the two names that depend on it: others may hold whole outlines.
  const isTrue = () => String(attribute?.value ?? '').trim().toLowerCase() === 'true';
  if (name.startsWith('sodipodi') && name.includes('insensitive') && isTrue()) return true;
  if (name.startsWith('inkscape') && name.includes('lock') && isTrue()) return true;
  return false;
}

// Answers the number of lock-like attributes removed from the tree.
function __velmoraCorelUnlockTree(root) {
  if (!root || root.nodeType !== 1) return 0;
  let removed = 0;
  const unlock = (element) => {
    const attributes = element.attributes;
    const locks = [];
    for (let i = 0; i < attributes.length; i++) if (__velmoraLockishAttr(attributes[i])) locks.push(attributes[i]);
    for (const attribute of locks) element.removeAttributeNode(attribute);
    removed += locks.length;
  };
  unlock(root);
  for (const element of root.getElementsByTagName('*')) unlock(element);
  return removed;
}

function __velmoraSafeSourceClone(node) {
  const clone = node.cloneNode(true);
  __velmoraCorelUnlockTree(clone);
  return clone;
}

function __velmoraCorelSafeAudit(svg) {
  const root = svg?.documentElement ?? svg;
  let lockAttrs = 0;
  let useCount = 0;
  let symbolCount = 0;
  if (root && root.nodeType === 1) {
    for (const element of [root, ...root.getElementsByTagName('*')]) {
      for (const attribute of element.attributes) if (__velmoraLockishAttr(attribute)) lockAttrs++;
      const name = bhLocalName(element);
      if (name === 'use') useCount++;
      else if (name === 'symbol') symbolCount++;
    }
  }
  const references = useCount + symbolCount;
  return { lockAttrs, useCount, symbolCount, references, ok: lockAttrs === 0 && references === 0 };
}

// 32-bit FNV-1a over UTF-16 code units, as 8 lower-case hexadecimal digits.
function __velmoraHashString(text) {
  const value = String(text ?? '');
  let hash = 0x811c9dc5;
  for (let i = 0; i < value.length; i++) {
    hash ^= value.charCodeAt(i);
    hash = Math.imul(hash, 0x01000193);
  }
  return (hash >>> 0).toString(16).padStart(8, '0');
}

// Attributes sorted by name, values as JSON strings; the node's own transform may be left out
// (its placement), its descendants' never.
function __velmoraCanonicalGeometryNode(node, ignoreRootTransform = false, isRoot = true) {
  if (!node) return '';
  if (node.nodeType === 3 || node.nodeType === 4) {
    const text = node.nodeValue.trim();
    return text === '' ? '' : `#${text}`;
  }
  if (node.nodeType !== 1) return '';
  const tag = node.nodeName;
  const attributes = [...node.attributes]
    .filter((attribute) => !(isRoot && ignoreRootTransform && attribute.name === 'transform'))
    .map((attribute) => [attribute.name, attribute.value])
    .sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
  let text = `<${tag}`;
  for (const [name, value] of attributes) text += ` ${name}=${JSON.stringify(value)}`;
  text += '>';
  for (let child = node.firstChild; child; child = child.nextSibling) text += __velmoraCanonicalGeometryNode(child, ignoreRootTransform, false);
  return `${text}</${tag}>`;
}

// Reassigned at start-up by the transport-aware form (original_export.js).
function __velmoraSourceHashIgnoringPlacementTransform(node) {
  return __velmoraHashString(__velmoraCanonicalGeometryNode(__velmoraSafeSourceClone(node), true, true));
}

function __velmoraBuildSourceArchive(text) {
  let root;
  try {
    root = window.BrennholtSvg.parse(text).documentElement;
  } catch {
    return { ready: false, error: 'source XML parse error', items: [], defs: [], rootAttrs: {}, mappingReady: false };
  }
  const items = bhDrawableElements(root).map((element, index) => {
    const node = element.cloneNode(true);
    return { index, node, hash: window.__velmoraSourceHashIgnoringPlacementTransform(node), tag: bhLocalName(element) };
  });
  const rootAttrs = {};
  for (const name of BH_ROOT_PRESENTATION) if (root.hasAttribute(name)) rootAttrs[name] = root.getAttribute(name);
  return {
    ready: items.length > 0,
    error: items.length > 0 ? '' : 'no drawable vector objects',
    items,
    defs: [...root.children].filter((child) => bhLocalName(child) === 'defs').map((defs) => defs.cloneNode(true)),
    rootAttrs,
    originalWidth: root.getAttribute('width'),
    originalHeight: root.getAttribute('height'),
    originalViewBox: root.getAttribute('viewBox'),
    composite: root.hasAttribute('data-brennholt-composite'),
    mappingReady: false,
    parserRootCount: undefined,
    mappingCheck: null,
  };
}

function __velmoraCopySourceRootPresentation(root) {
  if (!root || !sourceArchive?.rootAttrs) return root;
  for (const [name, value] of Object.entries(sourceArchive.rootAttrs)) root.setAttribute(name, value);
  return root;
}

function __velmoraRenderSourceAudit(check) {
  const pill = document.getElementById('sourceAuditPill') ?? document.getElementById('areaInfo');
  if (!pill) return;
  if (!check) {
    const count = sourceArchive?.items?.length ?? 0;
    pill.textContent = count > 0 ? `SOURCE READY · ${count} original objects` : 'SOURCE —';
    pill.className = 'pill';
    return;
  }
  if (check.ok) {
    pill.textContent = `SOURCE OK · ${check.unique}/${check.expected} · original exact · COREL SAFE${check.leftOut > 0 ? ` · left out ${check.leftOut}` : ''}`;
    pill.className = 'pill good';
  } else {
    pill.textContent = `SOURCE FAIL · missing ${check.missing} · dup ${check.duplicates} · hash ${check.hashMismatch} · groups ${check.groupCount ?? '?'} · locks ${check.lockAttrs} · refs ${check.references}`;
    pill.className = 'pill bad';
  }
}

// The parser's top-level shapes of a drawing at a curve tolerance in drawing units. Definitions
// (clip paths, masks, markers, patterns, symbols) are removed before the parser brings every
// shape to the top level, so that none of their shapes becomes cut geometry.
function bhParseDrawingShapes(text, tolerance) {
  window.SvgNest.config({ curveTolerance: tolerance, spacing: 0, rotations: 1, populationSize: 4, mutationRate: 10, useHoles: true, exploreConcave: false });
  const root = window.SvgParser.load(text);
  for (const element of [...root.getElementsByTagName('*')]) {
    if (element.isConnected && BH_DEFINITION_CONTAINERS.has(bhLocalName(element))) element.remove();
  }
  return [...window.SvgParser.clean().children].filter((child) => BH_DRAWABLE_TAGS.has(bhLocalName(child)));
}
