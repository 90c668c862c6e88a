// Workbench page code: a maximum-compression strip longer than its sheet. The strip engine
// packs an open strip and the sheet is only its guide frame, so a strip may run past the
// sheet's usable width (the width less the edge margin on both sides). Such a result is never
// reported as fitting: the header, the result line, the nesting report, the status line and the
// export's report line say how long the strip is and how many parts reach past the sheet's
// usable edge, and the preview paints those parts. A strip that fits changes nothing.

const BH_STRIP_EDGE_SLACK_MM = 0.01;
const BH_STRIP_PAST_EDGE_STYLE = `
#resultViewer .tivver-result g[data-bh-past-sheet-edge="1"] :is(path, polygon, polyline, rect, circle, ellipse) {
  fill: #c52233 !important; stroke: #ff6b7d !important; }
#resultViewer .tivver-result g[data-bh-past-sheet-edge="1"] .hole, #resultViewer .tivver-result g[data-bh-past-sheet-edge="1"] [data-velmora-hole="1"] {
  fill: #ffffff !important; }
`;

// Measured once per result drawing: every live drawing of a long strip is shown once or twice.
const bhStripOverflowMemo = new WeakMap();

function bhStripNumber(svg, name) {
  const value = Number(svg?.getAttribute?.(name));
  return svg?.hasAttribute?.(name) && Number.isFinite(value) ? value : null;
}

// How far a part's outline reaches along the strip, curves flattened finely (a box of curve
// control points would reach past the edge where the outline does not): {left, right} in
// drawing units.
function bhStripPartExtent(rings) {
  let [left, right] = [Infinity, -Infinity];
  for (const ring of rings) {
    for (let i = 0; i < ring.length; i += 2) [left, right] = [Math.min(left, ring[i]), Math.max(right, ring[i])];
  }
  return { left, right };
}

// {stripMm, sheetMm, usableMm, marginMm, past, outside, parts} of a rebuilt strip result whose
// parts reach past the sheet's usable edge (`past` of them, `outside` wholly), with the
// indices of those parts; null when the strip fits or the drawing is no sheet-guide strip.
// Parts are counted as the export writes them: every part of a placed group, the parts nested
// in its holes too, each by its own outline.
function bhStripOverflow(svg) {
  const root = svg?.documentElement ?? svg;
  if (!root?.getAttribute || root.getAttribute('data-velmora-sheet-guide') !== '1') return null;
  if (bhStripOverflowMemo.has(root)) return bhStripOverflowMemo.get(root);
  const sheetMm = bhStripNumber(root, 'data-velmora-sheet-width-mm');
  const stripMm = bhStripNumber(root, 'data-velmora-strip-width-mm');
  const canvasMm = bhStripNumber(root, 'data-velmora-canvas-width-mm');
  let overflow = null;
  if (sheetMm !== null && stripMm !== null && canvasMm !== null && canvasMm > sheetMm) {
    const marginMm = Math.max(0, (canvasMm - stripMm) / 2);
    const usableMm = sheetMm - 2 * marginMm;
    const u = bhUpm();
    const edge = (sheetMm - marginMm) * u;
    const pastParts = [];
    let outside = 0;
    for (const group of __velmoraExportPlacedGroups(root)) {
      const parts = __velmoraPlacedGroupParts(group) ?? [{ index: null, group: null }];
      for (const part of parts) {
        // A part placed directly, or one whose prepared group is unknown: the placed group.
        const rings = part.group ? bhGapPose(bhGapRings(part.group), part.outer).rings : bhGapRings(group);
        const { left, right } = bhStripPartExtent(rings);
        if (!(right > edge + BH_STRIP_EDGE_SLACK_MM * u)) continue;
        pastParts.push(String(part.index));
        if (left >= edge) outside++;
      }
    }
    if (pastParts.length > 0) overflow = { stripMm, sheetMm, usableMm, marginMm, past: pastParts.length, outside, parts: new Set(pastParts) };
  }
  bhStripOverflowMemo.set(root, overflow);
  return overflow;
}

const bhStripMm = (value) => `${Number(value).toFixed(1)}`;

// The sentence of the status line and the report: {uk, en}.
function bhStripOverflowText(overflow) {
  const { stripMm, sheetMm, usableMm, past, outside } = overflow;
  return {
    uk:
      `Смуга ${bhStripMm(stripMm)} мм довша за ширину листа: робоча ширина ${bhStripMm(usableMm)} мм (лист ${bhStripMm(sheetMm)} мм). ` +
      `За краєм листа ${bhCount(past, 'parts', 'uk')} (повністю ${outside}); у перегляді вони червоні, в експорті лишаються.`,
    en:
      `The strip is ${bhStripMm(stripMm)} mm, longer than the sheet's width: usable width ${bhStripMm(usableMm)} mm (sheet ${bhStripMm(sheetMm)} mm). ` +
      `${bhCount(past, 'parts', 'en')} past the sheet's edge (${outside} wholly); the preview shows them red, the export keeps them.`,
  };
}

// The short form for the header and the export's report line: {uk, en}.
function bhStripOverflowMark(overflow) {
  const { stripMm, usableMm, past } = overflow;
  return {
    uk: `⚠ смуга ${bhStripMm(stripMm)} мм довша за лист (робоча ширина ${bhStripMm(usableMm)} мм) · ${bhCount(past, 'parts', 'uk')} за краєм листа`,
    en: `⚠ strip ${bhStripMm(stripMm)} mm longer than the sheet (usable width ${bhStripMm(usableMm)} mm) · ${bhCount(past, 'parts', 'en')} past the sheet's edge`,
  };
}

// The result line above a strip result: `line` with the short form after it when the strip
// runs past its sheet (then {uk, en}); as it stands when the strip fits.
function bhStripOverflowLine(line, svg = window.tivverRenderedSvg) {
  const overflow = bhStripOverflow(svg);
  if (!overflow) return line;
  const mark = bhStripOverflowMark(overflow);
  return { uk: `${line} · ${mark.uk}`, en: `${line} · ${mark.en}` };
}

// Paints the parts past the edge in a shown copy of the result drawing.
function bhMarkStripOverflow(shown, overflow) {
  if (!shown || !overflow) return;
  if (!document.getElementById('bhStripPastEdgeStyle')) {
    const style = document.createElement('style');
    style.id = 'bhStripPastEdgeStyle';
    style.textContent = BH_STRIP_PAST_EDGE_STYLE;
    document.head.append(style);
  }
  for (const group of __velmoraExportPlacedGroups(shown)) {
    for (const part of group.children) {
      if (overflow.parts.has(part.getAttribute('data-velmora-part'))) part.setAttribute('data-bh-past-sheet-edge', '1');
    }
  }
}

// The status line once a strip result is final (the engine's, or the post-pass's): a warning
// when the strip runs past the sheet, after `lead` ({uk, en}) when the line must keep it.
function bhWarnStripOverflow(lead = null) {
  const overflow = bhStripOverflow(window.tivverRenderedSvg);
  if (!overflow) return;
  const text = bhStripOverflowText(overflow);
  window.safeStatus?.(lead ? { uk: `${lead.uk} ${text.uk}`, en: `${lead.en} ${text.en}` } : text, 'warn');
}
