// The one road of the mounting editor to the native side: `BrennholtMountingNative.call`.
// Takes the command bridge of the desktop program from the parent window (the workbench) or
// the page's own window, names the job "frame-<short name>-<ms>-<base36>" (placement
// features "placement-features-<ms>-<base36>"), stops the job with one `native_fullnest_stop`
// when the run's signal aborts (ignoring that call's failure), turns a late answer of an
// aborted run into an abort error and checks every answer before the caller sees it.
(function installMountingNative(global) {
  'use strict';

  function abortError() {
    const error = new Error('Aborted');
    error.name = 'AbortError';
    return error;
  }

  const isAbort = (error) => error?.name === 'AbortError';

  function throwIfAborted(signal) {
    if (signal?.aborted) throw abortError();
  }

  function bridge() {
    const candidates = [];
    try {
      if (global.parent && global.parent !== global) candidates.push(global.parent);
    } catch {
      // A parent of another origin offers nothing.
    }
    candidates.push(global);
    for (const host of candidates) {
      try {
        const invoke = host.__BRENNHOLT__?.core?.invoke;
        if (typeof invoke === 'function') return invoke;
      } catch {
        // Not reachable: try the next.
      }
    }
    return null;
  }

  const randomRun = () => Math.random().toString(36).slice(2, 10) || '0';

  function jobId(name) {
    const head = name === 'placement-features' ? 'placement-features' : `frame-${name}`;
    return `${head}-${Date.now()}-${randomRun()}`;
  }

  const asError = (reason) => (reason instanceof Error ? reason : new Error(String(reason)));

  // `name`: the short name of the job; `check(answer)` throws the page's text for a bad answer.
  async function call(command, request, { name, signal, check, unavailable = 'Native frame calculation is unavailable.' }) {
    throwIfAborted(signal);
    const invoke = bridge();
    if (!invoke) throw new Error(unavailable);
    const id = jobId(name);
    const stop = () => {
      Promise.resolve()
        .then(() => invoke('native_fullnest_stop', { jobId: id }))
        .catch(() => {});
    };
    signal?.addEventListener('abort', stop, { once: true });
    try {
      let answer;
      try {
        answer = await invoke(command, { jobId: id, request });
      } catch (reason) {
        throwIfAborted(signal);
        throw asError(reason);
      }
      throwIfAborted(signal);
      check?.(answer);
      return answer;
    } finally {
      signal?.removeEventListener('abort', stop);
    }
  }

  // A map that keeps the newest `size` entries.
  function boundedCache(size) {
    const map = new Map();
    return {
      get: (key) => map.get(key),
      has: (key) => map.has(key),
      set(key, value) {
        map.delete(key);
        map.set(key, value);
        while (map.size > size) map.delete(map.keys().next().value);
        return value;
      },
      clear: () => map.clear(),
      get size() {
        return map.size;
      },
    };
  }

  // Caches keyed by an object (a part or a parts list) for the page's life.
  function objectCache(size) {
    const caches = new WeakMap();
    return (owner) => {
      if (!caches.has(owner)) caches.set(owner, boundedCache(size));
      return caches.get(owner);
    };
  }

  // Yields to the event loop so that the page stays responsive in long loops.
  const yieldToPage = () => new Promise((resolve) => setTimeout(resolve, 0));

  global.BrennholtMountingNative = Object.freeze({
    call,
    bridge,
    jobId,
    abortError,
    isAbort,
    throwIfAborted,
    boundedCache,
    objectCache,
    yieldToPage,
  });
})(typeof window !== 'undefined' ? window : globalThis);
