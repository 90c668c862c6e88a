// Fixing points on the frame's connections and overhang supports, per letter:
// `BrennholtNativeMemberCandidates.prepare`. Every letter's item is answered from its own
// cache (eight entries, keyed by the request's shared values and the item) when it can be;
// the others go to the rail command's members mode in one call.
(function installMemberCandidates(global) {
  'use strict';

  const N = () => global.BrennholtMountingNative;
  const K = () => global.BrennholtFrameChecks;
  const TEXT = 'Invalid native member candidates';
  const ROW_FLAGS = ['terminal', 'anchor', 'freeEnd', 'offAxis', 'materialOverlap', 'memberSupport', 'overhang'];
  const DISTANCES = ['endDistance', 'axisPositionMm'];
  const cacheOf = N().objectCache(8);
  // A letter's contour list stands in a key by its identity: contour lists are never changed in
  // place, so the same list is the same contours, and writing out every vertex of every letter
  // for each lookup costs more than a rerun's whole answer.
  const contourIds = new WeakMap();
  let contourCount = 0;
  function contourId(polys) {
    if (!contourIds.has(polys)) contourIds.set(polys, ++contourCount);
    return contourIds.get(polys);
  }

  function featureOk(p) {
    if (!K().boundedPoint(p) || p.terminal !== true || p.anchor !== true) return false;
    const keys = Object.keys(p);
    const kinds = (p.junction === true ? 1 : 0) + (p.corner === true ? 1 : 0);
    return kinds === 1 && keys.every((key) => ['x', 'y', 'terminal', 'anchor', 'junction', 'corner'].includes(key)) && keys.length === 5;
  }

  function check(answer, items) {
    const { require } = K();
    require(Array.isArray(answer) && answer.length === items.length, TEXT);
    let count = 0;
    const rowOk = (row) => row && Array.isArray(row.points) && Array.isArray(row.extra) &&
      [row.points, row.extra].every((list) => list.every((p) => {
        count++;
        return K().railPoint(p, ROW_FLAGS, DISTANCES);
      }));
    answer.forEach((entry, i) => {
      require(entry && Array.isArray(entry.connections) && entry.connections.length === items[i].connections.length, TEXT);
      require(entry.connections.every(rowOk) && rowOk(entry.overhangs), TEXT);
      require(Array.isArray(entry.features) && entry.features.every(featureOk), TEXT);
    });
    require(count <= K().MAX_POINTS, TEXT);
  }

  // common: {shape, bars, rows, profile, diameter, edge, frameEdge, step, minimum};
  // entries: [{part, item}] with item {polys, lines, connections, overhangs}.
  async function prepare(common, entries, signal) {
    const commonKey = JSON.stringify(common);
    const answers = new Array(entries.length);
    const missing = [];
    entries.forEach(({ part, item }, i) => {
      const key = `${commonKey}|${contourId(item.polys)}|${JSON.stringify({ ...item, polys: undefined })}`;
      const cache = cacheOf(part);
      if (cache.has(key)) answers[i] = cache.get(key);
      else missing.push({ i, key, cache, item });
    });
    if (missing.length) {
      const items = missing.map((m) => m.item);
      const answer = await N().call('native_frame_rails', { mode: 'members', request: { items, ...common, features: true } }, {
        name: 'rails',
        signal,
        check: (a) => check(a, items),
        unavailable: 'Native member candidates unavailable',
      });
      missing.forEach((m, k) => (answers[m.i] = m.cache.set(m.key, answer[k])));
    }
    return answers;
  }

  global.BrennholtNativeMemberCandidates = Object.freeze({ prepare, check });
})(typeof window !== 'undefined' ? window : globalThis);
