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

  // The page object of the desktop program: from the parent window (the workbench) or this one.
  function host() {
    const candidates = [];
    try {
      if (global.parent && global.parent !== global) candidates.push(global.parent);
    } catch {
      // A parent of another origin offers nothing.
    }
    candidates.push(global);
    for (const page of candidates) {
      try {
        const core = page.__BRENNHOLT__?.core;
        if (typeof core?.invoke === 'function') return core;
      } catch {
        // Not reachable: try the next.
      }
    }
    return null;
  }

  const bridge = () => host()?.invoke ?? null;

  // Letter contours go into most requests of a build, some twice, and again into the next
  // run's: each registered contour list is serialised once and sent as it stands wherever a
  // request holds it, when the page object can share a value between calls. The text sent is
  // the same. Contour lists are never changed in place, so their serialised form stays valid.
  const contourLists = new WeakSet();
  const sharedContours = new WeakMap();

  function shareContours(polys) {
    if (polys !== null && typeof polys === 'object') contourLists.add(polys);
  }

  // An object of any window's Object prototype (or none): copying its own keys keeps its text.
  function plainObject(value) {
    const prototype = Object.getPrototypeOf(value);
    return prototype === null || Object.getPrototypeOf(prototype) === null;
  }

  // The request with every registered contour list replaced by its shared form; the objects
  // and arrays on the way to one are copied, the request itself is left as it is.
  function withSharedContours(value, share) {
    if (value === null || typeof value !== 'object') return value;
    if (contourLists.has(value)) {
      if (!sharedContours.has(value)) sharedContours.set(value, share(value));
      return sharedContours.get(value);
    }
    const array = Array.isArray(value);
    if (!array && !plainObject(value)) return value;
    const keys = array ? null : Object.keys(value);
    const count = array ? value.length : keys.length;
    let copy = null;
    for (let i = 0; i < count; i++) {
      const key = array ? i : keys[i];
      const item = value[key];
      const sent = withSharedContours(item, share);
      if (sent === item) continue;
      copy ??= array ? value.slice() : { ...value };
      copy[key] = sent;
    }
    return copy ?? value;
  }

  function outgoing(request, core) {
    return typeof core.sharedJson === 'function' ? withSharedContours(request, core.sharedJson) : request;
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
    const core = host();
    if (!core) throw new Error(unavailable);
    const invoke = core.invoke;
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
        answer = await invoke(command, { jobId: id, request: outgoing(request, core) });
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
    shareContours,
    jobId,
    abortError,
    isAbort,
    throwIfAborted,
    boundedCache,
    objectCache,
    yieldToPage,
  });
})(typeof window !== 'undefined' ? window : globalThis);
