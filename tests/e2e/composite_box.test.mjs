// The boxes page inside the real workbench: its DXF export goes through the workbench's handler,
// the DXF version question and the (scripted) save dialog; ezdxf audits the file and measures the
// CUT outline of the default box.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, openWorkbench, startDesktop } from './desktop.mjs';

const AUDIT = `
import sys, json, ezdxf
from ezdxf import bbox
doc = ezdxf.readfile(sys.argv[1])
auditor = doc.audit()
msp = doc.modelspace()
layers = sorted({e.dxf.layer for e in msp})
cut = [e for e in msp if 'CUT' in e.dxf.layer.upper() and 'V-CUT' not in e.dxf.layer.upper() and 'GROOVE' not in e.dxf.layer.upper() and e.dxftype() != 'CIRCLE']
box = bbox.extents(cut)
print(json.dumps({'errors': len(auditor.errors), 'layers': layers, 'cut': [box.size.x, box.size.y] if box.has_data else None}))
`;

describe('the boxes page in the real workbench', { timeout: 600000 }, () => {
  let desktop;
  let browser;
  let page;
  let dialog;
  const pageErrors = [];

  before(async () => {
    dialog = mkdtempSync(path.join(tmpdir(), 'brennholt-dialog-'));
    desktop = await startDesktop({ env: { BRENNHOLT_TEST_SAVE_DIALOG: dialog } });
    browser = await launchBrowser();
    page = await openWorkbench(browser, desktop, { viewport: { width: 1500, height: 950 } });
    page.on('pageerror', (error) => pageErrors.push(error.message));
  });

  after(async () => {
    await browser?.close();
    await desktop?.stop();
    if (dialog) rmSync(dialog, { recursive: true, force: true });
  });

  test('the default box exports a clean DXF with a 1100 × 1100 mm CUT outline', async () => {
    const target = path.join(dialog, 'boxes.dxf');
    writeFileSync(path.join(dialog, 'answer'), target);
    await page.click('#compositeModeBtn');
    const frame = await (await page.waitForSelector('#compositeModeFrame')).contentFrame();
    await frame.waitForFunction(() => window.BrennholtCompositePage && document.querySelector('#boxView svg'));
    await frame.click('#saveDxf');
    await page.waitForSelector('.bh-choice-dialog select');
    await page.selectOption('.bh-choice-dialog select', 'R2000');
    await page.click('.bh-choice-dialog button.primary');
    await frame.waitForFunction(() => document.getElementById('notice').textContent === 'Файл DXF збережено.', null, { timeout: 60000 });
    assert.match(readFileSync(target, 'utf8').slice(0, 200), /SECTION/);
    const report = JSON.parse(execFileSync('/usr/bin/python3', ['-c', AUDIT, target], { encoding: 'utf8' }));
    assert.equal(report.errors, 0, JSON.stringify(report));
    assert.ok(Math.abs(report.cut[0] - 1100) < 0.01 && Math.abs(report.cut[1] - 1100) < 0.01, JSON.stringify(report));
    assert.deepEqual(pageErrors, []);
  });
});
