// SVG nesting utilities: `SvgNest`, the part tree of a drawing. It loads a drawing through the
// page's SVG parser, turns each cleaned shape into a simplified polygon and nests the polygons
// by containment. Polygon clean-up runs on the integer grid of the Clipper port.
(function installSvgNest(global) {
  'use strict';

  // Clipper works on integers, and its script port runs its fast arithmetic only while every
  // coordinate stays within ±loRange. A polygon is therefore centred on its bounding box and
  // put on the finest grid that range allows, at most MAX_GRID_STEPS steps per drawing unit;
  // larger polygons fall back to the slower full range. Below MIN_GRID_STEPS a polygon has
  // coordinates no drawing of a sign holds, and it is refused.
  const MAX_GRID_STEPS = 10000000;
  const MIN_GRID_STEPS = 1000;
  const OUT_OF_RANGE = 'Coordinate outside allowed range';
  const settings = { curveTolerance: 0.3 };
  let parsedRoot = null;

  function config(options = {}) {
    const tolerance = Number(options.curveTolerance);
    if (Number.isFinite(tolerance) && tolerance > 0) settings.curveTolerance = tolerance;
    global.SvgParser?.config?.({ tolerance: settings.curveTolerance });
    return { ...settings };
  }

  function parsesvg(svgText) {
    const parser = global.SvgParser;
    if (typeof parser?.load !== 'function' || typeof parser?.clean !== 'function') {
      throw new Error('SVG parser is not loaded');
    }
    parser.load(svgText);
    parsedRoot = parser.clean();
    return parsedRoot;
  }

  function gridFor(halfExtent, Clipper) {
    for (const range of [Clipper.ClipperBase.loRange, Clipper.ClipperBase.hiRange]) {
      const steps = halfExtent > 0 ? range / halfExtent : MAX_GRID_STEPS;
      if (steps >= MIN_GRID_STEPS) return Math.min(MAX_GRID_STEPS, steps);
    }
    throw new Error(OUT_OF_RANGE);
  }

  // The largest outline of the polygon after removing self-intersections and points closer
  // than the curve tolerance; null when nothing with three points remains.
  function cleanPolygon(polygon) {
    const Clipper = global.ClipperLib;
    if (!Clipper || !Array.isArray(polygon) || polygon.length < 3) return null;
    let minX = Infinity;
    let minY = Infinity;
    let maxX = -Infinity;
    let maxY = -Infinity;
    for (const p of polygon) {
      if (!Number.isFinite(p.x) || !Number.isFinite(p.y)) throw new Error(OUT_OF_RANGE);
      if (p.x < minX) minX = p.x;
      if (p.x > maxX) maxX = p.x;
      if (p.y < minY) minY = p.y;
      if (p.y > maxY) maxY = p.y;
    }
    const cx = (minX + maxX) / 2;
    const cy = (minY + maxY) / 2;
    const scale = gridFor(Math.max(maxX - cx, cx - minX, maxY - cy, cy - minY), Clipper);
    const path = polygon.map((p) => ({ X: Math.round((p.x - cx) * scale), Y: Math.round((p.y - cy) * scale) }));
    const simple = Clipper.Clipper.SimplifyPolygon(path, Clipper.PolyFillType.pftNonZero);
    if (!simple || simple.length === 0) return null;
    let biggest = simple[0];
    let biggestArea = Math.abs(Clipper.Clipper.Area(biggest));
    for (const candidate of simple) {
      const area = Math.abs(Clipper.Clipper.Area(candidate));
      if (area > biggestArea) {
        biggest = candidate;
        biggestArea = area;
      }
    }
    const clean = Clipper.Clipper.CleanPolygon(biggest, settings.curveTolerance * scale);
    if (!clean || clean.length < 3) return null;
    return clean.map((p) => ({ x: p.X / scale + cx, y: p.Y / scale + cy }));
  }

  // Bounding boxes of the polygons on a uniform grid: a point meets only the polygons whose
  // boxes cover its cell, and polygons covering many cells are checked for every point.
  const MAX_GRID_SIDE = 1024;
  const MAX_CELLS_PER_POLYGON = 64;

  function containmentIndex(polygons) {
    const boxes = polygons.map((polygon) => {
      let minX = Infinity;
      let minY = Infinity;
      let maxX = -Infinity;
      let maxY = -Infinity;
      for (const p of polygon) {
        if (p.x < minX) minX = p.x;
        if (p.x > maxX) maxX = p.x;
        if (p.y < minY) minY = p.y;
        if (p.y > maxY) maxY = p.y;
      }
      return { minX, minY, maxX, maxY };
    });
    const all = boxes.reduce(
      (a, b) => ({ minX: Math.min(a.minX, b.minX), minY: Math.min(a.minY, b.minY), maxX: Math.max(a.maxX, b.maxX), maxY: Math.max(a.maxY, b.maxY) }),
      { minX: Infinity, minY: Infinity, maxX: -Infinity, maxY: -Infinity },
    );
    const side = Math.max(1, Math.min(MAX_GRID_SIDE, Math.ceil(Math.sqrt(polygons.length))));
    const cellWidth = (all.maxX - all.minX) / side || 1;
    const cellHeight = (all.maxY - all.minY) / side || 1;
    const column = (x) => Math.min(side - 1, Math.max(0, Math.floor((x - all.minX) / cellWidth)));
    const row = (y) => Math.min(side - 1, Math.max(0, Math.floor((y - all.minY) / cellHeight)));
    const cells = new Map();
    const everywhere = [];
    boxes.forEach((box, index) => {
      const [c0, c1, r0, r1] = [column(box.minX), column(box.maxX), row(box.minY), row(box.maxY)];
      if ((c1 - c0 + 1) * (r1 - r0 + 1) > MAX_CELLS_PER_POLYGON) {
        everywhere.push(index);
        return;
      }
      for (let r = r0; r <= r1; r++) {
        for (let c = c0; c <= c1; c++) {
          const key = r * side + c;
          if (!cells.has(key)) cells.set(key, []);
          cells.get(key).push(index);
        }
      }
    });
    // The first polygon in list order, other than `self`, whose outline holds the point.
    return function firstContainer(point, self) {
      const local = cells.get(row(point.y) * side + column(point.x)) ?? [];
      const candidates = everywhere.length === 0 ? local : [...local, ...everywhere].sort((a, b) => a - b);
      for (const index of candidates) {
        const box = boxes[index];
        if (index === self || point.x < box.minX || point.x > box.maxX || point.y < box.minY || point.y > box.maxY) continue;
        if (global.GeometryUtil.pointInPolygon(point, polygons[index])) return polygons[index];
      }
      return null;
    };
  }

  // A polygon whose first point lies inside another becomes a child of the first such polygon
  // in list order; children are arranged the same way among themselves.
  function nestByContainment(polygons) {
    const firstContainer = containmentIndex(polygons);
    const roots = [];
    polygons.forEach((polygon, index) => {
      const parent = firstContainer(polygon[0], index);
      if (parent) parent.children.push(polygon);
      else roots.push(polygon);
    });
    for (const polygon of roots) {
      if (polygon.children.length > 0) polygon.children = nestByContainment(polygon.children);
    }
    return roots;
  }

  // `shapes` defaults to the top-level shapes of the last parsed drawing.
  function getParts(shapes = parsedRoot ? [...parsedRoot.children] : []) {
    const minimumArea = settings.curveTolerance * settings.curveTolerance;
    const polygons = [];
    shapes.forEach((shape, index) => {
      const outline = global.SvgParser?.polygonify?.(shape);
      const polygon = cleanPolygon(outline);
      if (!polygon || polygon.length <= 2) return;
      if (Math.abs(global.GeometryUtil.polygonArea(polygon)) <= minimumArea) return;
      polygon.source = index;
      polygon.children = [];
      polygons.push(polygon);
    });
    return nestByContainment(polygons);
  }

  global.SvgNest = Object.freeze({ config, parsesvg, getParts, cleanPolygon });
})(typeof window !== 'undefined' ? window : globalThis);
