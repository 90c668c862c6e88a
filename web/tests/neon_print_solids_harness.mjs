// The solid kernel for node tests of the print cutting modules: the same WebAssembly module the
// page loads, with a scope that frees what a test makes, and small housing-like fixtures.
import Module from '../node_modules/manifold-3d/manifold.js';

let loading = null;
export function loadSolids() {
  loading ??= Module().then((wasm) => {
    wasm.setup();
    return wasm;
  });
  return loading;
}

// Runs `build(S)` with S = {wasm, own}; frees every owned object afterwards.
export function withScope(wasm, build) {
  const owned = [];
  const own = (object) => (owned.push(object), object);
  try {
    return build({ wasm, own });
  } finally {
    for (let i = owned.length - 1; i >= 0; i--) if (!owned[i].isDeleted?.()) owned[i].delete();
  }
}

export function meshOf(solid) {
  const mesh = solid.getMesh();
  return { vertices: Float32Array.from(mesh.vertProperties), indices: Uint32Array.from(mesh.triVerts), volume: solid.volume() };
}

// A U channel along x: floor `floor` thick, walls 1.6, inner width `inner`, height 12, length `length`.
export function channel(S, length, { floor = 2, inner = 8, height = 12, x = 0, y = 0 } = {}) {
  const { Manifold } = S.wasm;
  const width = inner + 3.2;
  const outer = S.own(Manifold.cube([length, width, height]));
  const groove = S.own(S.own(Manifold.cube([length + 2, inner, height])).translate([-1, 1.6, floor]));
  return S.own(S.own(Manifold.difference(outer, groove)).translate([x, y, 0]));
}

// A closed square ring of channel (a letter "O"), outer side `side`.
export function ring(S, side, { floor = 2, inner = 8, height = 12 } = {}) {
  const { Manifold } = S.wasm;
  const width = inner + 3.2;
  const outer = S.own(S.own(Manifold.cube([side, side, height])));
  const hollow = S.own(S.own(Manifold.cube([side - 2 * width, side - 2 * width, height + 2])).translate([width, width, -1]));
  const groove = S.own(
    Manifold.difference(S.own(S.own(Manifold.cube([side - 3.2, side - 3.2, height])).translate([1.6, 1.6, floor])), S.own(S.own(Manifold.cube([side - 2 * width + 3.2, side - 2 * width + 3.2, height + 2])).translate([width - 1.6, width - 1.6, -1]))),
  );
  return S.own(Manifold.difference(S.own(Manifold.difference(outer, hollow)), groove));
}

// A stand-in for the raster engine: first fit, row by row, of each item's first variant that
// finds room, honouring the blocked rows and the pad.
export function firstFit(request) {
  const { GW, GH, gapPx: pad } = request;
  const taken = Array.from({ length: GH }, (_, y) => {
    const row = new Uint8Array(GW);
    for (const [a, b] of request.blockedRuns[y] ?? []) row.fill(1, a, b + 1);
    return row;
  });
  const free = (v, x, y) => {
    for (let r = 0; r < v.h; r++) for (const [a, b] of v.parts[0].labSourceRuns[r]) for (let c = a; c <= b; c++) if (taken[y + r][x + c]) return false;
    return true;
  };
  const placed = [];
  for (const item of request.items)
    search: for (const v of item.variants)
      for (let y = 0; y + v.h <= GH; y++)
        for (let x = 0; x + v.w <= GW; x++)
          if (free(v, x, y)) {
            for (let r = -pad; r < v.h + pad; r++) if (y + r >= 0 && y + r < GH) taken[y + r].fill(1, Math.max(0, x - pad), Math.min(GW, x + v.w + pad));
            placed.push({ itemIndex: item.itemIndex, variantIndex: v.variantIndex, x, y, w: v.w, h: v.h, angle: v.angle, area: item.area });
            break search;
          }
  return { complete: true, placed };
}

