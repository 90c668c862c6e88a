// Loads the centreline scripts into one node context, as the worker and the pages do, and
// draws the test masks: shapes given as point predicates, coverage by 4 × 4 supersampling.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

export const centerlineRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../centerline/analysis');

// The scripts run in node's own global scope, as in a worker: a separate vm context would put
// every global look-up of the engine's inner loops behind an interceptor.
export function loadCenterline(modules = []) {
  globalThis.self = globalThis;
  globalThis.svgpath = createRequire(import.meta.url)('svgpath');
  const run = (file) => vm.runInThisContext(readFileSync(path.join(centerlineRoot, file), 'utf8'), { filename: file });
  run('client.js');
  for (const file of globalThis.BrennholtCenterlineClient.engineScripts) run(file);
  for (const file of modules) run(file);
  return globalThis;
}

// The engine options of the three analysis profiles.
const COMMON = { refine: 3, merge: 0.8, junction: true, bezier: true, adaptive: true, canonicalComponents: true, continuation: true, crossings: true, thinning: 'auto' };
export const PROFILES = {
  mixed: { ...COMMON, mixed: true, geometric: false, prune: 2.35, straight: 0.9, curve: 3.4 },
  geometric: { ...COMMON, mixed: false, geometric: true, prune: 1.55, straight: 1.4, curve: 2 },
  curves: { ...COMMON, mixed: false, geometric: false, prune: 2.3, straight: 3.6, curve: 3.8 },
};

// Coverage of a shape given as inside(x, y); pixel (x, y) is centred on (x, y).
export function drawMask(w, h, inside, supersample = 4) {
  const mask = new Float32Array(w * h);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      let hits = 0;
      for (let j = 0; j < supersample; j++) {
        for (let i = 0; i < supersample; i++) {
          if (inside(x - 0.5 + (i + 0.5) / supersample, y - 0.5 + (j + 0.5) / supersample)) hits++;
        }
      }
      mask[y * w + x] = hits / (supersample * supersample);
    }
  }
  return mask;
}

// A straight stroke from a to b with half-width hw and flat (butt) ends.
export const stroke = (ax, ay, bx, by, hw) => (x, y) => {
  const dx = bx - ax;
  const dy = by - ay;
  const l = Math.hypot(dx, dy);
  const u = ((x - ax) * dx + (y - ay) * dy) / l;
  const v = Math.abs((x - ax) * dy - (y - ay) * dx) / l;
  return u >= 0 && u <= l && v <= hw;
};
export const union = (...shapes) => (x, y) => shapes.some((f) => f(x, y));
export const ring = (cx, cy, outer, inner) => (x, y) => {
  const d = Math.hypot(x - cx, y - cy);
  return d < outer && d > inner;
};

// The pipeline's modules after the engine, in the order the pages load them.
export const PIPELINE_MODULES = ['material.js', 'vector-walls.js', 'curve-bends.js', 'stroke-recovery.js', 'curve-junctions.js', 'pipeline.js'];

// Coverage of letters (rings of {x, y} in view-box units, even-odd) on the pipeline's raster:
// the view box's longer side at `resolution` pixels plus a pad of 12; four sub-rows per pixel
// row with exact horizontal coverage.
export function rasterizeParts(parts, viewBox, resolution, pad = 12) {
  const s = resolution / Math.max(viewBox[2], viewBox[3]);
  const w = Math.ceil(viewBox[2] * s) + 2 * pad;
  const h = Math.ceil(viewBox[3] * s) + 2 * pad;
  const mask = new Float32Array(w * h);
  const rings = parts.flatMap((part) => part.polys.map((ring) => ring.map((p) => ({ x: (p.x - viewBox[0]) * s + pad - 0.5, y: (p.y - viewBox[1]) * s + pad - 0.5 }))));
  const rows = 4;
  for (let y = 0; y < h; y++) {
    for (let k = 0; k < rows; k++) {
      const sy = y - 0.5 + (k + 0.5) / rows;
      const xs = [];
      for (const ring of rings) {
        for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
          const a = ring[j];
          const b = ring[i];
          if (a.y > sy !== b.y > sy) xs.push(a.x + ((sy - a.y) * (b.x - a.x)) / (b.y - a.y));
        }
      }
      xs.sort((p, q) => p - q);
      for (let i = 0; i + 1 < xs.length; i += 2) {
        const x0 = xs[i] + 0.5;
        const x1 = xs[i + 1] + 0.5;
        for (let x = Math.max(0, Math.floor(x0)); x < Math.min(w, Math.ceil(x1)); x++) {
          const cover = Math.min(x + 1, x1) - Math.max(x, x0);
          if (cover > 0) mask[y * w + x] += cover / rows;
        }
      }
    }
  }
  for (let i = 0; i < mask.length; i++) mask[i] = Math.min(1, mask[i]);
  return { mask, w, h };
}

// Polygon rings of simple letter shapes, in millimetres.
export const rect = (x, y, w, h) => [
  { x, y },
  { x: x + w, y },
  { x: x + w, y: y + h },
  { x, y: y + h },
];
export const circle = (cx, cy, r, n = 96, reverse = false) => {
  const pts = Array.from({ length: n }, (_, i) => ({ x: cx + r * Math.cos((2 * Math.PI * i) / n), y: cy + r * Math.sin((2 * Math.PI * i) / n) }));
  return reverse ? pts.reverse() : pts;
};
