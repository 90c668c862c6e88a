// Sources as offcut containers through the real program and its native container preparation:
// open contours are refused, an offcut keeps its cut-outs and drops loose counters, two offcuts
// give two paths, a source chosen again is not loaded again, the set survives a restart, and a
// container loaded by the irregular page itself ends the source containers.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { emptySessionFolder, launchBrowser, openRestoredWorkbench, startDesktop } from './desktop.mjs';

const SAVE_QUIET_MS = 600;
const svgDoc = (body, w = 200, h = 120) => `<svg xmlns="http://www.w3.org/2000/svg" width="${w}mm" height="${h}mm" viewBox="0 0 ${w} ${h}">${body}</svg>`;
// An offcut with a hole and, inside the hole, the loose counter of a removed letter.
const OFFCUT = svgDoc('<path d="M0 0 H150 V100 H0 Z"/><path d="M40 30 H90 V70 H40 Z"/><path d="M55 40 H75 V60 H55 Z"/>');
const TWO_OFFCUTS = svgDoc('<rect x="0" y="0" width="80" height="60"/><rect x="100" y="0" width="90" height="100"/>');
const LETTERS = svgDoc('<rect x="0" y="0" width="20" height="20"/><rect x="30" y="0" width="15" height="25"/>', 60, 30);

describe('source containers through the real program', () => {
  let desktop;
  let browser;
  let page;
  const pageErrors = [];

  const sessionFile = () => path.join(desktop.userFolder, 'Brennholt', 'source_session.json');
  async function open(userFolder) {
    await page?.close();
    if (desktop) await desktop.stop({ keepUserFolder: true });
    desktop = await startDesktop({ userFolder });
    page = await openRestoredWorkbench(browser, desktop, pageErrors, { viewport: { width: 1500, height: 950 } });
    await page.waitForTimeout(SAVE_QUIET_MS);
  }
  const addSource = (name, svg) => page.evaluate(({ name, svg }) => bhAddSvgSource(name, svg, false).id, { name, svg });
  const rowCheckbox = (name) => page.locator('#bhSourceList .bh-source-row', { hasText: name }).locator('.bh-source-container');
  const state = () =>
    page.evaluate(() => ({
      ids: bhSourceState.containerIds.map((id) => bhSourceState.sources.find((s) => s.id === id)?.displayName),
      list: __brennholtIrregularContainers.map((entry) => entry.name),
      current: irContainerName,
      prepared: Boolean(irContainerPrepared?.GW),
      enabled: bhSourceState.sources.map((s) => [s.displayName, s.enabled]),
    }));

  before(async () => {
    browser = await launchBrowser();
    const userFolder = emptySessionFolder();
    await open(userFolder);
  });
  after(async () => {
    await page?.close();
    await browser?.close();
    const ended = await desktop?.stop();
    assert.equal(ended?.code, 0, desktop?.stderr());
    assert.deepEqual(pageErrors, []);
  });

  test('container drawings: an offcut with its hole, two offcuts, and an open contour refused', async () => {
    const drawing = (svg) =>
      page.evaluate((svg) => {
        const source = bhAddSvgSource('probe.svg', svg, false);
        try {
          const root = new DOMParser().parseFromString(bhBuildSourceContainerSvg(source), 'image/svg+xml').documentElement;
          return {
            size: [root.getAttribute('viewBox'), root.getAttribute('width'), root.getAttribute('height')],
            paths: [...root.children].map((p) => [(p.getAttribute('d').match(/M/g) ?? []).length, p.getAttribute('fill'), p.getAttribute('fill-rule'), p.getAttribute('stroke')]),
          };
        } catch (error) {
          return error.message;
        } finally {
          bhDeleteSource(source.id);
        }
      }, svg);
    assert.deepEqual(await drawing(OFFCUT), { size: ['0 0 150 100', '150mm', '100mm'], paths: [[2, '#000', 'evenodd', 'none']] });
    assert.deepEqual(await drawing(TWO_OFFCUTS), { size: ['0 0 190 100', '190mm', '100mm'], paths: [[1, '#000', 'evenodd', 'none'], [1, '#000', 'evenodd', 'none']] });
    assert.equal(await drawing(svgDoc('<path d="M0 0 L100 0 L100 50"/>')), 'Контейнер має містити лише замкнені контури.');
  });

  test('choosing containers in the source list: loaded once, switched off, kept over a restart', async () => {
    await page.evaluate(() => {
      const mode = document.getElementById('sheetMode');
      mode.value = 'irregular';
      mode.dispatchEvent(new Event('change', { bubbles: true }));
      window.__e2eLoads = 0;
      const load = window.__velmoraLoadSharedContainerFile;
      window.__velmoraLoadSharedContainerFile = (...args) => {
        window.__e2eLoads++;
        return load(...args);
      };
    });
    await addSource('letters.svg', LETTERS);
    await addSource('offcut.svg', OFFCUT);
    await addSource('pair.svg', TWO_OFFCUTS);
    await addSource('open.svg', svgDoc('<path d="M0 0 L100 0 L100 50"/>'));

    await rowCheckbox('open.svg').click();
    await page.waitForFunction(() => document.getElementById('status').textContent === 'Контейнер має містити лише замкнені контури.');
    assert.deepEqual((await state()).ids, []);

    await rowCheckbox('offcut.svg').click();
    await page.waitForFunction(() => bhSourceState.containerIds.length === 1 && !irContainerLoading);
    await rowCheckbox('pair.svg').click();
    await page.waitForFunction(() => bhSourceState.containerIds.length === 2 && !irContainerLoading);
    // The offcut chosen again with the pair was reused: two loads in all.
    assert.equal(await page.evaluate(() => window.__e2eLoads), 2);
    assert.deepEqual(await state(), {
      ids: ['offcut.svg', 'pair.svg'],
      list: ['offcut.svg', 'pair.svg'],
      current: 'offcut.svg',
      prepared: true,
      enabled: [['letters.svg', true], ['offcut.svg', false], ['pair.svg', false], ['open.svg', true]],
    });
    assert.equal(await page.evaluate(() => [irContainerPrepared.GW, irContainerPrepared.GH, irContainerPrepared.areaMm2 > 0].join()), '150,100,true');
    // Only the enabled sources are the input now.
    assert.equal(await page.evaluate(() => sourceArchive.items.every((item) => ['letters.svg', 'open.svg'].includes(bhSourceState.sources.find((s) => s.id === item.node.getAttribute('data-brennholt-source-id')).displayName))), true);

    await page.waitForTimeout(SAVE_QUIET_MS);
    const stored = JSON.parse(readFileSync(sessionFile(), 'utf8'));
    assert.equal(stored.containerIds.length, 2);
    assert.equal(stored.containerId, stored.containerIds[0]);
    await open(desktop.userFolder);
    await page.waitForFunction(() => __brennholtIrregularContainers.length === 2 && !irContainerLoading);
    const restored = await state();
    assert.deepEqual([restored.ids, restored.list, restored.current, restored.prepared], [['offcut.svg', 'pair.svg'], ['offcut.svg', 'pair.svg'], 'offcut.svg', true]);
  });

  test("a container loaded by the irregular page's own file input ends the source containers", async () => {
    const loaded = await page.evaluate((svg) => __velmoraLoadSharedContainerFile({ name: 'remnant.svg', text: async () => svg }, 'file'), TWO_OFFCUTS);
    assert.equal(loaded, true);
    await page.waitForTimeout(SAVE_QUIET_MS);
    const ended = await state();
    assert.deepEqual([ended.ids, ended.list, ended.current, ended.prepared], [[], [], 'remnant.svg', true]);
    assert.deepEqual(JSON.parse(readFileSync(sessionFile(), 'utf8')).containerIds, []);
    // Clearing the container empties the mode's state and says so.
    await page.evaluate(() => bhClearSourceContainer());
    assert.deepEqual(await page.evaluate(() => [irContainerText, irContainerPrepared, document.getElementById('irMeta').textContent]), ['', null, 'Контейнер не вибрано']);
  });
});
