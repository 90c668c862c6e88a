// Desktop layer: small source helpers used when sources are added, counted and named: the
// split of compound paths into one path per contour, object counts, ids and the names of
// CorelDRAW selections. The split uses the page's SVG parser (`SvgParser`) and the segment
// lists of the path-segment support loaded in the page head.

const BH_MOVETO_TYPES = new Set([2, 3]); // absolute and relative moveto segment types
const BH_NON_OBJECT_ELEMENTS = new Set(['defs', 'metadata', 'title', 'desc', 'style', 'script']);
const BH_CONTAINER_ELEMENTS = new Set(['g', 'svg', 'a']);

function bhSplitSvgCompoundPaths(root) {
  const ownerDocument = root.ownerDocument;
  const isDrawable = typeof window.__velmoraIsDrawableSourceElement === 'function'
    ? window.__velmoraIsDrawableSourceElement
    : null;
  for (const path of [...root.querySelectorAll('path')]) {
    if (isDrawable && !isDrawable(path)) continue;
    const segments = path.pathSegList;
    if (!segments) throw new Error('SVG subpath reader unavailable');
    let moves = 0;
    for (let i = 0; i < segments.numberOfItems; i++) {
      if (BH_MOVETO_TYPES.has(segments.getItem(i).pathSegType)) moves++;
    }
    if (moves < 2) continue;
    // Absolute first, while the whole path is present: a relative moveto after a close is
    // measured from the start of the subpath before it.
    const parser = window.SvgParser;
    if (!parser || typeof parser.pathToAbsolute !== 'function' || typeof parser.splitPath !== 'function') {
      throw new Error('SVG compound path could not be split');
    }
    parser.pathToAbsolute(path);
    const pieces = parser.splitPath(path);
    if (!Array.isArray(pieces) || pieces.length === 0) throw new Error('SVG compound path could not be split');
    const baseId = pieces[0].getAttribute('id');
    if (!baseId) continue;
    for (let i = 1; i < pieces.length; i++) {
      let id = `${baseId}_bh_contour_${i}`;
      while (ownerDocument.getElementById(id)) id += '_';
      pieces[i].setAttribute('id', id);
    }
  }
}

function bhCountSvgObjects(element) {
  let count = 0;
  for (const child of element.children) {
    const name = String(child.localName || child.nodeName).toLowerCase();
    if (BH_NON_OBJECT_ELEMENTS.has(name)) continue;
    count += BH_CONTAINER_ELEMENTS.has(name) ? bhCountSvgObjects(child) : 1;
  }
  return count;
}

// Groups and layers are containers, not objects; with `splitCompound` every subcontour counts.
function bhSourceObjectCount(svgText, splitCompound = false) {
  try {
    const parsed = window.BrennholtSvg.parse(svgText);
    const root = parsed?.documentElement ?? parsed;
    if (!root || String(root.localName).toLowerCase() !== 'svg') return 0;
    if (splitCompound) bhSplitSvgCompoundPaths(root);
    return bhCountSvgObjects(root);
  } catch {
    return 0;
  }
}

function bhStripExt(name) {
  const text = name === undefined || name === null ? '' : String(name);
  if (text === '') return 'source';
  return text.replace(/\.[^.]*$/, '');
}

function bhNewId() {
  const alphabet = '0123456789abcdefghijklmnopqrstuvwxyz';
  const random = new Uint8Array(6);
  crypto.getRandomValues(random);
  let suffix = '';
  for (const byte of random) suffix += alphabet[byte % 36];
  return `src_${Date.now().toString(36)}_${suffix}`;
}

// "Panel_02.cdr" while two CorelDRAW sources of the base "Panel" exist gives "Panel_03".
function bhCorelDisplayName(request) {
  const named = [request?.document_name, request?.source_document_name, request?.source_name]
    .find((value) => value !== undefined && value !== null && String(value) !== '');
  let base = named === undefined ? 'COREL' : bhStripExt(named).replace(/_\d{2}$/, '');
  if (base === '') base = 'COREL';
  const sources = Array.isArray(bhSourceState?.sources) ? bhSourceState.sources : [];
  const number = sources.filter((source) => source?.type === 'corel' && source.corelBase === base).length + 1;
  return `${base}_${String(number).padStart(2, '0')}`;
}
