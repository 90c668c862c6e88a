// The header's links to the maker's website, video channel and messenger group through the real
// program: each button opens its link through `open_brennholt_url`, which hands it to the
// desktop's default handler (here a stand-in browser that notes the link) only when it is on
// the program's allowed list, read from the build; other links are refused on the status line.
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { buildDir, openEmptyWorkbench } from './desktop.mjs';

// The allowed links as the build compiled them into the program.
function allowedLinks() {
  const header = readFileSync(path.join(buildDir, 'generated/app/build_settings.hpp'), 'utf8');
  const link = (name) => header.match(new RegExp(`${name} = "([^"]+)"`))[1];
  return { site: link('kSiteRootUrl'), pricing: link('kPricingUrl'), video: link('kVideoChannelUrl'), messenger: link('kMessengerGroupUrl') };
}

// XDG folders whose default handler of https links appends each link it is given to `opened`.
function standInBrowser() {
  const root = mkdtempSync(path.join(tmpdir(), 'brennholt-links-'));
  const opened = path.join(root, 'opened');
  const handler = path.join(root, 'browser');
  writeFileSync(handler, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
  chmodSync(handler, 0o755);
  mkdirSync(path.join(root, 'data/applications'), { recursive: true });
  mkdirSync(path.join(root, 'config'));
  mkdirSync(path.join(root, 'none'));
  writeFileSync(
    path.join(root, 'data/applications/brennholt-test-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Test browser\nExec=${handler} %u\nMimeType=x-scheme-handler/https;\nNoDisplay=true\n`,
  );
  writeFileSync(path.join(root, 'config/mimeapps.list'), '[Default Applications]\nx-scheme-handler/https=brennholt-test-browser.desktop\n');
  return {
    root,
    env: { XDG_DATA_HOME: path.join(root, 'data'), XDG_CONFIG_HOME: path.join(root, 'config'), XDG_DATA_DIRS: path.join(root, 'none') },
    opened: () => (existsSync(opened) ? readFileSync(opened, 'utf8').split('\n').filter(Boolean) : []),
  };
}

describe('header links through the real program', () => {
  const links = allowedLinks();
  const browserStandIn = standInBrowser();
  let desktop;
  let browser;
  let page;
  let dialog;
  const pageErrors = [];

  const waitOpened = async (count) => {
    for (let i = 0; i < 100 && browserStandIn.opened().length < count; i++) await new Promise((resolve) => setTimeout(resolve, 100));
    return browserStandIn.opened();
  };

  before(async () => {
    ({ desktop, browser, page, dialog } = await openEmptyWorkbench(pageErrors, { env: browserStandIn.env }));
  });
  after(async () => {
    await browser?.close();
    const ended = await desktop?.stop();
    rmSync(browserStandIn.root, { recursive: true, force: true });
    rmSync(dialog, { recursive: true, force: true });
    assert.equal(ended?.code, 0, desktop?.stderr());
    assert.deepEqual(pageErrors, []);
  });

  test('the website, video channel and messenger group buttons stand before help and open their allowed links', async () => {
    const order = await page.evaluate(() => [...document.getElementById('bhSocialLinks').children].map((button) => button.id));
    assert.deepEqual(order.filter((id) => id !== 'bhCorelToolbarHeader'), ['bhWebsiteBtn', 'bhVideoChannelBtn', 'bhMessengerGroupBtn']);
    assert.equal(await page.evaluate(() => document.getElementById('bhSocialLinks').nextElementSibling.id), 'bhHelpBtn');
    assert.equal(await page.getAttribute('#bhWebsiteBtn', 'aria-label'), 'Сайт Brennholt');

    for (const id of ['#bhWebsiteBtn', '#bhVideoChannelBtn', '#bhMessengerGroupBtn']) await page.click(id);
    assert.deepEqual(await waitOpened(3), [links.site, links.video, links.messenger]);
    await page.evaluate(() => bhOpenWebsite(true));
    assert.deepEqual((await waitOpened(4)).at(-1), links.pricing);
  });

  test('a link that is not on the allowed list is refused on the status line, in the page language', async () => {
    const refuse = (url) => page.evaluate(async (url) => (await bhOpenSocial(url), [document.getElementById('status').textContent, document.getElementById('status').className]), url);
    assert.deepEqual(await refuse(`${links.messenger}/`), ['Не вдалося відкрити посилання · Blocked external URL', 'bad']);
    await page.click('#uiLanguageEn');
    assert.deepEqual(await refuse(links.video.toUpperCase()), ['Cannot open link · Blocked external URL', 'bad']);
    assert.equal(await page.getAttribute('#bhVideoChannelBtn', 'aria-label'), 'Brennholt video channel');
    assert.equal(browserStandIn.opened().length, 4);
  });
});
