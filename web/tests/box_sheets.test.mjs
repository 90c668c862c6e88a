// The boxes page's production outputs: the A4 frame and cutting pages, and the production SVG as
// xmllint and Inkscape read it.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { describe, test } from 'node:test';

import { loadBoxScripts } from './box_geometry_harness.mjs';

const g = loadBoxScripts();
const box = (fields = {}) => g.BrennholtBoxFields.normalize(fields);
const unit = (mm) => `${Number(mm.toFixed(2))} мм`;
const has = (tool) => {
  try {
    execFileSync('which', [tool], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
};

// A cutting plan of `bars` bars, each holding one piece of the first box.
function planOf(barCount, { stockLength = 2000, free = true } = {}) {
  const pieces = g.BrennholtBoxCutting.pieceGroups([{ id: 'box-1', number: 1, fields: box() }]).groups[0].pieces;
  const bars = Array.from({ length: barCount }, (_, i) => {
    const piece = pieces[i % pieces.length];
    const length = free ? stockLength : piece.length;
    return g.BrennholtBoxCutting.cutBar({ stockLength: length, isRemnant: false, indices: [0] }, [piece], { tubeEndTrim: 0, tubeKerf: 3.2, tubeMinRemnant: 0 });
  });
  return { groups: [{ key: '20x20', profile: '20 × 20 мм', bars }], kerf: 3.2 };
}

async function sheets(selected, plan) {
  return g.BrennholtBoxSheets.productionSchemePages({ selected, cutPlan: async () => plan, unit, date: '17.12.2026' });
}

const withXmllint = (text) => {
  const folder = mkdtempSync(path.join(tmpdir(), 'boxes-svg-'));
  try {
    const file = path.join(folder, 'page.svg');
    writeFileSync(file, text);
    execFileSync('xmllint', ['--noout', file], { stdio: 'pipe' });
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
};

describe('A4 production pages', () => {
  test('nine bar rows: four on the frame page, five on one continuation page', async () => {
    const result = await sheets([{ id: 'box-1', number: 1, fields: box() }], planOf(9));
    assert.equal(result.pages.length, 2);
    assert.equal((result.pages[0].match(/Хлист \d+ · 20 × 20 мм/g) ?? []).length, 4);
    assert.equal((result.pages[1].match(/Хлист \d+ · 20 × 20 мм/g) ?? []).length, 5);
    assert.match(result.pages[1], /СПІЛЬНИЙ РОЗКРІЙ — ПРОДОВЖЕННЯ/);
    assert.match(result.pages[1], /Аркуш 2\/2/);
  });

  test('a fully used bar is not marked to keep; one with an offcut is', async () => {
    const full = await sheets([{ id: 'box-1', number: 1, fields: box() }], planOf(1, { free: false }));
    assert.doesNotMatch(full.pages[0], /ЗБЕРЕГТИ/);
    const offcut = await sheets([{ id: 'box-1', number: 1, fields: box() }], planOf(1));
    // 1006 mm of room, less the 3.2 mm saw cut after the piece.
    assert.match(offcut.pages[0], /залишиться 1002.8 мм · ЗБЕРЕГТИ/);
  });

  test('refusals and skipped boxes', async () => {
    assert.deepEqual(await sheets([], planOf(1)), { error: 'Позначте галочкою хоча б один короб.' });
    const none = await sheets([{ id: 'box-1', number: 1, fields: box({ withFrame: false }) }], planOf(1));
    assert.equal(none.error, 'У позначених коробах немає коректних рам із трубою.');
    assert.deepEqual(none.skipped, ['К1 без труби']);
    const mixed = await sheets([{ id: 'box-1', number: 1, fields: box() }, { id: 'box-2', number: 2, fields: box({ material: 600 }) }], planOf(1));
    assert.deepEqual(mixed.skipped, ['К2 — некоректна рама']);
  });

  test('every piece of a bar is labelled once and no two labels overlap, short pieces under the bar', { skip: !has('inkscape'), timeout: 120000 }, async () => {
    const lengths = [1200, 1000, ...Array.from({ length: 12 }, () => 60), 400, 25, 25];
    const pieces = lengths.map((length, i) => ({ length, boxNumber: 7, mark: `К7.${i + 1}` }));
    const bar = g.BrennholtBoxCutting.cutBar({ stockLength: 6000, isRemnant: false, indices: pieces.map((_, i) => i) }, pieces, { tubeEndTrim: 10, tubeKerf: 3.2, tubeMinRemnant: 0 });
    const plan = { groups: [{ key: '20x20', profile: '20 × 20 мм', bars: [bar, bar, bar] }], kerf: 3.2 };
    const result = await sheets([{ id: 'box-1', number: 1, fields: box() }], plan);
    const text = result.pages.join('');
    for (const piece of pieces) assert.equal(text.split(`>${piece.mark} · `).length - 1, 3, piece.mark);
    const folder = mkdtempSync(path.join(tmpdir(), 'boxes-labels-'));
    try {
      for (const [i, page] of result.pages.entries()) {
        const file = path.join(folder, `page${i}.svg`);
        writeFileSync(file, page);
        const boxes = execFileSync('inkscape', ['--query-all', file], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], env: { ...process.env, HOME: folder } })
          .trim().split('\n').map((row) => row.split(',')).filter(([id]) => id.startsWith('text')).map(([id, x, y, w, h]) => ({ id, x0: +x, y0: +y, x1: +x + +w, y1: +y + +h }));
        assert.ok(boxes.length > 10);
        for (const a of boxes) for (const b of boxes) if (a !== b) assert.ok(!(a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1), `page ${i + 1}: ${a.id} over ${b.id}`);
      }
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });

  test('box names are escaped into the page XML', { skip: !has('xmllint') }, async () => {
    const result = await sheets([{ id: 'box-1', number: 1, fields: box({ boxName: 'Вітрина <A&B> "1"' }) }], planOf(2));
    assert.match(result.pages[0], /Вітрина &lt;A&amp;B&gt; &quot;1&quot;/);
    for (const text of result.pages) withXmllint(text);
  });
});

describe('the production SVG in other readers', () => {
  test('xmllint accepts every joint and fold', { skip: !has('xmllint') }, () => {
    for (const fields of [{}, { cornerJoint: 'puzzle' }, { cornerJoint: 'folded', folds: 2 }, { folds: 2, returnType: 'frame', holesReturn: true }]) {
      withXmllint(g.BrennholtBoxProduction.productionSvg(box(fields)));
    }
  });

  test('Inkscape puts the default CUT outline on the 1100 × 1100 mm blank', { skip: !has('inkscape'), timeout: 120000 }, () => {
    const folder = mkdtempSync(path.join(tmpdir(), 'boxes-inkscape-'));
    try {
      const file = path.join(folder, 'box.svg');
      writeFileSync(file, g.BrennholtBoxProduction.productionSvg(box()));
      const rows = execFileSync('inkscape', ['--query-all', file], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim().split('\n');
      const cut = rows.find((row) => row.startsWith('CUT,')).split(',').slice(1).map(Number);
      const pxPerMm = 96 / 25.4;
      const stroke = 0.2;
      assert.ok(Math.abs(cut[0] / pxPerMm + stroke / 2) < 0.01 && Math.abs(cut[1] / pxPerMm + stroke / 2) < 0.5, cut.join());
      assert.ok(Math.abs(cut[2] / pxPerMm - stroke - 1100) < 0.01, `width ${cut[2] / pxPerMm}`);
      assert.ok(Math.abs(cut[3] / pxPerMm - stroke - 1100) < 0.5, `height ${cut[3] / pxPerMm}`);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });
});
