// SVG nesting utilities: `SvgNest`, the part tree of a drawing. It loads a drawing through the
// page's SVG parser, turns each cleaned shape into a simplified polygon and nests the polygons
// by containment. Polygon clean-up runs on the integer grid of the Clipper port.
(function installSvgNest(global) {
  'use strict';

  // Millimetre drawings keep sub-micron detail on Clipper's integer grid.
  const CLIPPER_SCALE = 10000000;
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

  // The largest outline of the polygon after removing self-intersections and points closer
  // than the curve tolerance; null when nothing with three points remains.
  function cleanPolygon(polygon) {
    const Clipper = global.ClipperLib;
    if (!Clipper || !Array.isArray(polygon) || polygon.length < 3) return null;
    const path = polygon.map((p) => ({ X: Math.round(p.x * CLIPPER_SCALE), Y: Math.round(p.y * CLIPPER_SCALE) }));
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
    const clean = Clipper.Clipper.CleanPolygon(biggest, settings.curveTolerance * CLIPPER_SCALE);
    if (!clean || clean.length < 3) return null;
    return clean.map((p) => ({ x: p.X / CLIPPER_SCALE, y: p.Y / CLIPPER_SCALE }));
  }

  // A polygon whose first point lies inside another becomes a child of the first such polygon
  // in list order; children are arranged the same way among themselves.
  function nestByContainment(polygons) {
    const roots = [];
    for (const polygon of polygons) {
      const parent = polygons.find((other) => other !== polygon && global.GeometryUtil.pointInPolygon(polygon[0], other));
      if (parent) parent.children.push(polygon);
      else roots.push(polygon);
    }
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
