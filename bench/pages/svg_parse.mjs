// Measures the SVG road of the workbench in Chromium against the real program: a 5 MB drawing
// of 50,000 curved paths (grouped, translated, styled by a style sheet, as drawing programs
// write them) is sanitised by the safe SVG boundary, parsed into top-level shapes by the part
// parser and polygonised at the production curve tolerance. Target: under 2 s for the three
// (median wall time). The part tree (clean-up and containment) is measured too, as a figure
// of its own, and so is sanitising alone. The 1-minute load average is recorded with the
// figures: on a shared machine the page thread's CPU time is the steadier figure.
//   node bench/pages/svg_parse.mjs [path/to/velmora_desktop] [result.json]
// Build first: cmake --preset release && cmake --build --preset release

import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import path from 'node:path';

import { launchChromium, root, startProgram, timedPageStep as timed } from './serve_program.mjs';


const binary = process.argv[2] ?? path.join(root, 'build/release/app/velmora_desktop');
const output = process.argv[3] ?? path.join(root, 'bench/pages/results/svg_parse.json');

const PATHS = 50_000;
const PATHS_PER_GROUP = 100;
const CURVE_TOLERANCE_MM = 0.05;
const RUNS = 7;
const TARGET_MS = 2000;

// A deterministic drawing: letter-sized closed contours of lines, cubic and quadratic curves
// and an occasional arc, laid out on a grid of translated groups.
function drawing() {
  let seed = 12345;
  const random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
  };
  const n = (value) => String(Math.round(value * 100) / 100);
  const parts = [
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<svg xmlns="http://www.w3.org/2000/svg" width="4000mm" height="4000mm" viewBox="0 0 4000 4000">',
    '<style>.st0{fill:#292827;stroke:none}.st1{fill:#292827;fill-rule:evenodd}</style>',
  ];
  for (let i = 0; i < PATHS; i++) {
    if (i % PATHS_PER_GROUP === 0) {
      if (i > 0) parts.push('</g>');
      const group = i / PATHS_PER_GROUP;
      parts.push(`<g transform="translate(${(group % 20) * 200} ${Math.floor(group / 20) * 160})">`);
    }
    const x = (i % 10) * 20 + random() * 4;
    const y = Math.floor((i % PATHS_PER_GROUP) / 10) * 16 + random() * 4;
    const w = 6 + random() * 8;
    const h = 6 + random() * 6;
    const arc = i % 7 === 0 ? `A${n(w / 2)} ${n(h / 2)} 0 0 1 ${n(x)} ${n(y + h)}` : `L${n(x)} ${n(y + h)}`;
    parts.push(
      `<path class="st${i % 2}" d="M${n(x)} ${n(y)}C${n(x + w / 3)} ${n(y - 2)} ${n(x + (2 * w) / 3)} ${n(y - 2)} ${n(x + w)} ${n(y)}` +
        `Q${n(x + w + 2)} ${n(y + h / 2)} ${n(x + w)} ${n(y + h)}${arc}Z"/>`,
    );
  }
  parts.push('</g></svg>');
  return parts.join('\n');
}

const text = drawing();
const userFolder = mkdtempSync(path.join(tmpdir(), 'brennholt-bench-'));
const { child, url } = startProgram(binary, userFolder);
const launchUrl = await url;

// `gc` lets each timed step start without the garbage of the step before it.
const browser = await launchChromium(['--js-flags=--expose-gc']);

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

try {
  const page = await browser.newPage();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.goto(launchUrl);
  await page.waitForFunction(() => window.SvgNest && window.BrennholtSvg);
  await page.evaluate((drawingText) => {
    window.benchDrawing = drawingText;
  }, text);
  const load = loadavg()[0];
  const sanitise = [];
  const road = [];
  const tree = [];
  for (let run = 0; run < RUNS; run++) {
    sanitise.push(
      await timed(page, cdp, () => {
        const t0 = performance.now();
        BrennholtSvg.parse(window.benchDrawing);
        return { wallMs: performance.now() - t0 };
      }),
    );
    // The road of a drawing: the parser's load (which sanitises), clean-up into top-level
    // shapes, and a polygon for every shape.
    road.push(
      await timed(
        page,
        cdp,
        (tolerance) => {
          const t0 = performance.now();
          SvgParser.config({ tolerance });
          SvgParser.load(window.benchDrawing);
          const shapes = [...SvgParser.clean().children];
          const t1 = performance.now();
          let points = 0;
          for (const shape of shapes) points += SvgParser.polygonify(shape).length;
          const t2 = performance.now();
          window.benchShapes = shapes;
          return { wallMs: t2 - t0, loadAndCleanMs: t1 - t0, polygoniseMs: t2 - t1, shapes: shapes.length, points };
        },
        CURVE_TOLERANCE_MM,
      ),
    );
    tree.push(
      await timed(
        page,
        cdp,
        (tolerance) => {
          const t0 = performance.now();
          SvgNest.config({ curveTolerance: tolerance });
          const roots = SvgNest.getParts(window.benchShapes).length;
          return { wallMs: performance.now() - t0, roots };
        },
        CURVE_TOLERANCE_MM,
      ),
    );
  }
  const result = {
    benchmark: 'svg_parse',
    drawingBytes: Buffer.byteLength(text),
    paths: PATHS,
    curveToleranceMm: CURVE_TOLERANCE_MM,
    runs: RUNS,
    loadAverage1m: load,
    shapes: road[0].shapes,
    points: road[0].points,
    roots: tree[0].roots,
    sanitiseMedianMs: median(sanitise.map((r) => r.wallMs)),
    loadAndCleanMedianMs: median(road.map((r) => r.loadAndCleanMs)),
    polygoniseMedianMs: median(road.map((r) => r.polygoniseMs)),
    sanitiseParsePolygoniseMedianMs: median(road.map((r) => r.wallMs)),
    sanitiseParsePolygoniseMinMs: Math.min(...road.map((r) => r.wallMs)),
    sanitiseParsePolygoniseMaxMs: Math.max(...road.map((r) => r.wallMs)),
    sanitiseParsePolygoniseCpuMedianMs: median(road.map((r) => r.cpuMs)),
    partTreeMedianMs: median(tree.map((r) => r.wallMs)),
    targetMs: TARGET_MS,
  };
  result.meetsTarget = result.sanitiseParsePolygoniseMedianMs < TARGET_MS;
  console.log(JSON.stringify(result, null, 2));
  mkdirSync(path.dirname(output), { recursive: true });
  writeFileSync(output, `${JSON.stringify(result, null, 2)}\n`);
} finally {
  await browser.close();
  child.kill('SIGTERM');
  rmSync(userFolder, { recursive: true, force: true });
}
