// Physical parts of a loaded composite, the original export rebuilt from the archived source
// contours, and the nesting report measured on them.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { loadComposite, source, sourcesWindow, svgDoc } from './workbench_sources_page.mjs';

const plain = (value) => JSON.parse(JSON.stringify(value));

function built(svg, fields = {}) {
  const window = sourcesWindow();
  loadComposite(window, [source('s', svg, fields)]);
  const workspace = window.bhBuildPhysicalPartWorkspace();
  return { window, workspace, items: window.sourceArchive.items, parts: window.sourceArchive.physicalParts };
}

// A placed result drawing with one group per physical part, moved by (dx, dy) millimetres.
function resultDrawing(window, placements) {
  const groups = placements
    .map(([part, dx, dy, sheet = 1], i) => `<g data-tivver-item="${i}" data-velmora-direct-source-index="${part}" data-velmora-part-transform="" data-velmora-sheet="${sheet}" data-velmora-x-mm="${dx}" data-velmora-y-mm="${dy}" transform="translate(${dx} ${dy})"/>`)
    .join('');
  return new window.DOMParser().parseFromString(svgDoc(groups, 'viewBox="0 0 3000 1525"'), 'image/svg+xml');
}

describe('physical part builder', () => {
  test('GROOVE mode: depths 0 to 3 are cut, groove, groove, hole; only outer and hole bound material', () => {
    const drawing = svgDoc(
      '<rect x="0" y="0" width="100" height="100"/><rect x="1" y="1" width="98" height="98"/>' +
        '<rect x="30" y="30" width="40" height="40"/><rect x="35" y="35" width="30" height="30"/>',
    );
    const { items, parts, workspace } = built(drawing, { grooveMode: true });
    assert.deepEqual(plain(items.map((item) => [item.brennholtOperation, item.brennholtMaterialSign])), [['cut', 1], ['groove', 0], ['groove', 0], ['cut', -1]]);
    assert.equal(parts.length, 1);
    assert.equal(workspace.holes, 1);
    const group = workspace.workspace.querySelector('g');
    assert.equal(group.querySelectorAll('[data-velmora-solid="1"]').length, 1);
    assert.equal(group.querySelectorAll('[data-velmora-hole="1"]').length, 1);
  });

  test('an open engraving line inside a part joins it as groove; one across two parts stays unowned', () => {
    const parts = '<rect x="0" y="0" width="40" height="40"/><rect x="60" y="0" width="40" height="40"/>';
    const owned = built(svgDoc(`${parts}<line x1="5" y1="20" x2="35" y2="20"/>`), { grooveMode: true });
    assert.equal(owned.items[2].brennholtOperation, 'groove');
    assert.equal(owned.items[2].brennholtPhysicalPart, owned.items[0].brennholtPhysicalPart);
    assert.equal(owned.window.sourceArchive.mappingReady, true);
    const across = built(svgDoc(`${parts}<line x1="20" y1="20" x2="80" y2="20"/>`), { grooveMode: true });
    assert.equal(across.items[2].brennholtPhysicalPart, undefined);
    assert.equal(across.window.sourceArchive.mappingReady, false);
  });

  test('a compound letter keeps its counters as holes; separate islands are separate parts', () => {
    const { parts, workspace } = built(svgDoc('<path d="M0 0 H30 V40 H0 Z M5 5 H25 V15 H5 Z M5 20 H25 V35 H5 Z"/><path d="M40 0 H45 V5 H40 Z M40 10 H45 V40 H40 Z"/>'));
    assert.equal(parts.length, 3);
    assert.equal(workspace.holes, 2);
  });

  test('two parts of one placement group become one part behind a bounding rectangle', () => {
    const drawing = svgDoc('<g id="pair"><rect x="0" y="0" width="10" height="10"/><rect x="20" y="0" width="10" height="30"/></g><rect x="50" y="0" width="5" height="5"/>');
    const { parts, items, workspace } = built(drawing, { respectGrouping: true });
    assert.equal(parts.length, 2);
    assert.equal(parts[0].groupedParts, 2);
    assert.deepEqual(plain(items.map((item) => [item.brennholtPhysicalPart, item.brennholtProductionPart])), [[0, 0], [0, 1], [1, 2]]);
    const proxy = workspace.workspace.querySelector('[data-brennholt-group-proxy="bounding-rectangle"] rect');
    assert.deepEqual(['x', 'y', 'width', 'height'].map((name) => Number(proxy.getAttribute(name))), [0, 0, 30, 30]);
  });
});

// Contours the part tree cannot hold at the tolerance of 0.05 mm: a triangle of 0.04 mm sides
// (0.0008 mm²), a circle of radius 0.01 mm, a closed line of no area. Each goes with the part
// whose material it lies on or touches, or is left out; nothing stays without a part.
describe('contours the part tree drops', () => {
  const letter = '<path d="M0 0 H40 V40 H0 Z"/><path d="M10 10 V30 H30 V10 Z"/>'; // a square with a counter
  const speckAt = (x, y) => `<path d="M${x} ${y} l0.04 0 l0 0.04 z"/>`;
  const rows = [
    ['a speck across the outer outline', speckAt(39.98, 20), 0],
    ['a speck on the material', speckAt(5, 5), 0],
    ['a speck in the counter, at its edge', speckAt(10.01, 20), 0],
    ['a closed line of no area on the material', '<path d="M2 2 L8 2 Z"/>', 0],
    ['a speck in the middle of the counter', speckAt(20, 20), null],
    ['a speck beside the part', speckAt(45, 20), null],
  ];
  for (const [name, speck, part] of rows) {
    test(`${name}: ${part === null ? 'left out' : 'goes with the part'}`, () => {
      const { window, items, parts } = built(svgDoc(letter + speck));
      const archive = window.sourceArchive;
      assert.equal(parts.length, 1);
      assert.equal(archive.mappingReady, true, JSON.stringify(archive.mappingCheck));
      assert.deepEqual(plain(archive.mappingCheck.missingIndices), []);
      if (part === null) {
        assert.equal(items[2].brennholtPhysicalPart, undefined);
        assert.deepEqual(plain(archive.leftOutContours.map((entry) => entry.index)), [2]);
        assert.deepEqual(plain(parts[0].sourceIndices), [0, 1]);
      } else {
        assert.deepEqual(plain([items[2].brennholtPhysicalPart, items[2].brennholtOperation, items[2].brennholtMaterialSign]), [0, 'cut', 0]);
        assert.deepEqual(plain(parts[0].sourceIndices), [0, 1, 2]);
        assert.deepEqual(plain(archive.leftOutContours), []);
      }
    });
  }

  test('in GROOVE mode a circle of radius 0.01 mm on the outline goes with its part', () => {
    const { window, items } = built(svgDoc(`${letter}<circle cx="40" cy="25" r="0.01"/>`), { grooveMode: true });
    assert.equal(window.sourceArchive.mappingReady, true);
    assert.deepEqual(plain([items[2].brennholtPhysicalPart, items[2].brennholtMaterialSign]), [0, 0]);
  });

  test('an outline that crosses itself and two outlines that cross each other stay in their parts', () => {
    const drawing = svgDoc('<path d="M0 0 H40 V40 H0 Z"/><path d="M5 5 L15 15 L15 5 L5 15 Z"/><path d="M50 0 H70 V20 H50 Z"/><path d="M60 10 H80 V30 H60 Z"/>');
    const { window, items } = built(drawing);
    assert.equal(window.sourceArchive.mappingReady, true);
    assert.ok(items.every((item) => Number.isInteger(item.brennholtPhysicalPart)));
  });

  test('the import names a contour left out, in both languages, in the source line and the geometry panel', () => {
    const window = sourcesWindow();
    window.document.body.insertAdjacentHTML('beforeend', '<div id="bhSourceList"></div><div id="brennholtSourceGeometryAlert" hidden></div>');
    loadComposite(window, [source('s', svgDoc(letter + speckAt(20, 20) + speckAt(45, 20)))]);
    window.bhBuildPhysicalPartWorkspace();
    const shown = (language) => {
      window.bhLanguage = language;
      window.bhRenderSources();
      const panel = window.document.getElementById('brennholtSourceGeometryAlert');
      return { line: window.document.querySelector('.bh-source-meta').textContent, panel: panel.hidden ? '' : panel.textContent, kind: panel.className };
    };
    const en = shown('en');
    assert.match(en.line, / · LEFT OUT: 2$/);
    assert.equal(en.panel, 'CONTOURS LEFT OUT · 2 contours on no part, with no area at the curve tolerance of 0.05 mm (area <0.001, <0.001 mm²): neither nested nor exported.');
    assert.equal(en.kind, 'warn');
    const uk = shown('uk');
    assert.match(uk.line, / · ПОЗА ДЕТАЛЯМИ: 2$/);
    assert.match(uk.panel, /^КОНТУРИ ПОЗА ДЕТАЛЯМИ · 2 контури поза деталями, без площі при точності кривих 0.05 мм/);
  });
});

describe('original export', () => {
  test('a placed part is exported as its source geometry, moved, with a matching hash', () => {
    const { window, items } = built(svgDoc('<path d="M0 0 H100 V50 H0 Z" fill="#123456"/><circle cx="50" cy="25" r="10"/>', 'width="100mm" height="50mm" viewBox="0 0 1000 500"'));
    const { svg, check } = window.__velmoraBuildOriginalExportSvg(resultDrawing(window, [[0, 200, 300]]), 'original', { widthMm: 3000, heightMm: 1525 });
    assert.equal(check.ok, true, JSON.stringify(check));
    assert.deepEqual([check.unique, check.missing, check.duplicates, check.hashMismatch], [2, 0, 0, 0]);
    const exported = [...new window.DOMParser().parseFromString(svg, 'image/svg+xml').documentElement.children].filter((element) => element.localName !== 'defs');
    exported.forEach((clone, i) => {
      assert.equal(clone.getAttribute('data-brennholt-operation'), 'cut');
      assert.equal(clone.getAttribute('data-brennholt-export-x-mm'), '200');
      // Without the routing labels added after the audit, the clone hashes as the source did.
      const geometry = clone.cloneNode(true);
      for (const name of window.BrennholtSvgMetadata.EXPORT_ROUTING) geometry.removeAttribute(name);
      assert.equal(window.__velmoraSourceHashIgnoringPlacementTransform(geometry), items[i].hash);
    });
    assert.equal(exported[0].getAttribute('d'), 'M0 0 H100 V50 H0 Z');
    assert.equal(exported[0].getAttribute('fill'), '#123456');
    const moved = window.__velmoraSvgTransformMatrix(exported[0].getAttribute('transform'));
    assert.deepEqual({ ...window.bhTransformPoint(moved, 1000, 500) }, { x: 300, y: 350 });
  });

  test('a speck goes out with its part; a contour left out is not expected', () => {
    const drawing = svgDoc('<path d="M0 0 H40 V40 H0 Z"/><path d="M39.98 20 l0.04 0 l0 0.04 z"/><path d="M60 20 l0.04 0 l0 0.04 z"/>');
    const { window } = built(drawing);
    const { svg, check } = window.__velmoraBuildOriginalExportSvg(resultDrawing(window, [[0, 200, 300]]), 'original', {});
    assert.equal(check.ok, true, JSON.stringify(check));
    assert.deepEqual([check.expected, check.unique, check.missing, check.leftOut], [2, 2, 0, 1]);
    const exported = [...new window.DOMParser().parseFromString(svg, 'image/svg+xml').documentElement.children].filter((element) => element.localName === 'path');
    assert.deepEqual(exported.map((element) => element.getAttribute('d')), ['M0 0 H40 V40 H0 Z', 'M39.98 20 l0.04 0 l0 0.04 z']);
    assert.deepEqual(exported.map((element) => element.getAttribute('data-brennholt-physical-part')), ['0', '0']);
    assert.equal(exported[1].getAttribute('transform'), exported[0].getAttribute('transform'));
  });

  test('the same part placed twice fails the check and gets no routing labels', () => {
    const { window } = built(svgDoc('<rect width="10" height="10"/>'));
    const { svg, check } = window.__velmoraBuildOriginalExportSvg(resultDrawing(window, [[0, 0, 0], [0, 50, 0]]), 'original', {});
    assert.equal(check.ok, false);
    assert.equal(check.duplicates, 1);
    assert.doesNotMatch(svg, /data-brennholt-operation/);
  });

  test('a changed contour counts as a hash mismatch; ranks follow (sheet, part) order', () => {
    const { window } = built(svgDoc('<rect width="10" height="10"/><rect x="20" width="10" height="10"/>'));
    const drawing = resultDrawing(window, [[0, 0, 0, 1], [1, 30, 0, 2]]);
    const first = window.__velmoraBuildOriginalExportSvg(drawing, 'original', {});
    assert.deepEqual([...first.svg.matchAll(/data-brennholt-export-rank="(\d)"/g)].map((m) => m[1]), ['0', '1']);
    window.sourceArchive.items[1].node.setAttribute('width', '11');
    assert.equal(window.__velmoraBuildOriginalExportSvg(drawing, 'original', {}).check.hashMismatch, 1);
  });

  test('CorelDRAW transport labels are not geometry', () => {
    const window = sourcesWindow();
    window.bhInstallTransportAwareSourceHash();
    const a = new window.DOMParser().parseFromString(svgDoc('<rect width="4" height="4" data-velmora-corel-id="7" data-brennholt-source-order="1"/>'), 'image/svg+xml').documentElement.firstChild;
    const b = a.cloneNode(true);
    b.setAttribute('data-velmora-corel-id', '9');
    b.setAttribute('data-brennholt-source-order', '5');
    assert.equal(window.__velmoraSourceHashIgnoringPlacementTransform(a), window.__velmoraSourceHashIgnoringPlacementTransform(b));
    b.setAttribute('width', '5');
    assert.notEqual(window.__velmoraSourceHashIgnoringPlacementTransform(a), window.__velmoraSourceHashIgnoringPlacementTransform(b));
  });

  test('panel frames: 5000 mm of sheets 2050 wide give frames of 2050, 2050 and 900 mm', () => {
    const window = sourcesWindow();
    const group = window.document.createElementNS('http://www.w3.org/2000/svg', 'g');
    window.bhAppendPanelFrames(group, { layoutType: 'multi-sheet', widthMm: 5000, heightMm: 1525 });
    assert.deepEqual([...group.children].map((rect) => [rect.getAttribute('x'), rect.getAttribute('width')]), [['0', '2050'], ['2050', '2050'], ['4100', '900']]);
  });
});

describe('nesting report', () => {
  test('a rounded rectangle counts its rounded corners exactly; GROOVE adds length only', () => {
    const drawing = svgDoc('<rect x="0" y="0" width="100" height="60" rx="10"/><rect x="10" y="10" width="80" height="40" fill="none"/>');
    const { window } = built(drawing, { grooveMode: true });
    const report = window.bhBuildNestingReport({ preview: resultDrawing(window, [[0, 0, 0]]) });
    const exactArea = 100 * 60 - (4 - Math.PI) * 100;
    assert.ok(Math.abs(report.areaMm2 - exactArea) < 1e-6, String(report.areaMm2));
    assert.ok(Math.abs(report.cutMm - (2 * 80 + 2 * 40 + 2 * Math.PI * 10)) < 1e-3, String(report.cutMm));
    assert.ok(Math.abs(report.grooveMm - 240) < 1e-6);
  });

  test('a part placed twice or a contour of two subpaths gives no report', () => {
    const { window } = built(svgDoc('<rect width="10" height="10"/>'));
    assert.throws(() => window.bhBuildNestingReport({ preview: resultDrawing(window, [[0, 0, 0], [0, 20, 0]]) }), /Duplicate part in nesting report/);
    assert.throws(() => window.bhReportPathArea('M0 0 H1 V1 Z M2 2 H3 V3 Z'), /Unclassified report contour/);
  });

  test('three sheets: bounds come from the last sheet, relative to its frame', () => {
    const { window } = built(svgDoc('<rect width="10" height="10"/><rect x="20" width="10" height="10"/><rect x="40" width="10" height="10"/>'));
    const report = window.bhBuildNestingReport({ preview: resultDrawing(window, [[0, 0, 0, 1], [1, 2050 - 20, 0, 2], [2, 4100 - 35, 7, 3]]) });
    assert.equal(report.sheetCount, 3);
    assert.deepEqual({ ...report.bounds }, { minX: 5, minY: 7, maxX: 15, maxY: 17 });
  });
});
