// The combined export of a 2 m sign in Chromium against the real program: 25 stroke letters and
// a 1.97 m underline built as one layout (the pointed feet of five of its six Ns reach into the
// underline's housing, so the page asks, and they are built together with the underline), cut to
// a 220 × 220 bed with joints by the print worker, packed by the program's raster engine onto
// plates that reach well over a metre from the origin (where single precision is coarse), and
// saved as one plates STL that admesh finds clean and an independent Python reading finds laid
// out with every piece on its plate, 3 mm from the others.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { admesh, buildAll, clean, platesCheck, prepared, savePlates, workspace } from './neon_print_export_steps.mjs';
import { sign } from './neon_print_housing_fixtures.mjs';
import { startPrintSession } from './neon_print_page.mjs';

const WORD = 'BRENNHOLTSBRENNHOLTSBRENN';
const BED = [220, 220];

describe('3-D print page: a 2 m sign exported on plates', () => {
  let session, frame, page, dialog;

  before(async () => ({ page, frame, dialog } = session = await startPrintSession('brennholt-print-2m-')));
  after(() => session?.close());

  test('generate all, combined export on a 220 × 220 bed: one clean plates STL with every piece on its plate', async () => {
    const { paths } = sign(WORD, { holes: false });
    paths.push({ closed: false, points: [[0, 130], [80 * WORD.length - 30, 130]] });
    const together = await buildAll(page, frame, paths, 300000, { buildTogether: true });
    assert.equal(together, '2, 5, 6, 15, 16, 25');
    await frame.click('#openExport');
    await prepared(frame, 900000);
    let state = await workspace(frame);
    assert.equal(state.plan, 'draft', state.status);
    assert.ok(state.cuts.length >= 1 && state.parts.every((p) => p.fit.fits), JSON.stringify({ cuts: state.cuts.length, parts: state.parts.length }));
    await frame.click('#printConfirm');
    const target = path.join(dialog, 'brennholt-neon-plates-mm.stl');
    state = await savePlates(frame, dialog, target, 900000);
    assert.match(state.status, /^Збережено: деталей \d+, столів \d+, проміжок 3 мм\.$/);
    assert.equal(state.packed.length, state.parts.length);
    const { parts, ...counts } = admesh(target);
    assert.deepEqual(counts, clean);
    const check = platesCheck(target, BED);
    assert.equal(check.pieces, state.packed.length);
    assert.equal(parts, check.pieces);
    assert.equal(check.plates, state.plates.length);
    assert.equal(check.allInside, true);
    assert.ok(check.closest === null || check.closest >= 3 - 1e-3, `closest ${check.closest}`);
  });
});
