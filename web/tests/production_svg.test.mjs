// The production output: the flat export of placed groups from the source archive with its
// audit, and the structured production SVG (sheets, GROOVE and CUT groups, compound parts in
// cutting order, the side-by-side form).
import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';

import { SVG_SCRIPTS, loadPage } from './page_harness.mjs';

const SCRIPTS = [
  ...SVG_SCRIPTS,
  'exchange/placement_geometry.js',
  'exchange/placed_groups.js',
  'nesting/source_archive.js',
  'nesting/part_topology.js',
  'nesting/original_export.js',
  'exchange/flat_export.js',
  'exchange/production_svg.js',
];
const SVG = 'http://www.w3.org/2000/svg';
const IDENTITY = 'matrix(1.0000000000000 0.0000000000000 0.0000000000000 1.0000000000000 0.0000000000000 0.0000000000000)';

async function openPage() {
  const page = await loadPage(SCRIPTS, {
    before(window) {
      window.BH_SVG_NS = SVG; // the source input's constant
    },
  });
  page.logs = [];
  page.window.__bhDebugLog = (kind, text) => page.logs.push(`${kind} ${text}`);
  return page;
}

// A flat export: leaves [tag attributes, part, operation, sheet, transform].
function flat(window, leaves) {
  const body = leaves
    .map(([shape, part, operation = 'cut', sheet = 1, transform = '']) => {
      const placed = transform ? ` transform="${transform}"` : '';
      return `<${shape} data-brennholt-physical-part="${part}" data-brennholt-operation="${operation}" data-brennholt-sheet="${sheet}"${placed}/>`;
    })
    .join('');
  return window.BrennholtSvg.parse(`<svg xmlns="${SVG}" viewBox="0 0 100 100">${body}</svg>`).documentElement;
}

const square = (x, y, side = 10) => `path d="M${x} ${y} L${x + side} ${y} L${x + side} ${y + side} L${x} ${y + side} Z"`;

describe('production SVG', () => {
  let page;
  afterEach(() => page?.close());

  test('one compound path per part operation: a shared placement stays as matrix text, different ones are applied', async () => {
    page = await openPage();
    const { window } = page;
    const input = flat(window, [
      [square(0, 0), 0, 'cut', 1, 'translate(0 0)'],
      [square(2, 2, 2), 0, 'cut', 1, 'matrix(1 0 0 1 0 0)'],
      [square(50, 0), 1, 'cut', 1, 'translate(5 0)'],
      [square(50, 20), 1, 'cut', 1, 'translate(0 5)'],
      ['polygon points="0 0 4"', 2, 'groove'],
    ]);
    const built = window.bhBuildStructuredProductionSvg(input, { widthMm: 100, heightMm: 50 }, { orderMode: 'rows' });
    const shared = built.svg.querySelector('[id$="-cut-part-0001"]');
    assert.equal(shared.getAttribute('transform'), IDENTITY);
    assert.equal(shared.getAttribute('d'), 'M0 0 L10 0 L10 10 L0 10 Z M2 2 L4 2 L4 4 L2 4 Z');
    assert.equal(shared.getAttribute('fill-rule'), 'evenodd');
    assert.equal(shared.getAttribute('data-brennholt-subpath-count'), '2');
    const moved = built.svg.querySelector('[id$="-cut-part-0002"]');
    assert.equal(moved.hasAttribute('transform'), false);
    assert.match(moved.getAttribute('d'), /^M 55 0 L 65 0 .* M 50 25 /);
    // Two numbers are no polygon: its part is kept as a fallback group of leaf clones.
    const fallback = built.svg.querySelector('[id$="-groove-part-0003"]');
    assert.equal(fallback.localName, 'g');
    assert.equal(fallback.getAttribute('data-brennholt-role'), 'groove-part-fallback');
    assert.equal(fallback.children.length, 1);
    assert.deepEqual([built.compounds, built.fallbacks, built.sheetCount], [2, 1, 1]);
    assert.equal(built.svg.querySelectorAll('[data-brennholt-operation]').length, 0);
    assert.equal(built.svg.getAttribute('data-brennholt-compound-count'), '2');
    assert.match(page.logs.at(-1), /^warn STRUCTURED OUTPUT · 1 physical operation object\(s\)/);
  });

  test('three 1000 mm sheets side by side: the root is 6020 mm wide and every groove object moves 3020 to the right', async () => {
    page = await openPage();
    const { window, document } = page;
    document.getElementById('sheetW').value = '1000';
    const input = flat(window, [
      [square(0, 0), 0, 'cut', 1],
      [square(20, 0), 0, 'groove', 1],
      [square(1040, 0), 1, 'groove', 2, 'translate(1 2)'],
      [square(2040, 0), 2, 'cut', 3],
    ]);
    const built = window.bhBuildStructuredProductionSvg(input, { widthMm: 3000, heightMm: 1500, frameCount: 3 }, { splitOperations: true, orderMode: 'columns' });
    assert.equal(built.svg.getAttribute('width'), '6020mm');
    assert.equal(built.svg.getAttribute('viewBox'), '0 0 6020 1500');
    assert.equal(built.svg.getAttribute('data-brennholt-output-mode'), 'structured-cut-groove-side-by-side');
    assert.equal(built.sheetCount, 3);
    const grooves = [...built.svg.querySelectorAll('[data-brennholt-role="groove-part"]')];
    assert.equal(grooves.length, 2);
    for (const groove of grooves) assert.match(groove.getAttribute('transform'), /^translate\(3020 0\) matrix\(/);
    const sheet = built.svg.querySelector('#brennholt-sheet-002');
    assert.deepEqual([...sheet.children].map((child) => child.getAttribute('data-brennholt-role')), ['cut-panel', 'groove-panel']);
    // The sheet outlines stand where the sheet lies, the groove panel's a panel shift further.
    const outlines = [...sheet.querySelectorAll('[data-brennholt-role="sheet-outline"]')].map((outline) => outline.getAttribute('x'));
    assert.deepEqual(outlines, ['1000', '4020']);
  });

  test('every frame gets its sheet group; an empty one holds its outline and two empty operation groups', async () => {
    page = await openPage();
    const { window, document } = page;
    document.getElementById('sheetW').value = '200';
    const built = window.bhBuildStructuredProductionSvg(flat(window, [[square(0, 0), 0, 'cut', 2]]), { widthMm: 600, heightMm: 100, frameCount: 3 }, { orderMode: 'nearest' });
    const sheets = [...built.svg.querySelectorAll('[data-brennholt-role="sheet-group"]')];
    assert.deepEqual(sheets.map((sheet) => sheet.id), ['brennholt-sheet-001', 'brennholt-sheet-002', 'brennholt-sheet-003']);
    assert.deepEqual([...sheets[0].children].map((child) => child.id), ['brennholt-sheet-001-outline', 'brennholt-sheet-001-groove', 'brennholt-sheet-001-cut']);
    assert.equal(sheets[0].querySelector('#brennholt-sheet-001-cut').children.length, 0);
    assert.equal(sheets[2].querySelector('rect').getAttribute('x'), '400');
    assert.equal(sheets[1].querySelector('#brennholt-sheet-002-cut').firstElementChild.id, 'brennholt-0001-cut-part-0001');
  });

  test('cutting orders: column bands, row bands and nearest travel with its tie-break', async () => {
    page = await openPage();
    const { window, document } = page;
    document.getElementById('margin').value = '0';
    const orderOf = (leaves, mode) => {
      const grouped = new Map();
      for (const leaf of flat(window, leaves).children) {
        const key = `1|${leaf.getAttribute('data-brennholt-physical-part')}|cut`;
        grouped.set(key, [...(grouped.get(key) ?? []), leaf]);
      }
      return [...window.bhOrderStructuredParts(grouped, 1, mode)];
    };
    // The seed, a wide bar from x = 0, and a square far to its right both reach the seed's centre
    // line (x = 50): one column, cut top to bottom.
    const columns = [[`path d="M0 50 L100 50 L100 60 L0 60 Z"`, 0], [square(49.5, 0), 1], [square(120, 30), 2], [square(120, 0), 3]];
    assert.deepEqual(orderOf(columns, 'columns'), [1, 0, 3, 2]);
    assert.deepEqual(orderOf([[square(30, 0), 0], [square(0, 1), 1], [square(0, 40), 2]], 'rows'), [1, 0, 2]);
    // From (0, 0): parts 2 and 1 lie at the same distance; the smaller source wins, then the part.
    assert.deepEqual(orderOf([[square(50, 50), 0], [square(20, 0), 2], [square(0, 20), 1]], 'nearest'), [1, 2, 0]);
  });

  test('post-process hooks see each sheet; a failing hook ends the build', async () => {
    page = await openPage();
    const { window } = page;
    const seen = [];
    const hook = (context) => seen.push([context.sheetNo, context.cutGroup.id, context.cutGroup.firstElementChild.getAttribute('data-brennholt-operation')]);
    window.BrennholtPostprocess.register(hook);
    window.BrennholtPostprocess.register(hook);
    window.BrennholtPostprocess.register('not a function');
    assert.equal(window.BrennholtPostprocess.count, 1);
    const built = window.bhBuildStructuredProductionSvg(flat(window, [[square(0, 0), 0]]), { widthMm: 100, heightMm: 100 }, {});
    assert.deepEqual(seen, [[1, 'brennholt-sheet-001-cut', 'cut']]);
    assert.equal(built.svg.getAttribute('data-brennholt-postprocess-hooks'), '1');
    window.BrennholtPostprocess.register(() => {
      throw new Error('hook broke');
    });
    page.window.console.error = () => {};
    assert.throws(() => window.bhBuildStructuredProductionSvg(flat(window, [[square(0, 0), 0]]), null, {}), /hook broke/);
    window.BrennholtPostprocess.clear();
    assert.equal(window.BrennholtPostprocess.count, 0);
    assert.throws(() => window.bhBuildStructuredProductionSvg(null, null, {}), /^Error: Structured output: audited SVG missing\.$/);
  });

  test('the flat export rebuilds placed parts from the archive and counts every deviation', async () => {
    page = await openPage();
    const { window } = page;
    window.eval(`sourceArchive = __velmoraBuildSourceArchive('<svg xmlns="${SVG}" viewBox="0 0 100 100" fill="none"><path d="M0 0 L5 0 L5 5 Z"/><rect x="10" width="4" height="4"/></svg>')`);
    window.eval('sourceArchive.mappingReady = true');
    const result = (groups) =>
      window.BrennholtSvg.parse(
        `<svg xmlns="${SVG}">${groups.map(([index, x]) => `<g data-tivver-item="${index}" data-velmora-direct-source-index="${index}" data-velmora-part-transform="" data-velmora-x-mm="${x}" transform="translate(${x} 0)"/>`).join('')}</svg>`,
      ).documentElement;

    const good = window.__velmoraBuildOriginalExportSvg(result([[0, 30], [1, 60]]), 'rows', { widthMm: 100, heightMm: 100 });
    assert.equal(good.check.ok, true);
    const exported = window.BrennholtSvg.parse(good.svg).documentElement;
    assert.equal(exported.getAttribute('fill'), 'none');
    assert.equal(exported.children[0].getAttribute('transform'), 'matrix(1.0000000000000 0.0000000000000 0.0000000000000 1.0000000000000 30.000000000000 0.0000000000000)');
    assert.equal(exported.children[0].getAttribute('d'), 'M0 0 L5 0 L5 5 Z');

    const twice = window.__velmoraBuildOriginalExportSvg(result([[0, 30], [0, 60]]), 'rows', {});
    assert.deepEqual([twice.check.duplicates, twice.check.missing, twice.check.ok], [1, 1, false]);

    window.eval("sourceArchive.items[1].node.setAttribute('height', '5')");
    const changed = window.__velmoraBuildOriginalExportSvg(result([[0, 30], [1, 60]]), 'rows', {});
    assert.equal(changed.check.ok, false);
    assert.ok(changed.check.hashMismatch >= 1);

    window.eval('sourceArchive.mappingReady = false; sourceArchive.parserRootCount = 3');
    assert.throws(() => window.__velmoraBuildOriginalExportSvg(result([]), 'rows', {}), /^Error: SOURCE mapping verification failed: 2 original vs 3 parser roots$/);
  });
});
