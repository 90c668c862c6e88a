// Housing cross-sections of the 3-D print page in Chromium, on the page's own kernel: the
// built-in outlines, SVG sections, grooves, ribs and diffuser fits of the edge cases, every
// build followed by a count of the kernel's live cross-sections; and the section editor on the
// drawing with the profile library of the real program.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, startDesktop } from './desktop.mjs';
import { openPrintPage } from './neon_print_page.mjs';

describe('3-D print page: housing cross-sections', () => {
  let desktop, browser, frame, problems;

  before(async () => {
    desktop = await startDesktop();
    browser = await launchBrowser();
    ({ frame, problems } = await openPrintPage(browser, desktop));
  });
  after(async () => {
    await browser?.close();
    await desktop?.stop();
    assert.deepEqual(problems, []);
  });

  // Runs each named case in the page; every case answers its result, or the error text it threw,
  // and the number of cross-sections left alive after it.
  const runCases = (source) =>
    frame.evaluate(async (body) => {
      const load = (name) => import(`/neon_print/${name}.mjs`);
      const [kernel, outlines, custom, diffuser, svg] = await Promise.all(
        ['kernel', 'section_outlines', 'custom_outlines', 'diffuser_housing', 'svg_sections'].map(load),
      );
      const wasm = await kernel.loadKernel();
      const cases = new Function('m', `return (${body})(m);`)({ wasm, outlines, custom, diffuser, svg, host: window.parent.BrennholtAPI.printing });
      const results = {};
      for (const [name, run] of Object.entries(await cases)) {
        const madeBefore = kernel.kernelCounts.made;
        let value;
        try {
          value = { ok: await run() };
        } catch (error) {
          value = { error: String(error?.message ?? error) };
        }
        results[name] = { ...value, live: kernel.kernelCounts.live, made: kernel.kernelCounts.made - madeBefore };
      }
      return results;
    }, source.toString());

  test('built-in outlines: foot extension, retainer lips and a groove deeper than the neon', async () => {
    const results = await runCases(({ outlines }) => {
      const base = { neonWidth: 6, neonHeight: 9.5, depth: 8, base: 2, wall: 1.6 };
      return {
        footAtBody: () => outlines.profileFor({ ...base, type: 'foot', footWidth: 9.2 }).width,
        footBelowBody: () => outlines.profileFor({ ...base, type: 'foot', footWidth: 9.1 }),
        retainer10: () => outlines.profileFor({ ...base, neonWidth: 10, type: 'retainer' }).loops[0],
        tooDeep: () => outlines.profileFor({ ...base, depth: 9.6 }),
      };
    });
    assert.equal(results.footAtBody.ok, 9.2);
    assert.equal(results.footBelowBody.error, 'Ширина підошви має бути від 9,2 до 400 мм.');
    // The lips of a 10 mm retainer: 0.4 mm wide (0.08 × 10 is capped), 0.8 mm high.
    const ring = results.retainer10.ok;
    assert.deepEqual(ring.filter(([, y]) => y === 10 || y === 9.2).filter(([x]) => x > 0), [[6.6, 10], [4.6, 10], [4.6, 9.2], [5, 9.2]]);
    assert.equal(results.tooDeep.error, 'Глибина паза більша за висоту неону. Зменш глибину або збільш висоту неону.');
  });

  test('custom outlines: SVG sections left to right without specks, grooves and ribs; nothing left alive', async () => {
    const results = await runCases(async ({ wasm, custom, outlines, svg, host }) => {
      const drawing = `<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="40mm" viewBox="0 0 100 40">
        <path d="M60 0H74V12H60Z"/>
        <path d="M0 12H14V0H10V10H4V0H0Z"/>
        <path d="M40 20h0.1v0.1h-0.1Z"/>
      </svg>`;
      const open = `<svg xmlns="http://www.w3.org/2000/svg"><path d="M0 0H10V10H0"/></svg>`;
      const ribbed = (await host.library('GET', null, null)).profiles.find((entry) => entry.id === 'builtin-9');
      // A closed tube: its opening is a cavity that never reaches the top.
      const tube = { loops: [[[-7, 0], [7, 0], [7, 10], [-7, 10]], [[-3, 2], [3, 2], [3, 6], [-3, 6]]] };
      // An opening at the top, but beside x = 0.
      const offCentre = { loops: [[[-7, 0], [7, 0], [7, 10], [5, 10], [5, 4], [2, 4], [2, 10], [-7, 10]]] };
      return {
        twoSections: () => custom.profilesFromPaths(wasm, svg.sectionPathsOfSvg(drawing)).map((p) => [p.width, p.height, Boolean(p.slot)]),
        notClosed: () => custom.profilesFromPaths(wasm, svg.sectionPathsOfSvg(open)),
        tube: () => custom.inspectCustom(wasm, tube).slot ?? null,
        offCentre: () => custom.inspectCustom(wasm, offCentre).slot ?? null,
        ribsOnSeed: () => custom.inspectCustom(wasm, { ...ribbed.profile, ribCount: 7 }).slot,
        ribs25: () => custom.resizeRibbedProfile(wasm, ribbed.profile, 25),
        ribs24: () => custom.resizeRibbedProfile(wasm, ribbed.profile, 24).ribCount,
        envelope25: () => outlines.ribbedEnvelope({ width: 12.86, height: 24.95, count: 25 }),
        groove: () => custom.resizeCustom(wasm, outlines.profileFor({ neonWidth: 6, neonHeight: 9.5, depth: 8, base: 2, wall: 1.6 }), 8, 5).slot,
        grooveTooDeep: () => custom.resizeCustom(wasm, outlines.profileFor({ neonWidth: 6, neonHeight: 9.5, depth: 8, base: 2, wall: 1.6 }), 6, 9.9),
      };
    });
    // The 14 mm section with its groove first, the 14 mm square second; the speck of 0.01 mm² is gone.
    assert.deepEqual(results.twoSections.ok, [[14, 12, true], [14, 12, false]]);
    assert.equal(results.notClosed.error, 'Перерізи мають складатися із явно замкнених контурів SVG.');
    assert.equal(results.tube.ok, null);
    assert.equal(results.offCentre.ok, null);
    assert.ok(results.ribsOnSeed.ok.width > 0);
    assert.equal(results.ribs25.error, 'Кількість ребер: ціле число від 1 до 24.');
    assert.equal(results.envelope25.error, 'Кількість ребер: ціле число від 1 до 24.');
    assert.equal(results.ribs24.ok, 24);
    assert.deepEqual(results.groove.ok, { left: -4, right: 4, width: 8, floor: 5, top: 10, depth: 5 });
    assert.equal(results.grooveTooDeep.error, 'Паз задалекий від низу профілю: найбільша глибина 9,8 мм.');
    for (const [name, result] of Object.entries(results)) assert.equal(result.live, 0, `${name} left cross-sections alive`);
    assert.ok(results.twoSections.made > 0 && results.ribs25.made > 0, 'the builds count their cross-sections');
  });

  test('diffuser housings: the clearance, the groove rings and the starting envelope; nothing left alive', async () => {
    const results = await runCases(({ wasm, diffuser, outlines }) => {
      const u = outlines.profileFor({ type: 'u', neonWidth: 6, neonHeight: 9.5, depth: 8, base: 2, wall: 1.6 });
      return {
        clearance8: () => diffuser.checkedDiffuserFit({ size: 8, clearancePerSide: -4.9 }),
        housing8: () => diffuser.diffuserHousing(wasm, { fit: { size: 8, clearancePerSide: -4.9, housingWidth: 14, housingHeight: 10 }, type: 'foot', wall: 1.6 }),
        clearanceText: () => ['+0,2', '-0.5', '−.3', '1e3'].map((text) => { try { return diffuser.parseClearanceText(text); } catch (e) { return e.message; } }),
        foot6: () => diffuser.diffuserHousing(wasm, { fit: { size: 6, clearancePerSide: 0.1, housingWidth: 12.5, housingHeight: 10, housingWall: 1.6 }, type: 'foot', wall: 1.6 }).slot,
        narrow: () => diffuser.diffuserHousing(wasm, { fit: { size: 6, clearancePerSide: 0, housingWidth: 11, housingHeight: 10, housingWall: 1.6 }, type: 'foot', wall: 1.6 }),
        tooLow: () => diffuser.diffuserHousing(wasm, { fit: { size: 12, clearancePerSide: 0, housingWidth: 20, housingHeight: 6.9 }, type: 'foot' }),
        envelopeU: () => diffuser.startingEnvelope(wasm, { size: 6, type: 'u', template: u }),
        envelopeFoot: () => diffuser.startingEnvelope(wasm, { size: 12, clearancePerSide: 0.2, type: 'foot', wall: 1.6 }),
      };
    });
    assert.equal(results.clearance8.error, 'Зазор розсіювача робить паз нульової або від’ємної ширини.');
    assert.equal(results.housing8.error, 'Зазор розсіювача робить паз нульової або від’ємної ширини.');
    assert.deepEqual(results.clearanceText.ok, [0.2, -0.5, -0.3, 'Зазор: число з крапкою або комою, можна зі знаком.']);
    assert.equal(results.foot6.ok?.width, 8.6747657658 + 0.2, JSON.stringify(results.foot6));
    assert.equal(results.narrow.error, 'Ширина корпусу має бути не менше 11,87 мм.');
    assert.equal(results.tooLow.error, 'Корпус замалий для цього розсіювача. Збільш зовнішню ширину або висоту.');
    assert.deepEqual(results.envelopeU.ok, { size: 6, clearancePerSide: 0, housingWidth: 9.2, housingHeight: 10 });
    assert.ok(results.envelopeFoot.ok.housingWidth >= 12.2222 + 0.4, JSON.stringify(results.envelopeFoot));
    for (const [name, result] of Object.entries(results)) assert.equal(result.live, 0, `${name} left cross-sections alive`);
  });

  test('the section editor: a dimension edited on the drawing, "Зберегти як" and "Видалити" with the library', async () => {
    const value = (key) => frame.textContent(`.dimension[data-dimension="${key}"] text`);
    assert.equal(await frame.isDisabled('#saveProfile'), true, 'nothing changed yet');
    await frame.click('.dimension[data-dimension="depth"]');
    await frame.fill('.dimension-field', '7');
    await frame.press('.dimension-field', 'Enter');
    assert.equal(await value('depth'), '7');
    assert.equal(await value('height'), '9');
    assert.equal(await value('neonHeight'), '8,5');
    assert.equal(await frame.getAttribute('.dimension[data-dimension="neonHeight"]', 'role'), null, 'read-only');
    // A value that does not build leaves the section as it was.
    await frame.focus('.dimension[data-dimension="wall"]');
    await frame.page().keyboard.press('Enter');
    await frame.fill('.dimension-field', '250');
    await frame.press('.dimension-field', 'Enter');
    assert.equal(await frame.textContent('#status'), 'Перевір розміри перерізу: додатні величини до 200 мм.');
    assert.equal(await value('wall'), '1,6');

    assert.equal(await frame.isDisabled('#saveProfile'), false);
    await frame.fill('#profileName', '  u-профіль ');
    await frame.click('#saveProfile');
    assert.equal(await frame.textContent('#status'), 'Зміни назву на нову.');
    await frame.fill('#profileName', 'Мілкий U');
    await frame.click('#saveProfile');
    await frame.waitForFunction(() => document.getElementById('status').textContent === 'Профіль збережено в бібліотеці.');
    const listed = await frame.evaluate(() => window.parent.BrennholtAPI.printing.library('GET'));
    assert.equal(listed.profiles.length, 10);
    const saved = listed.profiles[9];
    assert.equal(saved.name, 'Мілкий U');
    assert.deepEqual(saved.profile.sectionSettings, { type: 'u', flex: { base: 2, depth: 7, neonHeight: 8.5, neonWidth: 6, wall: 1.6 } });
    assert.equal(await frame.isDisabled('#deleteProfile'), false);

    // A built-in profile of the library cannot be deleted; the saved one can.
    await frame.selectOption('#housing', 'lib:builtin-1');
    assert.equal(await frame.isDisabled('#deleteProfile'), true);
    assert.ok(await frame.$('.dimension[data-dimension="grooveWidth"]'), 'the built-in outline has its groove');
    await frame.selectOption('#housing', `lib:${saved.id}`);
    assert.equal(await value('depth'), '7');
    await frame.click('#deleteProfile');
    await frame.waitForFunction(() => document.getElementById('status').textContent === 'Профіль видалено з бібліотеки.');
    assert.equal((await frame.evaluate(() => window.parent.BrennholtAPI.printing.library('GET'))).profiles.length, 9);
    assert.equal(await frame.evaluate(() => window.NeonPrintLab.kernelCounts.live), 0);
  });
});
