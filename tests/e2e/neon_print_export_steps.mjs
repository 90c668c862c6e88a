// Steps and checks shared by the browser tests of the print page's export workspace: building a
// whole layout from strokes, waiting for the workspace's preparation, and the outside checks of a
// saved plates STL (admesh, and an independent Python reading of the file).
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { signSvg } from './neon_print_housing_fixtures.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

export function admesh(file) {
  const out = execFileSync('admesh', [file], { encoding: 'utf8' });
  const count = (label) => Number(out.match(new RegExp(`${label}\\s*:\\s*(\\d+)`))?.[1]);
  return { parts: count('Number of parts'), degenerate: count('Degenerate facets'), edgesFixed: count('Edges fixed'), removed: count('Facets removed'), added: count('Facets added'), reversed: count('Facets reversed') };
}
// What admesh reports for a file it had nothing to mend in.
export const clean = { degenerate: 0, edgesFixed: 0, removed: 0, added: 0, reversed: 0 };

// Every piece on its plate and the closest pair of pieces on one plate, read from the file.
export const platesCheck = (file, bed) => JSON.parse(execFileSync('python3', [path.join(here, 'neon_print_plates_check.py'), file, String(bed[0]), String(bed[1]), '3'], { encoding: 'utf8' }));

export const workspace = (frame) => frame.evaluate(() => window.NeonPrintLab.printWorkspace.state);

// Waits until the workspace's preparation has finished: a draft, or a refusal in the status.
export const prepared = (frame, timeout = 120000) =>
  frame.waitForFunction(
    () => {
      const { plan, status } = window.NeonPrintLab.printWorkspace.state;
      return plan === 'draft' || (status && !['Аналізую деталі…', 'Ріжу та перевіряю шипи, отвори й номери…'].includes(status));
    },
    null,
    { timeout },
  );

// Adds `paths` as the workbench's source "print.svg" and waits until the print page has taken it
// as its input (the page starts on a sample sign, which must not be mistaken for it).
export async function loadSign(page, frame, paths) {
  const before = await frame.evaluate(() => document.getElementById('inputName').dataset.sourceId);
  await page.evaluate((svg) => bhAddSvgSource('print.svg', svg, false), signSvg(paths));
  await frame.waitForFunction(
    (id) => {
      const line = document.getElementById('inputName');
      const { elements, building } = window.NeonPrintLab.housing;
      return line.dataset.sourceId !== id && line.textContent === 'print.svg' && elements >= 1 && !building;
    },
    before,
    { timeout: 30000 },
  );
}

// Loads `paths` as the workbench's input and builds the whole layout. When housings of separate
// elements meet, the page asks whether to build them together: `buildTogether` answers yes, else
// the build waits on that dialog. Answers the element numbers the dialog showed ('' without one).
export async function buildAll(page, frame, paths, timeout = 60000, { buildTogether = false } = {}) {
  await loadSign(page, frame, paths);
  await frame.waitForTimeout(1500);
  await frame.click('#generateAll');
  const failed = async (error) => {
    const housing = await frame.evaluate(() => ({
      ...window.NeonPrintLab.housing,
      status: document.querySelector('#buildStatus')?.textContent,
      progress: document.querySelector('#progressLine')?.textContent,
      overlapDialog: document.querySelector('#overlapDialog')?.open ? document.querySelector('#overlapNumbers')?.textContent : null,
      page: document.querySelector('[role=status]')?.textContent,
    }));
    throw new Error(`${error.message} ${JSON.stringify(housing)}`);
  };
  let overlaps = '';
  if (buildTogether) {
    // The click starts the build at once; it ends, or stops on the question.
    await frame.waitForFunction(() => document.querySelector('#overlapDialog').open || !window.NeonPrintLab.housing.building, null, { timeout }).catch(failed);
    if (await frame.evaluate(() => document.querySelector('#overlapDialog').open)) {
      overlaps = await frame.textContent('#overlapNumbers');
      await frame.click('#overlapIgnore');
    }
  }
  await frame
    .waitForFunction(() => window.NeonPrintLab.housing.scope === 'all' && window.NeonPrintLab.housing.state === '✓ замкнений об’єм' && !window.NeonPrintLab.housing.building, null, { timeout })
    .catch(failed);
  return overlaps;
}

// Saves the plates STL of the confirmed cuts as `target`, answering the scripted save dialog
// through its folder `dialog`; answers the workspace's state once the save has ended.
export async function savePlates(frame, dialog, target, timeout = 120000) {
  writeFileSync(path.join(dialog, 'answer'), target);
  await frame.click('#printSave');
  await frame.waitForFunction(() => /^Збережено:|[А-ЯІЇЄҐ]/.test(window.NeonPrintLab.printWorkspace.state.status) && !/Розкладаю/.test(window.NeonPrintLab.printWorkspace.state.status), null, { timeout });
  return workspace(frame);
}
