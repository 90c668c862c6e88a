// Worker transport of the centreline engine: every run gets a fresh worker (so a cancelled or
// timed-out run is killed at once), the mask's buffer is transferred, and the run settles once.
// Also the engine version: a hash of the scripts that make up the centreline analysis.
// Loads in a page and, for its list of engine scripts, in the worker.
(function installCenterlineClient(global) {
  'use strict';

  const DEFAULT_TIMEOUT_MS = 30000;
  const TIMEOUT_TEXT = 'Centerline calculation timed out';
  const ASSET_TEXT = 'Centerline asset unavailable';

  // The engine's scripts in load order, relative to this folder.
  const ENGINE_SCRIPTS = [
    'engine/raster.js',
    'engine/graph.js',
    'engine/topology.js',
    'engine/strokes.js',
    'engine/ports.js',
    'engine/corners.js',
    'engine/fitting.js',
    'engine/engine.js',
  ];
  // What the version covers: the engine, then the modules of the analysis pipeline.
  const VERSION_ASSETS = [
    ...ENGINE_SCRIPTS,
    'pipeline.js',
    'vector-walls.js',
    'curve-junctions.js',
    'curve-bends.js',
    'stroke-recovery.js',
    'source.js',
    'material.js',
    'client.js',
  ];

  const here = (() => {
    if (global.document && global.document.currentScript && global.document.currentScript.src) {
      return new URL('.', global.document.currentScript.src).href;
    }
    if (global.location && global.location.href) return new URL('.', global.location.href).href;
    return '';
  })();

  // 32-bit FNV-1a over UTF-16 code units.
  function fnv1a(texts, hash = 2166136261) {
    for (const text of texts) {
      for (let i = 0; i < text.length; i++) {
        hash ^= text.charCodeAt(i);
        hash = Math.imul(hash, 16777619) >>> 0;
      }
    }
    return hash >>> 0;
  }

  function cancellation() {
    const error = new Error('Cancelled');
    error.name = 'AbortError';
    return error;
  }

  const client = {
    // Replaceable by the page (a test, or a page served from elsewhere).
    base: here,
    workerUrl: new URL('worker.js', here || 'http://localhost/').href,
    engineScripts: ENGINE_SCRIPTS,
    versionAssets: VERSION_ASSETS,
    fnv1a,

    run(payload, { signal, timeout = DEFAULT_TIMEOUT_MS } = {}) {
      return new Promise((resolve, reject) => {
        if (signal && signal.aborted) {
          reject(cancellation());
          return;
        }
        let worker = null;
        let timer = null;
        let settled = false;
        const onAbort = () => settle(reject, cancellation());
        function settle(how, value) {
          if (settled) return;
          settled = true;
          clearTimeout(timer);
          if (signal) signal.removeEventListener('abort', onAbort);
          if (worker) worker.terminate();
          how(value);
        }
        try {
          worker = new Worker(client.workerUrl);
        } catch (error) {
          settle(reject, error);
          return;
        }
        if (signal) signal.addEventListener('abort', onAbort, { once: true });
        timer = setTimeout(() => settle(reject, new Error(TIMEOUT_TEXT)), timeout);
        worker.onmessage = (event) => {
          const data = event.data || {};
          if ('error' in data) settle(reject, new Error(String(data.error)));
          else settle(resolve, data.result);
        };
        worker.onerror = (event) => {
          event.preventDefault?.();
          settle(reject, new Error(event.message || 'Centerline worker failed'));
        };
        const transfer = payload && payload.mask && payload.mask.buffer ? [payload.mask.buffer] : [];
        worker.postMessage(payload, transfer);
      });
    },

    // "centerline-1-" and the hash of the version assets; computed once per page.
    fingerprint() {
      if (!client.pending) {
        client.pending = Promise.all(
          client.versionAssets.map(async (name) => {
            let response;
            try {
              response = await fetch(new URL(name, client.base).href, { cache: 'no-store' });
            } catch {
              throw new Error(ASSET_TEXT);
            }
            if (!response.ok) throw new Error(ASSET_TEXT);
            return response.text();
          }),
        ).then(
          (texts) => `centerline-1-${fnv1a(texts).toString(16)}`,
          (error) => {
            client.pending = null;
            throw error;
          },
        );
      }
      return client.pending;
    },
  };

  global.BrennholtCenterlineClient = client;
})(typeof self !== 'undefined' ? self : globalThis);
