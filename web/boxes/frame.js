// The tube frame of a box (`BrennholtBoxFrame`): outer size, the four perimeter members by corner
// orientation, the vertical braces, and the frame card's texts.
(function installBoxFrame(global) {
  'use strict';

  const { clean, CORNERS } = global.BrennholtBoxPattern;
  const F = global.BrennholtBoxFields;

  const fmt = (v) => String(clean(Number(Number(v).toFixed(2))));

  // Frame corner orientation: the override, else the box corner.
  const frameCorners = (box) => Object.fromEntries(CORNERS.map((corner) => [corner, box.frameOverrides?.[corner] ?? box.corners[corner]]));

  function framePlan(w, h, m, t, corners, braceCount = null, braceActive = []) {
    const outerWidth = w - 2 * m;
    const outerHeight = h - 2 * m;
    const v = (corner) => (corners[corner] === 'v' ? t : 0);
    const hh = (corner) => (corners[corner] === 'h' ? t : 0);
    const top = outerWidth - v('tl') - v('tr');
    const bottom = outerWidth - v('bl') - v('br');
    const left = outerHeight - hh('tl') - hh('bl');
    const right = outerHeight - hh('tr') - hh('br');
    const automatic = braceCount === null || braceCount === undefined;
    const count = automatic ? (w > 2000 ? 1 : 0) : Math.min(20, Math.max(0, Math.round(braceCount)));
    const braceLength = outerHeight - 2 * t;
    const braces = Array.from({ length: count }, (_, i) => {
      const centre = t / 2 + (Math.max(0, outerWidth - t) * (i + 1)) / (count + 1);
      return { index: i, ratio: outerWidth > 0 ? centre / outerWidth : 0.5, length: braceLength, active: braceActive[i] !== false };
    });
    const braceGap = (outerWidth - (count + 2) * t) / (count + 1);
    const valid = outerWidth > 0 && outerHeight > 0 && top > 0 && bottom > 0 && left > 0 && right > 0 && (count === 0 || (braceLength > 0 && braceGap >= 0));
    return { outerWidth, outerHeight, top, right, bottom, left, braces, braceCount: count, automatic, braceLength, braceGap, valid, orientations: corners, t };
  }

  const framePlanOf = (box) => framePlan(box.faceW, box.faceH, box.material, box.tubeH, frameCorners(box), box.frameBraceCount, box.frameBraceActive);

  // The pieces of one box copy in cutting order: top, right, bottom, left, then the active braces.
  function memberPieces(plan) {
    const pieces = [
      { side: 'top', length: plan.top, member: 1 },
      { side: 'right', length: plan.right, member: 2 },
      { side: 'bottom', length: plan.bottom, member: 3 },
      { side: 'left', length: plan.left, member: 4 },
    ];
    plan.braces
      .filter((brace) => brace.active)
      .forEach((brace, k) => pieces.push({ side: 'brace', length: brace.length, member: 5 + k, label: `перемичка ${brace.index + 1}` }));
    return pieces.map((piece) => ({ ...piece, length: clean(piece.length) }));
  }

  // "Розкрій: 2 × 994 мм · 2 × 954 мм · разом 3896 мм": equal lengths grouped, longest first.
  function cutSummary(plan, unit = (v) => `${fmt(v)} мм`) {
    if (!plan.valid) return 'Некоректний розкрій: зменште товщину матеріалу або висоту труби.';
    const counts = new Map();
    for (const piece of memberPieces(plan)) counts.set(piece.length, (counts.get(piece.length) ?? 0) + 1);
    const groups = [...counts].sort((a, b) => b[0] - a[0]).map(([length, count]) => `${count} × ${unit(length)}`);
    const total = memberPieces(plan).reduce((sum, piece) => sum + piece.length, 0);
    return `Розкрій: ${groups.join(' · ')} · разом ${unit(clean(total))}`;
  }

  function frameCard(box, unit) {
    const plan = framePlanOf(box);
    const length = (v) => (v > 0 ? unit(v) : '—');
    const active = plan.braces.filter((brace) => brace.active).length;
    const auto = plan.automatic ? ' · авто' : '';
    return {
      outer: plan.outerWidth > 0 && plan.outerHeight > 0
        ? `Зовнішній габарит рами: ${fmt(plan.outerWidth)} × ${unit(plan.outerHeight)} (лице − 2 × ${unit(box.material)})`
        : 'Рама не вміщується у заданий розмір лиця',
      members: { top: length(plan.top), right: length(plan.right), bottom: length(plan.bottom), left: length(plan.left) },
      braces: plan.braceCount ? `${active}/${plan.braceCount} × ${unit(plan.braceLength)}${auto}` : `0${auto}`,
      summary: cutSummary(plan, unit),
      plan,
    };
  }

  const hasFrame = F.hasFrame;

  global.BrennholtBoxFrame = Object.freeze({ frameCorners, framePlan, framePlanOf, memberPieces, cutSummary, frameCard, hasFrame });
})(typeof window !== 'undefined' ? window : globalThis);
