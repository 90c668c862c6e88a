// Corner joints beside the plain 45° notch (`BrennholtBoxJoints`): the puzzle lock (tenons on the
// small corner tab, slots in the neighbouring flange, routed along both 45° edges of the notch)
// and the butterfly (the corner square folded into a doubled ear, held by paired screws).
(function installBoxJoints(global) {
  'use strict';

  const P = global.BrennholtBoxPattern;
  const { clean, pointText, cornerTriple, CORNERS } = P;
  const SQRT2 = Math.SQRT2;

  const PUZZLE = Object.freeze({
    centerX: 1.98,
    baseY: 4.98,
    baseLeft: [0.49, 4.98],
    baseRight: [3.47, 4.98],
    width: 20.22,
    height: 25.49,
    minClear: 4,
    compactClear: 2,
    minSide: 30,
    fullSide: 42,
    auto2: 70,
    auto3: 95,
    minRadius: 2.15,
    minFinishedRadius: 1.2,
    sx: 20.2 / 3.96,
    sy: 25.5335 / 5,
    // The lock's outline from baseLeft, in template units.
    outline: [
      ['C', [0.74, 4.98], [0.94, 4.78], [0.94, 4.54]],
      ['L', [0.94, 3.87]],
      ['C', [0.94, 3.73], [0.88, 3.61], [0.77, 3.52]],
      ['C', [0.71, 3.48], [0.65, 3.42], [0.6, 3.37]],
      ['C', [-0.17, 2.61], [-0.17, 1.37], [0.6, 0.6]],
      ['C', [1.36, -0.17], [2.6, -0.17], [3.36, 0.6]],
      ['C', [4.13, 1.37], [4.13, 2.61], [3.36, 3.37]],
      ['C', [3.31, 3.42], [3.25, 3.48], [3.19, 3.52]],
      ['C', [3.08, 3.61], [3.02, 3.73], [3.02, 3.87]],
      ['L', [3.02, 4.54]],
      ['C', [3.02, 4.78], [3.22, 4.98], [3.47, 4.98]],
    ],
  });

  function puzzlePlan(box) {
    const b = box.side;
    const fixed = Number(box.puzzleCount);
    const count = box.puzzleCount === 'auto' || !Number.isFinite(fixed) ? (b >= PUZZLE.auto3 ? 3 : b >= PUZZLE.auto2 ? 2 : 1) : Math.min(3, Math.max(1, Math.round(fixed)));
    const toolRadius = box.puzzleToolDiameter / 2;
    const scale = count !== 1 || b >= PUZZLE.fullSide ? 1 : Math.min(1, Math.max(toolRadius / PUZZLE.minRadius, b / PUZZLE.fullSide));
    const gap = Math.min(1, Math.max(0, box.puzzleClearance));
    const diagonal = b * SQRT2;
    const pitch = diagonal / (count + 1);
    const clearance = scale < 0.9999 ? PUZZLE.compactClear : PUZZLE.minClear;
    const slotWidth = PUZZLE.width * scale;
    const slotHeight = PUZZLE.height * scale;
    const normalRoom = pitch - slotHeight;
    const alongRoom = count === 1 ? (diagonal - slotWidth) / 2 : pitch - slotWidth;
    const slotMinRadius = PUZZLE.minRadius * scale;
    const tenonMinRadius = Math.max(0, slotMinRadius - gap);
    const routerFits = slotMinRadius + 0.001 >= toolRadius;
    const tenonSound = tenonMinRadius + 0.001 >= PUZZLE.minFinishedRadius;
    const valid = b >= PUZZLE.minSide && normalRoom >= clearance && alongRoom >= clearance && routerFits && tenonSound;
    const geometricMinimum = Math.max(
      PUZZLE.minSide,
      ((count + 1) * (slotHeight + clearance)) / SQRT2,
      count === 1 ? (slotWidth + 2 * clearance) / SQRT2 : ((count + 1) * (slotWidth + clearance)) / SQRT2,
    );
    return { count, scale, gap, diagonal, pitch, clearance, slotWidth, slotHeight, normalRoom, alongRoom, slotMinRadius, tenonMinRadius, toolRadius, routerFits, tenonSound, valid, geometricMinimum };
  }

  const fmt = (v) => String(clean(Number(v.toFixed(2))));

  // The note under the corner settings; empty while the lock is valid.
  function puzzleNote(box) {
    const plan = puzzlePlan(box);
    if (plan.valid) return '';
    if (!plan.routerFits) return `Фреза Ø${fmt(box.puzzleToolDiameter)} мм потребує внутрішнього радіуса паза не менше ${fmt(plan.toolRadius)} мм. Поточний паз дає лише ${fmt(plan.slotMinRadius)} мм.`;
    if (!plan.tenonSound) return `Зазор ${fmt(plan.gap)} мм зменшує Rmin шипа до ${fmt(plan.tenonMinRadius)} мм. Допустимий мінімум — ${PUZZLE.minFinishedRadius} мм.`;
    if (box.side < PUZZLE.minSide) return `Для шип–паза потрібен борт щонайменше ${PUZZLE.minSide} мм.`;
    const pairs = plan.count === 1 ? '1 пара' : `${plan.count} пари`;
    return `${pairs} із зазором ${fmt(plan.gap)} мм не вміщується в борт ${fmt(box.side)} мм із технологічним запасом. Геометричний мінімум для повнорозмірного замка — близько ${fmt(plan.geometricMinimum)} мм.`;
  }

  // Index of the notch edge (0: A→C, 1: C→B) that lies on the small corner tab.
  function smallTabIndex(corner, orientation) {
    const h = { tl: 0, tr: 1, br: 0, bl: 1 }[corner];
    return orientation === 'v' ? 1 - h : h;
  }

  const mapTemplate = ([x, y], scale) => [(x - PUZZLE.centerX) * PUZZLE.sx * scale, (PUZZLE.baseY - y) * PUZZLE.sy * scale];

  function cubicAt(p0, c1, c2, p3, t) {
    const u = 1 - t;
    return [0, 1].map((k) => u * u * u * p0[k] + 3 * u * u * t * c1[k] + 3 * u * t * t * c2[k] + t * t * t * p3[k]);
  }

  // The lock outline sampled into lock-local points (16 steps per cubic).
  function sampledLock(scale) {
    const points = [mapTemplate(PUZZLE.baseLeft, scale)];
    for (const [command, ...args] of PUZZLE.outline) {
      const mapped = args.map((p) => mapTemplate(p, scale));
      if (command === 'L') points.push(mapped[0]);
      else {
        const p0 = points[points.length - 1];
        for (let s = 1; s <= 16; s++) points.push(cubicAt(p0, mapped[0], mapped[1], mapped[2], s / 16));
      }
    }
    return points;
  }

  // Moves an open outline by d along its outward normals (d < 0 moves it inward).
  function offsetOutline(points, d) {
    let area = 0;
    for (let i = 0; i < points.length; i++) {
      const [x0, y0] = points[i];
      const [x1, y1] = points[(i + 1) % points.length];
      area += x0 * y1 - x1 * y0;
    }
    const normal = (a, b) => {
      const len = Math.hypot(b[0] - a[0], b[1] - a[1]) || 1;
      const dx = (b[0] - a[0]) / len;
      const dy = (b[1] - a[1]) / len;
      return area > 0 ? [dy, -dx] : [-dy, dx];
    };
    const last = points.length - 1;
    return points.map((p, i) => {
      if (i === 0 || i === last) {
        const n = i === 0 ? normal(points[0], points[1]) : normal(points[last - 1], points[last]);
        return [p[0] + n[0] * d, p[1] + n[1] * d];
      }
      const n1 = normal(points[i - 1], p);
      const n2 = normal(p, points[i + 1]);
      const m = [n1[0] + n2[0], n1[1] + n2[1]];
      const dot = m[0] * n2[0] + m[1] * n2[1];
      const scale = Math.abs(dot) < 1e-6 ? d : d / dot;
      let move = [m[0] * scale, m[1] * scale];
      if (Math.hypot(...move) > 4 * Math.abs(d)) {
        const len = Math.hypot(...m) || 1;
        move = [(m[0] / len) * d, (m[1] / len) * d];
      }
      return [p[0] + move[0], p[1] + move[1]];
    });
  }

  // Keeps the run of points on or off the edge line (second coordinate ≥ 0), cut exactly on it.
  function clipToEdge(points) {
    const first = points.findIndex((p) => p[1] >= -1e-6);
    let lastIndex = -1;
    for (let i = points.length - 1; i >= 0; i--) if (points[i][1] >= -1e-6) { lastIndex = i; break; }
    if (first < 0) return [];
    const crossing = (a, b) => {
      const t = a[1] / (a[1] - b[1]);
      return [a[0] + (b[0] - a[0]) * t, 0];
    };
    const run = points.slice(first, lastIndex + 1);
    if (first > 0) run.unshift(crossing(points[first - 1], points[first]));
    if (lastIndex < points.length - 1) run.push(crossing(points[lastIndex], points[lastIndex + 1]));
    return run.map(([x, y]) => [x, Math.max(0, y)]);
  }

  // One notch edge from p0 to p1 with `count` locks; sign −1 draws tenons, +1 slots.
  function puzzleEdge(p0, p1, plan, sign) {
    const length = Math.hypot(p1[0] - p0[0], p1[1] - p0[1]);
    const u = [(p1[0] - p0[0]) / length, (p1[1] - p0[1]) / length];
    const n = [-u[1] * sign, u[0] * sign];
    const parts = [];
    const tenon = sign < 0 && plan.gap > 0;
    const tenonPoints = tenon ? clipToEdge(offsetOutline(sampledLock(plan.scale), -plan.gap)) : null;
    for (let j = 1; j <= plan.count; j++) {
      const c = [p0[0] + (u[0] * length * j) / (plan.count + 1), p0[1] + (u[1] * length * j) / (plan.count + 1)];
      const map = ([x, y]) => [c[0] + u[0] * x + n[0] * y, c[1] + u[1] * x + n[1] * y];
      if (tenon) {
        parts.push(tenonPoints.map((p) => `L ${pointText(map(p))}`).join(' '));
      } else {
        parts.push(`L ${pointText(map(mapTemplate(PUZZLE.baseLeft, plan.scale)))}`);
        for (const [command, ...args] of PUZZLE.outline) {
          parts.push(`${command} ${args.map((p) => pointText(map(mapTemplate(p, plan.scale)))).join(' ')}`);
        }
      }
    }
    parts.push(`L ${pointText(p1)}`);
    return parts.join(' ');
  }

  function puzzleCutPath(box, corners = box.corners) {
    const plan = puzzlePlan(box);
    return P.outlinePath(
      box,
      (corner, [A, C, B]) => {
        const small = smallTabIndex(corner, corners[corner]);
        return `${puzzleEdge(A, C, plan, small === 0 ? -1 : 1)} ${puzzleEdge(C, B, plan, small === 1 ? -1 : 1)}`;
      },
      corners,
    );
  }

  // Butterfly: the ear depth (leg) and the paired holes it holds.
  function foldedCornerPlan(box) {
    const b = box.side;
    const hasTube = global.BrennholtBoxFields.hasFrame(box);
    const tubeWidth = hasTube ? box.tubeW : 0;
    const recess = box.recess;
    const inset = !hasTube && box.folds === 2 ? box.material : tubeWidth + recess;
    const leg = b - inset;
    const wished = leg >= 120 ? 4 : leg >= 80 ? 3 : leg >= 50 ? 2 : 1;
    const lo = 7 + 10 * SQRT2;
    const hi = leg > 0 ? Math.min(b - 6, leg + (10 - 6) / SQRT2) : -Infinity;
    const spacing = wished > 1 ? (hi - lo) / (wished + 1) : Infinity;
    const d = box.holeDiameter;
    const minimum = Math.max(25, tubeWidth, inset);
    const valid = leg >= minimum && hi >= lo && d > 0 && d < 12 && spacing >= d;
    return { inset, leg, tubeWidth, recess, hasTube, wished, pairs: valid ? wished : 0, lo, hi, spacing, valid, minimum };
  }

  function foldedCornerGeometry(box, corner, corners = box.corners) {
    const plan = foldedCornerPlan(box);
    const b = box.side;
    const [A, C, B] = cornerTriple(box, corner, corners);
    const k = Math.min(b, Math.max(0, plan.leg));
    const F = [(A[0] + B[0]) / 2, (A[1] + B[1]) / 2];
    const Pp = [C[0] + (k / b) * (A[0] - C[0]), C[1] + (k / b) * (A[1] - C[1])];
    const Q = [C[0] + (k / b) * (B[0] - C[0]), C[1] + (k / b) * (B[1] - C[1])];
    const e = [(F[0] - C[0]) / b, (F[1] - C[1]) / b];
    const n = k > 0 ? [(Pp[0] - C[0] - k * e[0]) / k, (Pp[1] - C[1] - k * e[1]) / k] : [0, 0];
    const shoulder = Math.min(k, plan.inset);
    const U = [C[0] + b * e[0] + (k - shoulder) * n[0], C[1] + b * e[1] + (k - shoulder) * n[1]];
    const Lp = [C[0] + b * e[0] - (k - shoulder) * n[0], C[1] + b * e[1] - (k - shoulder) * n[1]];
    return { A, C, B, F, P: Pp, Q, U, L: Lp, e, n, k, plan };
  }

  function foldedCutPath(box, corners = box.corners) {
    return P.outlinePath(
      box,
      (corner) => {
        const g = foldedCornerGeometry(box, corner, corners);
        const points = [g.P, g.U];
        if (Math.hypot(g.U[0] - g.L[0], g.U[1] - g.L[1]) > 1e-6) points.push(g.L);
        points.push(g.Q, g.B);
        return points.map((p) => `L ${pointText(p)}`).join(' ');
      },
      corners,
    );
  }

  function foldedGrooves(box, corners = box.corners) {
    const shift = Math.min(5, Math.max(0, box.butterflyGrooveOffset)) * SQRT2;
    const lines = [];
    for (const corner of CORNERS) {
      const { C, P: Pp, Q, F, n } = foldedCornerGeometry(box, corner, corners);
      lines.push([C[0] + n[0] * shift, C[1] + n[1] * shift, Pp[0] + n[0] * shift, Pp[1] + n[1] * shift].map(clean));
      lines.push([C[0] - n[0] * shift, C[1] - n[1] * shift, Q[0] - n[0] * shift, Q[1] - n[1] * shift].map(clean));
      lines.push([C[0], C[1], F[0], F[1]].map(clean));
    }
    return lines;
  }

  // The ear holes, mirrored about each corner's centre fold; each with its pair index.
  function foldedHoleCoordinates(box, corners = box.corners) {
    const plan = foldedCornerPlan(box);
    if (!plan.valid) return [];
    const holes = [];
    for (const corner of CORNERS) {
      const { C, e, n } = foldedCornerGeometry(box, corner, corners);
      for (let i = 0; i < plan.pairs; i++) {
        const x = plan.lo + ((i + 1) * (plan.hi - plan.lo)) / (plan.pairs + 1);
        const y = x - 10 * SQRT2;
        for (const s of [1, -1]) holes.push({ x: clean(C[0] + e[0] * x + s * n[0] * y), y: clean(C[1] + e[1] * x + s * n[1] * y), corner, index: i });
      }
    }
    return holes;
  }

  function foldedNote(box) {
    const plan = foldedCornerPlan(box);
    const leg = fmt(plan.leg);
    if (!plan.valid) {
      return `Метелик: клапан ${leg} мм. Потрібна глибина від ${fmt(plan.minimum)} мм, Ø отворів <12 мм та достатній інтервал між ними. Зменште ширину труби/втоплення або збільшіть борт.`;
    }
    const inset = plan.hasTube
      ? `(ширина труби ${fmt(plan.tubeWidth)} + втоплення ${fmt(plan.recess)})`
      : box.folds === 2
        ? `товщина матеріалу ${fmt(box.material)}`
        : `втоплення ${fmt(plan.recess)}`;
    const word = plan.pairs === 1 ? 'пара' : 'пари';
    return `Метелик: клапан ${leg} мм = борт ${fmt(box.side)} − ${inset}. Стик розташовано на вибраному борту. Переходи CUT перпендикулярні до діагональних V-CUT; за рівності борт = 2 × глибина підрізу переходи сходяться в точку. Парні отвори розміщено за 10 мм від початкових діагоналей (до зміщення V-CUT), дзеркально від центрального згину; щонайменше 7 мм до центрального V-CUT і 6 мм до CUT. ${plan.pairs} ${word} отворів на кожному куті (${plan.pairs * 2} на розгортці). Пороги клапана: 25/50/80/120 мм → 1/2/3/4 пари. Діагональні V-CUT зміщено назовні на ${fmt(box.butterflyGrooveOffset)} мм по нормалі. Посадку згину перевірте на пробному куті.`;
  }

  // Whether the box's corner joint (if any) has a sound plan.
  function jointValid(box) {
    if (box.cornerJoint === 'puzzle') return puzzlePlan(box).valid;
    if (box.cornerJoint === 'folded') return foldedCornerPlan(box).valid;
    return true;
  }

  global.BrennholtBoxJoints = Object.freeze({
    PUZZLE,
    puzzlePlan,
    puzzleNote,
    smallTabIndex,
    offsetOutline,
    clipToEdge,
    puzzleCutPath,
    foldedCornerPlan,
    foldedCornerGeometry,
    foldedCutPath,
    foldedGrooves,
    foldedHoleCoordinates,
    foldedNote,
    jointValid,
  });
})(typeof window !== 'undefined' ? window : globalThis);
