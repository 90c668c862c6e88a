// The program's start removes the temporaries that saves killed before their rename left beside
// the per-user files, and nothing else in that folder.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { startDesktop } from './desktop.mjs';

test('a start removes leftover save temporaries of the three per-user files and keeps other files', async () => {
  const userFolder = mkdtempSync(path.join(tmpdir(), 'brennholt-e2e-'));
  const folder = path.join(userFolder, 'Brennholt');
  mkdirSync(folder);
  const leftovers = ['ui_settings.tmp.a1B2c3', 'source_session.tmp.XyZ789', 'ui_language.tmp.000000'];
  const kept = ['ui_settings.json', 'notes.tmp.a1B2c3', 'ui_settings.tmp.abc', 'notes.txt'];
  for (const name of [...leftovers, ...kept]) writeFileSync(path.join(folder, name), '{}');

  const desktop = await startDesktop({ userFolder });
  try {
    for (const name of leftovers) assert.equal(existsSync(path.join(folder, name)), false, name);
    for (const name of kept) assert.equal(existsSync(path.join(folder, name)), true, name);
  } finally {
    await desktop.stop();
  }
});
