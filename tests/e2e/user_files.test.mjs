// The program's start removes the temporaries that saves killed before their rename left in the
// per-user folder and in the CorelDRAW bridge folder, and the neon library's new copy of a killed
// save, and nothing else there.

import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, lstatSync, mkdirSync, mkdtempSync, readFileSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';

import { startDesktop } from './desktop.mjs';

test('a start removes the temporaries of writers that are gone and keeps every other file', async () => {
  const userFolder = mkdtempSync(path.join(tmpdir(), 'brennholt-e2e-'));
  const perUser = path.join(userFolder, 'Brennholt');
  const bridge = path.join(userFolder, 'VELMORA', 'CorelBridge');
  mkdirSync(perUser);
  mkdirSync(bridge, { recursive: true });
  // A process that has ended, and one that still runs (this one).
  const gone = spawnSync('true').pid;
  const temporary = (pid, name) => `.brennholt-tmp-${pid}-0a1b2c-${name}`;
  const leftovers = [
    path.join(perUser, temporary(gone, 'ui_settings.json')),
    path.join(perUser, temporary(gone, 'neon_print_profiles.new.json')),
    path.join(bridge, temporary(gone, 'transfer_pending.json')),
    path.join(bridge, temporary(gone, 'response_s1.json')),
    path.join(perUser, 'neon_print_profiles.new.json'),
  ];
  const kept = [
    path.join(perUser, temporary(process.pid, 'source_session.json')),
    path.join(perUser, 'ui_settings.json'),
    path.join(perUser, 'ui_settings.tmp'),
    path.join(bridge, 'pending.json'),
    path.join(bridge, 'pending.tmp'),
    path.join(bridge, temporary(process.pid, 'transfer_pending.json')),
  ];
  for (const file of [...leftovers, ...kept]) writeFileSync(file, '{}');
  const library = {
    [path.join(perUser, 'neon_print_profiles.json')]: '{"profiles": [], "schema": "brennholt-neon-profiles-1"}',
    [path.join(perUser, 'neon_print_profiles.backup.json')]: '{"profiles": []}',
  };
  for (const [file, bytes] of Object.entries(library)) writeFileSync(file, bytes);

  const desktop = await startDesktop({ userFolder });
  try {
    for (const file of leftovers) assert.equal(existsSync(file), false, file);
    for (const file of kept) assert.equal(existsSync(file), true, file);
    for (const [file, bytes] of Object.entries(library)) assert.equal(readFileSync(file, 'utf8'), bytes, file);
  } finally {
    await desktop.stop();
  }
});

test('a link or a pipe in the place of the remembered port neither stops the start nor is written through', async () => {
  for (const kind of ['link', 'pipe']) {
    const userFolder = mkdtempSync(path.join(tmpdir(), 'brennholt-e2e-'));
    const folder = path.join(userFolder, 'Brennholt');
    mkdirSync(folder);
    const outside = path.join(userFolder, 'theirs.txt');
    writeFileSync(outside, 'someone else\'s file');
    const portFile = path.join(folder, 'page_port.txt');
    if (kind === 'link') symlinkSync(outside, portFile);
    else execFileSync('mkfifo', [portFile]);

    const desktop = await startDesktop({ userFolder });
    try {
      assert.equal(readFileSync(outside, 'utf8'), 'someone else\'s file', kind);
      assert.ok(lstatSync(portFile).isFile(), kind);
      assert.equal(readFileSync(portFile, 'utf8'), new URL(desktop.origin).port, kind);
    } finally {
      await desktop.stop();
    }
  }
});
