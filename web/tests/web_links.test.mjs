import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';

import { FRAME_SCRIPTS, loadPage } from './page_harness.mjs';

describe('header links', () => {
  let page;
  afterEach(() => page?.close());

  test('without the desktop bridge each opener reports at once that it is unavailable, in the page language', async () => {
    page = await loadPage(FRAME_SCRIPTS);
    const { window, document } = page;
    const status = () => [document.getElementById('status').textContent, document.getElementById('status').className];
    await window.bhOpenWebsite();
    assert.deepEqual(status(), ['Не вдалося відкрити сайт · Desktop bridge unavailable', 'bad']);
    document.getElementById('uiLanguage').value = 'en';
    await window.bhOpenSocial('https://t.me/brennholt');
    assert.deepEqual(status(), ['Cannot open link · Desktop bridge unavailable', 'bad']);
    // The group is built once, however often the start step runs.
    window.bhEnsureWebsiteUi();
    assert.equal(document.querySelectorAll('#bhSocialLinks').length, 1);
    assert.equal(document.getElementById('bhSocialLinks').querySelectorAll('button').length, 3);
  });
});
