// Centreline engine, raster half: the distance field, the two thinnings, bilinear sampling,
// ray casts to the ink's edge and the small line-fitting helpers every later stage uses.
// Pure functions over typed arrays: the same file runs in a worker, a page and node's tests.
(function installCenterlineRaster(global) {
  'use strict';

  const E = global.BrennholtCenterlineEngine || (global.BrennholtCenterlineEngine = {});
  const INK = 0.5;
  const FAR = 1e12;

  // One row or column of the squared Euclidean transform: the lower envelope of the parabolas
  // rooted at every sample (Felzenszwalb and Huttenlocher). `f` is read, `out` written.
  function transformLine(f, n, out, v, z) {
    let k = 0;
    v[0] = 0;
    z[0] = -Infinity;
    z[1] = Infinity;
    for (let q = 1; q < n; q++) {
      let s = (f[q] + q * q - (f[v[k]] + v[k] * v[k])) / (2 * q - 2 * v[k]);
      while (s <= z[k]) {
        k--;
        s = (f[q] + q * q - (f[v[k]] + v[k] * v[k])) / (2 * q - 2 * v[k]);
      }
      k++;
      v[k] = q;
      z[k] = s;
      z[k + 1] = Infinity;
    }
    k = 0;
    for (let q = 0; q < n; q++) {
      while (z[k + 1] < q) k++;
      const d = q - v[k];
      out[q] = d * d + f[v[k]];
    }
  }

  // Per pixel: for ink, the distance from its centre to the nearest background centre less
  // half a pixel (never below 0); 0 for background. The local stroke half-width.
  function distanceField(mask, w, h) {
    const d = new Float64Array(w * h);
    // Columns: on a two-valued input (0 for background, "infinite" for ink) the lower envelope
    // of the column's parabolas is the squared distance to the nearest background pixel in
    // the column, found by one scan down and one up along whole rows (cache-friendly).
    const run = new Float64Array(w).fill(Infinity);
    for (let y = 0; y < h; y++) {
      const row = y * w;
      for (let x = 0; x < w; x++) {
        run[x] = mask[row + x] >= INK ? run[x] + 1 : 0;
        d[row + x] = run[x];
      }
    }
    run.fill(Infinity);
    for (let y = h - 1; y >= 0; y--) {
      const row = y * w;
      for (let x = 0; x < w; x++) {
        run[x] = mask[row + x] >= INK ? run[x] + 1 : 0;
        const near = Math.min(d[row + x], run[x]);
        d[row + x] = near === Infinity ? FAR : near * near;
      }
    }
    // Rows: the general lower envelope of parabolas over the column results.
    const f = new Float64Array(w);
    const out = new Float64Array(w);
    const v = new Int32Array(w);
    const z = new Float64Array(w + 1);
    for (let y = 0; y < h; y++) {
      const row = y * w;
      for (let x = 0; x < w; x++) f[x] = d[row + x];
      transformLine(f, w, out, v, z);
      for (let x = 0; x < w; x++) d[row + x] = out[x];
    }
    for (let i = 0; i < w * h; i++) d[i] = d[i] > 0 ? Math.max(0, Math.sqrt(d[i]) - 0.5) : 0;
    return d;
  }

  // Neighbour bits of pixel i, b[0..7] = N, NE, E, SE, S, SW, W, NW (clockwise from north).
  function neighbourBits(img, w, i) {
    return (
      img[i - w] |
      (img[i - w + 1] << 1) |
      (img[i + 1] << 2) |
      (img[i + w + 1] << 3) |
      (img[i + w] << 4) |
      (img[i + w - 1] << 5) |
      (img[i - 1] << 6) |
      (img[i - w - 1] << 7)
    );
  }

  const bit = (n, k) => (n >> (k & 7)) & 1;

  // Zhang and Suen: P2..P9 are bits 0..7. Step 1 needs P2·P4·P6 = 0 and P4·P6·P8 = 0, step 2
  // P2·P4·P8 = 0 and P2·P6·P8 = 0; both need 2 ≤ B ≤ 6 and exactly one 0→1 transition.
  function zhangTables() {
    const first = new Uint8Array(256);
    const second = new Uint8Array(256);
    for (let n = 0; n < 256; n++) {
      let count = 0;
      let transitions = 0;
      for (let k = 0; k < 8; k++) {
        count += bit(n, k);
        if (!bit(n, k) && bit(n, k + 1)) transitions++;
      }
      if (count < 2 || count > 6 || transitions !== 1) continue;
      const [p2, p4, p6, p8] = [bit(n, 0), bit(n, 2), bit(n, 4), bit(n, 6)];
      first[n] = p2 * p4 * p6 === 0 && p4 * p6 * p8 === 0 ? 1 : 0;
      second[n] = p2 * p4 * p8 === 0 && p2 * p6 * p8 === 0 ? 1 : 0;
    }
    return [first, second];
  }

  // Guo and Hall, in their own numbering x1..x8 counter-clockwise from east (x1 = E, x2 = NE,
  // x3 = N, x4 = NW, x5 = W, x6 = SW, x7 = S, x8 = SE), mapped onto the clockwise bits above.
  function guoTables() {
    const first = new Uint8Array(256);
    const second = new Uint8Array(256);
    const order = [2, 1, 0, 7, 6, 5, 4, 3];
    for (let n = 0; n < 256; n++) {
      const x = [0, ...order.map((k) => bit(n, k))];
      const at = (i) => x[((i - 1) % 8) + 1];
      let crossings = 0;
      for (let i = 1; i <= 4; i++) if (!at(2 * i - 1) && (at(2 * i) || at(2 * i + 1))) crossings++;
      let n1 = 0;
      let n2 = 0;
      for (let k = 1; k <= 4; k++) {
        if (at(2 * k - 1) || at(2 * k)) n1++;
        if (at(2 * k) || at(2 * k + 1)) n2++;
      }
      const low = Math.min(n1, n2);
      if (crossings !== 1 || low < 2 || low > 3) continue;
      first[n] = (at(2) || at(3) || !at(8)) && at(1) ? 0 : 1;
      second[n] = (at(6) || at(7) || !at(4)) && at(5) ? 0 : 1;
    }
    return [first, second];
  }

  const TABLES = { zhang: zhangTables(), guo: guoTables() };

  // One-pixel skeleton of the ink by the named two-sub-iteration rule. Border pixels are never
  // removed; each sub-iteration removes all its deletable pixels at once. Only ink pixels next
  // to background can be deletable (both rules need a background neighbour), so each
  // sub-iteration looks at those and at the neighbours of what the last one removed.
  function thinWith(mask, w, h, method) {
    const img = new Uint8Array(w * h);
    for (let i = 0; i < w * h; i++) img[i] = mask[i] >= INK ? 1 : 0;
    const tables = TABLES[method];
    const inner = (i) => {
      const x = i % w;
      return x > 0 && x < w - 1 && i >= w && i < w * (h - 1);
    };
    const stamp = new Int32Array(w * h);
    let round = 1;
    let candidates = [];
    for (let y = 1; y < h - 1; y++) {
      for (let x = 1; x < w - 1; x++) {
        const i = y * w + x;
        if (img[i] && neighbourBits(img, w, i) !== 255) candidates.push(i);
      }
    }
    const doomed = [];
    let iterations = 0;
    const limit = Math.max(w, h);
    let changed = true;
    while (changed && iterations < limit) {
      changed = false;
      iterations++;
      for (const table of tables) {
        doomed.length = 0;
        for (const i of candidates) if (img[i] && table[neighbourBits(img, w, i)]) doomed.push(i);
        if (!doomed.length) continue;
        changed = true;
        for (const i of doomed) img[i] = 0;
        // The next candidates: the surviving ones and the ink around each removed pixel.
        round++;
        const next = [];
        const add = (j) => {
          if (img[j] && stamp[j] !== round && inner(j)) {
            stamp[j] = round;
            next.push(j);
          }
        };
        for (const i of candidates) add(i);
        for (const i of doomed) for (const o of [-w - 1, -w, -w + 1, -1, 1, w - 1, w, w + 1]) add(i + o);
        candidates = next;
      }
    }
    return { skeleton: img, iterations };
  }

  // The skeleton of the chosen rule; "auto" takes Guo–Hall except for geometric letters, and a
  // Zhang–Suen skeleton that lost most of the ink's width (2·df summed over its pixels below a
  // quarter of the ink) is thinned again by Guo–Hall.
  function thin(mask, w, h, method, df, geometric) {
    const automatic = !method || method === 'auto';
    const chosen = method === 'guo' || (automatic && !geometric) ? 'guo' : 'zhang';
    let result = { ...thinWith(mask, w, h, chosen), method: chosen, fallback: false };
    if (automatic && chosen === 'zhang' && df) {
      let ink = 0;
      let kept = 0;
      for (let i = 0; i < w * h; i++) {
        if (mask[i] >= INK) ink++;
        if (result.skeleton[i]) kept += 2 * df[i];
      }
      if (kept < ink / 4) result = { ...thinWith(mask, w, h, 'guo'), method: 'guo', fallback: true };
    }
    return result;
  }

  // Bilinear sample of a per-pixel array; 0 outside the raster's inner area.
  function sample(arr, w, h, x, y) {
    if (!(x >= 0 && y >= 0 && x + 1 < w && y + 1 < h)) return 0;
    const x0 = Math.floor(x);
    const y0 = Math.floor(y);
    const fx = x - x0;
    const fy = y - y0;
    const i = y0 * w + x0;
    return (
      (arr[i] * (1 - fx) + arr[i + 1] * fx) * (1 - fy) + (arr[i + w] * (1 - fx) + arr[i + w + 1] * fx) * fy
    );
  }

  // The raster a stage works on: mask, distance field and size, with the sampling helpers.
  function makeRaster(mask, w, h, df) {
    const raster = {
      mask,
      w,
      h,
      df,
      at: (p) => sample(mask, w, h, p.x, p.y),
      dfAt: (p) => sample(df, w, h, p.x, p.y),
      inside: (p, threshold = INK) => sample(mask, w, h, p.x, p.y) >= threshold,
      // Distance from p along the unit direction v to where the ink ends, or null.
      ray(p, v, max) {
        if (!raster.inside(p)) return null;
        const step = 0.65;
        let t = 0;
        while (t < max) {
          const next = Math.min(max, t + step);
          if (!raster.inside({ x: p.x + v.x * next, y: p.y + v.y * next })) {
            let lo = t;
            let hi = next;
            for (let k = 0; k < 7; k++) {
              const mid = (lo + hi) / 2;
              if (raster.inside({ x: p.x + v.x * mid, y: p.y + v.y * mid })) lo = mid;
              else hi = mid;
            }
            return (lo + hi) / 2;
          }
          t = next;
        }
        return null;
      },
      // Whether the straight path a → b stays inside (the given count of samples).
      segmentInside(a, b, samples, threshold = INK) {
        for (let k = 0; k <= samples; k++) {
          const t = k / samples;
          if (!raster.inside({ x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t }, threshold)) return false;
        }
        return true;
      },
    };
    return raster;
  }

  // --- Small vector helpers shared by the stages -------------------------------------------

  const V = {
    add: (a, b) => ({ x: a.x + b.x, y: a.y + b.y }),
    sub: (a, b) => ({ x: a.x - b.x, y: a.y - b.y }),
    mul: (a, k) => ({ x: a.x * k, y: a.y * k }),
    dot: (a, b) => a.x * b.x + a.y * b.y,
    cross: (a, b) => a.x * b.y - a.y * b.x,
    len: (a) => Math.hypot(a.x, a.y),
    dist: (a, b) => Math.hypot(a.x - b.x, a.y - b.y),
    lerp: (a, b, t) => ({ x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t }),
    unit(a) {
      const l = Math.hypot(a.x, a.y);
      return l > 1e-12 ? { x: a.x / l, y: a.y / l } : { x: 0, y: 0 };
    },
    perp: (a) => ({ x: -a.y, y: a.x }),
    copy: (a) => ({ x: a.x, y: a.y }),
  };

  function polylineLength(pts) {
    let length = 0;
    for (let i = 1; i < pts.length; i++) length += V.dist(pts[i - 1], pts[i]);
    return length;
  }

  // Cumulative arc length at every point.
  function arcLengths(pts) {
    const s = new Float64Array(pts.length);
    for (let i = 1; i < pts.length; i++) s[i] = s[i - 1] + V.dist(pts[i - 1], pts[i]);
    return s;
  }

  // The point at arc length `at` along the polyline (clamped to its ends).
  function pointAtLength(pts, at) {
    if (at <= 0) return V.copy(pts[0]);
    let run = 0;
    for (let i = 1; i < pts.length; i++) {
      const d = V.dist(pts[i - 1], pts[i]);
      if (run + d >= at) return V.lerp(pts[i - 1], pts[i], d > 0 ? (at - run) / d : 0);
      run += d;
    }
    return V.copy(pts[pts.length - 1]);
  }

  // Points every `step` along the polyline, both ends kept.
  function resample(pts, step) {
    const total = polylineLength(pts);
    if (pts.length < 2 || total <= step) return pts.map(V.copy);
    const n = Math.max(1, Math.round(total / step));
    const out = [V.copy(pts[0])];
    let i = 1;
    let run = 0;
    for (let k = 1; k < n; k++) {
      const at = (total * k) / n;
      while (i < pts.length - 1 && run + V.dist(pts[i - 1], pts[i]) < at) {
        run += V.dist(pts[i - 1], pts[i]);
        i++;
      }
      const d = V.dist(pts[i - 1], pts[i]);
      out.push(V.lerp(pts[i - 1], pts[i], d > 0 ? Math.min(1, (at - run) / d) : 0));
    }
    out.push(V.copy(pts[pts.length - 1]));
    return out;
  }

  function segmentDistance(p, a, b) {
    const d = V.sub(b, a);
    const l2 = V.dot(d, d);
    const t = l2 > 0 ? Math.max(0, Math.min(1, V.dot(V.sub(p, a), d) / l2)) : 0;
    return V.dist(p, { x: a.x + d.x * t, y: a.y + d.y * t });
  }

  // Douglas–Peucker: the indices of the kept points.
  function rdpIndices(pts, eps) {
    const keep = new Uint8Array(pts.length);
    keep[0] = 1;
    keep[pts.length - 1] = 1;
    const stack = [[0, pts.length - 1]];
    while (stack.length) {
      const [i, j] = stack.pop();
      let worst = -1;
      let at = -1;
      for (let k = i + 1; k < j; k++) {
        const d = segmentDistance(pts[k], pts[i], pts[j]);
        if (d > worst) [worst, at] = [d, k];
      }
      if (worst > eps) {
        keep[at] = 1;
        stack.push([i, at], [at, j]);
      }
    }
    const out = [];
    for (let k = 0; k < pts.length; k++) if (keep[k]) out.push(k);
    return out;
  }

  const rdp = (pts, eps) => rdpIndices(pts, eps).map((k) => pts[k]);

  // Principal-axis fit: centre, unit direction (first → last point), normal, deviations, span.
  function fitAxis(pts) {
    const n = pts.length;
    let cx = 0;
    let cy = 0;
    for (const p of pts) {
      cx += p.x;
      cy += p.y;
    }
    cx /= n;
    cy /= n;
    let sxx = 0;
    let sxy = 0;
    let syy = 0;
    for (const p of pts) {
      const dx = p.x - cx;
      const dy = p.y - cy;
      sxx += dx * dx;
      sxy += dx * dy;
      syy += dy * dy;
    }
    const angle = 0.5 * Math.atan2(2 * sxy, sxx - syy);
    let v = { x: Math.cos(angle), y: Math.sin(angle) };
    if (V.dot(V.sub(pts[n - 1], pts[0]), v) < 0) v = V.mul(v, -1);
    const c = { x: cx, y: cy };
    return measureAxis(pts, c, v);
  }

  function measureAxis(pts, c, v) {
    const normal = V.perp(v);
    let sum = 0;
    let max = 0;
    let lo = Infinity;
    let hi = -Infinity;
    for (const p of pts) {
      const q = V.sub(p, c);
      const d = Math.abs(V.dot(q, normal));
      sum += d * d;
      max = Math.max(max, d);
      const along = V.dot(q, v);
      lo = Math.min(lo, along);
      hi = Math.max(hi, along);
    }
    return { c, v, n: normal, rms: Math.sqrt(sum / pts.length), max, span: hi - lo, lo, hi };
  }

  function median(values) {
    if (!values.length) return 0;
    const sorted = Float64Array.from(values).sort();
    const m = sorted.length >> 1;
    return sorted.length % 2 ? sorted[m] : (sorted[m - 1] + sorted[m]) / 2;
  }

  function quantile(values, q) {
    if (!values.length) return 0;
    const sorted = Float64Array.from(values).sort();
    return sorted[Math.min(sorted.length - 1, Math.max(0, Math.floor(q * (sorted.length - 1) + 1e-9)))];
  }

  // Principal-axis fit that twice drops the points farther than max(0.65, 2.8 × the median
  // normal distance) and refits, unless fewer than 60 % of the points would remain.
  function robustLine(pts) {
    if (!pts || pts.length < 2) return null;
    let line = fitAxis(pts);
    let kept = pts;
    for (let pass = 0; pass < 2; pass++) {
      const dists = kept.map((p) => Math.abs(V.dot(V.sub(p, line.c), line.n)));
      const limit = Math.max(0.65, 2.8 * median(dists));
      const next = kept.filter((p, i) => dists[i] <= limit);
      if (next.length < 0.6 * pts.length || next.length < 2 || next.length === kept.length) break;
      kept = next;
      line = fitAxis(kept);
    }
    return line;
  }

  const distanceToLine = (p, line) => Math.abs(V.dot(V.sub(p, line.c), line.n));
  const projectOnLine = (p, line) => V.add(line.c, V.mul(line.v, V.dot(V.sub(p, line.c), line.v)));

  // Crossing of two lines given by point and direction; null when nearly parallel.
  function lineCrossing(p, u, q, v, minSine = 1e-6) {
    const den = V.cross(u, v);
    if (Math.abs(den) < minSine) return null;
    const t = V.cross(V.sub(q, p), v) / den;
    return { x: p.x + u.x * t, y: p.y + u.y * t };
  }

  // Least-squares meeting point of weighted lines {c, v, weight}; null for a determinant below
  // `minDet`. Also answers the weighted rms distance of the point to the lines.
  function meetLines(lines, minDet) {
    let a = 0;
    let b = 0;
    let c = 0;
    let rx = 0;
    let ry = 0;
    let wsum = 0;
    for (const line of lines) {
      const n = V.perp(line.v);
      const w = line.weight ?? 1;
      const k = V.dot(n, line.c);
      a += w * n.x * n.x;
      b += w * n.x * n.y;
      c += w * n.y * n.y;
      rx += w * n.x * k;
      ry += w * n.y * k;
      wsum += w;
    }
    const det = (a * c - b * b) / (wsum * wsum || 1);
    if (!(det >= minDet)) return null;
    const full = a * c - b * b;
    const p = { x: (c * rx - b * ry) / full, y: (a * ry - b * rx) / full };
    let sq = 0;
    for (const line of lines) {
      const d = V.dot(V.sub(p, line.c), V.perp(line.v));
      sq += (line.weight ?? 1) * d * d;
    }
    return { p, rms: Math.sqrt(sq / wsum) };
  }

  // Triangular-weighted moving average after resampling; ends fixed unless closed.
  function smoothCurve(pts, radius, strong, closed) {
    const step = Math.max(1, 0.09 * radius);
    const base = resample(closed ? [...pts, pts[0]] : pts, step);
    if (closed) base.pop();
    const window = Math.max(1, Math.min(strong ? 7 : 5, Math.round(((strong ? 0.42 : 0.22) * radius) / step)));
    let cur = base;
    const passes = strong ? 3 : 2;
    const n = cur.length;
    if (n < 3) return cur;
    for (let pass = 0; pass < passes; pass++) {
      const next = cur.map(V.copy);
      for (let i = closed ? 0 : 1; i < (closed ? n : n - 1); i++) {
        let sx = 0;
        let sy = 0;
        let sw = 0;
        for (let k = -window; k <= window; k++) {
          let j = i + k;
          if (closed) j = ((j % n) + n) % n;
          else if (j < 0 || j >= n) continue;
          const wgt = window + 1 - Math.abs(k);
          sx += cur[j].x * wgt;
          sy += cur[j].y * wgt;
          sw += wgt;
        }
        next[i] = { x: sx / sw, y: sy / sw };
      }
      cur = next;
    }
    return cur;
  }

  Object.assign(E, {
    INK,
    distanceField,
    thin,
    thinWith,
    sample,
    makeRaster,
    V,
    polylineLength,
    arcLengths,
    pointAtLength,
    resample,
    segmentDistance,
    rdp,
    rdpIndices,
    fitAxis,
    measureAxis,
    robustLine,
    median,
    quantile,
    distanceToLine,
    projectOnLine,
    lineCrossing,
    meetLines,
    smoothCurve,
  });
})(typeof self !== 'undefined' ? self : globalThis);
