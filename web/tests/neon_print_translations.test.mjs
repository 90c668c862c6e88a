// The English of the print page's texts that carry part ids and numbers: the source texts are
// the modules' own, so a changed Ukrainian text shows here.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import './packaged_modules.mjs';

const { AUTO_TEXTS } = await import('../neon_print/auto_cut.mjs');
const { NUMBER_TEXTS } = await import('../neon_print/joint_numbers.mjs');
const { PACK_TEXTS } = await import('../neon_print/plate_packing.mjs');
const { EXPORT_TEXTS } = await import('../neon_print/print_export.mjs');
const { EDITOR_TEXTS } = await import('../neon_print/cut_editor.mjs');
const { CUT_TEXTS } = await import('../neon_print/bed_cutting.mjs');
const { WORKSPACE_TEXTS } = await import('../neon_print/print_workspace.mjs');
const { progressLine } = await import('../neon_print/packing_progress.mjs');
const { CANDIDATE_TEXTS } = await import('../neon_print/cut_candidates.mjs');
const { REBUILD_TEXTS } = await import('../neon_print/path_rebuild.mjs');
const { translateText } = await import('../neon_print/translations.mjs');

test('texts with part ids and numbers read in English with their values kept; Ukrainian stays as written', () => {
  const cases = [
    [AUTO_TEXTS.failed('2.1.10', AUTO_TEXTS.noCandidate), 'Could not cut part 2.1.10 automatically. No suitable cross cut away from the junctions. Go back to manual cutting.'],
    [NUMBER_TEXTS.noRoom(12), 'No room for joint number 12 underneath. Move the cut away from the hole or the other joint.'],
    [PACK_TEXTS.outside('3'), 'Part 3 lies outside the bed.'],
    [PACK_TEXTS.gap('1.1', '1.10'), 'The gap between parts 1.1 and 1.10 is less than 3 mm.'],
    [EXPORT_TEXTS.notFitting('4.2'), 'Piece 4.2 does not fit the bed yet.'],
    [EXPORT_TEXTS.grew('7'), 'Part 7 exceeds the bed after the STL preparation.'],
    [WORKSPACE_TEXTS.a4Info(3, 6.5, 297, 210), 'A4: 3 · 1:6.5 · 297 × 210 mm'],
    [WORKSPACE_TEXTS.cutProgress({ cuts: 9, ready: 20, total: 31 }), 'Searching for cuts… Cuts: 9'],
    [progressLine({ stage: 'prepare', done: 4, total: 31 }, 0), 'Preparing parts: 4 / 31'],
    [progressLine({ stage: 'pack', placed: 0, total: 31, plate: 1 }, 0), 'Placed parts: 0 / 31 · plate 1'],
    [progressLine({ stage: 'pack', placed: 12, total: 31, plate: 2 }, 24000), 'Placed parts: 12 / 31 · plate 2 · about 0:38 left'],
    [AUTO_TEXTS.failed('3', CANDIDATE_TEXTS.nearHole), 'Could not cut part 3 automatically. Not enough room between the hole or countersink edge and the joint (1 mm). Go back to manual cutting.'],
    [WORKSPACE_TEXTS.parts(31, 31), 'Parts: 31 · fitting: 31'],
    [EDITOR_TEXTS.estimate(2, 3, 4), 'Lines: 2 · parts that will fit: 3 of 4'],
    [CUT_TEXTS.hole + AUTO_TEXTS.noShift, 'The cut touches a hole or countersink. Move the cut away from the hole. No safe shift within 10 mm found. Move or turn the line by hand.'],
    [WORKSPACE_TEXTS.plates(31, 6), 'Saved: 31 parts, 6 plates, 3 mm gap.'],
    [REBUILD_TEXTS.replayFailed(REBUILD_TEXTS.unsafeEnd), 'Could not replay the saved cut: Unsafe angle of the cut end.'],
  ];
  for (const [source, english] of cases) {
    assert.equal(translateText(source, 'en'), english);
    assert.equal(translateText(source, 'uk'), source);
  }
});
