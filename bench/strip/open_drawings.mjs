// Opens final drawings of the irregular-nesting engine in headless Chromium and checks that
// each one renders as an SVG document and carries what the desktop program reads back: the
// caption's "h: ", "w: " and "d: " fields, and one `use` of "#item_<id>" per placed copy whose
// transform matches the placement in the final JSON beside the drawing.
//
// Usage: node bench/strip/open_drawings.mjs output/final_<name>.svg...
// Prints one line per drawing; exits 1 when any drawing fails.

import { existsSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../../web/package.json'));
const { chromium } = require('playwright-core');

const TOLERANCE = 1e-4;

function close(a, b) {
  return Math.abs(a - b) <= TOLERANCE * Math.max(1, Math.abs(a), Math.abs(b));
}

// What the page shows: parse errors, caption, item references and the drawn extent.
async function readDrawing(page, file) {
  await page.goto(pathToFileURL(path.resolve(file)).href);
  return page.evaluate(() => {
    const root = document.documentElement;
    const items = document.getElementById('items');
    const box = items ? items.getBBox() : null;
    return {
      root: root.localName,
      parseError: document.getElementsByTagName('parsererror').length > 0,
      caption: document.querySelector('text')?.textContent ?? '',
      uses: items
        ? [...items.children]
            .filter((e) => e.localName === 'use')
            .map((e) => ({ href: e.getAttribute('href'), transform: e.getAttribute('transform') }))
        : [],
      drawn: box ? box.width > 0 && box.height > 0 : false,
    };
  });
}

function checkDrawing(drawing, solution) {
  const problems = [];
  if (drawing.root !== 'svg' || drawing.parseError) problems.push('not an SVG document');
  if (!drawing.drawn) problems.push('the items group draws nothing');
  const caption = drawing.caption.match(/^h: (\S+) \| w: (\S+) \| d: (\S+)% \| /);
  if (!caption) problems.push(`caption without its fields: ${drawing.caption}`);
  if (!solution) return problems;
  if (caption && Math.abs(Number(caption[2]) - solution.strip_width) > 0.0005 * Math.max(1, solution.strip_width)) {
    problems.push(`caption width ${caption[2]} is not the strip width ${solution.strip_width}`);
  }
  const placed = solution.layout.placed_items;
  if (drawing.uses.length !== placed.length) {
    problems.push(`${drawing.uses.length} item references for ${placed.length} placed copies`);
    return problems;
  }
  placed.forEach((copy, i) => {
    const use = drawing.uses[i];
    const match = use.transform?.match(/^translate\((\S+) (\S+)\), rotate\((\S+)\)$/);
    const { rotation, translation } = copy.transformation;
    if (use.href !== `#item_${copy.item_id}`) {
      problems.push(`reference ${i} is ${use.href}, placed item ${copy.item_id}`);
    } else if (
      !match ||
      !close(Number(match[1]), translation[0]) ||
      !close(Number(match[2]), translation[1]) ||
      !close(Number(match[3]), rotation)
    ) {
      problems.push(`reference ${i} has transform ${use.transform}, placed at ${JSON.stringify(copy.transformation)}`);
    }
  });
  return problems;
}

const files = process.argv.slice(2);
if (files.length === 0) {
  console.error('usage: node open_drawings.mjs DRAWING.svg...');
  process.exit(2);
}
const browser = await chromium.launch({
  executablePath: process.env.BRENNHOLT_CHROMIUM ?? '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
});
let failed = false;
try {
  const page = await browser.newPage();
  for (const file of files) {
    const json = file.replace(/\.svg$/, '.json');
    const solution = existsSync(json) ? JSON.parse(readFileSync(json, 'utf8')).solution : null;
    const drawing = await readDrawing(page, file);
    const problems = checkDrawing(drawing, solution);
    failed ||= problems.length > 0;
    console.log(`${problems.length ? 'FAIL' : 'OK  '} ${file}: ${drawing.uses.length} references`);
    for (const problem of problems) console.error(`  ${file}: ${problem}`);
  }
} finally {
  await browser.close();
}
process.exit(failed ? 1 : 0);
