// Plotter frames: a closed frame around each word (a group of the source) or each element (with
// its holes), at an offset, as a rectangle or stepped along the letters' boxes. The frame always
// becomes the group's footprint in nesting (plotter_footprints.js); when the user adds it to
// cutting it is also a real CUT contour of the composite ("real"), otherwise it only reserves
// space ("virtual"). The letters never change. This layer wraps the composite build after the
// corner reliefs, and the composite signature.

const BH_PLOTTER_MARGIN_DEFAULT_MM = 2;
const BH_PLOTTER_MARGIN_MAX_MM = 1000;
const BH_PLOTTER_STROKE = '#ff0000';
const BH_PLOTTER_STROKE_WIDTH = '0.0762'; // 0.003 inch
const BH_PLOTTER_GRID = 1e6; // the outline check's integer grid per millimetre
const BH_PLOTTER_EPS = 1e-7;
const BH_PLOTTER_DISCONNECTED = {
  en: 'The stepped frame is disconnected. Increase the offset or choose Rectangle.',
  uk: 'Ступінчаста рамка розділяється на частини. Збільшіть відступ або виберіть прямокутну рамку.',
};

// The plotter settings of a source, normalised in place.
function bhPlotterCfg(source) {
  if (!source || typeof source !== 'object') return null;
  if (!source.preprocess || typeof source.preprocess !== 'object') source.preprocess = {};
  const stored = source.preprocess.plotter && typeof source.preprocess.plotter === 'object' ? source.preprocess.plotter : {};
  const margin = stored.marginMm;
  const cfg = {
    enabled: stored.enabled === true,
    marginMm: typeof margin === 'number' && Number.isFinite(margin) ? Math.min(BH_PLOTTER_MARGIN_MAX_MM, Math.max(0, margin)) : BH_PLOTTER_MARGIN_DEFAULT_MM,
    mode: stored.mode === 'stepped' ? 'stepped' : 'rectangle',
  };
  cfg.footprintConfigured = stored.footprintConfigured === true || cfg.enabled || cfg.mode === 'stepped';
  source.preprocess.plotter = cfg;
  return cfg;
}

const bhPlotterConfigured = (source) => Boolean(source) && source.type !== 'composite-box' && bhPlotterCfg(source).footprintConfigured;
const bhPlotterIsReliefLine = (element) => element.getAttribute('data-brennholt-preprocess-corner-relief') === '1';
const bhPlotterClosed = (element) => bhDrawableOpenSegments(element).length === 0;

// Sources that do not respect their grouping get one placement group per element, holes and
// islands included: its tree in the part parser's nesting (the containment forest in GROOVE
// mode). Elements that the parser split stay one group.
function bhAssignPlotterElementGroups(root, text, sources) {
  const ids = new Set(sources.filter((source) => !source.respectGrouping).map((source) => source.id));
  if (ids.size === 0) return;
  const parser = window.SvgParser;
  const saved = parser.getTolerance();
  const tolerance = Number(document.getElementById('tol')?.value);
  let shapes;
  const buckets = new Map();
  try {
    shapes = bhParseDrawingShapes(text, Number.isFinite(tolerance) && tolerance > 0 ? tolerance : 0.1);
    for (const shape of shapes) {
      if (!ids.has(shape.getAttribute('data-brennholt-source-id')) || bhPlotterIsReliefLine(shape) || !bhPlotterClosed(shape)) continue;
      const key = bhCompositeBucketKey(shape);
      if (!key) throw new Error('Plotter element lost source/copy identity');
      if (!buckets.has(key)) buckets.set(key, []);
      buckets.get(key).push(shape);
    }
    const byOrder = new Map();
    for (const element of root.querySelectorAll('[data-brennholt-source-order]')) byOrder.set(Number(element.getAttribute('data-brennholt-source-order')), element);
    for (const [bucket, nodes] of buckets) {
      const roots = nodes.some((node) => node.getAttribute('data-brennholt-groove-mode') === '1') ? bhBuildGrooveContainmentForest(nodes, 1) : bhPartTreeAsForest(window.SvgNest.getParts(nodes));
      const members = roots.map((tree) => {
        const indices = new Set();
        bhTreeWalk(tree, 0, (node) => {
          const index = bhArchiveIndexForParserNode(nodes[node.source]);
          if (index !== null) indices.add(index);
        });
        return indices;
      });
      const union = bhUnionFind(roots.length);
      const firstRoot = new Map();
      members.forEach((indices, r) => {
        for (const index of indices) {
          if (firstRoot.has(index)) union.union(firstRoot.get(index), r);
          else firstRoot.set(index, r);
        }
      });
      const sets = new Map();
      members.forEach((indices, r) => {
        const key = union.find(r);
        if (!sets.has(key)) sets.set(key, new Set());
        for (const index of indices) sets.get(key).add(index);
      });
      const [sourceId, copy] = bucket.split('::');
      for (const set of sets.values()) {
        const key = `bh_${sourceId}_${copy}_PLOTTER_ELEMENT_${Math.min(...set)}`;
        for (const index of set) {
          const element = byOrder.get(index);
          if (!element) throw new Error('Plotter element original mapping unavailable');
          element.setAttribute('data-brennholt-placement-group', key);
        }
      }
    }
  } finally {
    parser.config({ tolerance: saved });
  }
}

// --- the frame of one group ------------------------------------------------------------------

// Off-screen host in which elements are measured with their own transforms.
function bhPlotterMeasureHost() {
  const host = document.createElementNS(BH_DRAWING_NS, 'svg');
  host.style.cssText = 'position:absolute;left:-100000px;top:0;width:10px;height:10px;visibility:hidden';
  document.body.append(host);
  return host;
}

function bhPlotterElementBox(element, host) {
  const wrapper = document.createElementNS(BH_DRAWING_NS, 'g');
  wrapper.append(document.importNode(element, true));
  host.append(wrapper);
  try {
    const box = wrapper.getBBox();
    if (![box.x, box.y, box.width, box.height].every(Number.isFinite) || !(box.width > 0) || !(box.height > 0)) throw new Error('Plotter frame: invalid closed letter bounds');
    return { left: box.x, top: box.y, right: box.x + box.width, bottom: box.y + box.height };
  } finally {
    wrapper.remove();
  }
}

// The outline of grown boxes: their bounding rectangle, or a staircase along them.
function bhPlotterFramePoints(boxes, mode) {
  if (!boxes || boxes.length === 0) throw new Error('Plotter frame: empty group');
  const xs = [...new Set(boxes.flatMap((box) => [box.left, box.right]))].sort((a, b) => a - b);
  const top = (list) => Math.min(...list.map((box) => box.top));
  const bottom = (list) => Math.max(...list.map((box) => box.bottom));
  if (mode !== 'stepped') {
    const [x0, x1, y0, y1] = [xs[0], xs.at(-1), top(boxes), bottom(boxes)];
    return [{ x: x0, y: y0 }, { x: x1, y: y0 }, { x: x1, y: y1 }, { x: x0, y: y1 }];
  }
  const slabs = [];
  for (let k = 0; k + 1 < xs.length; k++) {
    const [x0, x1] = [xs[k], xs[k + 1]];
    const mid = (x0 + x1) / 2;
    const covering = boxes.filter((box) => box.left < mid && mid < box.right);
    if (covering.length > 0) {
      slabs.push({ x0, x1, top: top(covering), bottom: bottom(covering) });
      continue;
    }
    // A gap between letters: the band the neighbours on both sides share.
    const leftEdge = Math.max(...boxes.filter((box) => box.right < mid).map((box) => box.right));
    const rightEdge = Math.min(...boxes.filter((box) => box.left > mid).map((box) => box.left));
    const left = boxes.filter((box) => box.right === leftEdge);
    const right = boxes.filter((box) => box.left === rightEdge);
    let band = { top: Math.max(top(left), top(right)), bottom: Math.min(bottom(left), bottom(right)) };
    if (!(band.bottom - band.top >= BH_PLOTTER_EPS)) band = { top: Math.min(top(left), top(right)), bottom: Math.max(bottom(left), bottom(right)) };
    slabs.push({ x0, x1, ...band });
  }
  const outline = [];
  for (const slab of slabs) outline.push({ x: slab.x0, y: slab.top }, { x: slab.x1, y: slab.top });
  for (const slab of [...slabs].reverse()) outline.push({ x: slab.x1, y: slab.bottom }, { x: slab.x0, y: slab.bottom });
  const clean = [];
  for (const point of outline) {
    if (!Number.isFinite(point.x) || !Number.isFinite(point.y)) continue;
    const last = clean.at(-1);
    if (last && Math.hypot(point.x - last.x, point.y - last.y) <= BH_PLOTTER_EPS) continue;
    clean.push(point);
  }
  if (clean.length > 3 && Math.hypot(clean[0].x - clean.at(-1).x, clean[0].y - clean.at(-1).y) <= BH_PLOTTER_EPS) clean.pop();
  const n = clean.length;
  return clean.filter((point, i) => {
    const a = clean[(i - 1 + n) % n];
    const b = clean[(i + 1) % n];
    return Math.abs((point.x - a.x) * (b.y - point.y) - (point.y - a.y) * (b.x - point.x)) > 1e-10;
  });
}

// One polygon of positive area that simplification does not change, or the frame falls apart.
function bhPlotterCheckOutline(points) {
  const C = window.ClipperLib;
  const origin = { X: Math.round(points[0].x * BH_PLOTTER_GRID), Y: Math.round(points[0].y * BH_PLOTTER_GRID) };
  const path = points.map((p) => ({ X: Math.round(p.x * BH_PLOTTER_GRID) - origin.X, Y: Math.round(p.y * BH_PLOTTER_GRID) - origin.Y }));
  const area = Math.abs(C.Clipper.Area(path));
  const simplified = C.Clipper.SimplifyPolygon(path, C.PolyFillType.pftNonZero);
  const ok = simplified.length === 1 && area > 0 && Math.abs(Math.abs(C.Clipper.Area(simplified[0])) - area) <= Math.max(1, 1e-9 * area);
  if (!ok) throw new Error(BH_PLOTTER_DISCONNECTED[bhLanguage === 'en' ? 'en' : 'uk']);
}

// The frame path of a group of elements, with the settings of its first element's source.
function bhCreatePlotterFrame(elements, cfg, key, host) {
  const margin = cfg.marginMm;
  const boxes = elements.map((element) => {
    const box = bhPlotterElementBox(element, host);
    return { left: box.left - margin, top: box.top - margin, right: box.right + margin, bottom: box.bottom + margin };
  });
  const points = bhPlotterFramePoints(boxes, cfg.mode);
  bhPlotterCheckOutline(points);
  const first = elements[0];
  const frame = first.ownerDocument.createElementNS(BH_DRAWING_NS, 'path');
  frame.setAttribute('d', `${points.map((p, i) => `${i === 0 ? 'M' : 'L'} ${bhDecimalText(p.x, 8)} ${bhDecimalText(p.y, 8)}`).join(' ')} Z`);
  frame.setAttribute('transform', 'matrix(1 0 0 1 0 0)');
  frame.setAttribute('fill', 'none');
  frame.setAttribute('stroke', BH_PLOTTER_STROKE);
  frame.setAttribute('stroke-width', BH_PLOTTER_STROKE_WIDTH);
  for (const attribute of first.attributes) {
    const name = attribute.name;
    if (name.startsWith('data-brennholt-source-') || name === 'data-brennholt-copy-index' || name === 'data-brennholt-session-id') frame.setAttribute(name, attribute.value);
  }
  frame.removeAttribute('data-brennholt-source-order');
  frame.setAttribute('data-brennholt-placement-group', key);
  frame.setAttribute('data-brennholt-groove-mode', '0');
  frame.setAttribute('data-brennholt-plotter-frame', '1');
  frame.setAttribute('data-brennholt-plotter-mode', cfg.mode);
  frame.setAttribute('data-brennholt-plotter-margin-mm', String(margin));
  return frame;
}

// --- the composite layer ---------------------------------------------------------------------

function bhInjectPlotterFrames(svgText, sources) {
  const configured = (sources ?? []).filter(bhPlotterConfigured);
  if (configured.length === 0) return svgText;
  const root = window.BrennholtSvg.parse(svgText).documentElement;
  bhAssignPlotterElementGroups(root, svgText, configured);
  const byId = new Map(configured.map((source) => [source.id, source]));
  const groups = new Map();
  for (const element of root.querySelectorAll('[data-brennholt-placement-group]')) {
    if (!byId.has(element.getAttribute('data-brennholt-source-id')) || bhPlotterIsReliefLine(element) || !bhPlotterClosed(element)) continue;
    const key = element.getAttribute('data-brennholt-placement-group');
    if (!groups.has(key)) groups.set(key, []);
    groups.get(key).push(element);
  }
  if (groups.size === 0) return svgText;
  let order = bhPPNextSourceOrder(root);
  const host = bhPlotterMeasureHost();
  try {
    for (const [key, elements] of groups) {
      const cfg = bhPlotterCfg(byId.get(elements[0].getAttribute('data-brennholt-source-id')));
      const frame = bhCreatePlotterFrame(elements, cfg, key, host);
      if (!cfg.enabled) continue; // a virtual frame is only checked here
      frame.setAttribute('data-brennholt-source-order', String(order++));
      root.append(frame);
    }
  } finally {
    host.remove();
  }
  return new XMLSerializer().serializeToString(root);
}

(function bhInstallPlotterFrameLayer() {
  const innerBuild = window.bhBuildComposite;
  if (typeof innerBuild === 'function' && !innerBuild.bhPlotterFrames) {
    const build = function bhBuildComposite(sources) {
      return bhInjectPlotterFrames(innerBuild(sources), sources);
    };
    build.bhPlotterFrames = true;
    window.bhBuildComposite = build;
    if (window.BrennholtAPI?.sources) window.BrennholtAPI.sources.buildComposite = build;
  }
  const innerSignature = window.bhSignature;
  if (typeof innerSignature === 'function') {
    window.bhSignature = function bhSignature(sources) {
      const list = sources ?? [];
      return `${innerSignature(list)}|PLOTTER:${JSON.stringify(list.map((source) => [source.id, Boolean(source.respectGrouping), bhPlotterCfg(source)]))}`;
    };
  }
})();
