// The curve quality and the corner panel of the 3-D print page in Chromium against the real
// program: the four presets, a chosen preset kept in local storage and built again, and a build
// that fails opening the corner panel with the sharp corners of the drawing.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, startDesktop } from './desktop.mjs';
import { openPrintPage } from './neon_print_page.mjs';

const svg = (d) => `<svg xmlns="http://www.w3.org/2000/svg" width="130mm" height="80mm" viewBox="0 0 130 80"><path d="${d}" fill="none" stroke="#000"/></svg>`;

describe('3-D print page: curve quality and corners', () => {
  let desktop, browser, page, frame, problems;

  before(async () => {
    desktop = await startDesktop();
    browser = await launchBrowser();
    ({ page, frame, problems } = await openPrintPage(browser, desktop));
  });
  after(async () => {
    await browser?.close();
    await desktop?.stop();
    assert.deepEqual(problems, []);
  });

  // Waits for the page's build of the current input to settle (the workbench may report a new
  // source twice while it settles its hash).
  const settled = async (check) => {
    const done = () => frame.waitForFunction(check, null, { timeout: 30000 });
    await done();
    await frame.waitForTimeout(1000);
    await done();
  };

  test('the presets; a chosen quality is kept and the curve is built again at it', async () => {
    await page.evaluate((text) => bhAddSvgSource('curve.svg', text, false), svg('M10 40 C40 0 90 80 120 40'));
    await settled(() => window.NeonPrintLab.housing.state === '✓ замкнений об’єм' && !window.NeonPrintLab.housing.building);
    assert.deepEqual(await frame.$$eval('#curveQuality option', (o) => o.map((x) => [x.value, x.textContent])), [
      ['0.1', 'Швидка · 0,10 мм'],
      ['0.05', 'Стандартна · 0,05 мм'],
      ['0.025', 'Висока · 0,025 мм'],
      ['0.01', 'Максимальна · 0,01 мм'],
    ]);
    assert.equal(await frame.inputValue('#curveQuality'), '0.05');
    const standard = await frame.evaluate(() => window.NeonPrintLab.housing);
    await frame.selectOption('#curveQuality', '0.01');
    await settled(() => window.NeonPrintLab.housing.quality === 0.01 && window.NeonPrintLab.housing.state === '✓ замкнений об’єм' && !window.NeonPrintLab.housing.building);
    const fine = await frame.evaluate(() => window.NeonPrintLab.housing);
    assert.ok(fine.triangles > standard.triangles, `${fine.triangles} vs ${standard.triangles}`);
    assert.equal(await frame.evaluate(() => localStorage.getItem('neon-print-curve-quality')), '0.01');
    // Another input starts at the kept quality.
    await page.evaluate((text) => bhAddSvgSource('curve 2.svg', text, false), svg('M10 60 C40 20 90 100 120 60'));
    await frame.waitForFunction(() => document.getElementById('inputName').textContent === 'curve 2.svg');
    assert.equal(await frame.inputValue('#curveQuality'), '0.01');
    await frame.selectOption('#curveQuality', '0.05');
  });

  test('a build that fails opens the corner panel, which lists the sharp corners', async () => {
    // A line that runs out and straight back: its housing cannot turn there.
    await page.evaluate((text) => bhAddSvgSource('hairpin.svg', text, false), svg('M10 40 L120 40 L20 40'));
    await frame.waitForFunction(() => document.getElementById('inputName').textContent === 'hairpin.svg');
    await settled(() => window.NeonPrintLab.housing.state === 'експорт заблоковано' && !window.NeonPrintLab.housing.building);
    assert.equal(await frame.textContent('#status'), 'Майже зворотний поворот траєкторії. Заокругли кут або розділи лінію.');
    assert.equal(await frame.evaluate(() => document.getElementById('cornerPanel').open), true);
    assert.equal(await frame.textContent('#cornerPanel [data-corner-summary]'), 'Кутів із зауваженнями: 1');
    assert.deepEqual(await frame.$$eval('#cornerPanel li', (items) => items.map((i) => [i.dataset.colour, i.textContent])), [
      ['amber', 'Гострий кут: корпус може не вміститися · 120; 40 мм'],
    ]);
    // A drawing without sharp corners says so.
    await page.evaluate((text) => bhAddSvgSource('line.svg', text, false), svg('M10 40 L120 40'));
    await frame.waitForFunction(() => document.getElementById('inputName').textContent === 'line.svg');
    await frame.waitForFunction(() => document.querySelector('#cornerPanel [data-corner-summary]').textContent === 'Гострих кутів немає.');
  });
});
