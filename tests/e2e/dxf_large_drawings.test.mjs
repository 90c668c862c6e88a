// DXF drawings at the import's limits, added to the workbench against the real program:
// 3,000 squares written as 12,000 lines in any order and direction (as drawing programs write
// lines by layer or by creation) become 3,000 parts in either language; a small file whose
// block copies hold more points than an import may expand is refused with its reason, and after
// ten such refusals the program's resident memory is back near what it held before them.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { after, before, describe, test } from 'node:test';

import { closeWorkbench, openEmptyWorkbench } from './desktop.mjs';

const ALLOWED_GROWTH_MIB = 50;

const pairs = (list) => list.map(([code, value]) => `${code}\n${value}\n`).join('');
const dxfFile = (entities, blocks = '') =>
  pairs([[0, 'SECTION'], [2, 'HEADER'], [9, '$ACADVER'], [1, 'AC1015'], [9, '$INSUNITS'], [70, 4], [0, 'ENDSEC']]) +
  pairs([[0, 'SECTION'], [2, 'BLOCKS']]) + blocks + pairs([[0, 'ENDSEC'], [0, 'SECTION'], [2, 'ENTITIES']]) +
  entities + pairs([[0, 'ENDSEC'], [0, 'EOF']]);

// A fixed shuffle, so that every run imports the same file.
function shuffled(items) {
  let seed = 90;
  const random = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  for (let i = items.length - 1; i > 0; i--) {
    const j = Math.floor(random() * (i + 1));
    [items[i], items[j]] = [items[j], items[i]];
  }
  return items.map((item, i) => (i % 3 === 0 ? [item[1], item[0]] : item));
}

function shuffledSquares() {
  const lines = [];
  for (let n = 0; n < 3000; n++) {
    const x = (n % 60) * 10, y = Math.floor(n / 60) * 10;
    const corners = [[x, y], [x + 5, y], [x + 5, y + 5], [x, y + 5]];
    for (let k = 0; k < 4; k++) lines.push([corners[k], corners[(k + 1) % 4]]);
  }
  const entities = shuffled(lines).map(([[x1, y1], [x2, y2]]) => pairs([[0, 'LINE'], [8, '0'], [10, x1], [20, y1], [11, x2], [21, y2]]));
  return dxfFile(entities.join(''));
}

// 40 copies of a block holding one closed polyline of 100,000 vertices: each ring closes on its
// first vertex once more, so the copies hold 4,000,040 points, in a file of 2.3 MB.
function expandingBlock() {
  const vertices = [];
  for (let k = 0; k < 100000; k++) {
    const angle = (2 * Math.PI * k) / 100000;
    vertices.push(`10\n${(50 * Math.cos(angle)).toFixed(4)}\n20\n${(50 * Math.sin(angle)).toFixed(4)}\n`);
  }
  const block = pairs([[0, 'BLOCK'], [2, 'RING'], [70, 0], [10, 0], [20, 0], [30, 0], [0, 'LWPOLYLINE'], [8, '0'], [90, 100000], [70, 1]]) +
    vertices.join('') + pairs([[0, 'ENDBLK']]);
  const inserts = Array.from({ length: 40 }, (_, i) => pairs([[0, 'INSERT'], [2, 'RING'], [10, i * 120], [20, 0], [30, 0]]));
  return dxfFile(inserts.join(''), block);
}

describe('DXF drawings at the import limits against the real program', () => {
  let workbench;
  let page;
  const pageErrors = [];

  const residentMiB = () => Number(readFileSync(`/proc/${workbench.desktop.child.pid}/status`, 'utf8').match(/VmRSS:\s+(\d+) kB/)[1]) / 1024;
  const addFile = (name, text) => page.setInputFiles('#bhSourceFiles', { name, mimeType: 'application/dxf', buffer: Buffer.from(text) });
  const dxfSources = () => page.evaluate(() => bhSourceState.sources.filter((source) => source.type === 'dxf').map((source) => source.dxfInfo));
  const setLanguage = (language) => page.click(language === 'en' ? '#uiLanguageEn' : '#uiLanguageUk');

  before(async () => {
    workbench = await openEmptyWorkbench(pageErrors);
    ({ page } = workbench);
  });
  after(() => closeWorkbench(workbench ?? {}, pageErrors));

  test('3,000 squares as 12,000 shuffled lines become 3,000 parts in either language', async () => {
    const file = shuffledSquares();
    for (const [count, language] of [[1, 'uk'], [2, 'en']]) {
      await setLanguage(language);
      await addFile(`squares_${language}.dxf`, file);
      await page.waitForFunction((n) => bhSourceState.sources.filter((source) => source.type === 'dxf').length === n, count, { timeout: 60000 });
      assert.deepEqual((await dxfSources()).at(-1), { version: 'R2000', units: 'mm', contours: 3000, parts: 3000, openContours: 0 });
      assert.equal(await page.isHidden('#bhSourceImportErrors'), true);
    }
    await setLanguage('uk');
  });

  test('refused expanding imports say why and give back the memory they took', async () => {
    const file = expandingBlock();
    const refuse = async (language) => {
      await setLanguage(language);
      await addFile('rings.dxf', file);
      await page.waitForSelector('#bhSourceImportErrors:not([hidden])', { timeout: 60000 });
      const text = await page.textContent('#bhSourceImportErrors');
      await page.evaluate(() => bhShowImportFailures([]));
      return text;
    };
    await page.waitForTimeout(1000);
    const idle = residentMiB();
    for (let round = 0; round < 10; round++) {
      assert.equal(await refuse(round % 2 ? 'en' : 'uk'), round % 2
        ? 'Import failed:rings.dxf: Expanded point limit: 4000000'
        : 'Не вдалося імпортувати:rings.dxf: Обмеження точок розгорнутих об’єктів: 4000000');
    }
    // Each refusal returns its memory as its call ends, just after its answer.
    let settled = residentMiB();
    for (let wait = 0; wait < 40 && settled > idle + ALLOWED_GROWTH_MIB; wait++) {
      await page.waitForTimeout(250);
      settled = residentMiB();
    }
    assert.ok(settled <= idle + ALLOWED_GROWTH_MIB, `resident ${settled.toFixed(1)} MiB after ten refusals, ${idle.toFixed(1)} MiB before`);
    await setLanguage('uk');
  });
});
