// Mounting holes of a box (`BrennholtBoxHoles`): rows along the first fold's flanges, one hole on
// each small corner tab, rows along the second fold's lips (kept clear of the frame's butt joints
// behind a frame-kind lip), the butterfly's ear holes, the hole layers and their texts.
(function installBoxHoles(global) {
  'use strict';

  const P = global.BrennholtBoxPattern;
  const J = global.BrennholtBoxJoints;
  const F = global.BrennholtBoxFields;
  const { clean, CORNERS, SIDES, OUTWARD } = P;
  const SQRT2 = Math.SQRT2;
  const TAB_CLEARANCE = 5;
  const JOINT_CLEARANCE = 10;

  const fmt = (v) => String(clean(Number(Number(v).toFixed(2))));

  function firstAxis(box) {
    if (box.holeAxisFirst !== null && box.holeAxisFirst !== undefined) return box.holeAxisFirst;
    return F.hasFrame(box) ? box.recess + box.tubeW / 2 : 10;
  }

  function returnAxis(box) {
    if (box.holeAxisReturn !== null && box.holeAxisReturn !== undefined) return box.holeAxisReturn;
    return F.hasFrame(box) ? box.recess + box.tubeH / 2 : 10;
  }

  // Equal intervals no longer than the wished pitch between start and end.
  function holePlan(len, pitch, start, end) {
    if (end < start) [start, end] = [end, start];
    if (end - start <= 0.001) return { count: 1, pitch: 0, positions: [len / 2], start, end, wished: pitch };
    const n = Math.max(1, Math.ceil((end - start) / Math.max(1, pitch)));
    const step = (end - start) / n;
    return { count: n + 1, pitch: step, positions: Array.from({ length: n + 1 }, (_, k) => start + k * step), start, end, wished: pitch };
  }

  // The small corner tab's hole: its axis and its distance from the corner along the tab.
  function firstFlapHolePlacement(box) {
    const a1 = firstAxis(box);
    const r = box.holeDiameter / 2;
    const b = box.side;
    if (box.cornerJoint !== 'v45') {
      const distance = a1 + 7 * SQRT2;
      return { axis: a1, distance, valid: distance + r < b };
    }
    const frame = F.hasFrame(box);
    const diag = Math.max(7, r + TAB_CLEARANCE) * SQRT2;
    const lower = Math.max(r + TAB_CLEARANCE, frame ? box.recess + r : 0);
    const upper = Math.min(a1, b - r - TAB_CLEARANCE - diag - 0.0002, frame ? box.recess + box.tubeW - r : Infinity);
    const valid = Number.isFinite(upper) && r > 0 && upper >= lower;
    const axis = valid ? upper : a1;
    return { axis, distance: axis + diag, valid };
  }

  const CORNER_SIDES = { tl: ['left', 'top'], tr: ['top', 'right'], br: ['right', 'bottom'], bl: ['bottom', 'left'] };
  const AWAY = {
    tl: { top: [1, 0], left: [0, 1] },
    tr: { top: [-1, 0], right: [0, 1] },
    br: { right: [0, -1], bottom: [-1, 0] },
    bl: { bottom: [1, 0], left: [0, -1] },
  };

  // A point on a side at `along` (flat coordinate along the side) and `axis` from its rim.
  function sidePoint(box, side, along, axis) {
    const { ow, oh } = P.sizes(box);
    if (side === 'top') return [along, axis];
    if (side === 'bottom') return [along, oh - axis];
    if (side === 'left') return [axis, along];
    return [ow - axis, along];
  }

  const alongAxis = (side) => (side === 'top' || side === 'bottom' ? 0 : 1);

  function cornerHoleAnchors(box, corners = box.corners) {
    const { ow, oh } = P.sizes(box);
    const a1 = firstAxis(box);
    const flap = firstFlapHolePlacement(box);
    const spacing = Math.max(3, 1.5 * box.holeDiameter);
    const anchors = [];
    for (const corner of CORNERS) {
      const [A, , B] = P.cornerTriple(box, corner, corners);
      const index = J.smallTabIndex(corner, corners[corner]);
      const small = CORNER_SIDES[corner][index];
      const large = CORNER_SIDES[corner][1 - index];
      const smallEnd = index === 0 ? A : B;
      const largeEnd = index === 0 ? B : A;
      const add = (side, point, axis, kind) => {
        const k = alongAxis(side);
        const along = Math.min(k === 0 ? ow : oh, Math.max(0, point[k]));
        anchors.push({ side, corner, kind, along, axis, point: sidePoint(box, side, along, axis) });
      };
      if (box.cornerJoint !== 'folded') {
        const dir = AWAY[corner][small];
        add(small, [smallEnd[0] + dir[0] * flap.distance, smallEnd[1] + dir[1] * flap.distance], flap.axis, 'tab');
      }
      add(large, largeEnd, a1, 'transition');
    }
    const kept = [];
    for (const anchor of anchors) {
      const near = kept.some((k) => k.side === anchor.side && Math.hypot(k.point[0] - anchor.point[0], k.point[1] - anchor.point[1]) < spacing);
      if (!near) kept.push(anchor);
    }
    return kept;
  }

  function mountHolePlans(box, corners = box.corners) {
    const { w, h, b } = P.sizes(box);
    const anchors = cornerHoleAnchors(box, corners);
    return Object.fromEntries(
      SIDES.map((side) => {
        const horizontal = alongAxis(side) === 0;
        const len = horizontal ? w : h;
        const pitch = horizontal ? box.holeTargetH : box.holeTargetV;
        const edge = Math.min(Math.max(0, box.holeEdge), len / 2);
        let [start, end, startKind, endKind] = [edge, len - edge, 'edge', 'edge'];
        for (const anchor of anchors) {
          if (anchor.side !== side || anchor.kind !== 'transition') continue;
          const s = anchor.along - b;
          if (s < len / 2) [start, startKind] = [s, 'transition'];
          else [end, endKind] = [s, 'transition'];
        }
        return [side, { ...holePlan(len, pitch, start, end), startKind, endKind }];
      }),
    );
  }

  function firstHoleCoordinates(box, corners = box.corners) {
    const { b } = P.sizes(box);
    const a1 = firstAxis(box);
    const plans = mountHolePlans(box, corners);
    const anchors = cornerHoleAnchors(box, corners);
    const spacing = Math.max(3, 1.5 * box.holeDiameter);
    const holes = [];
    for (const side of SIDES) {
      const k = alongAxis(side);
      const row = plans[side].positions.map((s) => ({ point: sidePoint(box, side, b + s, a1), along: b + s }));
      const extra = anchors
        .filter((anchor) => anchor.side === side)
        .filter((anchor) => row.every((hole) => Math.hypot(hole.point[0] - anchor.point[0], hole.point[1] - anchor.point[1]) > spacing))
        .map((anchor) => ({ point: anchor.point, along: anchor.point[k] }));
      for (const hole of [...row, ...extra].sort((p, q) => p.along - q.along)) holes.push({ x: clean(hole.point[0]), y: clean(hole.point[1]), side, layer: 'first' });
    }
    const butterfly = box.cornerJoint === 'folded' ? J.foldedHoleCoordinates(box, corners).map((hole) => ({ ...hole, layer: 'butterfly' })) : [];
    return { holes, butterfly };
  }

  // The frame's butt lines in face coordinates, where a lip hole must keep clear.
  function frameJointSegments(box) {
    const plan = global.BrennholtBoxFrame.framePlanOf(box);
    if (!plan.valid) return null;
    const { faceW: w, faceH: h, material: m } = box;
    const t = box.tubeH;
    const segments = [];
    const o = plan.orientations;
    const seg = (x1, y1, x2, y2) => segments.push([[x1, y1], [x2, y2]]);
    if (o.tl === 'h') seg(m, m + t, m + t, m + t);
    else seg(m + t, m, m + t, m + t);
    if (o.tr === 'h') seg(w - m - t, m + t, w - m, m + t);
    else seg(w - m - t, m, w - m - t, m + t);
    if (o.bl === 'h') seg(m, h - m - t, m + t, h - m - t);
    else seg(m + t, h - m - t, m + t, h - m);
    if (o.br === 'h') seg(w - m - t, h - m - t, w - m, h - m - t);
    else seg(w - m - t, h - m - t, w - m - t, h - m);
    for (const brace of plan.braces.filter((item) => item.active)) {
      const x = m + brace.ratio * plan.outerWidth;
      seg(x - t / 2, m + t, x + t / 2, m + t);
      seg(x - t / 2, h - m - t, x + t / 2, h - m - t);
    }
    return segments;
  }

  // Where a lip point (position s along the root, depth a2) lies once folded onto the frame.
  function returnFramePoint(box, edge, s, a2) {
    const { w, h, b } = P.sizes(box);
    const ux = edge.span > 0 ? (edge.rootTo[0] - edge.rootFrom[0]) / edge.span : 0;
    const uy = edge.span > 0 ? (edge.rootTo[1] - edge.rootFrom[1]) / edge.span : 0;
    const x = edge.rootFrom[0] + ux * s;
    const y = edge.rootFrom[1] + uy * s;
    switch (edge.side) {
      case 'left':
        return y < b ? [b - y, a2] : y > b + h ? [y - b - h, h - a2] : [a2, y - b];
      case 'right':
        return y < b ? [w - b + y, a2] : y > b + h ? [w - y + b + h, h - a2] : [w - a2, y - b];
      case 'top':
        return x < b ? [a2, b - x] : x > b + w ? [w - a2, x - b - w] : [x - b, a2];
      default:
        return x < b ? [a2, h - b + x] : x > b + w ? [w - a2, h - x + b + w] : [x - b, h - a2];
    }
  }

  function subtract(ranges, cutLo, cutHi) {
    const out = [];
    for (const [a, z] of ranges) {
      if (cutHi <= a || cutLo >= z) out.push([a, z]);
      else {
        if (cutLo > a) out.push([a, cutLo]);
        if (cutHi < z) out.push([cutHi, z]);
      }
    }
    return out;
  }

  function returnJointRanges(box, edge, lo, hi, segments, a2) {
    if (hi < lo) return [];
    const d = box.holeDiameter;
    const A = returnFramePoint(box, edge, lo, a2);
    const Z = returnFramePoint(box, edge, hi, a2);
    let u = [Z[0] - A[0], Z[1] - A[1]];
    const len = Math.hypot(...u);
    u = len > 1e-9 ? [u[0] / len, u[1] / len] : edge.side === 'left' || edge.side === 'right' ? [0, 1] : [1, 0];
    const v = [-u[1], u[0]];
    const c = JOINT_CLEARANCE + d / 2 + 0.0002;
    let ranges = [[Math.max(lo, d / 2 + 0.0002), Math.min(hi, edge.span - d / 2 - 0.0002)]].filter(([a, z]) => z >= a);
    const band = a2 + (d / 2) * SQRT2 + 0.0002;
    for (const t of edge.notches) ranges = subtract(ranges, t - edge.rootStart - band, t - edge.rootStart + band);
    for (const [p, q] of segments) {
      const pu = [p, q].map((pt) => (pt[0] - A[0]) * u[0] + (pt[1] - A[1]) * u[1]);
      const pv = [p, q].map((pt) => (pt[0] - A[0]) * v[0] + (pt[1] - A[1]) * v[1]);
      const distance = Math.sign(pv[0]) === Math.sign(pv[1]) && pv[0] !== 0 ? Math.min(Math.abs(pv[0]), Math.abs(pv[1])) : 0;
      if (distance >= c) continue;
      const reach = Math.sqrt(c * c - distance * distance);
      ranges = subtract(ranges, lo + Math.min(...pu) - reach, lo + Math.max(...pu) + reach);
    }
    return ranges;
  }

  // Places each wished hole inside the ranges, keeping `gap` between holes; null when one fails.
  function fitReturnJointRow(wished, ranges, gap) {
    if (!wished.length) return [];
    if (!ranges.length) return null;
    const firstAtOrAfter = (value) => {
      for (const [a, z] of ranges) if (z >= value) return Math.max(a, value);
      return null;
    };
    const lastAtOrBefore = (value) => {
      for (let i = ranges.length - 1; i >= 0; i--) if (ranges[i][0] <= value) return Math.min(ranges[i][1], value);
      return null;
    };
    const earliest = [];
    for (let i = 0; i < wished.length; i++) {
      const place = firstAtOrAfter(i === 0 ? ranges[0][0] : earliest[i - 1] + gap);
      if (place === null) return null;
      earliest.push(place);
    }
    const latest = [];
    for (let i = wished.length - 1; i >= 0; i--) {
      const place = lastAtOrBefore(i === wished.length - 1 ? ranges[ranges.length - 1][1] : latest[0] - gap);
      if (place === null) return null;
      latest.unshift(place);
    }
    const chosen = [];
    for (let i = 0; i < wished.length; i++) {
      const low = Math.max(earliest[i], i ? chosen[i - 1] + gap : -Infinity);
      const high = latest[i];
      let best = null;
      for (const [a, z] of ranges) {
        const oa = Math.max(a, low);
        const oz = Math.min(z, high);
        if (oz < oa) continue;
        const candidate = Math.min(oz, Math.max(oa, wished[i]));
        if (best === null || Math.abs(candidate - wished[i]) < Math.abs(best - wished[i])) best = candidate;
      }
      if (best === null) return null;
      chosen.push(best);
    }
    return chosen;
  }

  function returnMountHolePlans(box, corners = box.corners) {
    const d = box.holeDiameter;
    const L = box.returnLip;
    const a2 = returnAxis(box);
    const frameKind = P.isFrameKind(box);
    const withFrame = frameKind && F.hasFrame(box);
    const segments = withFrame ? frameJointSegments(box) : null;
    return Object.fromEntries(
      P.returnEdges(box, corners).map((edge) => {
        if (!edge.active || edge.span <= 0) return [edge.side, { count: 0, positions: [], startKind: 'none', endKind: 'none', small: [], smallFit: true, jointsFit: true, clearance: JOINT_CLEARANCE }];
        const span = edge.span;
        const pitch = alongAxis(edge.side) === 0 ? box.holeTargetH : box.holeTargetV;
        let [start, end, startKind, endKind] = [box.holeEdge, span - box.holeEdge, 'edge', 'edge'];
        let main = [0, span];
        const pieces = [];
        if (frameKind && edge.notches.length) {
          const notches = edge.notches.map((t) => t - edge.rootStart);
          const cuts = [0, span, ...notches.flatMap((t) => [Math.max(0, t - L), Math.min(span, t + L)])].sort((p, q) => p - q);
          for (let k = 0; k + 1 < cuts.length; k++) {
            const [a, z] = [cuts[k], cuts[k + 1]];
            const middle = (a + z) / 2;
            if (z - a > 0.001 && notches.every((t) => Math.abs(middle - t) >= L - 0.0001)) pieces.push([a, z]);
          }
          if (pieces.length) {
            main = pieces.reduce((best, piece) => (piece[1] - piece[0] > best[1] - best[0] ? piece : best));
            [start, startKind] = main[0] <= 0 ? [box.holeEdge, 'edge'] : [main[0], 'transition'];
            [end, endKind] = main[1] >= span ? [span - box.holeEdge, 'edge'] : [main[1], 'transition'];
          }
        }
        start = Math.min(span / 2, Math.max(0, start));
        end = Math.min(span, Math.max(span / 2, end));
        const plan = holePlan(span, pitch, start, end);
        const smallPieces = pieces.filter((piece) => piece !== main);
        let small = smallPieces.map(([a, z]) => ({ position: (a + z) / 2, fits: z - a >= d + 2, a, z }));
        let positions = plan.positions;
        let jointsFit = true;
        if (withFrame) {
          const margin = d / 2 + 1;
          if (!segments) {
            jointsFit = false;
            positions = [];
            small = small.map((piece) => ({ ...piece, position: null }));
          } else {
            const ranges = returnJointRanges(box, edge, Math.max(margin, start), Math.min(span - margin, end), segments, a2);
            let wished = [];
            if (ranges.length) {
              const from = ranges[0][0];
              const to = ranges[ranges.length - 1][1];
              wished = plan.count === 1 ? [(from + to) / 2] : Array.from({ length: plan.count }, (_, k) => from + (k * (to - from)) / (plan.count - 1));
            }
            const fitted = fitReturnJointRow(ranges.length ? wished : plan.positions, ranges, d + 2);
            if (fitted === null) {
              jointsFit = false;
              positions = [];
            } else positions = fitted;
            small = small.map((piece) => {
              const own = returnJointRanges(box, edge, piece.a + margin, piece.z - margin, segments, a2);
              const place = fitReturnJointRow([piece.position], own, d + 2);
              if (place === null) jointsFit = false;
              return { ...piece, position: place === null ? null : place[0] };
            });
          }
        }
        const smallFit = jointsFit && small.every((piece) => piece.fits);
        return [edge.side, { ...plan, positions, startKind, endKind, small, smallFit, jointsFit, clearance: JOINT_CLEARANCE, edge }];
      }),
    );
  }

  function returnHoleCoordinates(box, corners = box.corners) {
    const a2 = returnAxis(box);
    const plans = returnMountHolePlans(box, corners);
    const holes = [];
    for (const side of SIDES) {
      const plan = plans[side];
      if (!plan.edge) continue;
      const { rootFrom, rootTo, span } = plan.edge;
      const u = [(rootTo[0] - rootFrom[0]) / span, (rootTo[1] - rootFrom[1]) / span];
      const out = OUTWARD[side];
      const at = (s) => ({ x: clean(rootFrom[0] + u[0] * s + out[0] * a2), y: clean(rootFrom[1] + u[1] * s + out[1] * a2), side, layer: 'return' });
      for (const s of plan.positions) holes.push(at(s));
      for (const piece of plan.small) if (piece.position !== null && piece.fits) holes.push({ ...at(piece.position), small: true });
    }
    return holes;
  }

  function holeCoordinateLayers(box, corners = box.corners) {
    const first = firstHoleCoordinates(box, corners);
    const butterflyActive = box.cornerJoint === 'folded' && (box.holesFirst || box.folds === 2);
    const lips = box.folds === 2 ? returnHoleCoordinates(box, corners) : [];
    const holes = [];
    if (box.holesFirst) holes.push(...first.holes, ...first.butterfly);
    else if (butterflyActive) holes.push(...first.butterfly);
    if (box.holesReturn && box.folds === 2) holes.push(...lips);
    return { first: first.holes, butterfly: first.butterfly, return: lips, butterflyActive, holes };
  }

  function holeValidity(box, corners = box.corners) {
    const d = box.holeDiameter;
    const a1 = firstAxis(box);
    const a2 = returnAxis(box);
    const flap = firstFlapHolePlacement(box);
    const firstRoom = d / 2 <= a1 && a1 + d / 2 < box.side;
    const firstValid = firstRoom && (box.cornerJoint === 'folded' || flap.valid);
    const plans = box.folds === 2 ? returnMountHolePlans(box, corners) : {};
    const lipsFit = Object.values(plans).every((plan) => plan.smallFit);
    const jointsFit = Object.values(plans).every((plan) => plan.jointsFit);
    const returnRoom = box.folds === 2 && d / 2 <= a2 && a2 + d / 2 < box.returnLip;
    const returnValid = returnRoom && lipsFit;
    const valid = (!box.holesFirst || firstValid) && (!box.holesReturn || returnValid);
    let reason = '';
    if (box.holesFirst && !firstRoom) reason = `Отвори першого загину не вміщаються в борт ${fmt(box.side)} мм при осі ${fmt(a1)} мм.`;
    else if (box.holesReturn && box.folds === 2 && returnRoom && !lipsFit) reason = `На малому клапані другого загину не вміщується отвір Ø${fmt(d)} мм із технологічним запасом. Зменште полицю/діаметр або збільшіть борт.`;
    else if (box.holesReturn && !returnRoom) reason = `Отвори другого загину не вміщаються в полицю ${fmt(box.returnLip)} мм при осі ${fmt(a2)} мм.`;
    const warnings = [];
    if (box.holesFirst && box.cornerJoint === 'v45' && !flap.valid) {
      warnings.push(`Кутовий отвір не вміщується із запасом ${TAB_CLEARANCE} мм від краю отвору до краю клапана та згину або виходить за межі труби. Збільшіть борт або змініть діаметр, трубу чи втоплення.`);
    }
    if (box.holesReturn && box.folds === 2 && !jointsFit) {
      warnings.push(`Немає місця для отворів із запасом ${JOINT_CLEARANCE} мм від краю отвору до стику рами. Збільшіть розмір короба або змініть параметри отворів/рами.`);
    }
    if (!valid && !reason) reason = warnings[0] ?? '';
    return { valid, firstValid, returnValid, reason, warnings, a1, a2 };
  }

  function holeSummary(box) {
    const layers = holeCoordinateLayers(box);
    const names = [];
    if (box.holesFirst) names.push('перший загин');
    if (box.holesReturn && box.folds === 2) names.push('другий загин');
    if (layers.butterflyActive) names.push('парні отвори метелика');
    const frame = F.hasFrame(box);
    const axisText = (manual, axis, rule) => (manual !== null && manual !== undefined ? `ручна вісь ${fmt(axis)} мм` : `${rule} = ${fmt(axis)} мм`);
    const first = axisText(box.holeAxisFirst, firstAxis(box), frame ? `½ ширини труби ${fmt(box.tubeW)} + втоплення ${fmt(box.recess)}` : 'Без рами: ½ умовної труби 20 мм');
    const second = axisText(box.holeAxisReturn, returnAxis(box), frame ? `½ висоти труби ${fmt(box.tubeH)} + втоплення ${fmt(box.recess)}` : 'Без рами: ½ умовної труби 20 мм');
    const active = names.length ? names.join(' + ') : 'Отвори вимкнено. Натисніть сірі отвори на кресленні або перемикач вище, щоб увімкнути.';
    // The switched-off text is a sentence of its own and brings its full stop.
    return `Активні отвори: ${active}${active.endsWith('.') ? '' : '.'} Перший загин: ${first}. Другий загин: ${second}. На кожному малому клапані — окремий отвір. Бажаний крок: ${fmt(box.holeTargetH)} / ${fmt(box.holeTargetV)} мм.`;
  }

  global.BrennholtBoxHoles = Object.freeze({
    firstAxis,
    returnAxis,
    holePlan,
    firstFlapHolePlacement,
    cornerHoleAnchors,
    mountHolePlans,
    firstHoleCoordinates,
    frameJointSegments,
    returnFramePoint,
    returnJointRanges,
    fitReturnJointRow,
    returnMountHolePlans,
    returnHoleCoordinates,
    holeCoordinateLayers,
    holeValidity,
    holeSummary,
  });
})(typeof window !== 'undefined' ? window : globalThis);
