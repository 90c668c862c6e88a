// Checks of the native frame answers that several wrappers share: finite points, rail points
// with their flags, polygon lists and straight pieces whose length matches their ends.
// `BrennholtFrameChecks.require(ok, text)` throws the page's text for a failed check.
(function installFrameChecks(global) {
  'use strict';

  const MAX_COORDINATE = 1e9;
  const MAX_POINTS = 200000;
  const RAIL_FLAGS = ['terminal', 'anchor', 'freeEnd', 'junction', 'corner', 'minFill', 'offAxis', 'railDistributed'];

  function require(ok, text) {
    if (!ok) throw new Error(text);
  }

  const finite = (v) => typeof v === 'number' && Number.isFinite(v);
  const finitePoint = (p) => Boolean(p) && typeof p === 'object' && finite(p.x) && finite(p.y);
  const boundedPoint = (p, limit = MAX_COORDINATE) => finitePoint(p) && Math.abs(p.x) <= limit && Math.abs(p.y) <= limit;
  const optionalBoolean = (p, key) => !(key in p) || typeof p[key] === 'boolean';
  const optionalNonNegative = (p, key) => !(key in p) || (finite(p[key]) && p[key] >= 0);

  // A rail point: bounded coordinates, the listed flags boolean where present, the listed
  // distances finite and not negative where present.
  function railPoint(p, flags = RAIL_FLAGS, distances = ['endDistance']) {
    return boundedPoint(p) && flags.every((key) => optionalBoolean(p, key)) && distances.every((key) => optionalNonNegative(p, key));
  }

  function ascending(points) {
    for (let i = 1; i < points.length; i++) {
      const a = points[i - 1];
      const b = points[i];
      if (b.y < a.y || (b.y === a.y && b.x < a.x)) return false;
    }
    return true;
  }

  // A list of polygons of at least three bounded points; at most 10,000 polygons and 200,000
  // points in all.
  function polygonList(list, { nonEmpty = false } = {}) {
    if (!Array.isArray(list) || list.length > 10000 || (nonEmpty && list.length === 0)) return false;
    let points = 0;
    for (const poly of list) {
      if (!Array.isArray(poly) || poly.length < 3 || !poly.every((p) => boundedPoint(p))) return false;
      points += poly.length;
      if (points > MAX_POINTS) return false;
    }
    return true;
  }

  const length = (a, b) => Math.hypot(b.x - a.x, b.y - a.y);

  // A straight piece {a, b, lengthMm} whose length is |b − a| within 1e-7 × max(1, length).
  function straightPiece(piece, { minimum = 0.1, maximum = Infinity } = {}) {
    return (
      Boolean(piece) &&
      finitePoint(piece.a) &&
      finitePoint(piece.b) &&
      finite(piece.lengthMm) &&
      piece.lengthMm > minimum &&
      piece.lengthMm < maximum &&
      Math.abs(piece.lengthMm - length(piece.a, piece.b)) <= 1e-7 * Math.max(1, piece.lengthMm)
    );
  }

  const quad = (poly) => Array.isArray(poly) && poly.length === 4 && poly.every(finitePoint);

  global.BrennholtFrameChecks = Object.freeze({
    RAIL_FLAGS,
    MAX_POINTS,
    require,
    finite,
    finitePoint,
    boundedPoint,
    railPoint,
    ascending,
    polygonList,
    straightPiece,
    quad,
    length,
  });
})(typeof window !== 'undefined' ? window : globalThis);
