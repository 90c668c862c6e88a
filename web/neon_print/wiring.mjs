// Wiring of the neon: how much of it lies within a cable's reach of a cable hole, along the
// paths, and the panel that shows the neon length, its power and the stretches by supply.
//
// Data shapes:
//   Wiring settings {wattsPerMeter: {rectangular, "diffuser-gen2"}, maxFeedMeters}
//   Coverage {total, covered (mm), intervals: per path [[s0, s1], …] supplied, components:
//     {withCable, withoutCable}, missing: [element index without any cable hole]}

import { measurePath, projectOnPath, wrapLength } from './trajectories.mjs';

export const WIRING_TEXTS = {
  invalid: 'Перевір потужність і довжину живлення.',
  length: 'Довжина неону: ',
  power: 'Потужність: ',
  metre: 'м',
  watt: 'Вт',
  supplied: 'Живлення досяжне',
  outOfReach: 'Поза досяжністю кабелю',
  noCable: (count) => `Без кабелю: ${count}`,
  wattsLabel: 'Вт/м',
  reachLabel: 'Досяжність кабелю, м',
};

export const WIRING_KEY = 'neon-print-wiring';
export const DEFAULT_WIRING = Object.freeze({ wattsPerMeter: Object.freeze({ rectangular: 9.6, 'diffuser-gen2': 8 }), maxFeedMeters: 2 });
const END_TOUCH = 0.05;

const fail = (text) => {
  throw new Error(text);
};

export function checkWiring(value) {
  const w = value?.wattsPerMeter ?? {};
  const watts = {};
  for (const key of Object.keys(DEFAULT_WIRING.wattsPerMeter)) {
    const v = w[key] ?? DEFAULT_WIRING.wattsPerMeter[key];
    if (!(typeof v === 'number' && Number.isFinite(v) && v >= 0 && v <= 1000)) fail(WIRING_TEXTS.invalid);
    watts[key] = v;
  }
  const reach = value?.maxFeedMeters ?? DEFAULT_WIRING.maxFeedMeters;
  if (!(typeof reach === 'number' && Number.isFinite(reach) && reach >= 0.01 && reach <= 1000)) fail(WIRING_TEXTS.invalid);
  return { wattsPerMeter: watts, maxFeedMeters: reach };
}

export function loadWiring(storage = globalThis.localStorage) {
  try {
    return checkWiring(JSON.parse(storage?.getItem(WIRING_KEY) ?? 'null') ?? {});
  } catch {
    return checkWiring({});
  }
}

export function saveWiring(settings, storage = globalThis.localStorage) {
  try {
    storage?.setItem(WIRING_KEY, JSON.stringify(checkWiring(settings)));
  } catch {
    // Storage refused or a bad value: nothing is stored.
  }
}

// An unsigned decimal with a point or a comma, or null.
export function parseDecimal(text) {
  const t = String(text ?? '').trim();
  if (!/^(\d+([.,]\d*)?|[.,]\d+)$/.test(t)) return null;
  const v = Number(t.replace(',', '.'));
  return Number.isFinite(v) ? v : null;
}

// --- Coverage ---------------------------------------------------------------------------------

// Which stretches of the paths lie within the reach of a cable hole. `cables`: placed valid
// cable holes ({path, s}); `elements`: the path elements. Distances are measured along the
// paths (closed paths close their ring), through path ends and T attachments.
export function wiringCoverage(paths, cables, settings, elements = []) {
  const reach = checkWiring(settings).maxFeedMeters * 1000;
  const measures = paths.map(measurePath);
  const nodes = [];
  const positions = paths.map(() => []);
  const nodeAt = (path, s) => {
    const found = positions[path].find((n) => Math.abs(nodes[n].s - s) <= 1e-9);
    if (found !== undefined) return found;
    nodes.push({ path, s, edges: [] });
    positions[path].push(nodes.length - 1);
    return nodes.length - 1;
  };
  const link = (a, b, w) => {
    nodes[a].edges.push([b, w]);
    nodes[b].edges.push([a, w]);
  };
  measures.forEach((m, i) => {
    nodeAt(i, 0);
    if (!m.closed) nodeAt(i, m.length);
  });
  // T attachments: an open end within 0.05 of another path.
  const parent = paths.map((_, i) => i);
  const find = (x) => (parent[x] === x ? x : (parent[x] = find(parent[x])));
  const attachments = [];
  measures.forEach((m, i) => {
    if (m.closed) return;
    for (const [s, p] of [[0, m.points[0]], [m.length, m.points[m.points.length - 1]]]) {
      measures.forEach((other, j) => {
        if (j === i) return;
        const hit = projectOnPath(other, p);
        if (hit.distance <= END_TOUCH) attachments.push([nodeAt(i, s), nodeAt(j, hit.s), hit.distance]);
      });
    }
  });
  for (const [a, b, w] of attachments) {
    link(a, b, w);
    parent[find(nodes[a].path)] = find(nodes[b].path);
  }
  const sources = cables.filter((c) => measures[c.path]).map((c) => nodeAt(c.path, wrapLength(measures[c.path], c.s)));
  // Edges along each path between consecutive nodes.
  const spans = paths.map(() => []);
  measures.forEach((m, i) => {
    const order = positions[i].slice().sort((a, b) => nodes[a].s - nodes[b].s);
    for (let k = 1; k < order.length; k++) {
      const l = nodes[order[k]].s - nodes[order[k - 1]].s;
      link(order[k - 1], order[k], l);
      spans[i].push([order[k - 1], order[k], l]);
    }
    if (m.closed) {
      const first = order[0];
      const last = order[order.length - 1];
      const l = m.length - nodes[last].s + nodes[first].s;
      if (order.length > 1) link(last, first, l);
      spans[i].push([last, first, l, true]);
    }
  });
  // Dijkstra from every cable hole at once.
  const d = nodes.map(() => Infinity);
  const queue = [];
  for (const s of sources) {
    d[s] = 0;
    queue.push([0, s]);
  }
  while (queue.length) {
    let best = 0;
    for (let k = 1; k < queue.length; k++) if (queue[k][0] < queue[best][0]) best = k;
    const [du, u] = queue.splice(best, 1)[0];
    if (du > d[u] || du > reach) continue;
    for (const [v, w] of nodes[u].edges) {
      if (du + w < d[v]) {
        d[v] = du + w;
        queue.push([d[v], v]);
      }
    }
  }
  const intervals = measures.map((m, i) => {
    const raw = [];
    for (const [a, b, l, wraps] of spans[i]) {
      const sa = nodes[a].s;
      const ca = Math.max(0, reach - d[a]);
      const cb = Math.max(0, reach - d[b]);
      const pieces = ca + cb >= l ? [[0, l]] : [[0, Math.min(l, ca)], [l - Math.min(l, cb), l]];
      for (const [x0, x1] of pieces) {
        if (x1 - x0 <= 1e-12) continue;
        const s0 = sa + x0;
        const s1 = sa + x1;
        if (wraps && s1 > m.length) {
          if (s0 < m.length) raw.push([s0, m.length]);
          raw.push([Math.max(0, s0 - m.length), s1 - m.length]);
        } else raw.push([s0, s1]);
      }
    }
    raw.sort((p, q) => p[0] - q[0]);
    const merged = [];
    for (const r of raw) {
      const last = merged[merged.length - 1];
      if (last && r[0] <= last[1] + 1e-9) last[1] = Math.max(last[1], r[1]);
      else merged.push([...r]);
    }
    return merged;
  });
  const total = measures.reduce((n, m) => n + m.length, 0);
  const covered = intervals.reduce((n, list) => n + list.reduce((k, [a, b]) => k + b - a, 0), 0);
  const cabled = new Set(cables.filter((c) => measures[c.path]).map((c) => c.path));
  const roots = new Set(paths.map((_, i) => find(i)));
  const rootsWithCable = new Set([...cabled].map(find));
  const missing = elements.map((e, k) => (e.indices.some((i) => cabled.has(i)) ? -1 : k)).filter((k) => k >= 0);
  return { total, covered, intervals, components: { withCable: rootsWithCable.size, withoutCable: roots.size - rootsWithCable.size }, missing };
}

// --- Panel ------------------------------------------------------------------------------------

const metres = (mm) => (mm / 1000).toFixed(2).replace('.', ',');

// The wiring panel: the neon length, its power, a legend of supplied, out-of-reach and
// cable-less stretches, and the two fields (W/m of the current neon type, cable reach). An
// invalid field is marked and the previous settings kept. `onChange` gets new settings.
export function createWiringPanel(container, { neonType = 'rectangular', settings = loadWiring(), onChange = () => {} } = {}) {
  const doc = container.ownerDocument;
  const el = (tag, props = {}, ...children) => {
    const node = Object.assign(doc.createElement(tag), props);
    node.append(...children);
    return node;
  };
  const lengthLine = el('p', { className: 'wiring-length' });
  const powerLine = el('p', { className: 'wiring-power' });
  const legend = el('ul', { className: 'wiring-legend' });
  const watts = el('input', { type: 'text', inputMode: 'decimal', className: 'wiring-watts', autocomplete: 'off' });
  const reach = el('input', { type: 'text', inputMode: 'decimal', className: 'wiring-reach', autocomplete: 'off' });
  const label = (text, input) => {
    const l = el('label', { textContent: text + ' ' });
    l.append(input);
    return l;
  };
  container.replaceChildren(lengthLine, powerLine, legend, label(WIRING_TEXTS.wattsLabel, watts), label(WIRING_TEXTS.reachLabel, reach));
  let current = checkWiring(settings);
  let type = neonType;
  let last = null;
  const show = (text) => String(text).replace('.', ',');
  const fill = () => {
    if (doc.activeElement !== watts) watts.value = show(current.wattsPerMeter[type] ?? 0);
    if (doc.activeElement !== reach) reach.value = show(current.maxFeedMeters);
  };
  const commit = (input, apply) => {
    const v = parseDecimal(input.value);
    try {
      if (v === null) throw new Error(WIRING_TEXTS.invalid);
      current = checkWiring(apply(v));
      input.removeAttribute('aria-invalid');
      saveWiring(current);
      onChange(current);
      if (last) panel.update(last);
    } catch {
      input.setAttribute('aria-invalid', 'true');
      input.title = WIRING_TEXTS.invalid;
    }
  };
  watts.addEventListener('change', () => commit(watts, (v) => ({ ...current, wattsPerMeter: { ...current.wattsPerMeter, [type]: v } })));
  reach.addEventListener('change', () => commit(reach, (v) => ({ ...current, maxFeedMeters: v })));
  const panel = {
    get settings() {
      return current;
    },
    // Settings from a project, shown and kept as the preference.
    set(next) {
      current = checkWiring(next);
      saveWiring(current);
      fill();
      if (last) panel.update(last);
    },
    setNeonType(next) {
      type = next;
      fill();
      if (last) panel.update(last);
    },
    update(coverage) {
      last = coverage;
      fill();
      // Units in their own elements, so that the page's translation finds them whole.
      const unit = (text) => el('span', { textContent: text });
      lengthLine.replaceChildren(`${WIRING_TEXTS.length}${metres(coverage.total)} `, unit(WIRING_TEXTS.metre));
      const power = (coverage.total / 1000) * (current.wattsPerMeter[type] ?? 0);
      powerLine.replaceChildren(`${WIRING_TEXTS.power}${power.toFixed(1).replace('.', ',')} `, unit(WIRING_TEXTS.watt));
      const item = (kind, ...parts) => el('li', { className: `wiring-${kind}` }, ...parts);
      legend.replaceChildren(
        item('supplied', el('span', { textContent: WIRING_TEXTS.supplied }), `: ${metres(coverage.covered)} `, unit(WIRING_TEXTS.metre)),
        item('out', el('span', { textContent: WIRING_TEXTS.outOfReach }), `: ${metres(Math.max(0, coverage.total - coverage.covered))} `, unit(WIRING_TEXTS.metre)),
        item('missing', WIRING_TEXTS.noCable(coverage.missing.length)),
      );
    },
  };
  fill();
  return panel;
}
