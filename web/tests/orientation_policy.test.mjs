import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';

import { loadPage } from './page_harness.mjs';

// Arrays of the page's realm, as plain values of this one.
const plain = (value) => JSON.parse(JSON.stringify(value));

function set(document, settings) {
  for (const [id, value] of Object.entries(settings)) {
    const element = document.getElementById(id);
    if (element.type === 'checkbox') element.checked = value;
    else element.value = String(value);
    element.dispatchEvent(new document.defaultView.Event('change', { bubbles: true }));
  }
}

describe('part orientation policy', () => {
  let page;
  afterEach(() => page?.close());

  test('step angles over a full and a half turn', async () => {
    page = await loadPage(['nesting/orientation_policy.js']);
    const { window } = page;
    const cases = [
      [['90'], [0, 90, 180, 270]],
      [['50', false], [0, 50, 100, 150]],
      [['45', false], [0, 45, 90, 135, 180]],
      [['free'], Array.from({ length: 72 }, (_, i) => i * 5)],
      [['free', false, 10], Array.from({ length: 19 }, (_, i) => i * 10)],
      [['x'], [0]],
      [['-30'], [0]],
      [['7'], Array.from({ length: 52 }, (_, i) => i * 7)],
    ];
    for (const [args, expected] of cases) assert.deepEqual(plain(window.__velmoraStepAngles(...args)), expected, JSON.stringify(args));
    assert.equal(window.__velmoraNorm360(-90), 270);
    assert.equal(window.__velmoraNorm360('x'), 0);
    assert.equal(window.__velmoraAngleDist(350, 10), 20);
    assert.equal(window.__velmoraAngleDist(10, 190, 180), 0);
  });

  test('the allowed angles follow the orientation mode', async () => {
    page = await loadPage(['nesting/orientation_policy.js']);
    const { window, document } = page;
    const angles = () => plain(window.__velmoraOrientationConstraintAngles());
    const cases = [
      [{ partOrientation: 'free', rotationSearch: '90' }, [0, 90, 180, 270], null],
      [{ partOrientation: 'free', rotationSearch: '45' }, [0, 45, 90, 135, 180, 225, 270, 315], [0, 45, 90, 135, 180, 225, 270, 315]],
      [{ partOrientation: 'free', rotationSearch: 'free' }, [0, 90, 180, 270], null],
      [{ partOrientation: 'fixed', fixedAxisAngle: 30, orientation180: true }, [30, 210], [30, 210]],
      [{ partOrientation: 'fixed', fixedAxisAngle: -90, orientation180: false }, [270], [270]],
      [{ partOrientation: 'keep', orientation180: true }, [0, 180], [0, 180]],
      [{ partOrientation: 'keep', orientation180: false }, [0], [0]],
      [{ partOrientation: 'common', orientation180: false }, [0], [0]],
    ];
    for (const [settings, expected, engine] of cases) {
      set(document, settings);
      assert.deepEqual(angles(), expected, JSON.stringify(settings));
      if (engine) assert.deepEqual(plain(window.__velmoraTivverOrientations()), engine, JSON.stringify(settings));
    }
    set(document, { partOrientation: 'free', rotationSearch: 'free' });
    assert.equal(window.__velmoraTivverOrientations(), null);
    assert.deepEqual(plain(window.__velmoraOrientationPossibleAnglesForAdmission()), [0, 45, 90, 135, 180, 225, 270, 315]);

    // A resolved common axis is used until an orientation control changes.
    set(document, { partOrientation: 'common', orientation180: true });
    window.velmoraCommonAxisResolved = 12.5;
    assert.deepEqual(angles(), [12.5, 192.5]);
    assert.equal(window.__velmoraOrientationLabel(), 'COMMON AXIS AUTO ±180°');
    set(document, { rotationSearch: '30' });
    assert.equal(window.velmoraCommonAxisResolved, null);
    assert.deepEqual(angles(), [0, 180]);
  });

  test('pattern angles and the common-axis alignment test', async () => {
    page = await loadPage(['nesting/orientation_policy.js']);
    const { window, document } = page;
    set(document, { partOrientation: 'free', rotationSearch: '45' });
    assert.deepEqual(plain(window.__velmoraPatternRelativeAngles()), [0, 45, 90, 135, 180]);
    assert.equal(window.__velmoraPatternAllowedAtGlobal({ basis: [{ angle: 33 }] }, 10), true);
    set(document, { partOrientation: 'fixed', fixedAxisAngle: 30, orientation180: true });
    assert.deepEqual(plain(window.__velmoraPatternGlobalAngles()), [30]);
    assert.equal(window.__velmoraPatternAllowedAtGlobal({ basis: [{ angle: 0 }, { angle: 180.2 }] }, 30), true);
    assert.equal(window.__velmoraPatternAllowedAtGlobal({ basis: [{ angle: 0 }, { angle: 1 }] }, 30), false);
    set(document, { partOrientation: 'common', rotationSearch: '45' });
    assert.deepEqual(plain(window.__velmoraPatternGlobalAngles()), [0, 45, 90, 135]);
    assert.equal(window.__velmoraPatternAllowedAtGlobal({}, 90), true);
  });

  test('the controls follow the mode and the nest-inside switch', async () => {
    page = await loadPage(['nesting/orientation_policy.js']);
    const { window, document } = page;
    const byId = (id) => document.getElementById(id);
    set(document, { partOrientation: 'fixed' });
    assert.equal(byId('fixedAxisWrap').hidden, false);
    assert.equal(byId('rotationSearch').disabled, true);
    assert.equal(byId('orientation180').disabled, false);
    set(document, { partOrientation: 'free' });
    assert.equal(byId('orientation180').disabled, true);
    assert.equal(byId('orientation180').closest('label').style.opacity, '0.45');

    window.__brennholtSourceReady = true;
    set(document, { allowPartNesting: false });
    assert.equal(byId('prefillBtn').disabled, true);
    assert.equal(byId('prefillDetails').style.opacity, '0.72');
    assert.equal(window.__velmoraShouldTryPrefill(), false);
    set(document, { allowPartNesting: true });
    assert.equal(byId('prefillBtn').disabled, false);
    window.sourceArchive = { physicalHoleCount: 0 };
    assert.equal(window.__velmoraShouldTryPrefill(), false);
    window.sourceArchive = { physicalHoleCount: 2.4 };
    assert.equal(window.__velmoraKnownSourceHoleCount(), 2);
    assert.equal(window.__velmoraShouldTryPrefill(), true);
  });
});
