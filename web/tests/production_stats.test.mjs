// Production statistics of a composite input and their display forms.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { loadComposite, source, sourcesWindow, svgDoc } from './workbench_sources_page.mjs';

function stats(sources) {
  const window = sourcesWindow();
  window.bh0316InstallProductionStats();
  loadComposite(window, sources);
  return { window, record: window.__velmoraComputeSourceNetArea(window.sourceText) };
}

const plate = svgDoc('<path d="M0 0 H100 V50 H0 Z M40 15 h20 v20 h-20 z"/>', 'width="100mm" height="50mm" viewBox="0 0 100 50"');

describe('production statistics', () => {
  test('a 100 × 50 mm plate with a 20 × 20 hole: 0.0046 m², 380 mm of CUT, 14 cm³ and 0.016 kg of acrylic', () => {
    const { window, record } = stats([source('p', plate)]);
    assert.deepEqual([record.parts, record.holes, record.totalMm2, record.cutLengthMm, record.grooveLengthMm], [1, 1, 4600, 380, 0]);
    assert.equal(record.brennholtProductionStats, true);
    window.sourceAreaInfo = record;
    const stat = (id, tag = 'b') => `<div class="stat"><span></span><${tag} id="${id}"></${tag}></div>`;
    window.document.getElementById('objects').remove();
    window.document.body.insertAdjacentHTML('beforeend', ['objects', 'netArea', 'solidVolume', 'solidMass'].map((id) => stat(id)).join('') + stat('curveLength', 'div'));
    window.bh0316RenderProductionStats(record);
    const text = (id) => window.document.getElementById(id).textContent;
    window.bhLanguage = 'en';
    window.bh0316RenderProductionStats(record);
    assert.deepEqual([text('netArea'), text('solidVolume'), text('solidMass')], ['0.0046 m²', '14 cm³ (0.014 L)', '0.016 kg']);
    assert.match(text('curveLength'), /^CUT: 380 mm \(0\.38 m\)GROOVE: 0 mm \(0\.00 m\)TOTAL: 380 mm \(0\.38 m\)$/);
    assert.equal(text('objects'), '1 / 1');
  });

  test('a closed groove band inside the cut contour adds GROOVE length, not area; the hole inside subtracts', () => {
    const drawing = svgDoc('<rect width="100" height="100"/><rect x="2" y="2" width="96" height="96"/><rect x="4" y="4" width="92" height="92"/><rect x="40" y="40" width="20" height="20"/>');
    const { record } = stats([source('g', drawing, { grooveMode: true })]);
    assert.equal(record.totalMm2, 100 * 100 - 20 * 20);
    assert.equal(record.grooveLengthMm, 4 * 96 + 4 * 92);
    assert.equal(record.cutLengthMm, 400 + 80);
    assert.deepEqual([record.parts, record.holes, record.processContours], [1, 1, 2]);
  });

  test('copies and sources add up; a generated plotter frame is not measured', () => {
    const { window, record } = stats([source('p', plate, { qty: 2 }), source('q', svgDoc('<rect width="10" height="10"/>'))]);
    assert.equal(record.parts, 3);
    assert.equal(record.totalMm2, 2 * 4600 + 100);
    assert.equal(JSON.stringify(record.partAreas), '[4600,4600,100]');
    const frame = '<rect x="235" y="-5" width="20" height="20" data-brennholt-plotter-frame="1" data-brennholt-source-id="q" data-brennholt-copy-index="0"/>';
    const framed = window.bh0316ComputeCompositeStats(window.sourceText.replace('</svg>', `${frame}</svg>`));
    assert.equal(framed.totalMm2, record.totalMm2);
    assert.equal(framed.loops, record.loops);
  });

  test('formatters in millimetres and inches', () => {
    const window = sourcesWindow();
    window.bhLanguage = 'uk';
    const cases = [
      [window.bh0316FormatArea, 4600, '0.0046 м²'],
      [window.bh0316FormatArea, 50000, '0.05 м²'],
      [window.bh0316FormatArea, 2_345_678, '2.3457 м²'],
      [window.bh0316FormatLength, 1234.4, '1234 мм (1.23 м.п.)'],
      [window.bh0316FormatLength, -5, '0 мм (0.00 м.п.)'],
      [window.bh0316FormatVolume, 13800, '14 см³ (0.014 л)'],
      [window.bh0316FormatMassKg, 16.284, '0.016 кг'],
      [window.bh0316FormatArea, Number.NaN, '—'],
    ];
    for (const [format, value, expected] of cases) assert.equal(format(value), expected);
    window.BrennholtUnits = { get: () => 'in', format: (mm) => `${(mm / 25.4).toFixed(3)} in` };
    assert.equal(window.bh0316FormatArea(92903.04), '1.0000 ft²');
    assert.equal(window.bh0316FormatLength(304.8), '12.000 in (1.00 ft)');
  });

  test('a printed letter: face and back over the area, the wall along the CUT perimeter', () => {
    const window = sourcesWindow();
    window.document.body.insertAdjacentHTML('beforeend', '<input id="printDensity" value="1.25"><input id="printFaceThickness" value="1"><input id="printBackThickness" value="2"><input id="printWallHeight" value="50"><input id="printWallThickness" value="1">');
    const printed = window.bhCalculatePrint3dMass(4600, 380);
    assert.deepEqual({ ...printed }, { faceMass: 5.75, backMass: 11.5, wallMass: 23.75, volume: 4600 + 9200 + 19000, mass: 41 });
  });
});
