// How one bar of a tube cutting plan is cut: `BrennholtBarCuts`, read alike by the boxes page and
// the mounting tab. The first piece starts at the end trim, each later one a saw kerf after the
// piece before; the offcut is what the saw cut after the last piece leaves of the free room, and
// it is kept only when something is left and it is at least the shortest offcut worth keeping.
(function installBarCuts(global) {
  'use strict';

  // Lengths agree within the packing's own tolerance: sums of decimals leave binary noise.
  const LENGTH_TOLERANCE = 1e-7;

  // bar: {stockLength, indices (pieces in saw order)}; pieces: {length, …} by index. Answers the
  // bar's pieces with their `start`, and its used, free and offcut (`remnant`) lengths and `keep`.
  function cut(bar, pieces, { kerf, trim, minimum }) {
    let at = trim;
    const cuts = bar.indices.map((index, k) => {
      if (k > 0) at += kerf;
      const piece = { ...pieces[index], start: at };
      at += pieces[index].length;
      return piece;
    });
    const used = cuts.reduce((sum, piece) => sum + piece.length, 0) + Math.max(0, cuts.length - 1) * kerf;
    const free = Math.max(0, bar.stockLength - 2 * trim - used);
    const remnant = free - kerf > LENGTH_TOLERANCE ? free - kerf : 0;
    return { cuts, used, free, remnant, keep: remnant > 0 && remnant >= minimum - LENGTH_TOLERANCE };
  }

  global.BrennholtBarCuts = Object.freeze({ cut });
})(typeof window !== 'undefined' ? window : globalThis);
