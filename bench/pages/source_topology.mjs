// Measures the source topology of the workbench in Chromium against the real program:
//  - a GROOVE-mode drawing of 10,000 contours (2,500 parts of four nested contours each:
//    outer CUT, two GROOVE band contours, hole): the containment forest alone, and the whole
//    load of the input (composite, geometry audit, archive, physical parts, statistics);
//  - 4,000 open endpoints (2,000 open strokes) paired nearest first, alone and inside the
//    geometry audit of the drawing that holds them.
//   node bench/pages/source_topology.mjs [path/to/velmora_desktop] [result.json]

import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { launchChromium, root, startProgram } from './serve_program.mjs';


const binary = process.argv[2] ?? path.join(root, 'build/release/app/velmora_desktop');
const output = process.argv[3] ?? path.join(root, 'bench/pages/results/source_topology.json');
const REPEATS = 5;

const userFolder = mkdtempSync(path.join(tmpdir(), 'brennholt-bench-'));
const { child, url } = startProgram(binary, userFolder);
const launchUrl = await url;
const browser = await launchChromium();

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Runs in the page. Parts on a 50 × 50 grid, each 30 mm square with a groove band 1 and 2 mm
// inside and a 10 mm hole; strokes of 4 to 14 mm scattered over a 2 × 1 m sheet.
function measure({ repeats }) {
  const svg = (body, w, h) => `<svg xmlns="http://www.w3.org/2000/svg" width="${w}mm" height="${h}mm" viewBox="0 0 ${w} ${h}">${body}</svg>`;
  const parts = [];
  for (let i = 0; i < 2500; i++) {
    const x = (i % 50) * 40;
    const y = Math.floor(i / 50) * 40;
    parts.push(`<rect x="${x}" y="${y}" width="30" height="30"/><rect x="${x + 1}" y="${y + 1}" width="28" height="28"/><rect x="${x + 2}" y="${y + 2}" width="26" height="26"/><rect x="${x + 10}" y="${y + 10}" width="10" height="10"/>`);
  }
  let seed = 11;
  const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
  const strokes = [];
  for (let i = 0; i < 2000; i++) {
    const x = random() * 1990;
    const y = random() * 990;
    const angle = random() * Math.PI;
    const length = 4 + random() * 10;
    strokes.push(`<line x1="${x}" y1="${y}" x2="${x + Math.cos(angle) * length}" y2="${y + Math.sin(angle) * length}"/>`);
  }
  const grid = { id: 'bench_grid', type: 'svg', displayName: 'grid', svg: svg(parts.join(''), 2000, 2000), enabled: true, qty: 1, grooveMode: true, respectGrouping: false, objectCount: 10000 };
  const open = { id: 'bench_open', type: 'svg', displayName: 'open', svg: svg(strokes.join(''), 2000, 1000), enabled: true, qty: 1, grooveMode: false, respectGrouping: false, objectCount: 2000 };
  const time = (action) => {
    const start = performance.now();
    const value = action();
    return [performance.now() - start, value];
  };
  const result = { forestMs: [], loadMs: [], compositeMs: [], auditMs: [], builderMs: [], statsMs: [], pairMs: [], openAuditMs: [] };
  let figures = null;
  for (let r = 0; r < repeats; r++) {
    bhSourceState.sources = [grid];
    const [compositeMs, composite] = time(() => bhBuildComposite([grid]));
    const [auditMs] = time(() => bhAuditCompositeOpenCurves(composite));
    const [loadMs] = time(() => bhLoadItems([grid], 'all'));
    const nodes = bhParseDrawingShapes(sourceText, 0.05);
    const [forestMs, forest] = time(() => bhBuildGrooveContainmentForest(nodes, 1));
    const [builderMs, built] = time(() => bhBuildPhysicalPartWorkspace());
    const [statsMs, stats] = time(() => window.__velmoraComputeSourceNetArea(sourceText));
    Object.entries({ compositeMs, auditMs, loadMs, forestMs, builderMs, statsMs }).forEach(([key, value]) => result[key].push(value));
    const endpoints = [];
    for (const stroke of strokes) {
      const [x1, y1, x2, y2] = stroke.match(/-?[\d.]+/g).map(Number);
      endpoints.push({ x: x1, y: y1 }, { x: x2, y: y2 });
    }
    const [pairMs, pairs] = time(() => bhPairEndpointGaps(endpoints));
    const [openAuditMs, openAudit] = time(() => bhAuditCompositeOpenCurves(bhBuildComposite([open])));
    result.pairMs.push(pairMs);
    result.openAuditMs.push(openAuditMs);
    figures = {
      contours: nodes.length,
      forestRoots: forest.length,
      physicalParts: built.roots,
      holes: built.holes,
      processContours: sourceArchive.physicalProcessContourCount,
      statsAreaMm2: stats.totalMm2,
      endpoints: endpoints.length,
      pairs: pairs.length,
      openAuditBlocked: openAudit.blockedOpenContours,
    };
  }
  return { result, figures };
}

try {
  const page = await browser.newPage({ viewport: { width: 1500, height: 950 } });
  await page.goto(launchUrl);
  await page.waitForFunction(() => window.__bhSourceSessionRestored === true);
  await page.waitForTimeout(500);
  const { result, figures } = await page.evaluate(measure, { repeats: REPEATS });
  const summary = Object.fromEntries(Object.entries(result).map(([key, values]) => [key, { medianMs: median(values), runsMs: values }]));
  const report = { date: new Date().toISOString(), binary, repeats: REPEATS, figures, timings: summary };
  mkdirSync(path.dirname(output), { recursive: true });
  writeFileSync(output, `${JSON.stringify(report, null, 2)}\n`);
  console.log(JSON.stringify(figures));
  for (const [key, value] of Object.entries(summary)) console.log(`${key.padEnd(12)} median ${value.medianMs.toFixed(1)} ms`);
} finally {
  await browser.close();
  child.kill('SIGTERM');
  rmSync(userFolder, { recursive: true, force: true });
}
