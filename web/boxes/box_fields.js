// The box record every part of the boxes page shares (`BrennholtBoxFields`): its defaults and the
// rules by which a value typed into the form becomes a field. Lengths are millimetres.
(function installBoxFields(global) {
  'use strict';

  const SIDES = ['top', 'right', 'bottom', 'left'];
  const CORNERS = ['tl', 'tr', 'br', 'bl'];

  function defaults(number = 1) {
    return {
      boxName: `Короб ${number}`,
      quantity: 1,
      mode: 'manual',
      faceW: 1000,
      faceH: 1000,
      side: 50,
      material: 3,
      folds: 1,
      returnLip: 20,
      returnType: 'cassette',
      returnLayout: 'all',
      returnSides: { top: true, right: true, bottom: true, left: true },
      returnEnd: 'straight',
      returnLipAuto: false,
      recessAuto: false,
      holesFirst: true,
      holesReturn: false,
      cornerJoint: 'v45',
      puzzleCount: 'auto',
      puzzleToolDiameter: 3.2,
      puzzleClearance: 0.1,
      butterflyGrooveOffset: 0.8,
      cornerLayout: 'tb',
      corners: { tl: 'h', tr: 'h', br: 'h', bl: 'h' },
      frameOverrides: { tl: null, tr: null, br: null, bl: null },
      frameBraceCount: null,
      frameBraceActive: [],
      withFrame: true,
      frameTubeSettings: { tubeW: 20, tubeH: 20, recess: 5 },
      tubeW: 20,
      tubeH: 20,
      recess: 5,
      holeAxisFirst: null,
      holeAxisReturn: null,
      holeTargetH: 250,
      holeTargetV: 250,
      holeEdge: 30,
      holeDiameter: 4,
      imported: null,
    };
  }

  const DEFAULTS = defaults();
  // Fields that must be above 0; the other number fields may be 0 but not negative.
  const POSITIVE = ['faceW', 'faceH', 'side', 'material', 'returnLip', 'puzzleToolDiameter', 'holeTargetH', 'holeTargetV', 'holeDiameter'];
  const NON_NEGATIVE = ['tubeW', 'tubeH', 'recess', 'holeEdge'];
  const CHOICES = {
    mode: ['manual', 'svg'],
    returnType: ['cassette', 'frame'],
    returnLayout: ['all', 'tb', 'lr', 'manual'],
    returnEnd: ['straight', 'bevel'],
    cornerJoint: ['v45', 'puzzle', 'folded'],
    puzzleCount: ['auto', '1', '2', '3'],
    cornerLayout: ['tb', 'lr', 'manual'],
  };

  const clamp = (value, low, high) => Math.min(high, Math.max(low, value));
  const number = (value) => (typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN);

  // A record with every field read by the form's rules: out-of-range numbers take the default.
  function normalize(raw) {
    const source = raw && typeof raw === 'object' ? raw : {};
    const box = { ...defaults(), ...structuredClone(source) };
    const name = String(source.boxName ?? DEFAULTS.boxName).trim();
    box.boxName = name || 'Без назви';
    const quantity = Math.round(number(source.quantity));
    box.quantity = Number.isFinite(quantity) ? Math.max(1, quantity) : 1;
    for (const key of POSITIVE) {
      const value = number(source[key]);
      box[key] = Number.isFinite(value) && value > 0 ? value : DEFAULTS[key];
    }
    for (const key of NON_NEGATIVE) {
      const value = number(source[key]);
      box[key] = Number.isFinite(value) && value >= 0 ? value : DEFAULTS[key];
    }
    const clearance = number(source.puzzleClearance);
    box.puzzleClearance = Number.isFinite(clearance) ? clamp(clearance, 0, 1) : DEFAULTS.puzzleClearance;
    const groove = number(source.butterflyGrooveOffset);
    box.butterflyGrooveOffset = Number.isFinite(groove) ? clamp(groove, 0, 5) : DEFAULTS.butterflyGrooveOffset;
    box.folds = Number(source.folds) === 2 ? 2 : 1;
    for (const [key, allowed] of Object.entries(CHOICES)) {
      const value = String(source[key] ?? '');
      box[key] = allowed.includes(value) ? value : DEFAULTS[key];
    }
    box.returnSides = Object.fromEntries(SIDES.map((side) => [side, source.returnSides?.[side] !== false]));
    box.corners = Object.fromEntries(CORNERS.map((corner) => [corner, source.corners?.[corner] === 'v' ? 'v' : 'h']));
    box.frameOverrides = Object.fromEntries(
      CORNERS.map((corner) => [corner, ['h', 'v'].includes(source.frameOverrides?.[corner]) ? source.frameOverrides[corner] : null]),
    );
    const braces = number(source.frameBraceCount);
    box.frameBraceCount = source.frameBraceCount === null || source.frameBraceCount === undefined || !Number.isFinite(braces) ? null : clamp(Math.round(braces), 0, 20);
    box.frameBraceActive = Array.isArray(source.frameBraceActive) ? source.frameBraceActive.map((flag) => flag !== false) : [];
    for (const key of ['returnLipAuto', 'recessAuto', 'holesFirst', 'holesReturn', 'withFrame']) {
      box[key] = typeof source[key] === 'boolean' ? source[key] : DEFAULTS[key];
    }
    for (const key of ['holeAxisFirst', 'holeAxisReturn']) {
      const value = number(source[key]);
      box[key] = source[key] === null || source[key] === undefined || source[key] === '' || !Number.isFinite(value) || value < 0 ? null : value;
    }
    const remembered = source.frameTubeSettings;
    const valid = (v) => typeof v === 'number' && Number.isFinite(v) && v >= 0;
    box.frameTubeSettings =
      remembered && valid(remembered.tubeW) && valid(remembered.tubeH) && valid(remembered.recess)
        ? { tubeW: remembered.tubeW, tubeH: remembered.tubeH, recess: remembered.recess }
        : { ...DEFAULTS.frameTubeSettings };
    if (!box.withFrame) Object.assign(box, { tubeW: 0, tubeH: 0, recess: 0 });
    applyCornerLayout(box);
    return box;
  }

  // `tb` turns every corner's notch into the top and bottom flanges, `lr` into the left and right.
  function applyCornerLayout(box) {
    if (box.cornerLayout === 'tb' || box.cornerLayout === 'lr') {
      const orientation = box.cornerLayout === 'tb' ? 'h' : 'v';
      box.corners = Object.fromEntries(CORNERS.map((corner) => [corner, orientation]));
    }
    return box;
  }

  const hasFrame = (box) => box.withFrame === true && box.tubeW > 0 && box.tubeH > 0;

  global.BrennholtBoxFields = Object.freeze({ defaults, normalize, applyCornerLayout, hasFrame, SIDES, CORNERS, POSITIVE, NON_NEGATIVE });
})(typeof window !== 'undefined' ? window : globalThis);
