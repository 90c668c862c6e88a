// Bed fit, cutting, joints and joint numbers of the print pieces, on channel solids made with the
// same kernel the page uses.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { before, describe, test } from 'node:test';

import { AUTO_TEXTS, autoCutParts, MAX_BACKTRACKS, safeCut } from '../neon_print/auto_cut.mjs';
import { CANDIDATE_TEXTS } from '../neon_print/cut_candidates.mjs';
import { balancedCutParts, SEED_DEPTH, seedPlan } from '../neon_print/balanced_cut.mjs';
import { convexHull, fitOnBed, suggestCut } from '../neon_print/bed_fit.mjs';
import { CUT_TEXTS, cutPart } from '../neon_print/bed_cutting.mjs';
import { digitPolygons, engraveJoints, numberJoints } from '../neon_print/joint_numbers.mjs';
import { socketOutline, TAB_DEPTH, TAB_DIGEST, TAB_OUTLINE, TAB_WIDTH } from '../neon_print/joint_tab.mjs';
import { jointMachining, JOINT_TEXTS } from '../neon_print/joints.mjs';
import { analyseParts, solidFrom, volumeTolerance } from '../neon_print/print_parts.mjs';
import { channel, loadSolids, meshOf, ring, withScope } from './neon_print_solids_harness.mjs';

const rect = (w, h) => [[0, 0], [w, 0], [w, h], [0, h]];
const bed = [220, 220];
const along = (length) => ({ bed, pathWidth: 11.2, labelPaths: [{ closed: false, points: [[0, 5.6], [length, 5.6]] }] });
const circle = (x, y, r) => Array.from({ length: 64 }, (_, i) => [x + r * Math.cos((i * Math.PI) / 32), y + r * Math.sin((i * Math.PI) / 32)]);

let wasm;
before(async () => (wasm = await loadSolids()));

describe('bed fit', () => {
  test('a part exactly as wide as the bed fits at angle 0; 0.001 mm wider does not fit straight', () => {
    assert.deepEqual(fitOnBed(rect(220, 220), bed), { angle: 0, width: 220, height: 220, score: 1, fits: true });
    assert.equal(fitOnBed(convexHull(rect(220.001, 220)), bed).fits, false);
    const long = fitOnBed(rect(300, 11.2), bed);
    assert.equal(long.fits, false);
    assert.ok(Math.abs(long.angle - Math.PI / 4) < 1e-9 && long.score < 1.001, 'a long bar lies diagonally');
  });

  test('a bar that fits only diagonally is found by the exact crossing angles', () => {
    const fit = fitOnBed(convexHull(rect(290, 10)), bed);
    assert.equal(fit.fits, true);
    assert.ok(fit.width <= 220.0001 && fit.height <= 220.0001);
  });

  test('the suggested cut runs across the longer side at the first division that leaves room for the tongue', () => {
    const cut = suggestCut(rect(600, 11.2), bed, TAB_DEPTH);
    assert.deepEqual(cut.normal, [1, 0]);
    assert.equal(cut.offset, 200);
  });
});

describe('cutting a part', () => {
  test('a full cut keeps the volume; a cut outside the hull, through a hole or a joint is refused', () =>
    withScope(wasm, (S) => {
      const context = { ...along(300), obstacles: [circle(100, 5.6, 2)] };
      const [bar] = analyseParts(S, meshOf(channel(S, 300)), context);
      assert.equal(bar.id, '1');
      assert.equal(bar.fit.fits, false);
      for (const [cut, message] of [
        [{ normal: [1, 0], offset: 300 }, CUT_TEXTS.outside],
        [{ normal: [1, 0], offset: 101 }, CUT_TEXTS.hole],
        [{ normal: [1, 0.1], offset: 150 }, 'Некоректна лінія різу.'],
      ])
        assert.throws(() => cutPart(S, bar, cut, context), { message });
      const { children } = cutPart(S, bar, { normal: [1, 0], offset: 150 }, context, jointMachining({ enabled: true, clearance: 0.1 }, 2));
      assert.deepEqual(children.map((c) => c.id), ['1.1', '1.2']);
      assert.ok(children.every((c) => c.fit.fits));
      const gap = children[0].cutJointGap;
      assert.ok(gap > 0);
      assert.ok(Math.abs(children[0].mesh.volume + children[1].mesh.volume + gap - bar.mesh.volume) <= volumeTolerance(bar.mesh.volume));
      assert.throws(() => cutPart(S, children[1], { normal: [1, 0], offset: 151 }, context), { message: CUT_TEXTS.joint });
    }));

  test('the manual editor moves a cut through a hole to the hole edge plus 0.5 mm', () =>
    withScope(wasm, (S) => {
      const context = { ...along(300), obstacles: [circle(100, 5.6, 2)] };
      const [bar] = analyseParts(S, meshOf(channel(S, 300)), context);
      const made = safeCut(S, bar, { normal: [1, 0], offset: 100 }, context);
      assert.equal(Math.abs(made.cut.offset - 100), 2.5);
      assert.equal(made.children.length, 2);
    }));

  test('a closed "O" is pending after one finite cut and separates after the second', () =>
    withScope(wasm, (S) => {
      const context = { bed: [60, 60], pathWidth: 11.2, labelPaths: [] };
      const [o] = analyseParts(S, meshOf(ring(S, 100)), context);
      const first = cutPart(S, o, { normal: [1, 0], offset: 50, range: [-5, 20] }, context);
      assert.equal(first.pending, true);
      assert.equal(first.part.pendingCuts.length, 1);
      assert.throws(() => cutPart(S, first.part, { normal: [1, 0], offset: 50, range: [0, 15] }, context), { message: CUT_TEXTS.repeated });
      assert.throws(() => cutPart(S, first.part, { normal: [1, 0], offset: 40, range: [10, 90] }, context), { message: CUT_TEXTS.endInside });
      assert.throws(() => cutPart(S, first.part, { normal: [1, 0], offset: 40, range: [30, 70] }, context), { message: CUT_TEXTS.noMaterial });
      const second = cutPart(S, first.part, { normal: [1, 0], offset: 50, range: [80, 105] }, context);
      assert.equal(second.pending, false);
      assert.equal(second.children.length, 2);
      const total = second.children.reduce((sum, c) => sum + c.mesh.volume, 0);
      assert.ok(Math.abs(total - o.mesh.volume) <= volumeTolerance(o.mesh.volume));
    }));

  test('the fast search cuts a 600 mm channel into bed-sized pieces; one it cannot cut fails after at most 8 backtracks', () =>
    withScope(wasm, (S) => {
      const context = along(600);
      const done = autoCutParts(S, analyseParts(S, meshOf(channel(S, 600)), context), context);
      assert.ok(done.parts.length >= 3 && done.parts.every((p) => p.fit.fits));
      // Without construction paths there is no candidate at all.
      const blind = { bed, pathWidth: 11.2, labelPaths: [] };
      assert.throws(
        () => autoCutParts(S, analyseParts(S, meshOf(channel(S, 600)), blind), blind),
        (error) => error.message.startsWith('Не вдалося автоматично порізати деталь 1.') && error.message.endsWith('Повернись до ручної порізки.'),
      );
      // Holes every 7 mm over the middle leave some cuts possible but no way to finish: the search
      // backtracks to ancestors' other options at most 8 times, then gives up.
      const hostile = { ...context, obstacles: Array.from({ length: 40 }, (_, i) => circle(170 + 7 * i, 5.6, 3)) };
      assert.throws(
        () => autoCutParts(S, analyseParts(S, meshOf(channel(S, 600)), hostile), hostile),
        (error) => error.backtracks === MAX_BACKTRACKS && error.message.endsWith('Повернись до ручної порізки.'),
      );
      // With joints, holes every 8 mm leave no position 1 mm clear of the joint: the refusal says so.
      const crowded = { ...context, jointAllowance: TAB_DEPTH, obstacles: Array.from({ length: 75 }, (_, i) => circle(4 + 8 * i, 5.6, 1)) };
      assert.throws(() => autoCutParts(S, analyseParts(S, meshOf(channel(S, 600)), crowded), crowded), { message: AUTO_TEXTS.failed('1', CANDIDATE_TEXTS.nearHole) });
    }));
});

describe('balanced search', () => {
  test('plans on the footprints first: fewer cuts than the fast search on a 1 m channel; a closed "O" in two cuts', () =>
    withScope(wasm, (S) => {
      const context = { ...along(1000), jointAllowance: TAB_DEPTH };
      const machine = jointMachining({ enabled: true, clearance: 0.1 }, 2);
      const fast = autoCutParts(S, analyseParts(S, meshOf(channel(S, 1000)), context), context, { machineJoints: machine });
      const stages = new Set();
      const balanced = balancedCutParts(S, analyseParts(S, meshOf(channel(S, 1000)), context), context, { machineJoints: machine, progress: (p) => stages.add(p.stage) });
      assert.equal(balanced.fallback, false);
      assert.ok(balanced.parts.every((p) => p.fit.fits));
      assert.ok(balanced.cuts.length < fast.cuts.length, `${balanced.cuts.length} < ${fast.cuts.length}`);
      assert.deepEqual([...stages], ['search', 'rebuild']);
      const ringContext = { bed: [110, 60], pathWidth: 11.2, labelPaths: [{ closed: true, points: [[5.6, 5.6], [94.4, 5.6], [94.4, 94.4], [5.6, 94.4]] }] };
      const o = balancedCutParts(S, analyseParts(S, meshOf(ring(S, 100)), ringContext), ringContext);
      assert.equal(o.cuts.length, 2);
      assert.deepEqual(o.parts.map((p) => p.id), ['1.1', '1.2']);
    }));

  // Channels without construction notes: no proposal from the trajectories, so the seed found on
  // the footprint is the incumbent, unless it needs more than 12 cuts.
  const plane = (c) => [...c.normal, Math.round(c.offset * 1000)];
  for (const { name, length, side, seeded, beaten } of [
    { name: 'a 1 m channel is seeded and the beam finds fewer cuts', length: 1000, side: 220, seeded: true, beaten: true },
    { name: 'a 600 mm channel on a 60 mm bed is cut by its seed when no plan has fewer cuts', length: 600, side: 60, seeded: true, beaten: false },
    { name: 'a 3 m channel has no seed within 12 cuts and is cut by the beam alone', length: 3000, side: 220, seeded: false },
  ])
    test(name, () =>
      withScope(wasm, (S) => {
        const context = { bed: [side, side], pathWidth: 11.2, labelPaths: [{ closed: false, points: [[0, 5.6], [length, 5.6]] }] };
        const [part] = analyseParts(S, meshOf(channel(S, length)), context);
        const seed = seedPlan(S, part, context);
        const balanced = balancedCutParts(S, [part], context);
        assert.equal(balanced.fallback, false);
        assert.ok(balanced.parts.every((p) => p.fit.fits));
        if (!seeded) {
          assert.equal(seed, null);
          // The fast search on the same footprint needs more than 12 cuts.
          assert.ok(autoCutParts(S, [part], context).cuts.length > SEED_DEPTH);
          return;
        }
        assert.ok(seed.length <= SEED_DEPTH);
        if (beaten) assert.ok(balanced.cuts.length < seed.length, `${balanced.cuts.length} < ${seed.length}`);
        else assert.deepEqual(balanced.cuts.map(plane), seed.map(plane));
      }));

  test('a part with no seed and no plan in the beam goes to the fast search, which names the part', () =>
    withScope(wasm, (S) => {
      const blind = { bed, pathWidth: 11.2, labelPaths: [] };
      const [part] = analyseParts(S, meshOf(channel(S, 600)), blind);
      assert.equal(seedPlan(S, part, blind), null);
      const stages = [];
      assert.throws(() => balancedCutParts(S, [part], blind, { progress: (p) => stages.push(p.stage) }), (error) => error.message.startsWith('Не вдалося автоматично порізати деталь 1.'));
      assert.ok(stages.includes('fallback'));
    }));
});

describe('joints and numbers', () => {
  test('the tab: 149 symmetric points of the drawn size, its digest; the socket grows by the clearance', () =>
    withScope(wasm, (S) => {
      assert.equal(TAB_OUTLINE.length, 149);
      const xs = TAB_OUTLINE.map((p) => p[0]);
      assert.equal(Math.max(...xs) - Math.min(...xs), TAB_WIDTH);
      assert.equal(Math.max(...TAB_OUTLINE.map((p) => p[1])), TAB_DEPTH);
      assert.ok(TAB_OUTLINE.every(([x, y]) => TAB_OUTLINE.some(([u, v]) => Math.abs(u + x) < 1e-12 && Math.abs(v - y) < 1e-12)));
      assert.equal(createHash('sha256').update(JSON.stringify(TAB_OUTLINE)).digest('hex'), TAB_DIGEST);
      const width = (section) => section.bounds().max[0] - section.bounds().min[0];
      const tab = socketOutline(S, 0);
      assert.ok(Math.abs(width(tab) - TAB_WIDTH) < 1e-6);
      assert.ok(Math.abs(width(socketOutline(S, 1)) - TAB_WIDTH - 2) < 5e-3, 'the miter of a drawn curve adds a few microns');
    }));

  test('a seam over a 0.15 mm floor is refused for joints and accepted without', () =>
    withScope(wasm, (S) => {
      const context = along(300);
      const [thin] = analyseParts(S, meshOf(channel(S, 300, { floor: 0.15 })), context);
      assert.throws(() => cutPart(S, thin, { normal: [1, 0], offset: 150 }, context, jointMachining({ enabled: true, clearance: 0.1 }, 0.15)), { message: JOINT_TEXTS.floor });
      assert.equal(cutPart(S, thin, { normal: [1, 0], offset: 150 }, context).children.length, 2);
    }));

  test('numbers follow the pair ids numerically; a number 10 is two digits 4.6 × scale wide; both pieces are engraved', () =>
    withScope(wasm, (S) => {
      const pair = (id, a, b) => [
        { id: a, connections: [{ id, role: 'male' }] },
        { id: b, connections: [{ id, role: 'female' }] },
      ];
      const numbers = numberJoints([...pair('1.10:1', 'x', 'y'), ...pair('1.1:1', 'p', 'q'), ...pair('1.2:1', 'r', 's')]);
      assert.deepEqual([...numbers], [['1.1:1', 1], ['1.2:1', 2], ['1.10:1', 3]]);
      assert.throws(() => numberJoints([{ id: 'a', connections: [{ id: '1:1', role: 'male' }] }]), { message: 'Порушено пару шип–паз. Повернись до схеми порізки.' });
      for (const height of [3, 6]) assert.ok(Math.abs(digitPolygons(10, height).width - 4.6 * (height / 3)) < 1e-12);
      assert.equal(digitPolygons(10, 6).polygons.length, 2 + 6);
      assert.throws(() => digitPolygons(10000, 6), { message: 'Забагато номерів стиків.' });

      const context = along(300);
      const [bar] = analyseParts(S, meshOf(channel(S, 300)), context);
      const { children } = cutPart(S, bar, { normal: [1, 0], offset: 150 }, context, jointMachining({ enabled: true, clearance: 0.1 }, 2));
      const made = numberJoints(children);
      for (const child of children) {
        const { labels, engravedVolume } = engraveJoints(S, solidFrom(S, child.mesh), child.connections, made);
        assert.equal(labels.length, 1);
        assert.equal(labels[0].height, 6);
        assert.ok(engravedVolume > 0);
      }
    }));
});
