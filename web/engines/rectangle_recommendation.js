// Workbench page code: `BrennholtRectangleRecommendation`. While the repeating pattern is chosen
// on sheets, a drawing whose every part is a convex, nearly rectangular shape gets a one-click
// switch to "Rectangular parts". It reads geometry only and never starts a run.
(function installRectangleRecommendation(global) {
  'use strict';

  const DELAY_MS = 100;
  const HULL_FILL = 0.999;
  const RECTANGLE_FILL = 0.99999;
  const BOUNDS_FILL = 0.94;
  const TEXTS = {
    rectangle: {
      uk: 'Для цих деталей рекомендовано алгоритм «Прямокутні деталі» — він зазвичай працює швидше.',
      en: 'For these parts, “Rectangular parts” is recommended — it usually runs faster.',
    },
    bounds: {
      uk: 'Для цих табличок рекомендовано «Прямокутні деталі». Розкладка за габаритними прямокутниками; початкові криві й отвори зберігаються.',
      en: 'For these signs, try “Rectangular parts”. Packing uses bounding rectangles; original curves and holes are preserved.',
    },
    button: { uk: 'Вибрати прямокутний', en: 'Choose rectangular' },
  };

  const byId = (id) => document.getElementById(id);
  const language = () => (byId('uiLanguage')?.value === 'en' ? 'en' : 'uk');
  const solverBusy = () => ['tcRunning', 'fsRunning', 'running', 'tivverRunning', 'irRunning'].some((flag) => global[flag] === true);

  let kind = null;
  let lastText = null;
  let timer = null;

  const area = (points) => {
    let sum = 0;
    for (let i = 0; i < points.length; i++) {
      const a = points[i];
      const b = points[(i + 1) % points.length];
      sum += a.x * b.y - b.x * a.y;
    }
    return Math.abs(sum) / 2;
  };

  // "rectangle", "bounds" or null for a polygon [{x, y}].
  function classify(points) {
    if (!Array.isArray(points) || points.length < 4) return null;
    const polygonArea = area(points);
    const convex = global.bhConvexHull(points);
    const hullArea = area(convex);
    if (!(hullArea > 0) || polygonArea / hullArea < HULL_FILL) return null;
    let leastBox = Infinity;
    for (let i = 0; i < convex.length; i++) {
      const a = convex[i];
      const b = convex[(i + 1) % convex.length];
      const length = Math.hypot(b.x - a.x, b.y - a.y);
      if (!(length > 0)) continue;
      const ux = (b.x - a.x) / length;
      const uy = (b.y - a.y) / length;
      let minU = Infinity;
      let maxU = -Infinity;
      let minV = Infinity;
      let maxV = -Infinity;
      for (const p of convex) {
        const u = p.x * ux + p.y * uy;
        const v = -p.x * uy + p.y * ux;
        minU = Math.min(minU, u);
        maxU = Math.max(maxU, u);
        minV = Math.min(minV, v);
        maxV = Math.max(maxV, v);
      }
      leastBox = Math.min(leastBox, (maxU - minU) * (maxV - minV));
    }
    const fill = polygonArea / leastBox;
    if (fill >= RECTANGLE_FILL) return 'rectangle';
    if (fill >= BOUNDS_FILL) return 'bounds';
    return null;
  }

  // A rounded rect is judged by the area its corners lose.
  function roundedRect(node, shape) {
    if (bhLocalName(node) !== 'rect') return shape;
    const rxText = node.getAttribute('rx');
    const ryText = node.getAttribute('ry');
    if (!(Number(rxText) > 0 || Number(ryText) > 0)) return shape;
    const width = Number(node.getAttribute('width'));
    const height = Number(node.getAttribute('height'));
    const rx = Math.min(width / 2, Number(rxText ?? ryText) || 0);
    const ry = Math.min(height / 2, Number(ryText ?? rxText) || 0);
    return 1 - ((4 - Math.PI) * rx * ry) / (width * height) >= BOUNDS_FILL ? 'bounds' : null;
  }

  function classifySource() {
    const archive = global.sourceArchive;
    const { workspace } = global.buildIndependentWorkspace();
    const groups = [...(workspace?.children ?? [])].filter((node) => bhLocalName(node) === 'g');
    if (groups.length === 0) return null;
    const shared = new Map();
    const results = [];
    const parser = global.SvgParser;
    groups.forEach((group, index) => {
      const solids = [...group.children].filter((node) => node.getAttribute('data-velmora-solid') === '1');
      if (solids.length !== 1) {
        results.push(null);
        return;
      }
      const order = solids[0].getAttribute('data-brennholt-source-order');
      const sources = (archive?.physicalParts?.[index]?.sourceIndices ?? []).map((i) => archive.items[i]?.node).filter(Boolean);
      const node = sources.find((candidate) => order !== null && candidate.getAttribute('data-brennholt-source-order') === order) ?? solids[0];
      const key = [bhLocalName(node), ...['d', 'points', 'width', 'height', 'rx', 'ry'].map((name) => node.getAttribute(name))].join('\u0000');
      if (!shared.has(key)) shared.set(key, roundedRect(node, classify(parser.polygonify(node))));
      results.push(shared.get(key));
    });
    if (results.some((result) => result === null)) return null;
    return results.includes('bounds') ? 'bounds' : 'rectangle';
  }

  function panel() {
    let box = byId('rectangleRecommendation');
    if (box) return box;
    box = document.createElement('div');
    box.id = 'rectangleRecommendation';
    box.className = 'note';
    box.hidden = true;
    box.style.marginTop = '10px';
    const message = document.createElement('div');
    message.className = 'rect-recommendation-text';
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'rect-recommendation-button';
    button.style.marginTop = '8px';
    button.addEventListener('click', () => {
      if (solverBusy()) return;
      const select = byId('solverMode');
      if (!select) return;
      select.value = 'rectangles';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    box.append(message, button);
    byId('solverSettingsPattern')?.append(box);
    return box;
  }

  function render() {
    const box = panel();
    const show =
      kind !== null &&
      global.__brennholtSourceReady === true &&
      byId('solverMode')?.value === 'pattern' &&
      (byId('sheetMode')?.value || 'sheets') === 'sheets';
    box.hidden = !show;
    if (!show) return;
    const lang = language();
    box.querySelector('.rect-recommendation-text').textContent = TEXTS[kind][lang];
    const button = box.querySelector('.rect-recommendation-button');
    button.textContent = TEXTS.button[lang];
    button.disabled = solverBusy();
  }

  function refresh() {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    render();
    if (byId('solverMode')?.value !== 'pattern') return;
    timer = setTimeout(() => {
      timer = null;
      const text = global.sourceText ?? '';
      if (text === lastText) {
        render();
        return;
      }
      lastText = text;
      kind = null;
      try {
        if (text && global.__brennholtSourceReady === true) kind = classifySource();
      } catch {
        kind = null;
      }
      render();
    }, DELAY_MS);
  }

  function install() {
    panel();
    for (const id of ['solverMode', 'sheetMode', 'uiLanguage']) byId(id)?.addEventListener('change', refresh);
    global.addEventListener('brennholt:source-ready', refresh);
    global.addEventListener('brennholt:solver-idle', render);
    const run = byId('tcRun');
    if (run) new MutationObserver(render).observe(run, { attributes: true, attributeFilter: ['disabled'] });
    render();
  }

  global.BrennholtRectangleRecommendation = Object.freeze({ classify, refresh });
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', install, { once: true });
  else install();
})(window);
