// Checks a saved production SVG against the plan the fast estimate drew: Inkscape reads every
// CUT object, and each lies in the box the plan placed its part in; a quarter-turned part
// reaches each side of its box within a raster pixel (its raster was snapped outward).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';

const PX_PER_MM = 96 / 25.4; // Inkscape answers in CSS pixels
const EDGE_MM = 0.05; // rounding of the written numbers

// The boxes the finished fast estimate placed each part in, in millimetres on the drawing of all
// sheets side by side, by part index.
export async function plannedBoxes(page) {
  const run = await page.evaluate(() => ({
    sheets: window.__brennholtFullNestSheets.map((sheet) => sheet.plan.placed.map((p) => ({ part: p.item.part.index, x: p.x, y: p.y, w: p.w, h: p.h, angle: p.angle }))),
    resMm: Number(document.getElementById('postRes').value),
    widthMm: Number(document.getElementById('sheetW').value),
    marginMm: Number(document.getElementById('margin').value),
  }));
  const boxes = new Map();
  run.sheets.forEach((placements, sheetIndex) => {
    for (const p of placements) {
      const x0 = sheetIndex * run.widthMm + run.marginMm + p.x * run.resMm;
      const y0 = run.marginMm + p.y * run.resMm;
      boxes.set(p.part, { x0, y0, x1: x0 + p.w * run.resMm, y1: y0 + p.h * run.resMm, quarter: p.angle % 90 === 0, resMm: run.resMm });
    }
  });
  return boxes;
}

// Inkscape's boxes of the CUT compound objects of `file`, in millimetres, by part index.
export function inkscapeCutBoxes(file) {
  const query = execFileSync('inkscape', ['--query-all', file], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], timeout: 120000 });
  const boxes = new Map();
  for (const line of query.trim().split('\n')) {
    const [id, ...numbers] = line.split(',');
    const match = /^brennholt-\d{4}-cut-part-(\d{4})$/.exec(id);
    if (!match) continue;
    const [x, y, w, h] = numbers.map((n) => Number(n) / PX_PER_MM);
    boxes.set(Number(match[1]) - 1, { x0: x, y0: y, x1: x + w, y1: y + h });
  }
  return boxes;
}

export function assertPartsWherePlanned(file, planned) {
  const boxes = inkscapeCutBoxes(file);
  assert.equal(boxes.size, planned.size);
  for (const [part, box] of boxes) {
    const placed = planned.get(part);
    const where = `part ${part}: ${JSON.stringify(box)} in ${JSON.stringify(placed)}`;
    assert.ok(placed, where);
    assert.ok(box.x0 >= placed.x0 - EDGE_MM && box.y0 >= placed.y0 - EDGE_MM, where);
    assert.ok(box.x1 <= placed.x1 + EDGE_MM && box.y1 <= placed.y1 + EDGE_MM, where);
    if (!placed.quarter) continue;
    const reach = placed.resMm + EDGE_MM;
    assert.ok(box.x0 - placed.x0 <= reach && box.y0 - placed.y0 <= reach, where);
    assert.ok(placed.x1 - box.x1 <= reach && placed.y1 - box.y1 <= reach, where);
  }
}
