// Start of the 3-D preview frame: maps the inlined module texts to blob URLs made here (the frame's
// origin is opaque), offers the engine its channel to the page, translates the frame's texts and
// starts the engine module.
(function bootPreviewFrame(global) {
  'use strict';

  const start = global.BH_PREVIEW_START;
  const channel = start.channel;
  const post = (type, fields = {}) => global.parent.postMessage({ channel, type, ...fields }, '*');
  let handler = null;

  global.addEventListener('message', async (event) => {
    const data = event.data;
    if (event.source !== global.parent || !data || data.channel !== channel || !data.command) return;
    try {
      if (!handler) throw new Error('Preview not ready');
      const value = await handler(data.name, data.value);
      post('reply', { id: data.id, ok: true, value: JSON.parse(JSON.stringify(value ?? null)) });
    } catch (error) {
      post('reply', { id: data.id, ok: false, message: String(error?.message ?? error) });
    }
  });

  const EN = [
    ['▶ Повторити збирання', '▶ Replay assembly'],
    ['▶ Продовжити', '▶ Continue'],
    ['▶ Збирання', '▶ Assemble'],
    ['Ⅱ Пауза', 'Ⅱ Pause'],
    ['Позиція збирання', 'Assembly position'],
    ['Увесь короб', 'Whole box'],
    ['Розгортка', 'Flat'],
    ['Кут', 'Corner'],
    ['Повернути ліворуч на 15°', 'Turn left by 15°'],
    ['Повернути праворуч на 15°', 'Turn right by 15°'],
    ['Рама', 'Frame'],
    ['Другий загин', 'Second fold'],
    ['Фасадна касета', 'Facade cassette'],
    ['Короб на рамі', 'Box on a frame'],
  ].sort((a, b) => b[0].length - a[0].length);

  function localise(text) {
    let out = text;
    if (start.language === 'en') for (const [uk, en] of EN) out = out.split(uk).join(en);
    if (start.units === 'in') {
      out = out.replace(/(\d+(?:[.,]\d+)?(?:\s*×\s*\d+(?:[.,]\d+)?)*)\s*мм/g, (_, numbers) => `${numbers.replace(/\d+(?:[.,]\d+)?/g, (n) => (Number(n.replace(',', '.')) / 25.4).toFixed(3))} in`);
    } else if (start.language === 'en') out = out.replace(/мм/g, 'mm');
    return out;
  }

  function localiseTree(root) {
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const next = localise(node.nodeValue);
      if (next !== node.nodeValue) node.nodeValue = next;
    }
    for (const element of root.querySelectorAll?.('[aria-label], [aria-valuetext], [title]') ?? []) {
      for (const name of ['aria-label', 'aria-valuetext', 'title']) if (element.hasAttribute(name)) element.setAttribute(name, localise(element.getAttribute(name)));
    }
  }

  global.BH_PREVIEW = {
    document: JSON.parse(document.getElementById('bh-document').textContent),
    savedState: start.savedState,
    theme: start.theme,
    post,
    onCommand(fn) {
      handler = fn;
    },
  };

  global.addEventListener('DOMContentLoaded', () => {
    const modules = JSON.parse(document.getElementById('bh-modules').textContent);
    const url = (text) => URL.createObjectURL(new Blob([text], { type: 'text/javascript' }));
    const core = url(modules.core);
    const three = url(modules.three);
    const orbit = url(modules.orbit);
    const map = document.createElement('script');
    map.type = 'importmap';
    map.textContent = JSON.stringify({ imports: { three, 'three/core': core, 'three/addons/OrbitControls.js': orbit } });
    document.head.append(map);
    localiseTree(document.body);
    new MutationObserver((changes) => {
      for (const change of changes) {
        if (change.type === 'characterData') {
          const next = localise(change.target.nodeValue);
          if (next !== change.target.nodeValue) change.target.nodeValue = next;
        } else for (const node of change.addedNodes) node.nodeType === 3 ? (node.nodeValue = localise(node.nodeValue)) : node.nodeType === 1 && localiseTree(node);
      }
    }).observe(document.body, { subtree: true, childList: true, characterData: true });
    const engine = document.createElement('script');
    engine.type = 'module';
    engine.src = url(modules.engine);
    engine.onerror = () => post('error', { reason: 'engine', message: 'Preview engine failed to load' });
    global.addEventListener('error', (event) => post('error', { reason: 'engine', message: String(event.message) }), { once: true });
    document.head.append(engine);
  });
})(window);
