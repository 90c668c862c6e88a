// Placed groups of a nesting result: the direct children `g` of a result drawing that carry
// `data-tivver-item`, the parts each brings to an export with their placements, their placed
// position in millimetres, and the order in which an export emits them.

function __velmoraExportPlacedGroups(svg) {
  const root = svg?.documentElement ?? svg;
  if (!root?.children) return [];
  return [...root.children].filter((child) => String(child.localName).toLowerCase() === 'g' && child.hasAttribute('data-tivver-item'));
}

// The prepared parts of a placed group's cluster, its root first; null when its root is unknown.
function bhClusterMembersOf(group) {
  const context = preclusterContext;
  const parts = context?.parts ?? [];
  let root = null;
  const rootIndex = group.getAttribute('data-velmora-root-index');
  if (rootIndex !== null && rootIndex !== '') root = parts[Number(rootIndex)] ?? null;
  if (!root) {
    const item = group.getAttribute('data-tivver-item');
    const map = context?.itemMap;
    const entry = map instanceof Map ? map.get(item) ?? map.get(Number(item)) : map?.[item];
    root = entry?.root !== undefined ? (typeof entry.root === 'object' ? entry.root : parts[entry.root]) : null;
  }
  return root ? __velmoraCluster(parts, root) : null;
}

// The physical parts a placed group brings to an export, the parts nested in its root's holes
// among them: {index (the physical part), group (its prepared group; null for a part placed
// directly), outer (the placed group's matrix), matrix (the placement of the part's own
// drawing)} each; null when the group's parts cannot be found. Every export and every count of
// a result's parts reads the parts here.
function __velmoraPlacedGroupParts(group) {
  const outer = __velmoraSvgTransformMatrix(group.getAttribute('transform'));
  const place = (own) => __velmoraSvgMatrixMultiply(outer, __velmoraSvgTransformMatrix(own));
  const direct = group.getAttribute('data-velmora-direct-source-index');
  if (direct !== null && direct !== '') return [{ index: Number(direct), group: null, outer, matrix: place(group.getAttribute('data-velmora-part-transform')) }];
  const members = bhClusterMembersOf(group);
  return members ? members.map((member) => ({ index: member.index, group: member.group ?? null, outer, matrix: place(member.group?.getAttribute('transform')) })) : null;
}

function __velmoraExportPos(group) {
  const number = (name) => {
    const value = Number(group.getAttribute(name));
    return Number.isFinite(value) && group.getAttribute(name) !== null ? value : 0;
  };
  return { x: number('data-velmora-x-mm'), y: number('data-velmora-y-mm'), source: number('data-velmora-source-order') };
}

// "original" keeps the order, "source" sorts by source order, "rows" by y then x, "columns" by
// x then y; any other mode walks to the nearest remaining group from (margin, margin).
function __velmoraOrderExportGroups(groups, mode) {
  const entries = groups.map((group, index) => ({ group, index, ...__velmoraExportPos(group) }));
  const by = (...keys) => (a, b) => {
    for (const key of keys) if (a[key] !== b[key]) return a[key] - b[key];
    return a.index - b.index;
  };
  if (mode === 'original') return entries.map((entry) => entry.group);
  if (mode === 'source') return entries.sort(by('source')).map((entry) => entry.group);
  if (mode === 'rows') return entries.sort(by('y', 'x', 'source')).map((entry) => entry.group);
  if (mode === 'columns') return entries.sort(by('x', 'y', 'source')).map((entry) => entry.group);
  const margin = Number(document.getElementById('margin')?.value);
  let current = { x: Number.isFinite(margin) ? margin : 0, y: Number.isFinite(margin) ? margin : 0 };
  const remaining = [...entries];
  const ordered = [];
  while (remaining.length > 0) {
    let best = 0;
    let bestDistance = Infinity;
    remaining.forEach((entry, i) => {
      const distance = (entry.x - current.x) ** 2 + (entry.y - current.y) ** 2;
      if (distance < bestDistance) [best, bestDistance] = [i, distance];
    });
    const [next] = remaining.splice(best, 1);
    ordered.push(next.group);
    current = next;
  }
  return ordered;
}
