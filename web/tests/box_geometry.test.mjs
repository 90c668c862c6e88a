// The boxes page's geometry: flat pattern, corner joints, mounting holes, frame and cutting list.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { loadBoxScripts } from './box_geometry_harness.mjs';

const g = loadBoxScripts();
const box = (fields = {}) => g.BrennholtBoxFields.normalize(fields);
const P = g.BrennholtBoxPattern;
const J = g.BrennholtBoxJoints;
const H = g.BrennholtBoxHoles;
const Frame = g.BrennholtBoxFrame;
const Cut = g.BrennholtBoxCutting;
const status = (fields) => g.BrennholtBoxProduction.boxGeometryStatus(box(fields));

describe('flat pattern', () => {
  test('the default box: 1100 × 1100 blank, notch then the top edge', () => {
    assert.ok(P.cutPath(box()).startsWith('M 0 0 L 50 50 L 100 0 L 1000 0 L 1050 50 L 1100 0 '));
    assert.deepEqual([status().blankWidth, status().blankHeight], [1100, 1100]);
    assert.deepEqual(P.grooveLines(box()), [[0, 50, 1100, 50], [0, 1050, 1100, 1050], [50, 50, 50, 1050], [1050, 50, 1050, 1050]]);
  });

  test('cassette lips leave room for their neighbours', () => {
    const cassette = box({ folds: 2, returnLip: 20 });
    assert.deepEqual([P.returnBounds(cassette).width, P.returnBounds(cassette).height], [1140, 1140]);
    const roots = P.returnEdges(cassette).map((edge) => [edge.rootFrom, edge.rootTo]);
    assert.deepEqual(roots[0], [[100, 0], [1000, 0]]);
    assert.deepEqual(roots[3], [[0, 1050], [0, 50]]);
    assert.deepEqual(P.returnEdges(box({ folds: 2, side: 30, returnLip: 40 }))[0].rootFrom, [70, 0]);
  });

  test('second-fold refusals', () => {
    const cases = [
      [{ folds: 2, returnLayout: 'lr', returnLip: 600 }, 'Полиці перекриваються після складання. Зменште їхню ширину.'],
      [{ folds: 2, returnLayout: 'manual', returnSides: { top: false, right: false, bottom: false, left: false } }, 'Виберіть щонайменше один борт.'],
      [{ folds: 2, returnType: 'frame', side: 30, returnLip: 40 }, 'Підріз 45° не вміщується на клапані. Зменште полицю (зараз 40 мм) або збільшіть глибину борта.'],
      [{ folds: 2, returnLayout: 'tb', returnEnd: 'bevel', faceW: 100, side: 50, returnLip: 40 }, 'На вибраному борті немає вільного прямого відрізка для полиці.'],
      [{ folds: 2, returnLayout: 'tb', returnEnd: 'bevel', faceW: 200, faceH: 1000, returnLip: 60 }, 'Для підрізу 45° довжина полиці має перевищувати 120 мм. Зменште її ширину або виберіть прямі кінці.'],
    ];
    for (const [fields, reason] of cases) {
      assert.equal(P.returnPlan(box(fields)).reason, reason, JSON.stringify(fields));
      assert.equal(status(fields).valid, false);
    }
  });

  test('bevelled cassette ends cut each lip end at 45° over the lip width', () => {
    const points = P.edgePoints(box({ folds: 2, returnLayout: 'tb', returnEnd: 'bevel' }), P.returnEdges(box({ folds: 2, returnLayout: 'tb', returnEnd: 'bevel' }))[0]);
    assert.deepEqual(points.slice(0, 4), [[100, 0], [120, -20], [980, -20], [1000, 0]]);
  });

  test('the lr corner layout turns the notches into the side flanges', () => {
    const lr = box({ cornerLayout: 'lr' });
    assert.ok(P.cutPath(lr).startsWith('M 0 100 L 50 50 L 0 0 L 1100 0 L 1100 100 L 1050 50 L 1100 100'.slice(0, 30)));
    assert.deepEqual(P.grooveLines(lr).slice(2), [[50, 0, 50, 1100], [1050, 0, 1050, 1100]]);
  });

  test('frame-kind notches become 45° Vs on the second groove', () => {
    const frame = box({ folds: 2, returnType: 'frame', returnLip: 20 });
    const left = P.returnEdges(frame)[3];
    assert.deepEqual([left.span, left.notches], [1100, [50, 1050]]);
    assert.deepEqual(P.edgePoints(frame, left).slice(0, 5), [[0, 1100], [-20, 1100], [-20, 1070], [0, 1050], [-20, 1030]]);
    assert.equal(P.returnGrooveLines(frame).length, 1 + 3 + 1 + 3);
  });
});

describe('corner joints', () => {
  test('automatic lock pairs by flange depth', () => {
    for (const [side, count] of [[69, 1], [70, 2], [95, 3]]) assert.equal(J.puzzlePlan(box({ side, cornerJoint: 'puzzle' })).count, count);
  });

  test('a single lock on a shallow flange is scaled for the router', () => {
    const plan = J.puzzlePlan(box({ side: 35, cornerJoint: 'puzzle' }));
    assert.equal(Number(plan.scale.toFixed(4)), 0.8333);
    assert.equal(plan.clearance, 2);
    assert.equal(plan.valid, true);
  });

  test('a 1 mm clearance leaves too thin a tenon', () => {
    const fields = { cornerJoint: 'puzzle', puzzleClearance: 1 };
    assert.equal(J.puzzlePlan(box(fields)).valid, false);
    assert.equal(J.puzzleNote(box(fields)), 'Зазор 1 мм зменшує Rmin шипа до 1.15 мм. Допустимий мінімум — 1.2 мм.');
    assert.equal(status(fields).valid, false);
  });

  test('without clearance tenons and slots use the same template curves', () => {
    const path = P.cutPath(box({ cornerJoint: 'puzzle', puzzleClearance: 0 }));
    assert.equal((path.match(/C /g) ?? []).length, 4 * 2 * 9);
    const tenons = P.cutPath(box({ cornerJoint: 'puzzle', puzzleClearance: 0.1 }));
    assert.equal((tenons.match(/C /g) ?? []).length, 4 * 9);
  });

  test('a clearance shrinks the tenon and cuts it on the 45° line', () => {
    const points = J.clipToEdge(J.offsetOutline([[-10, 0], [-5, 0], [-5, 10], [5, 10], [5, 0], [10, 0]], -0.5));
    assert.ok(points.every(([, y]) => y >= 0));
    assert.equal(points[0][1], 0);
    assert.equal(points[points.length - 1][1], 0);
  });

  test('butterfly plans', () => {
    const plan = J.foldedCornerPlan(box({ cornerJoint: 'folded' }));
    assert.deepEqual([plan.leg, plan.pairs, plan.valid], [25, 1, true]);
    assert.equal(J.foldedCornerPlan(box({ cornerJoint: 'folded', side: 49 })).valid, false);
    for (const side of [50, 80, 200]) assert.equal(J.foldedCornerPlan(box({ cornerJoint: 'folded', side, holeDiameter: 12 })).valid, false);
    assert.equal(J.foldedHoleCoordinates(box({ cornerJoint: 'folded' })).length, 8);
  });

  test('shoulders meet at F when the leg equals the inset', () => {
    const corner = P.cutPath(box({ cornerJoint: 'folded' })).split(' L 1000 0')[0];
    assert.equal(corner, 'M 0 0 L 25 25 L 50 0 L 75 25 L 100 0');
    const deeper = P.cutPath(box({ cornerJoint: 'folded', side: 80 })).split(' L 1000 0')[0];
    assert.equal(deeper.split(' L ').length, 6);
  });
});

describe('mounting holes', () => {
  test('the default box: axis 15, rows between notch ends, 24 holes', () => {
    const plans = H.mountHolePlans(box());
    assert.equal(H.firstAxis(box()), 15);
    assert.deepEqual([plans.top.positions, plans.top.pitch], [[50, 275, 500, 725, 950], 225]);
    assert.deepEqual([plans.left.positions, plans.left.pitch], [[30, 265, 500, 735, 970], 235]);
    const layers = H.holeCoordinateLayers(box());
    assert.equal(layers.holes.length, 24);
    assert.deepEqual(layers.holes.find((hole) => hole.side === 'left'), { x: 15, y: Number((15 + 7 * Math.SQRT2).toFixed(4)), side: 'left', layer: 'first' });
  });

  test('a wished pitch longer than the span still gives one hole at each end', () => {
    assert.deepEqual(H.holePlan(100, 500, 10, 90).positions, [10, 90]);
  });

  test('axes that cut the rim are refused', () => {
    assert.equal(status({ holeAxisFirst: 1.5 }).valid, false);
    assert.equal(status({ holeAxisFirst: 48 }).valid, false);
    assert.equal(H.holeValidity(box({ holeAxisFirst: 1.5 })).reason, 'Отвори першого загину не вміщаються в борт 50 мм при осі 1.5 мм.');
  });

  test('lip holes keep clear of a brace butt line', () => {
    const fields = box({ faceW: 2400, folds: 2, returnType: 'frame', returnLip: 30, holesReturn: true, holeTargetH: 100 });
    const holes = H.returnHoleCoordinates(fields);
    const segments = H.frameJointSegments(fields);
    const folded = holes.filter((hole) => hole.side === 'top').map((hole) => [hole.x - fields.side, 30 - hole.y]);
    assert.ok(folded.length > 5);
    const brace = segments[4];
    for (const [x] of folded) assert.ok(Math.abs(x - (brace[0][0] + brace[1][0]) / 2) >= 10 + 2 + 10 - 0.001, `hole at ${x}`);
  });

  test('butterfly ear holes stay with first-fold holes off and two folds', () => {
    const layers = H.holeCoordinateLayers(box({ cornerJoint: 'folded', folds: 2, holesFirst: false, holesReturn: false }));
    assert.equal(layers.holes.length, 8);
  });
});

describe('frame and cutting list', () => {
  test('the default frame', () => {
    const plan = Frame.framePlanOf(box());
    assert.deepEqual([plan.outerWidth, plan.outerHeight, plan.top, plan.bottom, plan.left, plan.right, plan.braceCount], [994, 994, 994, 994, 954, 954, 0]);
    assert.equal(Frame.cutSummary(plan), 'Розкрій: 2 × 994 мм · 2 × 954 мм · разом 3896 мм');
  });

  test('braces: one automatic on a wide face, spread evenly when set', () => {
    assert.deepEqual(Frame.framePlanOf(box({ faceW: 2400 })).braces.map((brace) => brace.ratio), [0.5]);
    const three = Frame.framePlanOf(box({ faceW: 2400, frameBraceCount: 3 }));
    const centres = three.braces.map((brace) => brace.ratio * three.outerWidth);
    assert.deepEqual(centres.map((x, i) => Number((x - (i ? centres[i - 1] : 10)).toFixed(6))), [593.5, 593.5, 593.5]);
  });

  test('remnant texts', () => {
    const one = [{ key: '20x20' }];
    assert.deepEqual(Cut.parseTubeRemnants('3x1200, 900', one).byKey, { '20x20': [1200, 1200, 1200, 900] });
    const two = [{ key: '20x20' }, { key: '20x30' }];
    assert.deepEqual(Cut.parseTubeRemnants('2400, 1800', two), { byKey: {}, warning: 'Для кількох профілів задайте залишки як 20x20: 2400, 1800; 20x30: 1500.' });
    assert.deepEqual(Cut.parseTubeRemnants('20x20: 2400; 20 × 30: 2X1500', two).byKey, { '20x20': [2400], '20x30': [1500, 1500] });
  });

  test('the remnant is the free room less the saw cut after the last piece; kept only from the minimum', () => {
    const pieces = [{ length: 994 }, { length: 994 }];
    const settings = { tubeEndTrim: 0, tubeKerf: 3, tubeMinRemnant: 0 };
    // [stock length, minimum remnant, free, remnant, keep]: filled to the end, filled to within
    // a kerf (2.8 mm of room leave no offcut), an offcut, one at the minimum, one below it.
    const cases = [
      [1991, 0, 0, 0, false],
      [1993.8, 0, 2.8, 0, false],
      [2000, 0, 9, 6, true],
      [2000, 6, 9, 6, true],
      [2000, 6.1, 9, 6, false],
    ];
    for (const [stockLength, minimum, free, remnant, keep] of cases) {
      const bar = Cut.cutBar({ stockLength, indices: [0, 1] }, pieces, { ...settings, tubeMinRemnant: minimum });
      assert.deepEqual([Number(bar.free.toFixed(6)), Number(bar.remnant.toFixed(6)), bar.keep], [free, remnant, keep], `${stockLength} / ${minimum}`);
    }
  });

  test('pieces by profile with marks and quantities; settings changed mid-run', async () => {
    const calls = [];
    const ctx = loadBoxScripts();
    let stock = 6000;
    let release;
    ctx.BrennholtNativePacking = {
      async optimize(lengths, ...rest) {
        calls.push([lengths, ...rest]);
        await new Promise((resolve) => (release = resolve));
        return { bars: [{ stockLength: rest[0], isRemnant: false, indices: lengths.map((_, i) => i) }], unplaced: [] };
      },
    };
    const entries = [
      { id: 'box-1', number: 1, fields: ctx.BrennholtBoxFields.normalize({ quantity: 2 }) },
      { id: 'box-2', number: 2, fields: ctx.BrennholtBoxFields.normalize({ tubeH: 30 }) },
      { id: 'box-3', number: 3, fields: ctx.BrennholtBoxFields.normalize({ withFrame: false }) },
    ];
    const cutter = ctx.BrennholtBoxCutting.createCutter({ entries: () => entries, settings: () => ({ tubeStockLength: stock }), stamp: () => String(stock) });
    const running = cutter.tubeCutPlan();
    await new Promise((resolve) => setImmediate(resolve));
    release();
    await new Promise((resolve) => setImmediate(resolve));
    release();
    const plan = await running;
    assert.deepEqual(plan.groups.map((group) => group.key), ['20x20', '20x30']);
    assert.deepEqual(plan.groups[0].pieces.map((piece) => piece.mark), ['К1.1', 'К1.1', 'К1.2', 'К1.2', 'К1.3', 'К1.3', 'К1.4', 'К1.4']);
    stock = 6000;
    const again = cutter.tubeCutPlan();
    assert.equal(calls.length, 2, 'answers are remembered');
    await again;
    ctx.BrennholtBoxFields; // keep the context
    const fresh = ctx.BrennholtBoxCutting.createCutter({ entries: () => entries, settings: () => ({ tubeStockLength: stock }), stamp: () => String(stock) });
    const changing = fresh.tubeCutPlan();
    await new Promise((resolve) => setImmediate(resolve));
    stock = 5000;
    release();
    await new Promise((resolve) => setImmediate(resolve));
    release();
    await assert.rejects(changing, { message: 'Налаштування змінилися — повторіть дію.' });
  });
});

describe('3-D preview document', () => {
  const G = g.BrennholtPreviewGeometry;

  test('refusals: thin material, shallow flange, SVG face mode', () => {
    assert.throws(() => G.exportCurrent(box({ material: 0.8 })), { message: 'Preview v1 requires R1 and sufficient material/side' });
    assert.throws(() => G.exportCurrent(box({ side: 3, material: 3 })), /requires R1|Invalid corner/);
    assert.throws(() => G.exportCurrent({ ...box(), mode: 'svg' }), { message: 'Preview v1 supports rectangular manual boxes only' });
  });

  test('panels fold onto the box: walls stand on the face edges, cassette lips turn outward', () => {
    const doc = G.exportCurrent(box({ folds: 2 }));
    const at = (label, x, y) => {
      const { o, u, v } = doc.panels.find((panel) => panel.label === label).transform;
      return o.map((c, i) => Number((c + x * u[i] + y * v[i]).toFixed(6)));
    };
    assert.deepEqual(at('top', 50, 50), [-500, 0, -500]);
    assert.deepEqual(at('top', 50, 0), [-500, 50, -500]);
    assert.deepEqual(at('top-return', 50, -20), [-500, 50, -520]);
    assert.deepEqual(at('left-return', -20, 50), [-520, 50, -500]);
  });

  test('a box without frame exports a disabled frame input; the default frame has four members', () => {
    assert.equal(G.exportCurrent(box({ withFrame: false })).frameInput.enabled, false);
    const layout = g.BrennholtFrameLayout.fromPlan(G.exportCurrent(box()).frameInput);
    assert.deepEqual(layout.members.map((member) => [member.id, member.length]), [['top', 994], ['bottom', 994], ['left', 954], ['right', 954]]);
  });

  test('a butterfly carries both wings at every corner with their ear holes', () => {
    const doc = G.exportCurrent(box({ cornerJoint: 'folded' }));
    const wings = doc.panels.filter((panel) => panel.kind === 'wing');
    assert.equal(wings.length, 8);
    assert.ok(wings.every((wing) => wing.holes.length === 1));
  });
});
