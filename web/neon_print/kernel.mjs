// The 2-D modelling kernel of the 3-D print page: the Manifold cross-sections, reached only
// through the scope below. Every cross-section a build makes is owned by its scope and freed
// when the build ends, on success or failure; the counts let the page and its tests see that
// nothing is left alive in the WebAssembly heap.

import Module from '../vendor/manifold/manifold.js';

let loading = null;

export function loadKernel() {
  loading ??= Module().then((wasm) => {
    wasm.setup();
    return wasm;
  });
  return loading;
}

// Cross-sections made and freed since the page started.
export const kernelCounts = {
  made: 0,
  freed: 0,
  get live() {
    return this.made - this.freed;
  },
};

const copyLoops = (loops) => loops.map((ring) => ring.map((p) => [Number(p[0]), Number(p[1])]));
// The kernel keeps coordinates on a fixed grid finer than this; answers are rounded to it so
// that 4.6 comes back as 4.6.
const GRID = 1e7;
const onGrid = (v) => Math.round(v * GRID) / GRID;

// Runs `build(K)` and frees every cross-section it made through `K`; answers what `build` answers
// (plain data: cross-sections never leave the scope).
export function withCrossSections(wasm, build) {
  const { CrossSection } = wasm;
  const owned = [];
  const own = (section) => {
    owned.push(section);
    kernelCounts.made++;
    return section;
  };
  const K = {
    fromLoops: (loops, fillRule = 'EvenOdd') => own(new CrossSection(copyLoops(loops), fillRule)),
    rect: (x0, y0, x1, y1) => own(new CrossSection([[[x0, y0], [x1, y0], [x1, y1], [x0, y1]]], 'NonZero')),
    union: (sections) => own(CrossSection.union(sections)),
    difference: (a, b) => own(CrossSection.difference(a, b)),
    intersection: (a, b) => own(CrossSection.intersection(a, b)),
    simplify: (a, tolerance) => own(a.simplify(tolerance)),
    translate: (a, x, y) => own(a.translate([x, y])),
    scale: (a, sx, sy) => own(a.scale([sx, sy])),
    parts: (a) => a.decompose().map(own),
    loops: (a) => a.toPolygons().map((ring) => ring.map((p) => [onGrid(p[0]), onGrid(p[1])])),
    area: (a) => a.area(),
    bounds: (a) => {
      const b = a.bounds();
      return { minX: onGrid(b.min[0]), minY: onGrid(b.min[1]), maxX: onGrid(b.max[0]), maxY: onGrid(b.max[1]) };
    },
    isEmpty: (a) => a.isEmpty(),
  };
  try {
    return build(K);
  } finally {
    for (const section of owned) {
      if (!section.isDeleted()) section.delete();
      kernelCounts.freed++;
    }
  }
}

// Runs `build(S)` with the 3-D kernel: every solid and cross-section made through `S.own` is
// freed when the build ends, on success or failure, in reverse order of creation. Answers what
// `build` answers (plain data: kernel objects never leave the scope).
export function withSolids(wasm, build) {
  const owned = [];
  const own = (object) => {
    owned.push(object);
    kernelCounts.made++;
    return object;
  };
  try {
    return build({ wasm, own });
  } finally {
    for (let i = owned.length - 1; i >= 0; i--) {
      const object = owned[i];
      if (!object.isDeleted?.()) object.delete();
      kernelCounts.freed++;
    }
  }
}
