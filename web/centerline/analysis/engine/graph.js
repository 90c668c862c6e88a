// Centreline engine: the skeleton graph. Junction groups and end pixels become nodes, the
// pixel chains between them edges; rings without nodes get a seeded node of their own.
(function installCenterlineGraph(global) {
  'use strict';

  const E = global.BrennholtCenterlineEngine;
  const { V, polylineLength } = E;

  // Neighbour offsets in the order west, east, north, south, NW, NE, SW, SE; a diagonal is
  // left out when a pixel sharing an edge with both ends is on the skeleton.
  const OFFSETS = [
    [-1, 0],
    [1, 0],
    [0, -1],
    [0, 1],
    [-1, -1],
    [1, -1],
    [-1, 1],
    [1, 1],
  ];

  function neighboursOf(skel, w, h, i) {
    const x = i % w;
    const y = (i - x) / w;
    const out = [];
    for (let k = 0; k < 8; k++) {
      const [dx, dy] = OFFSETS[k];
      const nx = x + dx;
      const ny = y + dy;
      if (nx < 0 || ny < 0 || nx >= w || ny >= h || !skel[ny * w + nx]) continue;
      if (k >= 4 && (skel[y * w + nx] || skel[ny * w + x])) continue;
      out.push(ny * w + nx);
    }
    return out;
  }

  function graph(skeleton, w, h, df) {
    const pixels = [];
    for (let i = 0; i < w * h; i++) if (skeleton[i]) pixels.push(i);
    const nbrs = new Map();
    for (const i of pixels) nbrs.set(i, neighboursOf(skeleton, w, h, i));
    const label = new Map();
    const nodes = [];
    const at = (i) => ({ x: i % w, y: Math.floor(i / w) });
    const addNode = (members) => {
      let sx = 0;
      let sy = 0;
      let sr = 0;
      for (const i of members) {
        const p = at(i);
        sx += p.x;
        sy += p.y;
        sr += df[i];
        label.set(i, nodes.length);
      }
      const k = members.length;
      nodes.push({ id: nodes.length, p: { x: sx / k, y: sy / k }, r: sr / k });
      return nodes.length - 1;
    };
    // Junction groups, connected through pixels of degree 3 or more.
    for (const i of pixels) {
      if (label.has(i) || nbrs.get(i).length < 3) continue;
      const group = [i];
      label.set(i, -2);
      for (let g = 0; g < group.length; g++) {
        for (const j of nbrs.get(group[g])) {
          if (!label.has(j) && nbrs.get(j).length >= 3) {
            label.set(j, -2);
            group.push(j);
          }
        }
      }
      addNode(group);
    }
    for (const i of pixels) if (!label.has(i) && nbrs.get(i).length <= 1) addNode([i]);

    const used = new Set();
    const stepKey = (i, j) => (i < j ? i * 4294967296 + j : j * 4294967296 + i);
    const edges = [];
    const limit = pixels.length;
    const walk = (node, from, to) => {
      const pts = [V.copy(nodes[node].p)];
      used.add(stepKey(from, to));
      let prev = from;
      let cur = to;
      for (let steps = 0; ; steps++) {
        if (steps > limit) throw new Error('Graph traversal limit');
        if (label.has(cur) && label.get(cur) >= 0) {
          const end = label.get(cur);
          pts.push(V.copy(nodes[end].p));
          if (pts.length > 2 || end !== node) edges.push({ a: node, b: end, pts });
          return;
        }
        pts.push(at(cur));
        let next = -1;
        for (const j of nbrs.get(cur)) {
          if (j !== prev && !used.has(stepKey(cur, j))) {
            next = j;
            break;
          }
        }
        if (next < 0) return;
        used.add(stepKey(cur, next));
        prev = cur;
        cur = next;
      }
    };
    const walkFrom = (i) => {
      const node = label.get(i);
      for (const j of nbrs.get(i)) {
        if (label.get(j) === node || used.has(stepKey(i, j))) continue;
        walk(node, i, j);
      }
    };
    for (const i of pixels) if (label.has(i)) walkFrom(i);
    // Rings: a pixel with an unused step seeds a node of its own.
    for (const i of pixels) {
      if (label.has(i)) continue;
      if (!nbrs.get(i).some((j) => !used.has(stepKey(i, j)))) continue;
      addNode([i]);
      walkFrom(i);
    }
    return { nodes, edges };
  }

  // Incidences per node id: {edge, end} with end 0 at the edge's start, 1 at its end.
  function incidence(g) {
    const map = new Map();
    for (const node of g.nodes) map.set(node.id, []);
    for (const edge of g.edges) {
      map.get(edge.a).push({ edge, end: 0 });
      map.get(edge.b).push({ edge, end: 1 });
    }
    return map;
  }

  const edgeLength = (edge) => polylineLength(edge.pts);
  const nodeById = (g, id) => g.nodes.find((n) => n.id === id);

  // Port: the points of an edge seen from one of its ends (ordered away from the node).
  function portPoints(edge, end) {
    return end === 0 ? edge.pts : [...edge.pts].reverse();
  }

  // Merges every node with exactly two incidences of two different edges into one edge.
  function mergeDegree2(g) {
    let merged = 0;
    for (;;) {
      const inc = incidence(g);
      let found = null;
      for (const node of g.nodes) {
        const list = inc.get(node.id);
        if (list.length === 2 && list[0].edge !== list[1].edge) {
          found = { node, list };
          break;
        }
      }
      if (!found) return merged;
      const [first, second] = found.list;
      // First edge ending at the node, second starting at it.
      const into = first.end === 1 ? first.edge.pts : [...first.edge.pts].reverse();
      const out = second.end === 0 ? second.edge.pts : [...second.edge.pts].reverse();
      const from = first.end === 1 ? first.edge.a : first.edge.b;
      const to = second.end === 0 ? second.edge.b : second.edge.a;
      const edge = { ...first.edge, a: from, b: to, pts: [...into, ...out.slice(1)] };
      for (const key of ['line', 'capAxis', 'tan0', 'tan1', 'crossTan0', 'crossTan1']) delete edge[key];
      g.edges = g.edges.filter((e) => e !== first.edge && e !== second.edge);
      g.edges.push(edge);
      g.nodes = g.nodes.filter((n) => n !== found.node);
      merged++;
    }
  }

  // Components, cycles (edges − active nodes + components), end points and junctions.
  function topology(g) {
    const inc = incidence(g);
    const active = g.nodes.filter((n) => inc.get(n.id).length > 0);
    const parent = new Map(active.map((n) => [n.id, n.id]));
    const find = (x) => {
      while (parent.get(x) !== x) {
        parent.set(x, parent.get(parent.get(x)));
        x = parent.get(x);
      }
      return x;
    };
    for (const e of g.edges) parent.set(find(e.a), find(e.b));
    let components = 0;
    for (const n of active) if (find(n.id) === n.id) components++;
    let endpoints = 0;
    let junctions = 0;
    for (const n of active) {
      const d = inc.get(n.id).length;
      if (d === 1) endpoints++;
      if (d >= 3) junctions++;
    }
    return { components, cycles: g.edges.length - active.length + components, endpoints, junctions };
  }

  Object.assign(E, { graph, incidence, edgeLength, nodeById, portPoints, mergeDegree2, topology });
})(typeof self !== 'undefined' ? self : globalThis);
