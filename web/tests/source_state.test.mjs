import assert from 'node:assert/strict';
import { afterEach, beforeEach, describe, test } from 'node:test';

import { FRAME_SCRIPTS, loadPage } from './page_harness.mjs';

describe('source state and utilities', () => {
  let page;
  beforeEach(async () => {
    page = await loadPage(FRAME_SCRIPTS);
  });
  afterEach(() => page.close());

  test('the state starts empty', async () => {
    const w = page.window;
    assert.deepEqual(JSON.parse(JSON.stringify(w.bhSourceState)), { sources: [], selectedId: null, viewMode: 'all', containerIds: [] });
    assert.equal(w.bhLiveCorelSessions.size, 0);
    assert.equal(w.bhRecentCorelAdds.size, 0);
    assert.equal(w.bhSourceGeometryAuditCache.size, 0);
    assert.equal(w.bhSaveTimer, null);
    assert.equal(w.bhCurrentCompositeSignature, '');
    assert.equal(w.bhGeometryRunBlocked(), false);
  });

  test('the audit gate: only open contours may be overridden', async () => {
    const w = page.window;
    // The loaded input is the run's input: the enabled sources together.
    const enabled = [{ id: 'letters', svg: '<svg/>' }];
    Object.assign(w, { bhEnabledSources: () => enabled, bhSignature: (list) => list.map((source) => source.id).join('|') });
    w.bhSourceState.viewMode = 'all';
    w.bhCurrentCompositeSignature = 'letters';
    const cases = [
      { audit: { blocking: false, blockedOpenContours: 2 }, canOverride: false },
      { audit: { blocking: true, blockedOpenContours: 2 }, canOverride: true },
      { audit: { blocking: true }, canOverride: false },
      { audit: { blocking: true, blockedOpenContours: 0 }, canOverride: false },
      { audit: { blocking: true, blockedOpenContours: 3, parseError: 'bad path' }, canOverride: false },
      { audit: { blocking: true, blockedOpenContours: 3, auditError: 'failed' }, canOverride: false },
    ];
    for (const { audit, canOverride } of cases) {
      assert.equal(w.bhCanOverrideGeometryAudit(audit), canOverride, JSON.stringify(audit));
      w.bhCurrentGeometryAudit = audit;
      assert.equal(w.bhCanOverrideGeometryAudit(), canOverride, JSON.stringify(audit));
      for (const override of [false, true]) {
        w.bhGeometryEstimateOverride = override;
        const unlocked = override && canOverride;
        const blocked = audit.blocking && !unlocked;
        assert.equal(w.bhGeometryOverrideActive(), unlocked, `${JSON.stringify(audit)} override ${override}`);
        assert.equal(w.bhGeometryRunBlocked(), blocked, `${JSON.stringify(audit)} override ${override}`);
        assert.equal(w.bhGeometryProductionBlocked(), blocked, `${JSON.stringify(audit)} override ${override}`);
      }
    }
  });

  test('when the loaded input is not what RUN takes, only the audits of the enabled sources block it', async () => {
    const w = page.window;
    const audits = { letters: { blocking: false }, open: { blocking: true, blockedOpenContours: 1 } };
    let enabled = [{ id: 'letters' }];
    Object.assign(w, { bhEnabledSources: () => enabled, bhSignature: (list) => list.map((source) => source.id).join('|'), bhGetSourceGeometryAudit: (source) => audits[source.id] });
    // The unticked source with open paths is shown alone: its audit is the loaded one.
    w.bhSourceState.viewMode = 'source';
    w.bhCurrentCompositeSignature = 'open';
    w.bhCurrentGeometryAudit = audits.open;
    assert.equal(w.bhGeometryRunBlocked(), false);
    assert.equal(w.bhGeometryProductionBlocked(), true);
    enabled = [{ id: 'letters' }, { id: 'open' }];
    assert.equal(w.bhGeometryRunBlocked(), true);
    // An enable box changed since the load (the signature was dropped): the same rule.
    enabled = [{ id: 'letters' }];
    w.bhSourceState.viewMode = 'all';
    w.bhCurrentCompositeSignature = '';
    assert.equal(w.bhGeometryRunBlocked(), false);
  });

  test('file names lose their last extension only', async () => {
    const cases = [
      ['logo.svg', 'logo'],
      ['Panel_02.cdr', 'Panel_02'],
      ['archive.tar.gz', 'archive.tar'],
      ['noext', 'noext'],
      ['', 'source'],
      [undefined, 'source'],
      [null, 'source'],
      [42, '42'],
    ];
    for (const [name, expected] of cases) assert.equal(page.window.bhStripExt(name), expected, String(name));
  });

  test('CorelDRAW selections are numbered per base name', async () => {
    const w = page.window;
    w.bhSourceState.sources = [
      { id: 'a', type: 'corel', corelBase: 'Panel' },
      { id: 'b', type: 'corel', corelBase: 'Panel' },
      { id: 'c', type: 'svg', corelBase: 'Panel' },
      { id: 'd', type: 'corel', corelBase: 'Logo' },
    ];
    const cases = [
      [{ document_name: 'Panel_02.cdr' }, 'Panel_03'],
      [{ document_name: '', source_document_name: 'Panel.cdr' }, 'Panel_03'],
      [{ source_name: 'Logo' }, 'Logo_02'],
      [{ document_name: 'Sign_123.cdr' }, 'Sign_123_01'],
      [{ document_name: '_07.cdr' }, 'COREL_01'],
      [{}, 'COREL_01'],
      [null, 'COREL_01'],
    ];
    for (const [request, expected] of cases) assert.equal(w.bhCorelDisplayName(request), expected, JSON.stringify(request));
  });

  test('source ids are unique and read src_<time>_<six base-36 characters>', async () => {
    const ids = new Set();
    for (let i = 0; i < 200; i++) ids.add(page.window.bhNewId());
    assert.equal(ids.size, 200);
    const time = (1_700_000_000_000).toString(36);
    for (const id of ids) assert.match(id, new RegExp(`^src_${time}_[0-9a-z]{6}$`));
  });

  test('objects count without groups, layers and definitions; anything else counts 0', async () => {
    const w = page.window;
    // Stand-in for the safe SVG boundary, which a later page module supplies.
    w.BrennholtSvg = {
      parse(text) {
        const doc = new w.DOMParser().parseFromString(text, 'image/svg+xml');
        if (doc.documentElement.localName !== 'svg') throw new Error('Invalid SVG');
        return doc;
      },
    };
    const cases = [
      ['<svg xmlns="http://www.w3.org/2000/svg"><defs><path d="M0 0L1 1"/></defs><g><path d="M0 0L1 0"/><path d="M0 0L0 1"/><path d="M1 1L2 2"/></g></svg>', 3],
      ['<svg xmlns="http://www.w3.org/2000/svg"><g id="layer"><g><rect width="1" height="1"/></g><a><circle r="1"/></a></g><title>t</title><METADATA/><style/></svg>', 2],
      ['<svg xmlns="http://www.w3.org/2000/svg"><svg><rect width="1" height="1"/><line x2="1"/></svg></svg>', 2],
      ['<svg xmlns="http://www.w3.org/2000/svg"/>', 0],
      ['not an svg', 0],
      ['<html><body/></html>', 0],
    ];
    for (const [text, expected] of cases) assert.equal(w.bhSourceObjectCount(text), expected, text);
    delete w.BrennholtSvg;
    assert.equal(w.bhSourceObjectCount(cases[0][0]), 0);
  });

  test('safeStatus prefers the page status function and never throws', async () => {
    const w = page.window;
    const line = page.document.getElementById('status');
    w.safeStatus('plain', 'warn');
    assert.equal(line.textContent, 'plain');
    assert.equal(line.className, 'warn');
    w.safeStatus('no kind');
    assert.equal(line.className, '');

    const calls = [];
    w.status = (message, kind) => calls.push([message, kind]);
    w.safeStatus('through status', 'bad');
    assert.deepEqual(calls, [['through status', 'bad']]);

    w.status = () => {
      throw new Error('broken');
    };
    w.safeStatus('fallback', 'bad');
    assert.equal(line.textContent, 'fallback');

    w.status = '';
    line.remove();
    assert.doesNotThrow(() => w.safeStatus('nowhere', 'warn'));
  });
});
