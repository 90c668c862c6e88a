// Workbench core: the PRE-FILL staging preview (every root cluster drawn once, shelf by shelf,
// without search or rotation), the PRE-FILL info text, and the cache keys that decide whether a
// prepared PRE-FILL or vector context still belongs to the loaded input and settings.

const BH_PREFILL_BYPASS_MODES = new Set(['no-prefill-vector', 'portal-vector', 'hybrid-no-prefill']);

function __velmoraClusterDepth(part) {
  let depth = 0;
  for (let parent = part?.parent; parent; parent = parent.parent) depth++;
  return depth;
}

function bhClusterRoot(part) {
  let root = part;
  while (root?.parent) root = root.parent;
  return root;
}

// The root and every part whose parent chain reaches it, root first.
function __velmoraCluster(parts, root) {
  return [root, ...parts.filter((part) => part !== root && bhClusterRoot(part) === root)];
}

function __velmoraMakePrefillPreview(parts, resMm) {
  const GAP = 14;
  const MARGIN = 18;
  const upm = meta?.upm || 1;
  const clusters = parts
    .filter((part) => !part.parent)
    .map((root) => {
      const members = __velmoraCluster(parts, root);
      const minX = Math.min(...members.map((p) => p.x));
      const minY = Math.min(...members.map((p) => p.y));
      const maxX = Math.max(...members.map((p) => p.x + p.w));
      const maxY = Math.max(...members.map((p) => p.y + p.h));
      return { members, minX, minY, w: Math.max(0.1, (maxX - minX) * resMm), h: Math.max(0.1, (maxY - minY) * resMm) };
    })
    .sort((a, b) => b.h - a.h || b.w - a.w);
  const widest = Math.max(0, ...clusters.map((c) => c.w));
  const target = Math.max(widest + 2 * MARGIN, Math.sqrt(Math.max(1, clusters.reduce((sum, c) => sum + (c.w + GAP) * (c.h + GAP), 0)) * (16 / 9)));
  const svg = document.createElementNS(BH_DRAWING_NS, 'svg');
  const style = document.createElementNS(BH_DRAWING_NS, 'style');
  style.textContent = '[data-velmora-solid="1"]{fill:#292827}[data-velmora-hole="1"]{fill:#ffffff}';
  svg.append(style);
  let x = MARGIN;
  let y = MARGIN;
  let shelf = 0;
  let right = 0;
  for (const cluster of clusters) {
    if (x > MARGIN && x + cluster.w > target) {
      x = MARGIN;
      y += shelf + GAP;
      shelf = 0;
    }
    const layer = document.createElementNS(BH_DRAWING_NS, 'g');
    const dx = (x - cluster.minX * resMm) * upm;
    const dy = (y - cluster.minY * resMm) * upm;
    layer.setAttribute('transform', `translate(${dx} ${dy})`);
    for (const part of cluster.members) if (part.group) layer.append(part.group.cloneNode(true));
    svg.append(layer);
    x += cluster.w + GAP;
    right = Math.max(right, x);
    shelf = Math.max(shelf, cluster.h);
  }
  let width = Math.max(1, right + MARGIN - GAP);
  let height = Math.max(1, y + shelf + MARGIN);
  if (width / height < 16 / 9) width = (height * 16) / 9;
  else height = (width * 9) / 16;
  svg.setAttribute('viewBox', `0 0 ${width * upm} ${height * upm}`);
  svg.setAttribute('width', `${width}mm`);
  svg.setAttribute('height', `${height}mm`);
  return svg;
}

function bhPrefillInfoText(closedPanel) {
  const context = preclusterContext;
  const parts = context?.parts ?? [];
  if (BH_PREFILL_BYPASS_MODES.has(context?.mode)) return `${parts.length} independent parts · PRE-FILL BYPASSED`;
  const roots = parts.filter((part) => !part.parent).length;
  const angles = Array.isArray(context?.angles) && context.angles.length > 0 ? context.angles.join('/') : '0';
  const depth = closedPanel ? '' : ` · depth ${Math.max(0, ...parts.map(__velmoraClusterDepth))}`;
  return `${parts.length} parts → ${roots} rigid clusters · nested ${parts.length - roots}${depth} · PRE-FILL rot ${angles}°`;
}

function renderPrefill(forceVisual = false) {
  const viewer = document.getElementById('prefillViewer');
  viewer?.replaceChildren();
  if (!preclusterContext) return;
  const details = document.getElementById('prefillDetails');
  const closed = details ? !details.open : true;
  const info = document.getElementById('prefillInfo');
  window.bhWritePageText(info, bhPrefillInfoText(closed && !forceVisual));
  if (closed && !forceVisual) return;
  viewer?.append(__velmoraMakePrefillPreview(preclusterContext.parts ?? [], preclusterContext.resMm || n('postRes') || 1));
  applyPreviewWidth();
}

const bhCheckFlag = (id) => (document.getElementById(id)?.checked ? 1 : 0);
const bhInputValue = (id, fallback = '') => document.getElementById(id)?.value ?? fallback;

function __velmoraPrefillKey() {
  return [
    'pf2',
    __velmoraHashString(sourceText),
    `tol=${bhInputValue('tol')}`,
    `gap=${bhInputValue('gap')}`,
    `res=${bhInputValue('postRes', '1') || '1'}`,
    `fine=${bhInputValue('prefillFine', '0') || '0'}`,
    `orient=${bhInputValue('partOrientation')}`,
    `rot=${bhInputValue('rotationSearch')}`,
    `eq180=${bhCheckFlag('orientation180')}`,
    `inside=${bhCheckFlag('allowPartNesting')}`,
  ].join('|');
}

function __velmoraVectorPrepKey() {
  return ['vec2', __velmoraHashString(sourceText), `tol=${bhInputValue('tol')}`].join('|');
}

function __velmoraVectorPrepMode() {
  return 'no-prefill-vector';
}

function __velmoraPrefillCacheValid() {
  return preclusterContext?.mode === 'prefill-vector' && preclusterCacheKey === __velmoraPrefillKey();
}

function __velmoraVectorCacheValid() {
  return preclusterContext?.mode === __velmoraVectorPrepMode() && preclusterCacheKey === __velmoraVectorPrepKey();
}

function __velmoraHoleStrategy() {
  return 'prefill';
}

function __velmoraPortalMode() {
  return false;
}
