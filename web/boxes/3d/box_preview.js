// The 3-D viewer of one box (`BrennholtBoxPreview`): a frame sandboxed to scripts only whose whole
// page is built here as text. three.js ships ES modules only and the frame's origin is opaque, so
// the module texts are inlined and mapped, inside the frame, to blob URLs through an import map.
// The page and the frame talk by posted messages that carry a random channel name.
(function installBoxPreview(global) {
  'use strict';

  const COMMAND_TIMEOUT_MS = 8000;
  const STARTUP_TIMEOUT_MS = 15000;
  const MODULES = { core: 'vendor/three/three.core.js', three: 'vendor/three/three.module.js', orbit: 'vendor/three/OrbitControls.js', engine: 'boxes/3d/engine.mjs' };
  const CLASSIC = [
    'boxes/box_fields.js',
    'boxes/pattern.js',
    'boxes/joints.js',
    'boxes/frame.js',
    'boxes/holes.js',
    'boxes/3d/preview_geometry.js',
    'boxes/3d/fold_model.js',
    'boxes/3d/panel_solid.js',
    'boxes/3d/frame_boot.js',
  ];
  const assetCache = new Map(); // asset folder → promise of the texts, encoded for the frame page
  const jsonText = (value) => JSON.stringify(value).replace(/</g, '\\u003c');
  const scriptText = (text) => String(text).replace(/<\/script/gi, '<\\/script');

  function loadAssets(folder) {
    if (!assetCache.has(folder)) {
      const get = (file) => global.fetch(new URL(file, new URL(folder, global.location.href))).then((answer) => {
        if (!answer.ok) throw new Error(`Preview asset missing: ${file}`);
        return answer.text();
      });
      const job = Promise.all([
        Promise.all(Object.entries(MODULES).map(async ([key, file]) => [key, await get(file)])).then(Object.fromEntries),
        Promise.all(CLASSIC.map(get)),
      ]).then(([modules, classic]) => {
        modules.three = modules.three.replaceAll("'./three.core.js'", "'three/core'");
        // Encoded once here: the texts run to megabytes and every viewer inlines the same ones.
        return { modules: jsonText(modules), classic: classic.map((text) => `<script>${scriptText(text)}</script>`).join('\n') };
      });
      job.catch(() => assetCache.delete(folder));
      assetCache.set(folder, job);
    }
    return assetCache.get(folder);
  }

  const STYLE = `html,body{margin:0;height:100%;overflow:hidden;font:12px system-ui,sans-serif;background:#eef0f2;color:#1b1f24}
#stage{position:absolute;inset:0 0 44px 0}#stage canvas{width:100%;height:100%;display:block}
#controls{position:absolute;left:0;right:0;bottom:0;height:44px;display:flex;gap:6px;align-items:center;padding:0 8px;background:rgba(255,255,255,.9)}
#controls input[type=range]{flex:1;min-width:60px}button,select{padding:3px 8px;white-space:nowrap}`;
  const CONTROLS = `<div id="stage"></div><div id="controls"><button id="play" type="button">▶ Збирання</button><input id="seek" type="range" min="0" max="1000" value="0" aria-label="Позиція збирання"><span id="time">0:00.0</span><button type="button" data-view="whole">Увесь короб</button><button type="button" data-view="corner">Кут</button><button type="button" data-view="flat">Розгортка</button><button type="button" data-turn="-15" title="Повернути ліворуч на 15°">⟲</button><button type="button" data-turn="15" title="Повернути праворуч на 15°">⟳</button><select id="returnMode" aria-label="Другий загин" hidden><option value="cassette">Фасадна касета</option><option value="frame">Короб на рамі</option></select><label><input id="frameToggle" type="checkbox" checked> Рама</label></div>`;

  function frameText({ channel, document, options, assets }) {
    const boot = { channel, units: options.units === 'in' ? 'in' : 'mm', language: options.language === 'en' ? 'en' : 'uk', savedState: options.savedState ?? null, theme: options.theme === 'dark' ? 'dark' : 'light' };
    return `<!doctype html><html lang="${boot.language}"><head><meta charset="utf-8"><style>${STYLE}</style>
<script>window.BH_PREVIEW_START = ${jsonText(boot)};</script>
<script type="application/json" id="bh-document">${jsonText(document)}</script>
<script type="application/json" id="bh-modules">${assets.modules}</script>
${assets.classic}
</head><body>${CONTROLS}</body></html>`;
  }

  function create(container, document, options = {}) {
    const checked = global.BrennholtPreviewGeometry.validateDocument(JSON.parse(JSON.stringify(document)));
    const channel = `bh-preview-${global.crypto?.randomUUID?.() ?? Math.random().toString(36).slice(2)}`;
    const frame = global.document.createElement('iframe');
    frame.setAttribute('sandbox', 'allow-scripts');
    frame.setAttribute('title', '3D');
    frame.style.cssText = 'width:100%;height:100%;border:0;display:block';
    const pending = new Map();
    let nextId = 1;
    let destroyed = false;
    let settleReady;
    const ready = new Promise((resolve, reject) => (settleReady = { resolve, reject }));
    const startupTimer = global.setTimeout(() => settleReady.reject(new Error('Preview startup timed out; check local assets, CSP and WebGL')), STARTUP_TIMEOUT_MS);

    function onMessage(event) {
      const data = event.data;
      if (event.source !== frame.contentWindow || !data || data.channel !== channel) return;
      if (data.type === 'ready') {
        global.clearTimeout(startupTimer);
        settleReady.resolve(data.state);
      } else if (data.type === 'error') {
        global.clearTimeout(startupTimer);
        const error = new Error(data.message || 'Preview failed');
        error.reason = data.reason;
        settleReady.reject(error);
      } else if (data.type === 'state') options.onState?.(data.state);
      else if (data.type === 'reply') {
        const entry = pending.get(data.id);
        if (!entry) return;
        pending.delete(data.id);
        global.clearTimeout(entry.timer);
        if (data.ok) entry.resolve(data.value);
        else entry.reject(new Error(data.message));
      }
    }
    global.addEventListener('message', onMessage);

    function command(name, value) {
      if (destroyed) return Promise.reject(new Error('Preview destroyed'));
      return ready.then(
        () =>
          new Promise((resolve, reject) => {
            if (destroyed) return reject(new Error('Preview destroyed'));
            const id = nextId++;
            const timer = global.setTimeout(() => {
              pending.delete(id);
              reject(new Error(`Preview command timed out: ${name}`));
            }, COMMAND_TIMEOUT_MS);
            pending.set(id, { resolve, reject, timer });
            frame.contentWindow.postMessage({ channel, command: true, id, name, value }, '*');
          }),
      );
    }

    loadAssets(options.assets ?? '../')
      .then((assets) => {
        if (destroyed) return;
        frame.srcdoc = frameText({ channel, document: checked, options, assets });
        container.replaceChildren(frame);
      })
      .catch((error) => settleReady.reject(error));

    return {
      ready,
      update: (value) => command('update', global.BrennholtPreviewGeometry.validateDocument(JSON.parse(JSON.stringify(value)))),
      setFaceColor: (value) => command('setFaceColor', value),
      setFramePlan: (value) => command('setFramePlan', value),
      setFrameMembers: (value) => command('setFrameMembers', value),
      setView: (value) => command('setView', value),
      setReturnMode: (value) => command('setReturnMode', value),
      setTheme: (value) => command('setTheme', value),
      play: () => command('play'),
      pause: () => command('pause'),
      seek: (seconds) => command('seek', seconds),
      getState: () => command('getState'),
      getPlan: () => command('getPlan'),
      probe: () => command('probe'),
      destroy() {
        if (destroyed) return;
        destroyed = true;
        global.clearTimeout(startupTimer);
        global.removeEventListener('message', onMessage);
        for (const entry of pending.values()) {
          global.clearTimeout(entry.timer);
          entry.reject(new Error('Preview destroyed'));
        }
        pending.clear();
        settleReady.reject(new Error('Preview destroyed'));
        ready.catch(() => {});
        frame.remove();
      },
    };
  }

  // Fetches the frame's scripts ahead of the first viewer; failures are retried by `create`.
  function preload(folder = '../') {
    loadAssets(folder).catch(() => {});
  }

  global.BrennholtBoxPreview = Object.freeze({ create, preload });
})(window);
