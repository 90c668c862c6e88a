// Base projection, assembly drawing, A4 plan layout and the PDF writer, checked with qpdf and
// pdfinfo where the file is the point.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { before, describe, test } from 'node:test';

import { assemblyDrawing, assemblyPieces, seamMarkers } from '../neon_print/assembly_documents.mjs';
import { layoutAssemblyPaper, paperPageScene, PAPER_TEXTS } from '../neon_print/assembly_paper.mjs';
import { assemblyPDF } from '../neon_print/assembly_pdf.mjs';
import { baseProjection } from '../neon_print/base_projection.mjs';
import { cutPart } from '../neon_print/bed_cutting.mjs';
import { engraveJoints, numberJoints } from '../neon_print/joint_numbers.mjs';
import { jointMachining } from '../neon_print/joints.mjs';
import { analyseParts, meshOfSolid, solidFrom } from '../neon_print/print_parts.mjs';
import { channel, loadSolids, meshOf, withScope } from './neon_print_solids_harness.mjs';

let wasm;
before(async () => (wasm = await loadSolids()));

const letter = (id, x, width, height = 100) => ({ id, rings: [[[x, 0], [x + width, 0], [x + width, height], [x, height]]] });

describe('assembly documents', () => {
  test('a housing of three separate letters projects as three BASE_PART_ groups, y down from 0, 0', () =>
    withScope(wasm, (S) => {
      const { Manifold } = S.wasm;
      const three = S.own(Manifold.union([0, 40, 80].map((x) => channel(S, 30, { x }))));
      const projection = baseProjection(S, meshOf(three));
      assert.equal(projection.parts, 3);
      assert.deepEqual(projection.svg.match(/id="BASE_PART_\d+"/g), ['id="BASE_PART_1"', 'id="BASE_PART_2"', 'id="BASE_PART_3"']);
      assert.match(projection.svg, /<g id="BASE_PROJECTION" data-operation="cut">/);
      assert.ok(Math.abs(projection.width - 110) < 1e-4 && Math.abs(projection.area - 3 * 30 * 11.2) < 1e-3);
    }));

  test('the drawing of a joined cut: two parts, their engraved numbers read from above, one red seam dot', () =>
    withScope(wasm, (S) => {
      const context = { bed: [220, 220], pathWidth: 11.2, labelPaths: [] };
      const [bar] = analyseParts(S, meshOf(channel(S, 300)), context);
      const { children } = cutPart(S, bar, { normal: [1, 0], offset: 150 }, context, jointMachining({ enabled: true, clearance: 0.1 }, 2));
      const numbers = numberJoints(children);
      const engraved = children.map((child) => {
        const { solid } = engraveJoints(S, solidFrom(S, child.mesh), child.connections, numbers);
        return { ...child, mesh: meshOfSolid(S, solid) };
      });
      const pieces = assemblyPieces(S, engraved);
      const { projection, paper } = assemblyDrawing(pieces, seamMarkers(engraved, pieces, []));
      assert.equal(projection.parts, 2);
      assert.equal(projection.svg.match(/data-role="part"/g).length, 2);
      assert.equal(projection.svg.match(/data-role="joint-number" data-number="1"/g).length, 2);
      assert.equal(projection.svg.match(/data-role="cut-point" data-number="1"/g).length, 1);
      assert.equal(paper.items.length, 2);
    }));

  test('cuts without joints: a dot at the middle of each seam on the base outlines, numbered in cut order, its digits beside it', () =>
    withScope(wasm, (S) => {
      const context = { bed: [220, 220], pathWidth: 11.2, labelPaths: [] };
      const [bar] = analyseParts(S, meshOf(channel(S, 300)), context);
      const first = { normal: [1, 0], offset: 150 };
      const halves = cutPart(S, bar, first, context).children;
      const second = { normal: [-1, 0], offset: -75 };
      const quarters = cutPart(S, halves[0], second, context).children;
      const parts = [...quarters, halves[1]];
      const cuts = [{ part: bar.id, ...first, children: halves.map((c) => c.id) }, { part: halves[0].id, ...second, children: quarters.map((c) => c.id) }];
      const pieces = assemblyPieces(S, parts);
      const markers = seamMarkers(parts, pieces, cuts);
      assert.deepEqual(markers.map((m) => m.number), [1, 2]);
      for (const [marker, x] of [[markers[0], 150], [markers[1], 75]]) assert.ok(Math.hypot(marker.point[0] - x, marker.point[1] - 5.6) < 1e-6, JSON.stringify(marker));
      const { projection } = assemblyDrawing(pieces, markers);
      assert.equal(projection.svg.match(/data-role="cut-point"/g).length, 2);
      assert.deepEqual(projection.svg.match(/data-role="joint-number" data-number="\d+"/g), ['data-role="joint-number" data-number="1"', 'data-role="joint-number" data-number="2"']);
    }));

  test('A4 plan: short letters are never split; a letter wider than a page at 1:7 is split and clipped; over 100 pages is refused', () => {
    const short = layoutAssemblyPaper({ items: [letter('1.1', 0, 150), letter('1.2', 150, 150), letter('2', 320, 200), letter('3', 540, 200)], bed: [220, 220] });
    assert.equal(short.clipped, false);
    assert.ok(short.denominator >= 1 && short.denominator <= 7);
    const long = layoutAssemblyPaper({ items: [letter('1', 0, 3000)], bed: [220, 220] });
    assert.equal(long.clipped, true);
    assert.ok(long.pages.length >= 2);
    assert.equal(long.denominator, 7);
    assert.throws(() => layoutAssemblyPaper({ items: [letter('1', 0, 30000, 30000)], bed: [220, 220] }), { message: PAPER_TEXTS.tooManyPages });
    assert.throws(() => layoutAssemblyPaper({ items: [] }), { message: PAPER_TEXTS.badData });
  });

  test('the A4 PDF passes qpdf with A4 page boxes and renders', () => {
    const plan = layoutAssemblyPaper({ items: [letter('1.1', 0, 150), letter('1.2', 150, 150)], markers: [{ number: 1, point: [150, 50] }], bed: [220, 220] });
    const pdf = assemblyPDF(plan.pages.map((_, i) => paperPageScene(plan, i)));
    const folder = mkdtempSync(path.join(tmpdir(), 'brennholt-a4-'));
    try {
      const file = path.join(folder, 'brennholt-neon-assembly-a4.pdf');
      writeFileSync(file, pdf);
      execFileSync('qpdf', ['--check', file]);
      const info = execFileSync('pdfinfo', [file], { encoding: 'utf8' });
      assert.match(info, /Page size:\s+(841\.89 x 595\.276|595\.276 x 841\.89) pts \(A4\)/);
      execFileSync('pdftoppm', ['-r', '20', '-png', file, path.join(folder, 'page')]);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  });
});
