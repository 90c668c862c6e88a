// Expansion of SVG `use` instances into real geometry. A `use` draws a copy of another element;
// the parser and the source archive see only real shapes, so every instance is replaced by a
// group holding a clone of what it draws, placed by the instance. An instance that cannot be
// expanded exactly is refused with a message: geometry is never dropped without a word.

const BH_USE_EXPANSION_LIMIT = 100000; // instances per drawing, nested ones included

function bhUseReference(use) {
  return use.getAttribute('href') ?? use.getAttributeNS('http://www.w3.org/1999/xlink', 'href') ?? use.getAttribute('xlink:href');
}

// preserveAspectRatio of a symbol's view box inside the instance's width × height.
function bhSymbolViewportTransform(symbol, use) {
  const vb = String(symbol.getAttribute('viewBox') ?? '').trim().split(/[\s,]+/).map(Number);
  if (vb.length !== 4 || !vb.every(Number.isFinite) || !(vb[2] > 0) || !(vb[3] > 0)) return '';
  const width = Number.parseFloat(use.getAttribute('width') ?? symbol.getAttribute('width'));
  const height = Number.parseFloat(use.getAttribute('height') ?? symbol.getAttribute('height'));
  if (!(width > 0) || !(height > 0)) throw new Error('SVG use of a symbol with a view box needs a width and a height');
  const [align = 'xMidYMid', fit = 'meet'] = String(symbol.getAttribute('preserveAspectRatio') ?? 'xMidYMid meet').trim().split(/\s+/);
  let sx = width / vb[2];
  let sy = height / vb[3];
  let tx = 0;
  let ty = 0;
  if (align !== 'none') {
    sx = sy = fit === 'slice' ? Math.max(sx, sy) : Math.min(sx, sy);
    const spareX = width - vb[2] * sx;
    const spareY = height - vb[3] * sy;
    if (align.includes('xMid')) tx = spareX / 2;
    if (align.includes('xMax')) tx = spareX;
    if (align.includes('YMid')) ty = spareY / 2;
    if (align.includes('YMax')) ty = spareY;
  }
  return `translate(${tx} ${ty}) scale(${sx} ${sy}) translate(${-vb[0]} ${-vb[1]})`;
}

function bhExpandOneUse(use) {
  const reference = bhUseReference(use);
  if (!reference || !reference.startsWith('#')) throw new Error('SVG use without a reference inside the drawing cannot be expanded');
  const id = reference.slice(1);
  const target = [...use.ownerDocument.getElementsByTagName('*')].find((element) => element.getAttribute('id') === id);
  if (!target) throw new Error(`SVG use references a missing element: ${reference}`);
  if (target === use || target.contains(use)) throw new Error(`SVG use reference cycle: ${reference}`);
  const doc = use.ownerDocument;
  const group = doc.createElementNS(BH_DRAWING_NS, 'g');
  for (const attribute of [...use.attributes]) {
    if (['href', 'x', 'y', 'width', 'height', 'transform', 'id'].includes(attribute.localName)) continue;
    group.setAttributeNS(attribute.namespaceURI, attribute.name, attribute.value);
  }
  const x = Number.parseFloat(use.getAttribute('x')) || 0;
  const y = Number.parseFloat(use.getAttribute('y')) || 0;
  const own = use.getAttribute('transform') ?? '';
  const symbol = String(target.localName).toLowerCase() === 'symbol';
  group.setAttribute('transform', `${own} translate(${x} ${y}) ${symbol ? bhSymbolViewportTransform(target, use) : ''}`.trim());
  let content;
  if (symbol) {
    content = doc.createElementNS(BH_DRAWING_NS, 'g');
    for (const child of target.childNodes) content.append(child.cloneNode(true));
  } else {
    content = target.cloneNode(true);
  }
  // The clone is a copy, not the referenced element: its ids would be duplicates.
  for (const element of [content, ...content.getElementsByTagName('*')]) element.removeAttribute('id');
  group.append(content);
  if (use.hasAttribute('id')) group.setAttribute('id', use.getAttribute('id'));
  use.replaceWith(group);
}

// Expands every `use` of the tree outside definitions, nested instances included; returns the
// number expanded. Throws the reason for an instance that cannot be expanded.
function bhExpandUseElements(root) {
  let expanded = 0;
  for (;;) {
    const pending = [...root.getElementsByTagName('use')].filter((use) => !bhIsInsideDefinitions(use));
    if (pending.length === 0) return expanded;
    for (const use of pending) {
      if (++expanded > BH_USE_EXPANSION_LIMIT) throw new Error('SVG use instances exceed the expansion limit');
      bhExpandOneUse(use);
    }
  }
}
