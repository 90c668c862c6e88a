import assert from 'node:assert/strict';
import { afterEach, describe, test } from 'node:test';

import { loadPage } from './page_harness.mjs';

const svg = (body) => `<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="50mm" viewBox="0 0 100 50">${body}</svg>`;
const path = (role) => `<path${role ? ` data-role="${role}"` : ''} d="M0 0 H10 V10 Z"/>`;
const base = (paths) => ({ svg: svg(Array.from({ length: paths }, (_, i) => `<g id="BASE_PART_${i + 1}">${path()}</g>`).join('')), width: 100, height: 50, parts: 2 });
// Two parts, one joint number on the first, one cut point.
const ASSEMBLY = svg(`<g id="NEON_ASSEMBLY"><g>${path('part')}${path('joint-number')}</g><g>${path('part')}</g>${path('cut-point')}</g>`);
const assembly = (fields = {}) => ({ svg: ASSEMBLY, width: 100, height: 50, parts: 2, kind: 'assembly', labels: 1, markers: 1, ...fields });

// The projection output of the host with its surroundings in stand-ins: the saves it sends, the
// frame it asks about and the input the print page has selected.
async function projectionPage() {
  const saves = [];
  const state = { shown: true, selected: { id: 'src-1', hash: 'a' }, version: 'R2000' };
  const page = await loadPage(['exchange/safe_svg.js', 'neon_print/workbench_projection.js'], {
    before: (w) => {
      Object.assign(w, {
        bhPreparedOutputBusy: false,
        bhLanguage: 'uk',
        bhAnySolverBusy: () => false,
        bhPrintingFrameShown: () => state.shown,
        bhInvokeNative: async (name, args) => (saves.push([name, args.request.suggestedName]), { saved: true }),
        BrennholtDxf: { version: async () => state.version },
        BrennholtAPI: { printing: { selected: () => state.selected } },
      });
    },
  });
  // Without a third argument the output is asked with a freshness callback that answers true.
  const failure = (data, destination = 'svg', ...isCurrent) =>
    page.window.bhPrintOutputProjection(data, destination, ...(isCurrent.length > 0 ? isCurrent : [() => true])).then(
      () => null,
      (error) => [error.name, error.message],
    );
  return { ...page, saves, state, failure };
}

describe('base projection output of the 3-D print page', () => {
  let page;
  afterEach(() => page?.close());

  test('the data and its contours are checked as their counts say', async () => {
    page = await projectionPage();
    const contours = ['Error', 'Invalid base projection contours'];
    const cases = [
      [base(2), null],
      [{ ...base(2), parts: 0 }, ['Error', 'Invalid base projection']],
      [{ ...base(2), width: Number.NaN }, ['Error', 'Invalid base projection']],
      [base(3), contours],
      [{ ...base(2), svg: base(2).svg.replace('</svg>', '<text>1</text></svg>') }, contours],
      [{ ...base(2), svg: 'not svg' }, contours],
      [assembly(), null],
      [assembly({ labels: [{ number: 1 }] }), contours],
      [assembly({ labels: 0 }), contours],
      [assembly({ markers: undefined }), contours],
      [assembly({ labels: 2001 }), contours],
      [assembly({ svg: ASSEMBLY.replace('<g id="NEON_ASSEMBLY">', '<g id="NEON_ASSEMBLY"><g>').replace('</svg>', '</g></svg>') }), contours],
    ];
    for (const [data, expected] of cases) assert.deepEqual(await page.failure(data), expected, JSON.stringify(data).slice(0, 160));
    assert.deepEqual(page.saves, [
      ['save_svg', 'Brennholt-neon-base-mm.svg'],
      ['save_svg', 'Brennholt-neon-assembly-mm.svg'],
    ]);
  });

  test('an output whose input or model changed, or that cannot tell, is aborted in the page language', async () => {
    page = await projectionPage();
    const changed = ['AbortError', 'Ввід або модель змінилися.'];
    assert.deepEqual(await page.failure(base(2), 'svg', undefined), changed);
    assert.deepEqual(await page.failure(base(2), 'svg', () => false), changed);
    page.state.shown = false;
    assert.deepEqual(await page.failure(base(2), 'svg'), changed);
    page.state.shown = true;
    // Another input selected while the DXF version is asked.
    page.window.BrennholtDxf.version = async () => ((page.state.selected = { id: 'src-2', hash: 'b' }), 'R2000');
    assert.deepEqual(await page.failure(base(2), 'dxf'), changed);
    page.window.bhLanguage = 'en';
    assert.deepEqual(await page.failure(base(2), 'svg', null), ['AbortError', 'The input or model changed.']);
    assert.deepEqual(page.saves, []);
    assert.equal(page.window.bhPreparedOutputBusy, false);
  });
});
