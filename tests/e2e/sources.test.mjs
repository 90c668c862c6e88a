// Sources and their session against the real program: the samples of a fresh install, what a
// restart keeps, a session file that cannot be read, sign lettering made from installed fonts,
// and the loading, audit and statistics of the input.
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, openRestoredWorkbench, startDesktop } from './desktop.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const lettering = path.join(here, 'fixtures/lettering');
const SAVE_QUIET_MS = 600;

const svgDoc = (body, attributes = 'width="100mm" height="100mm" viewBox="0 0 100 100"') => `<svg xmlns="http://www.w3.org/2000/svg" ${attributes}>${body}</svg>`;
const storedSource = (id, qty) => ({ id, type: 'svg', displayName: `${id}.svg`, originalName: `${id}.svg`, svg: svgDoc('<rect width="10" height="10"/>'), enabled: true, qty, grooveMode: false, objectCount: 1, addedAt: 0, liveCorel: false });

describe('sources against the real program', () => {
  let browser;
  let desktop;
  let page;
  const pageErrors = [];

  const sessionFile = () => path.join(desktop.userFolder, 'Brennholt', 'source_session.json');
  const storedSession = () => JSON.parse(readFileSync(sessionFile(), 'utf8'));

  async function open(userFolder) {
    await page?.close();
    if (desktop && userFolder) await desktop.stop({ keepUserFolder: true });
    desktop = await startDesktop(userFolder ? { userFolder } : {});
    page = await openRestoredWorkbench(browser, desktop, pageErrors, { viewport: { width: 1500, height: 950 } });
    await page.waitForTimeout(SAVE_QUIET_MS);
  }
  const restart = () => open(desktop.userFolder);
  const sources = () => page.evaluate(() => bhSourceState.sources.map((s) => ({ name: s.displayName, qty: s.qty })));
  const rowQuantities = () => page.$$eval('#bhSourceList .bh-source-qty', (inputs) => inputs.map((input) => input.value));

  function seedUserFolder(text) {
    const folder = path.join(desktop.userFolder, 'Brennholt');
    mkdirSync(folder, { recursive: true });
    writeFileSync(path.join(folder, 'source_session.json'), text);
  }

  before(async () => {
    browser = await launchBrowser();
  });
  after(async () => {
    await page?.close();
    await browser?.close();
    const ended = await desktop?.stop();
    assert.equal(ended?.code, 0, desktop?.stderr());
    assert.deepEqual(pageErrors, []);
  });

  test('a fresh install shows the two sample drawings once; deleted, they stay gone after a restart', async () => {
    await open();
    const samples = [{ name: 'Brennholt · Логотип.svg', qty: 1 }, { name: 'Brennholt · Напис.svg', qty: 1 }];
    assert.deepEqual(await sources(), samples);
    assert.equal(storedSession().sources.length, 2);
    // The samples are our own drawings: 3 parts with 2 holes, and BRENNHOLT with 4 counters.
    assert.deepEqual(await page.evaluate(() => [sourceArchive.physicalParts.length, sourceArchive.physicalHoleCount]), [12, 6]);
    await restart();
    assert.deepEqual(await sources(), samples);

    await page.click('#bhSourceList .bh-source-row:nth-child(1) .bh-source-delete');
    await page.click('#bhSourceList .bh-source-row:nth-child(1) .bh-source-delete');
    await page.waitForTimeout(SAVE_QUIET_MS);
    assert.deepEqual(storedSession().sources, []);
    await restart();
    assert.deepEqual(await sources(), []);
    assert.equal(await page.textContent('#bhSourceSummary'), 'Додай SVG / DXF або відправ selection з Corel.');
  });

  test('stored copies 0, "x" and 5000 load as 1, 1 and 999; copies and order survive a restart', async () => {
    seedUserFolder(JSON.stringify({ version: 1, viewMode: 'all', selectedId: null, sources: [storedSource('a', 0), storedSource('b', 'x'), storedSource('c', 5000)] }));
    await restart();
    assert.deepEqual(await rowQuantities(), ['1', '1', '999']);
    await page.fill('#bhSourceList .bh-source-row:nth-child(2) .bh-source-qty', '7');
    await page.press('#bhSourceList .bh-source-row:nth-child(2) .bh-source-qty', 'Enter');
    await page.waitForTimeout(SAVE_QUIET_MS);
    await restart();
    assert.deepEqual(await sources(), [{ name: 'a.svg', qty: 1 }, { name: 'b.svg', qty: 7 }, { name: 'c.svg', qty: 999 }]);
    assert.match(await page.textContent('#bhSourceSummary'), /^3\/3 джерел увімкнено · 1007 деталей у нестінг$/);
  });

  test('a session file that cannot be read is kept beside the new one, and the user is told', async () => {
    seedUserFolder('{"sources": [ broken');
    await restart();
    assert.match(await page.textContent('#status'), /Збережений список джерел не вдалося прочитати/);
    await page.setInputFiles('#bhSourceFiles', { name: 'plate.svg', mimeType: 'image/svg+xml', buffer: Buffer.from(svgDoc('<rect width="40" height="20"/>')) });
    await page.waitForTimeout(SAVE_QUIET_MS);
    const folder = path.join(desktop.userFolder, 'Brennholt');
    const kept = readdirSync(folder).filter((name) => name.startsWith('source_session.unreadable-'));
    assert.equal(kept.length, 1);
    assert.equal(readFileSync(path.join(folder, kept[0]), 'utf8'), '{"sources": [ broken');
    assert.deepEqual(storedSession().sources.map((s) => s.displayName), ['plate.svg']);
    assert.match(await page.evaluate(() => window.__bhDebugText()), /SOURCE SESSION · unreadable file kept as .*source_session\.unreadable-/);
  });

  test('sign lettering made from installed fonts loads with its parts, holes and areas', async () => {
    const expected = JSON.parse(readFileSync(path.join(lettering, 'expected.json'), 'utf8'));
    const names = Object.keys(expected);
    await page.evaluate(() => [...bhSourceState.sources].forEach((s) => bhDeleteSource(s.id)));
    await page.setInputFiles('#bhSourceFiles', names.map((name) => path.join(lettering, name)));
    await page.waitForFunction((count) => bhSourceState.sources.length === count && sourceReady && sourceArchive.physicalParts, names.length);
    const figures = await page.evaluate(() => ({
      parts: sourceArchive.physicalParts.length,
      holes: sourceArchive.physicalHoleCount,
      mappingReady: sourceArchive.mappingReady,
      stats: window.__brennholtInputStats0316(),
      perSource: Object.fromEntries(bhSourceState.sources.map((s) => [s.displayName, bhGetSourceGeometryAudit(s).blocking])),
      objects: document.getElementById('objects').textContent,
    }));
    const total = (key) => names.reduce((sum, name) => sum + expected[name][key], 0);
    assert.equal(figures.parts, total('parts'));
    assert.equal(figures.holes, total('holes'));
    assert.equal(figures.mappingReady, true);
    assert.equal(figures.objects, `${total('parts')} / ${total('holes')}`);
    assert.deepEqual(Object.values(figures.perSource), [false, false, false]);
    // The statistics flatten curves to 0.25 mm; the oracle samples them finely.
    assert.ok(Math.abs(figures.stats.totalMm2 - total('areaMm2')) / total('areaMm2') < 0.005, JSON.stringify(figures.stats));

    // Several drawings at once, in copies: two of the first doubles its parts.
    await page.fill('#bhSourceList .bh-source-row:nth-child(1) .bh-source-qty', '2');
    await page.press('#bhSourceList .bh-source-row:nth-child(1) .bh-source-qty', 'Enter');
    await page.click('#bhAllSelectedBtn');
    await page.waitForFunction((parts) => sourceArchive.physicalParts?.length === parts, total('parts') + expected[names[0]].parts);
    const doubled = await page.evaluate(() => window.__brennholtInputStats0316());
    assert.ok(Math.abs(doubled.totalMm2 - (total('areaMm2') + expected[names[0]].areaMm2)) / total('areaMm2') < 0.005);
    console.log(`LETTERING ${JSON.stringify({ expected, loaded: figures, doubled })}`);
  });

  test('loading: the scale of the drawing, the refusal without one, and an open triangle that blocks', async () => {
    const loaded = await page.evaluate((text) => loadText(text, 'scaled.svg') && meta, svgDoc('<rect width="10" height="10"/>', 'width="100mm" height="50mm" viewBox="0 0 1000 500"'));
    assert.deepEqual(loaded, { vb: [0, 0, 1000, 500], wmm: 100, hmm: 50, upm: 10 });
    const refused = await page.evaluate((text) => [loadText(text, 'bare.svg'), document.getElementById('status').textContent], svgDoc('<rect width="10" height="10"/>', 'viewBox="0 0 10 10"'));
    assert.deepEqual(refused, [false, 'SVG error: не можу визначити масштаб у мм']);

    await page.setInputFiles('#bhSourceFiles', { name: 'triangle.svg', mimeType: 'image/svg+xml', buffer: Buffer.from(svgDoc('<path d="M0 0 L10 0 L10 10 L0 0"/>')) });
    await page.click('#bhSourceList .bh-source-row:last-child .bh-source-name');
    await page.waitForFunction(() => bhCurrentGeometryAudit.blocking === true);
    assert.match(await page.textContent('#brennholtSourceGeometryAlert'), /^НЕЗАМКНУТА ГЕОМЕТРІЯ · 1 відкритих CUT-контур\(ів\) · 2 кінцевих точок\./);
    assert.equal(await page.evaluate(() => document.querySelector('#bhSourceList .bh-source-row:last-child').classList.contains('bad')), true);
    assert.equal(await page.evaluate(() => window.__brennholtSourceGeometryBlocked), true);
    await page.click('#brennholtSourceGeometryAlert button');
    assert.equal(await page.evaluate(() => [window.__brennholtSourceGeometryBlocked, document.documentElement.dataset.brennholtGeometryOverride].join()), 'false,1');
  });

  test('statistics of a 100 × 50 mm plate with a 20 × 20 hole in 3 mm acrylic', async () => {
    await page.setInputFiles('#bhSourceFiles', { name: 'plate-hole.svg', mimeType: 'image/svg+xml', buffer: Buffer.from(svgDoc('<path d="M0 0 H100 V50 H0 Z M40 15 h20 v20 h-20 z"/>', 'width="100mm" height="50mm" viewBox="0 0 100 50"')) });
    await page.click('#bhSourceList .bh-source-row:last-child .bh-source-name');
    await page.waitForFunction(() => document.getElementById('netArea').textContent === '0.0046 м²');
    const card = await page.evaluate(() => ['objects', 'curveLength', 'netArea', 'solidVolume', 'solidMass'].map((id) => document.getElementById(id).innerText));
    assert.deepEqual(card, ['1 / 1', 'Порізка: 380 мм (0.38 м.п.)\nВибірка: 0 мм (0.00 м.п.)\nРазом: 380 мм (0.38 м.п.)', '0.0046 м²', '14 см³ (0.014 л)', '0.016 кг']);
    await page.screenshot({ path: path.join(here, '../../test-output/sources/statistics.png') });
  });
});
