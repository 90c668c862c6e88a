// The centreline pipeline in Chromium against the real program: rendering through an image,
// the engine in its worker, the version fingerprint of the served assets, the resolution and
// profile rules, cancellation, time-out and the raster limit, and the reader's flattening.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, openWorkbench, startDesktop } from './desktop.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const SCRIPTS = ['vendor/svgpath.js', ...['material', 'client', 'source', 'vector-walls', 'curve-bends', 'stroke-recovery', 'curve-junctions', 'pipeline'].map((m) => `centerline/analysis/${m}.js`)];

// A drawing of letters given as rings of [x, y] millimetres; the view box is in millimetres.
function drawing(letters, width, height) {
  const d = (rings) => rings.map((ring) => `M${ring.map(([x, y]) => `${x} ${y}`).join('L')}Z`).join('');
  const body = letters.map((rings) => `<path fill-rule="evenodd" d="${d(rings)}"/>`).join('');
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${width} ${height}" width="${width}mm" height="${height}mm">${body}</svg>`;
  const parts = letters.map((rings, owner) => ({ owner, polys: rings.map((ring) => ring.map(([x, y]) => ({ x, y }))) }));
  return { svg, parts };
}

const box = (x, y, w, h) => [
  [x, y],
  [x + w, y],
  [x + w, y + h],
  [x, y + h],
];
const lShape = (x, y, w, h, t) => [
  [x, y],
  [x + t, y],
  [x + t, y + h - t],
  [x + w, y + h - t],
  [x + w, y + h],
  [x, y + h],
];
const tShape = (x, y, w, h, t) => [
  [x, y],
  [x + w, y],
  [x + w, y + t],
  [x + (w + t) / 2, y + t],
  [x + (w + t) / 2, y + h],
  [x + (w - t) / 2, y + h],
  [x + (w - t) / 2, y + t],
  [x, y + t],
];
const capsule = (cx, y0, y1, r, n = 24) => {
  const pts = [];
  for (let i = 0; i <= n; i++) pts.push([cx + r * Math.cos(Math.PI + (Math.PI * i) / n), y0 + r * Math.sin(Math.PI + (Math.PI * i) / n)]);
  for (let i = 0; i <= n; i++) pts.push([cx + r * Math.cos((Math.PI * i) / n), y1 + r * Math.sin((Math.PI * i) / n)]);
  return pts;
};

// Independent FNV-1a over the UTF-16 units of the asset texts.
function fnv1a(texts) {
  let hash = 0x811c9dc5n;
  for (const text of texts) for (let i = 0; i < text.length; i++) hash = ((hash ^ BigInt(text.charCodeAt(i))) * 16777619n) & 0xffffffffn;
  return Number(hash);
}

describe('centreline pipeline in Chromium', { timeout: 600000 }, () => {
  let desktop;
  let browser;
  let page;

  before(async () => {
    desktop = await startDesktop();
    browser = await launchBrowser();
    page = await openWorkbench(browser, desktop);
    for (const script of SCRIPTS) await page.addScriptTag({ url: new URL(script, page.url()).href });
  });
  after(async () => {
    await browser?.close();
    await desktop?.stop();
  });

  const prepare = (input, extra = {}) =>
    page.evaluate(
      async ({ svg, parts, extra }) => {
        const c = window.BrennholtCenterlines;
        Object.assign(c.settings, { probeResolution: 700, timeout: 30000 }, extra.settings || {});
        const controller = new AbortController();
        if (extra.abortAfter !== undefined) setTimeout(() => controller.abort(), extra.abortAfter);
        try {
          await c.prepareSource(svg, parts, 1, controller.signal);
          const letters = [];
          for (const part of parts) letters.push(await c.analyze(part));
          return { ok: true, key: c.sourceKey, preferred: c.preferred, letters: letters.map((l) => ({ meta: l.meta, lines: l.lines, analysisMeta: !!l.lines.analysisMeta })) };
        } catch (error) {
          return { ok: false, message: error.message, name: error.name, key: c.sourceKey };
        }
      },
      { ...input, extra },
    );

  test('the fingerprint is FNV-1a of the served assets; a missing asset is refused', async () => {
    const { fingerprint, assets } = await page.evaluate(async () => ({
      fingerprint: await window.BrennholtCenterlineClient.fingerprint(),
      assets: window.BrennholtCenterlineClient.versionAssets,
    }));
    assert.equal(assets.length, 16);
    const texts = assets.map((name) => readFileSync(path.join(root, 'web/centerline/analysis', name), 'utf8'));
    assert.equal(fingerprint, `centerline-1-${fnv1a(texts).toString(16)}`);
    const missing = await page.evaluate(async () => {
      const client = window.BrennholtCenterlineClient;
      const saved = { base: client.base, pending: client.pending };
      client.base = new URL('missing-folder/', client.base).href;
      client.pending = null;
      try {
        return await client.fingerprint();
      } catch (error) {
        return error.message;
      } finally {
        Object.assign(client, saved);
      }
    });
    assert.equal(missing, 'Centerline asset unavailable');
  });

  test('an all-straight drawing prefers the geometric profile at factor 24; the same drawing again keeps its key', async () => {
    const input = drawing([[box(10, 10, 4, 80)], [lShape(30, 10, 40, 80, 4)], [tShape(80, 10, 50, 80, 4)], [box(140, 10, 4, 80)]], 200, 100);
    const first = await prepare(input);
    assert.ok(first.ok, first.message);
    assert.equal(first.preferred, 'geometric');
    const [i, l] = first.letters;
    // The stroke is 14 probe pixels: factor 24 asks for 1200 pixels, factor 48 for 2400.
    assert.ok(i.meta.resolution >= 1000 && i.meta.resolution <= 1600, `${i.meta.resolution}`);
    assert.ok(first.letters.every((x) => x.analysisMeta && x.meta.profile === 'geometric'));
    assert.equal(l.lines.length, 1);
    assert.ok(l.lines[0].segments.every((s) => s.type === 'L'));
    const started = Date.now();
    const again = await prepare(input);
    assert.equal(again.key, first.key);
    assert.ok(Date.now() - started < 2000);
  });

  test('a time-out, an abort and an oversized probe are refused with their texts', async () => {
    const input = drawing([[box(10, 10, 6, 60)]], 40, 80);
    const timedOut = await prepare(input, { settings: { timeout: 1 } });
    assert.equal(timedOut.message, 'Centerline calculation timed out');
    const cancelled = await prepare(input, { abortAfter: 30 });
    assert.equal(cancelled.message, 'Cancelled');
    assert.equal(cancelled.name, 'AbortError');
    const early = await page.evaluate(async () => {
      const controller = new AbortController();
      controller.abort();
      try {
        await window.BrennholtCenterlineClient.run({ mask: new Float32Array(4), w: 2, h: 2, opt: {} }, { signal: controller.signal });
      } catch (error) {
        return error.message;
      }
    });
    assert.equal(early, 'Cancelled');
    const huge = await prepare(input, { settings: { probeResolution: 5000 } });
    assert.equal(huge.message, 'Завеликий растр центральної лінії.');
    assert.equal(huge.key, timedOut.key, 'a failed preparation keeps the previous source');
  });

  test('a letter that splits fails under the preferred profile; under another only that profile is skipped', async () => {
    // Two blobs joined by a hairline that no raster keeps.
    const blobs = [[10, 17], [40, 17], [40, 19.99], [50, 19.99], [50, 17], [80, 17], [80, 23], [50, 23], [50, 20.01], [40, 20.01], [40, 23], [10, 23]];
    const split = drawing([[blobs]], 90, 40);
    const failed = await prepare(split);
    assert.equal(failed.message, 'Центральна лінія букви розпалася на окремі компоненти.');

    const input = drawing([[box(10, 10, 4, 80)], [lShape(30, 10, 40, 80, 4)]], 100, 100);
    await page.evaluate(() => {
      const client = window.BrennholtCenterlineClient;
      client.realRun = client.run;
      // The curves run gains a stray copy of one edge: a second component in that letter.
      client.run = async (payload, options) => {
        const result = await client.realRun(payload, options);
        if (payload.opt.mixed || payload.opt.geometric) return result;
        const edge = result.edges[0];
        const base = Math.max(...result.nodes.map((n) => n.id)) + 1;
        const a = result.nodes.find((n) => n.id === edge.a);
        const b = result.nodes.find((n) => n.id === edge.b);
        result.nodes.push({ ...a, id: base, degree: 1 }, { ...b, id: base + 1, degree: 1 });
        result.edges.push({ ...edge, a: base, b: base + 1 });
        return result;
      };
    });
    try {
      const skipped = await prepare(input);
      assert.ok(skipped.ok, skipped.message);
      assert.equal(skipped.preferred, 'geometric');
      assert.deepEqual(skipped.letters[0].meta.comparison.map((c) => c.profile), ['mixed', 'geometric']);
    } finally {
      await page.evaluate(() => {
        const client = window.BrennholtCenterlineClient;
        client.run = client.realRun;
      });
    }
  });

  test('a rounded stroke end whose tail nears the outline is trimmed where the clearance reaches 98 % of the radius', async () => {
    const input = drawing([[capsule(20, 15, 75, 5)], [box(40, 10, 10, 70)]], 60, 90);
    // The capsule's line, as the refinements leave it, runs on to 1 mm from each round tip.
    // Letter coordinates: the round ends are centred on (5, 5) and (5, 65), radius 5.
    await page.evaluate(() => {
      const refine = window.BrennholtCenterlineRefinement;
      refine.realJunctions = refine.refineCurveJunctions;
      refine.refineCurveJunctions = (lines, part, clearance) => {
        const refined = refine.realJunctions(lines, part, clearance);
        if (part.polys[0].length <= 4) return refined;
        return refined.map((line) => {
          const segments = [...line.segments];
          const tip = (p) => ({ x: 5, y: p.y < 35 ? 1 : 69 });
          if (line.startEnd) segments.unshift({ type: 'L', p: [tip(segments[0].p[0]), segments[0].p[0]] });
          if (line.endEnd) segments.push({ type: 'L', p: [segments.at(-1).p.at(-1), tip(segments.at(-1).p.at(-1))] });
          return { ...line, segments };
        });
      };
    });
    let result;
    try {
      result = await prepare(input);
    } finally {
      await page.evaluate(() => {
        const refine = window.BrennholtCenterlineRefinement;
        refine.refineCurveJunctions = refine.realJunctions;
      });
    }
    assert.ok(result.ok, result.message);
    const [letter] = result.letters;
    assert.equal(letter.lines.length, 1);
    assert.equal(letter.meta.terminalTrims, 2);
    const line = letter.lines[0];
    const clearance = (p) => 5 - Math.hypot(p.x - 5, p.y - Math.min(65, Math.max(5, p.y)));
    for (const trim of line.terminalTrims) {
      const p = trim.end === 'start' ? line.segments[0].p[0] : line.segments.at(-1).p.at(-1);
      assert.ok(Math.abs(trim.radius - 5) < 0.05, JSON.stringify(trim));
      // The round cap is a polygon of 24 sides to the half circle: its walls lie up to
      // r (1 − cos(π/48)) ≈ 0.011 inside the circle this clearance is measured to.
      const over = clearance(p) - 0.98 * trim.radius;
      assert.ok(over > -1e-3 && over < 0.012, `${JSON.stringify(p)} at radius ${trim.radius}`);
    }
  });

  test('the reader flattens through the browser matrices and refuses over-detailed drawings', async () => {
    const result = await page.evaluate(() => {
      const S = window.BrennholtCenterlineSource;
      const source = S.sourceSVG('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 100" width="100mm" height="100mm"><g transform="translate(10 0)"><rect x="0" y="0" width="20" height="10" rx="2"/></g><circle cx="100" cy="50" r="10"/></svg>');
      const paths = S.pathsFromSource(source, 0.01);
      const curves = S.curvesFromSource(source);
      let detailed;
      try {
        const d = Array.from({ length: 2000 }, (_, i) => `M${i % 190} ${(i * 7) % 90}c5 -40 10 40 15 0`).join('');
        S.pathsFromSource(S.sourceSVG(`<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 200 100"><path d="${d}"/></svg>`), 0.0001);
      } catch (error) {
        detailed = error.message;
      }
      return { paths, curves, detailed, size: [source.widthMm, source.heightMm] };
    });
    assert.equal(result.detailed, 'SVG надто детальний. Збільш допуск кривих.');
    assert.equal(result.paths.length, 2);
    // meet: 0.5 mm per unit, centred vertically: (100 − 50) / 2 = 25 mm down.
    const xs = result.paths[0].points.map(([x]) => x);
    const ys = result.paths[0].points.map(([, y]) => y);
    assert.ok(Math.abs(Math.min(...xs) - 5) < 1e-6 && Math.abs(Math.max(...xs) - 15) < 1e-6);
    assert.ok(Math.abs(Math.min(...ys) - 25) < 1e-6 && Math.abs(Math.max(...ys) - 30) < 1e-6);
    assert.ok(result.paths.every((p) => p.closed));
    const circle = result.paths[1].points.map(([x, y]) => Math.hypot(x - 50, y - 50));
    assert.ok(circle.every((r) => Math.abs(r - 5) <= 0.011), `${Math.min(...circle)} … ${Math.max(...circle)}`);
    assert.ok(result.curves[1].segments.every((s) => s.type === 'C' && s.p.length === 4));
  });
});
