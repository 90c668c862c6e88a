// Groups of identical letters and the hole settings check, shared by the mounting editor's
// frameless hole builder and the workbench's fixing-hole generator: one centreline analysis
// serves every letter of a group. A letter is sampled on a 32 × 32 grid of its box (inside its
// outer ring and in none of its holes); it joins the first group whose first letter has as
// many rings, a box within 0.2 mm and at most 2 differing samples.
(function installMountingLetterGroups(global) {
  'use strict';

  const GRID = 32;
  const SIZE_TOLERANCE_MM = 0.2;
  const MAX_DIFFERENT_SAMPLES = 2;
  const YIELD_EVERY = 8;
  const MAX_LETTERS = 1000;
  const SETTING_RANGES = [
    ['diameterMm', 0.5, 100],
    ['stepMm', 5, 3000],
    ['edgeMm', 0, 1000],
    ['density', 25, 200],
  ];

  function checkHoleSettings(settings) {
    for (const [key, lo, hi] of SETTING_RANGES) {
      const value = settings?.[key];
      if (typeof value !== 'number' || !Number.isFinite(value) || value < lo || value > hi) throw new Error(`Invalid hole setting: ${key}`);
    }
  }

  function checkLetterCount(parts) {
    if (parts.length > MAX_LETTERS) throw new Error(`Too many letters (maximum ${MAX_LETTERS})`);
  }

  function bounds(rings) {
    let x0 = Infinity;
    let y0 = Infinity;
    let x1 = -Infinity;
    let y1 = -Infinity;
    for (const ring of rings) {
      for (const p of ring) {
        if (p.x < x0) x0 = p.x;
        if (p.y < y0) y0 = p.y;
        if (p.x > x1) x1 = p.x;
        if (p.y > y1) y1 = p.y;
      }
    }
    return Number.isFinite(x0) ? { x: x0, y: y0, width: x1 - x0, height: y1 - y0 } : { x: 0, y: 0, width: 0, height: 0 };
  }

  function insideRing(p, ring) {
    let inside = false;
    for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
      const a = ring[i];
      const b = ring[j];
      if (a.y > p.y !== b.y > p.y && p.x < ((b.x - a.x) * (p.y - a.y)) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
  }

  // Inside the outer ring (the first) and in none of the holes.
  function insideLetter(p, rings) {
    if (!rings.length || !insideRing(p, rings[0])) return false;
    for (let k = 1; k < rings.length; k++) if (insideRing(p, rings[k])) return false;
    return true;
  }

  // Where the edges of a ring cross the horizontal line at y: the x values the crossing test
  // of `insideRing` compares against, computed by the same expression.
  function crossings(ring, y) {
    const xs = [];
    for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
      const a = ring[i];
      const b = ring[j];
      if (a.y > y !== b.y > y) xs.push(((b.x - a.x) * (y - a.y)) / (b.y - a.y) + a.x);
    }
    return xs;
  }

  // `insideRing` for a point on the line whose crossings are given.
  function insideCrossings(x, xs) {
    let inside = false;
    for (const cx of xs) if (x < cx) inside = !inside;
    return inside;
  }

  // 1 where the cell centre lies in the letter, row by row. Each row's crossings are found once
  // for all its cells, so a sample costs the row's crossings rather than every edge; the answer
  // is that of `insideLetter` at each centre.
  function samples(rings, box = bounds(rings)) {
    const grid = new Uint8Array(GRID * GRID);
    if (!rings.length) return grid;
    for (let row = 0; row < GRID; row++) {
      const y = box.y + ((row + 0.5) / GRID) * box.height;
      const [outer, ...holes] = rings.map((ring) => crossings(ring, y));
      for (let col = 0; col < GRID; col++) {
        const x = box.x + ((col + 0.5) / GRID) * box.width;
        const inside = insideCrossings(x, outer) && !holes.some((xs) => insideCrossings(x, xs));
        grid[row * GRID + col] = inside ? 1 : 0;
      }
    }
    return grid;
  }

  function differingSamples(a, b) {
    let count = 0;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) count++;
    return count;
  }

  // The same letter drawn again: ring count, box size and samples agree.
  function sameShape(a, b) {
    return (
      a.polys.length === b.polys.length &&
      Math.abs(a.box.width - b.box.width) <= SIZE_TOLERANCE_MM &&
      Math.abs(a.box.height - b.box.height) <= SIZE_TOLERANCE_MM &&
      differingSamples(a.samples, b.samples) <= MAX_DIFFERENT_SAMPLES
    );
  }

  function cancelled() {
    const error = new Error('Aborted');
    error.name = 'AbortError';
    return error;
  }

  // [{ parts: [...] }] in order of first appearance; each part gets `box` and `samples`.
  // `joins(reference, part)` may add conditions of the caller.
  async function groupLetters(parts, signal, joins = () => true) {
    const groups = [];
    for (let i = 0; i < parts.length; i++) {
      if (i > 0 && i % YIELD_EVERY === 0) {
        await new Promise((resolve) => setTimeout(resolve, 0));
      }
      if (signal?.aborted) throw cancelled();
      const part = parts[i];
      part.box = bounds(part.polys);
      part.samples = samples(part.polys, part.box);
      const group = groups.find((g) => sameShape(g.parts[0], part) && joins(g.parts[0], part));
      if (group) group.parts.push(part);
      else groups.push({ parts: [part] });
    }
    return groups;
  }

  // What every hole builder starts from: the checked settings, the groups of equal letters, the
  // spacing of the holes along the lines and the clearance a hole needs to its letter's edge.
  async function holeGroups(parts, settings, signal) {
    checkHoleSettings(settings);
    checkLetterCount(parts);
    const groups = await groupLetters(parts, signal);
    return { groups, spacing: (settings.stepMm * 100) / settings.density, margin: settings.diameterMm / 2 + settings.edgeMm + 0.1 };
  }

  // A point of the reference letter's box mapped into another letter's box.
  function mapPoint(p, from, to) {
    return {
      x: from.width > 0 ? ((p.x - from.x) / from.width) * to.width + to.x : to.x + (p.x - from.x),
      y: from.height > 0 ? ((p.y - from.y) / from.height) * to.height + to.y : to.y + (p.y - from.y),
    };
  }

  // The key of a letter's shape: its rings relative to its box, five decimals.
  function shapeKey(rings, box = bounds(rings)) {
    return JSON.stringify(rings.map((ring) => ring.map((p) => [(p.x - box.x).toFixed(5), (p.y - box.y).toFixed(5)])));
  }

  global.BrennholtMountingLetterGroups = Object.freeze({
    GRID,
    MAX_LETTERS,
    checkHoleSettings,
    bounds,
    insideLetter,
    samples,
    differingSamples,
    sameShape,
    groupLetters,
    holeGroups,
    mapPoint,
    shapeKey,
  });
})(typeof window !== 'undefined' ? window : globalThis);
