// Where the labels of a drawn page go, so that no two overlap: `BrennholtLabelLayout`. Pages are
// written as SVG text before any browser measures them, so a label's box is estimated from its
// characters, on the wide side (the pages name Arial; a machine without it draws a wider sans),
// with the box a browser gives: from 0.95 of the font size above the baseline to 0.27 below.
// `placer` takes the first free one of a label's candidate boxes; `lanes` lines up, under a bar,
// the labels of its pieces that are too narrow to hold their own.
(function installLabelLayout(global) {
  'use strict';

  const NARROW = new Set([...' .,:;!|\'/()[]-·ilIjtfr1']);
  const WIDE = new Set([...'MWmwШЩЖЮФмшщжюф@%—']);
  const ASCENT = 0.95;
  const DESCENT = 0.27;
  const BOLD = 1.1;

  // The estimated advance of a text, in the page's units.
  function textWidth(text, size, bold = false) {
    let em = 0;
    for (const character of String(text)) {
      if (NARROW.has(character)) em += 0.4;
      else if (WIDE.has(character)) em += 1.05;
      else if (character !== character.toLowerCase()) em += 0.8;
      else em += 0.7;
    }
    return em * size * (bold ? BOLD : 1);
  }

  // anchor: "start", "middle" or "end", as the text's `text-anchor`.
  function textBox(x, y, text, size, { anchor = 'start', bold = false } = {}) {
    const width = textWidth(text, size, bold);
    const x0 = anchor === 'middle' ? x - width / 2 : anchor === 'end' ? x - width : x;
    return { x0, y0: y - ASCENT * size, x1: x0 + width, y1: y + DESCENT * size };
  }

  // The box of a text turned by −90° about its anchor point (reading upwards).
  function turnedBox(x, y, text, size, options = {}) {
    const flat = textBox(0, 0, text, size, options);
    return { x0: x + flat.y0, y0: y - flat.x1, x1: x + flat.y1, y1: y - flat.x0 };
  }

  const overlaps = (a, b, gap = 0) => a.x0 < b.x1 + gap && b.x0 < a.x1 + gap && a.y0 < b.y1 + gap && b.y0 < a.y1 + gap;

  function overlapArea(a, b) {
    const w = Math.min(a.x1, b.x1) - Math.max(a.x0, b.x0);
    const h = Math.min(a.y1, b.y1) - Math.max(a.y0, b.y0);
    return w > 0 && h > 0 ? w * h : 0;
  }

  // Boxes already on the page; `place` answers the index of the first candidate that overlaps
  // none of them (and that `allowed` accepts), else of the one that overlaps least, and keeps it.
  function placer(boxes = [], gap = 0.3) {
    const placed = [...boxes];
    const free = (box) => placed.every((other) => !overlaps(box, other, gap));
    return {
      boxes: placed,
      add: (box) => placed.push(box),
      free,
      place(candidates, allowed = () => true) {
        let chosen = candidates.findIndex((box, i) => free(box) && allowed(box, i));
        if (chosen < 0) chosen = candidates.findIndex((box) => free(box));
        if (chosen < 0) {
          const cost = candidates.map((box) => placed.reduce((sum, other) => sum + overlapArea(box, other), 0));
          chosen = cost.indexOf(Math.min(...cost));
        }
        placed.push(candidates[chosen]);
        return chosen;
      },
    };
  }

  // items: [{center, width}] in drawing order, `left` and `right` the drawing's ends. The labels
  // go in a row under the drawing, filled from left to right: each under its piece, or where the
  // row is taken there, as little to the right as it fits; a label past the right end starts
  // the next row. Answers [{lane, x0, x1}].
  function lanes(items, { left, right, gap = 0.5 }) {
    let lane = 0;
    let end = -Infinity;
    return items.map(({ center, width }) => {
      const wanted = Math.min(Math.max(center - width / 2, left), Math.max(left, right - width));
      let x0 = Math.max(wanted, end + gap);
      if (x0 + width > right && end > -Infinity) {
        lane++;
        x0 = wanted;
      }
      end = x0 + width;
      return { lane, x0, x1: end };
    });
  }

  global.BrennholtLabelLayout = Object.freeze({ textWidth, textBox, turnedBox, overlaps, placer, lanes, ASCENT, DESCENT });
})(typeof window !== 'undefined' ? window : globalThis);
