// The pages' one road to tube cutting: `BrennholtNativePacking.optimize`. Calls of the whole
// window run one after another through one queue; the last 32 requests are remembered (a
// running one is shared by identical callers); an answer must name every piece exactly once;
// each caller gets its own copy. A frame of the workbench uses the workbench's object.
(function installNativePacking(global) {
  'use strict';

  const UNAVAILABLE = 'Нативний модуль порізки доступний у програмі Brennholt.';
  const MALFORMED = 'Некоректна відповідь модуля порізки.';
  const INCOMPLETE = 'Неповна карта порізки.';
  const CACHE_SIZE = 32;

  try {
    if (global.parent && global.parent !== global && global.parent.BrennholtNativePacking) {
      global.BrennholtNativePacking = global.parent.BrennholtNativePacking;
      return;
    }
  } catch {
    // A parent of another origin: this window keeps its own adapter.
  }

  const cache = new Map(); // request text -> promise of the answer
  let queue = Promise.resolve();

  function check(answer, count) {
    if (!answer || typeof answer !== 'object' || !Array.isArray(answer.bars) || !Array.isArray(answer.unplaced)) throw new Error(MALFORMED);
    const all = [];
    for (const bar of answer.bars) {
      if (!bar || !Array.isArray(bar.indices)) throw new Error(MALFORMED);
      all.push(...bar.indices);
    }
    all.push(...answer.unplaced);
    const seen = new Set();
    for (const index of all) {
      if (!Number.isInteger(index) || index < 0 || index >= count || seen.has(index)) throw new Error(INCOMPLETE);
      seen.add(index);
    }
    if (all.length !== count) throw new Error(INCOMPLETE);
  }

  async function run(request) {
    const invoke = global.__BRENNHOLT__?.core?.invoke;
    if (typeof invoke !== 'function') throw new Error(UNAVAILABLE);
    let answer;
    try {
      answer = await invoke('native_tube_pack', { request });
    } catch (error) {
      throw new Error(String(error?.message ?? error));
    }
    check(answer, request.lengths.length);
    return answer;
  }

  async function optimize(lengths, stock, kerf, trim, remnants, minRemnant) {
    const request = { lengths: Array.from(lengths), stock, kerf, trim, remnants: Array.from(remnants), minRemnant };
    const key = JSON.stringify(request);
    let job = cache.get(key);
    if (!job) {
      job = queue.then(() => run(request));
      queue = job.catch(() => {});
      if (cache.size >= CACHE_SIZE) cache.delete(cache.keys().next().value);
      cache.set(key, job);
      job.catch(() => {
        if (cache.get(key) === job) cache.delete(key);
      });
    }
    return JSON.parse(JSON.stringify(await job));
  }

  global.BrennholtNativePacking = Object.freeze({ optimize });
})(window);
