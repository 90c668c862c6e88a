// Workbench page code, maximum compression: parts taller than the sheet's usable height. The
// engine keeps every part the gap away from both edges of its strip, so a part fits only when,
// turned as the run allows, it is no taller than the sheet less the edge margin at top and
// bottom. The engine measures the polygon it is sent: that polygon takes across the strip no
// more room than the part's outline (bhTivverStripRoom cuts it to that), and the check here
// measures the same polygon by the engine's rule, so that the two agree. The strip run checks
// its engine instance before the engine starts, and reads the engine's own refusal of such an
// item into the same words.

// With free rotation the engine's first placement tries these 16 turns (every 22.5°) and
// refuses an item that fits in none of them.
const BH_TIVVER_FREE_TURNS = Array.from({ length: 16 }, (_, k) => k * 22.5);
const BH_TIVVER_TALLER_REFUSAL = /\bitem (\d+) \([^)]*\) is taller than the strip\b/;
// The engine wants room to spare: a part exactly as tall as the usable height does not fit;
// nor one within the engine's single-precision steps of it.
const bhTivverHeightSlackMm = (heightMm) => Math.max(1e-4, Math.abs(heightMm) * 1e-6);

const bhHeightMm = (value) => Number(value).toFixed(1);

// The turns under which the engine checks an item's height: its list (0 alone when the list is
// empty), or the 16 free turns when it turns freely.
function bhTivverCheckedTurns(orientations) {
  return Array.isArray(orientations) ? (orientations.length > 0 ? orientations : [0]) : BH_TIVVER_FREE_TURNS;
}

// The part of a convex polygon ({x, y} points) where x·sin + y·cos <= bound.
function bhTivverCutConvex(points, sin, cos, bound) {
  const kept = [];
  for (let i = 0; i < points.length; i++) {
    const [a, b] = [points[i], points[(i + 1) % points.length]];
    const [da, db] = [a.x * sin + a.y * cos - bound, b.x * sin + b.y * cos - bound];
    if (da <= 0) kept.push(a);
    if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
      const t = da / (da - db);
      kept.push({ x: a.x + t * (b.x - a.x), y: a.y + t * (b.y - a.y) });
    }
  }
  return kept;
}

// The convex region ({x, y} points) that the polygon sent for a part may fill so that, under
// every turn the engine checks, it reaches across the strip no further than the part's outline
// (flat rings [x0, y0, x1, y1, …]) and `marginMm` on either side: the outline's box grown by
// the margin, cut to each turn's band. It holds every point within the margin of the outline.
// Null without outline points.
function bhTivverStripRoom(rings, turns, marginMm) {
  // The band of the outline's points along (sin, cos).
  const band = (sin, cos) => {
    let [low, high] = [Infinity, -Infinity];
    for (const ring of rings ?? []) {
      for (let k = 0; k + 1 < ring.length; k += 2) {
        const value = ring[k] * sin + ring[k + 1] * cos;
        if (value < low) low = value;
        if (value > high) high = value;
      }
    }
    return [low - marginMm, high + marginMm];
  };
  const [x0, x1] = band(1, 0);
  const [y0, y1] = band(0, 1);
  if (!(x1 >= x0 && y1 >= y0)) return null;
  let region = [
    { x: x0, y: y0 },
    { x: x1, y: y0 },
    { x: x1, y: y1 },
    { x: x0, y: y1 },
  ];
  for (const turn of new Set(turns)) {
    const a = (Number(turn) * Math.PI) / 180;
    const [sin, cos] = [Math.sin(a), Math.cos(a)];
    const [low, high] = band(sin, cos);
    region = bhTivverCutConvex(region, sin, cos, high);
    region = bhTivverCutConvex(region, -sin, -cos, -low);
  }
  return region.length >= 3 ? region : null;
}

// The sheet's height, edge margin and usable height (mm) of the run that built `instance`, and
// the room the engine leaves the polygons it is sent: its strip less the separation it keeps
// from both edges. The strip is the sheet less the margin the engine does not keep itself.
function bhTivverSheetHeights(instance) {
  const { stripHeightMm, boundaryOffsetMm, cliGapMm } = bhTivverInstanceRuntime.get(instance);
  const marginMm = bhTivverUserMarginMm();
  const sheetMm = stripHeightMm + 2 * boundaryOffsetMm;
  return { sheetMm, marginMm, usableMm: sheetMm - 2 * marginMm, engineRoomMm: stripHeightMm - 2 * cliGapMm };
}

// The part of item `itemId`, its size as it lies in the source, and the least height it needs
// of the sheet in the turns the run allows it: that of the polygon the engine is sent, less
// what that polygon holds beyond the part (the gap's growth in the fallback gap mode).
function bhTivverItemHeight(instance, itemMap, itemId) {
  const entry = itemMap?.[itemId];
  const points = entry?.originalProxyData;
  const sent = entry?.inflatedData;
  if (!Array.isArray(points) || points.length < 3 || !Array.isArray(sent) || sent.length < 3) return null;
  const { usableMm, engineRoomMm } = bhTivverSheetHeights(instance);
  const turns = bhTivverCheckedTurns(instance.items[itemId]?.allowed_orientations);
  const xs = points.map(([x]) => x);
  return {
    root: entry.root,
    part: Number(entry.root?.index) + 1,
    widthMm: Math.max(...xs) - Math.min(...xs),
    heightMm: bh0328RotatedPolygonHeight(points, 0),
    needMm: Math.min(...turns.map((turn) => bh0328RotatedPolygonHeight(sent, turn))) - (engineRoomMm - usableMm),
  };
}

// The parts taller than the usable height in every turn they may take, the tallest first.
function bhTivverTooTallParts(instance, itemMap) {
  const { usableMm } = bhTivverSheetHeights(instance);
  const tall = [];
  for (let itemId = 0; itemId < (instance?.items?.length ?? 0); itemId++) {
    const item = bhTivverItemHeight(instance, itemMap, itemId);
    if (item && item.needMm > usableMm - bhTivverHeightSlackMm(usableMm)) tall.push(item);
  }
  return tall.sort((a, b) => b.needMm - a.needMm);
}

// What stops the run, {uk, en}: the tallest part, its size, what it needs, the usable height.
function bhTivverTooTallText(tall, heights) {
  const [first] = tall;
  const more = tall.length - 1;
  const size = `${bhHeightMm(first.widthMm)} × ${bhHeightMm(first.heightMm)}`;
  const usable = bhHeightMm(heights.usableMm);
  const sheet = bhHeightMm(heights.sheetMm);
  const margin = bhHeightMm(heights.marginMm);
  const need = first.needMm > heights.usableMm ? { uk: `: їй потрібно щонайменше ${bhHeightMm(first.needMm)} мм`, en: `: it needs at least ${bhHeightMm(first.needMm)} mm` } : { uk: '', en: '' };
  return {
    uk:
      `Максимальне стиснення не запущено: деталь ${first.part} (${size} мм) вища за робочу висоту листа ${usable} мм ` +
      `(лист ${sheet} мм без краю ${margin} мм згори й знизу) за будь-якого дозволеного повороту${need.uk}.` +
      `${more > 0 ? ` Не вміщуються й інші: ще ${bhCount(more, 'parts', 'uk')}.` : ''} Збільште висоту листа або зменште край чи деталь.`,
    en:
      `Maximum compression did not start: part ${first.part} (${size} mm) is taller than the sheet's usable height of ${usable} mm ` +
      `(the ${sheet} mm sheet less its ${margin} mm edge at top and bottom) in every allowed rotation${need.en}.` +
      `${more > 0 ? ` Others do not fit either: ${more} more.` : ''} Make the sheet taller, or the edge or the part smaller.`,
  };
}

// The refusal of a run that cannot start, with its parts shown among those that did not fit.
function bhTivverTooTallError(tall, instance) {
  try {
    window.__bhShowUnplacedResult?.(tall.map((item) => item.root).filter(Boolean));
  } catch (error) {
    console.warn('[Brennholt] unplaced parts skipped', error);
  }
  const error = window.bhTextError(bhTivverTooTallText(tall, bhTivverSheetHeights(instance)));
  error.bhRunRefusal = true;
  return error;
}

// Throws the refusal when a part of the instance cannot fit the usable height.
function bhTivverAssertPartsFitHeight(instance, itemMap) {
  const tall = bhTivverTooTallParts(instance, itemMap);
  if (tall.length > 0) throw bhTivverTooTallError(tall, instance);
}

// The engine's refusal of an item taller than its strip, in the same words; null for any
// other failure text.
function bhTivverTallerRefusal(texts, instance, itemMap) {
  for (const text of texts) {
    const match = BH_TIVVER_TALLER_REFUSAL.exec(text);
    const item = match ? bhTivverItemHeight(instance, itemMap, Number(match[1])) : null;
    if (item) return bhTivverTooTallError([item], instance);
  }
  return null;
}
