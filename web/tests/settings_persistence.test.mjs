import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';

import { FRAME_SCRIPTS, fakeCommands, loadPage, settle } from './page_harness.mjs';

// A page whose settings file holds `stored` (or fails to load).
async function settingsPage({ stored = { version: 1, values: {} }, loadError, saveError, before } = {}) {
  const commands = fakeCommands({
    ui_language_get: () => 'uk',
    ui_language_set: ({ language }) => language,
    ui_settings_load: () => {
      if (loadError) throw new Error(loadError);
      return stored;
    },
    ui_settings_save: () => {
      if (saveError) throw new Error(saveError);
      return { ok: true };
    },
  });
  const page = await loadPage(FRAME_SCRIPTS, {
    before: (w) => {
      commands.install(w);
      before?.(w);
    },
  });
  await settle();
  page.clock.tick(0);
  return { ...page, commands };
}

// The page's diagnostics log without the time stamps.
const logLines = (page) => page.window.__bhDebugText().split('\n').map((line) => line.replace(/^\[[^\]]*\] /, ''));

const saves = (page) => page.commands.named('ui_settings_save');

function type(page, id, keys) {
  const field = page.document.getElementById(id);
  let text = '';
  for (const key of keys) {
    text += key;
    field.value = text;
    field.dispatchEvent(new page.window.Event('input', { bubbles: true }));
    page.clock.tick(100);
  }
}

describe('settings persistence', () => {
  let page;
  afterEach(() => page?.close());

  test('keystrokes save once, 220 ms after the last, with every value as text', async () => {
    page = await settingsPage();
    assert.deepEqual(saves(page), [], 'the start writes nothing');
    type(page, 'sheetW', '3000');
    page.clock.tick(119);
    assert.deepEqual(saves(page), []);
    page.clock.tick(1);
    await settle();
    const written = saves(page);
    assert.equal(written.length, 1);
    const { state } = written[0];
    assert.equal(state.version, 1);
    assert.equal(state.advancedOpen, false);
    assert.equal(state.values.sheetW, '3000');
    assert.equal(state.values.sheetH, '1525');
    assert.equal(state.values.orientation180, true);
    assert.equal(state.values.tol, '0.05');
    assert.equal(state.values.bh0325WorkersSelect, '3');
    assert.deepEqual(
      Object.keys(state.values).filter((key) => !page.document.getElementById(key)),
      [],
      'only controls that exist are captured',
    );
    assert.equal(Object.keys(state.values).length, 32, 'all but the units selects and the split option, not built yet');

    const check = page.document.getElementById('allowPartNesting');
    check.checked = false;
    check.dispatchEvent(new page.window.Event('change', { bubbles: true }));
    page.clock.tick(220);
    await settle();
    assert.equal(saves(page).at(-1).state.values.allowPartNesting, false);
  });

  test('a language switch or an unchanged value writes nothing; opening Advanced does', async () => {
    page = await settingsPage();
    const select = page.document.getElementById('uiLanguage');
    select.value = 'en';
    select.dispatchEvent(new page.window.Event('change', { bubbles: true }));
    await settle();
    page.clock.tick(500);
    await settle();
    assert.deepEqual(saves(page), []);

    const advanced = page.document.getElementById('bh0325AdvancedSettings');
    advanced.open = true;
    advanced.dispatchEvent(new page.window.Event('toggle'));
    page.clock.tick(220);
    await settle();
    assert.equal(saves(page).length, 1);
    assert.equal(saves(page)[0].state.advancedOpen, true);
  });

  test('a restore sets every value first, then fires input and change, and saves nothing', async () => {
    const stored = {
      version: 1,
      values: {
        sheetW: 3050,
        sheetH: '1220',
        gap: '2.5',
        orientation180: false,
        solverMode: 'pattern',
        tol: '0.1',
        postRes: '7',
        bh0325EngineSelect: 'modern',
        bh0325WorkersSelect: '8',
        bhNestingUnits: 'in',
        unknownControl: 'x',
      },
      advancedOpen: true,
    };
    const events = [];
    page = await settingsPage({
      stored,
      before: (w) => {
        for (const id of ['sheetW', 'sheetH', 'orientation180', 'postRes']) {
          for (const type of ['input', 'change']) {
            // Reads a value restored later: all values must be in place before any handler.
            w.document.getElementById(id).addEventListener(type, () => events.push([id, type, w.document.getElementById('gap').value]));
          }
        }
      },
    });
    const { document } = page;
    assert.equal(document.getElementById('sheetW').value, '3050');
    assert.equal(document.getElementById('sheetH').value, '1220');
    assert.equal(document.getElementById('orientation180').checked, false);
    assert.equal(document.getElementById('solverMode').value, 'pattern');
    assert.equal(document.getElementById('tol').value, '0.1');
    assert.equal(document.getElementById('postRes').value, '1', 'a value no option offers is skipped');
    assert.equal(document.getElementById('bh0325WorkersSelect').value, '8');
    assert.equal(document.getElementById('tivverWorkers').value, '8', 'the workers handler ran');
    assert.equal(document.getElementById('bh0325AdvancedSettings').open, false, 'Advanced starts closed');
    assert.deepEqual(events, [
      ['sheetW', 'input', '2.5'],
      ['sheetW', 'change', '2.5'],
      ['sheetH', 'input', '2.5'],
      ['sheetH', 'change', '2.5'],
      ['orientation180', 'change', '2.5'],
    ]);
    const logged = logLines(page);
    assert.ok(logged.includes('NATIVE-CPU  NATIVE TIVVER ENGINE OVERRIDE · MODERN'), logged.join('\n'));
    assert.ok(logged.includes('GOOD  UI SETTINGS RESTORED · 8 control(s) · sheet 3050×1220'), logged.join('\n'));
    page.clock.tick(1000);
    await settle();
    assert.deepEqual(saves(page), []);
    assert.equal(page.window.bhUiSettingsRestoring, false);
  });

  test('saves scheduled while restoring are dropped', async () => {
    page = await settingsPage();
    const { window } = page;
    window.bhUiSettingsRestoring = true;
    window.bhScheduleUiSettingsSave();
    page.clock.tick(300);
    await settle();
    window.bhUiSettingsRestoring = false;
    assert.deepEqual(saves(page), []);
  });

  test('a failed load keeps the start values; a failed save goes to the console only', async () => {
    page = await settingsPage({ loadError: 'Brennholt UI settings JSON error: bad', saveError: 'disk full' });
    const { warnings, document } = page;
    assert.deepEqual(warnings.find((w) => w[0] === '[Brennholt] UI settings restore failed')?.slice(0, 1), ['[Brennholt] UI settings restore failed']);
    assert.equal(document.getElementById('sheetW').value, '2050');
    type(page, 'gap', '6');
    page.clock.tick(220);
    await settle();
    assert.equal(saves(page).length, 1);
    assert.equal(warnings.at(-1)[0], '[Brennholt] UI settings save failed');
    assert.equal(document.getElementById('status').textContent, '', 'nothing is shown to the user');
  });

  test('values that are not an object restore nothing', async () => {
    page = await settingsPage({ stored: { version: 1, values: ['sheetW', 1] } });
    assert.equal(page.document.getElementById('sheetW').value, '2050');
    assert.ok(logLines(page).includes('GOOD  UI SETTINGS RESTORED · 0 control(s) · sheet 2050×1525'));
  });

  test('applying one value: checkbox truth, exact select options, text for the rest', async () => {
    page = await settingsPage();
    const { window, document } = page;
    const apply = window.bhApplyUiSetting;
    assert.equal(apply(null, '1'), false);
    assert.equal(apply(document.getElementById('orientation180'), 0), true);
    assert.equal(document.getElementById('orientation180').checked, false);
    assert.equal(apply(document.getElementById('rotationSearch'), 15), true);
    assert.equal(document.getElementById('rotationSearch').value, '15');
    assert.equal(apply(document.getElementById('rotationSearch'), '15.0'), false);
    assert.equal(apply(document.getElementById('rotationSearch'), undefined), false);
    assert.equal(apply(document.getElementById('margin'), undefined), true);
    assert.equal(document.getElementById('margin').value, '');
  });
});
