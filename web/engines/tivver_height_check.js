// Workbench page code, maximum compression: parts taller than the sheet's usable height. The
// engine keeps every part the gap away from both edges of its strip, so a part fits only when,
// turned as the run allows, it is no taller than the sheet less the edge margin at top and
// bottom. The strip run checks its engine instance against that before the engine starts, and
// reads the engine's own refusal of such an item into the same words.

// With free rotation the engine's first placement tries these 16 turns (every 22.5°) and
// refuses an item that fits in none of them.
const BH_TIVVER_FREE_TURNS = Array.from({ length: 16 }, (_, k) => k * 22.5);
const BH_TIVVER_TALLER_REFUSAL = /\bitem (\d+) \([^)]*\) is taller than the strip\b/;
// The engine wants room to spare: a part exactly as tall as the usable height does not fit.
const BH_TIVVER_HEIGHT_SLACK_MM = 1e-4;

const bhHeightMm = (value) => Number(value).toFixed(1);

// The sheet's height, edge margin and usable height (mm) of the run that built `instance`: its
// strip is the sheet less the margin the engine does not keep itself.
function bhTivverSheetHeights(instance) {
  const { stripHeightMm, boundaryOffsetMm } = bhTivverInstanceRuntime.get(instance);
  const marginMm = bhTivverUserMarginMm();
  const sheetMm = stripHeightMm + 2 * boundaryOffsetMm;
  return { sheetMm, marginMm, usableMm: sheetMm - 2 * marginMm };
}

// The part of item `itemId`, its size as it lies in the source, and the least height it has in
// the turns the run allows it.
function bhTivverItemHeight(instance, itemMap, itemId) {
  const entry = itemMap?.[itemId];
  const points = entry?.originalProxyData;
  if (!Array.isArray(points) || points.length < 3) return null;
  const orientations = instance.items[itemId]?.allowed_orientations;
  const turns = Array.isArray(orientations) ? (orientations.length > 0 ? orientations : [0]) : BH_TIVVER_FREE_TURNS;
  const xs = points.map(([x]) => x);
  return {
    root: entry.root,
    part: Number(entry.root?.index) + 1,
    widthMm: Math.max(...xs) - Math.min(...xs),
    heightMm: bh0328RotatedPolygonHeight(points, 0),
    needMm: Math.min(...turns.map((turn) => bh0328RotatedPolygonHeight(points, turn))),
  };
}

// The parts taller than the usable height in every turn they may take, the tallest first.
function bhTivverTooTallParts(instance, itemMap) {
  const { usableMm } = bhTivverSheetHeights(instance);
  const tall = [];
  for (let itemId = 0; itemId < (instance?.items?.length ?? 0); itemId++) {
    const item = bhTivverItemHeight(instance, itemMap, itemId);
    if (item && item.needMm > usableMm - BH_TIVVER_HEIGHT_SLACK_MM) tall.push(item);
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
