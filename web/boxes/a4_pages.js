// The A4 production pages of the chosen boxes (`BrennholtBoxSheets`): one page per framed box with
// its frame diagram and the first rows of the common cutting plan, then continuation pages of the
// plan. Each page is one SVG text, 297 × 210 mm, landscape. A piece too short for its label gets
// it under its bar (`BrennholtLabelLayout`), and its row grows by the rows of labels it needs.
(function installBoxSheets(global) {
  'use strict';

  const { clean } = global.BrennholtBoxPattern;
  const Frame = global.BrennholtBoxFrame;
  const { escapeXml } = global.BrennholtBoxProduction;

  const PRINT_PALETTE = ['#bfe6d1', '#bddaf0', '#dacdf0', '#efd2b4', '#edc3d3', '#bde4e6', '#d9e8b9', '#efc8bd', '#cbd4ef', '#e4cce0'];
  const SCREEN_PALETTE = ['#2d8f62', '#347cac', '#8b6ac4', '#b2763d', '#b94e70', '#3b8e96', '#728d3f', '#a45a45', '#596fb0', '#a16e9a'];
  const ROWS_ON_FRAME_PAGE = 4;
  const ROWS_ON_CONTINUATION = 11;
  const FRAME_ROW_PITCH = 16;
  const CONTINUATION_ROW_PITCH = 15.5;
  // From a row's baseline to the bottom of its bar, and the gap kept above the next row's title.
  const BAR_ROW_DEPTH = 9 + 3.8;
  const BAR_WIDTH = 277;
  const LEFT = 10;
  const TITLE = 'BRENNHOLT · ВИРОБНИЧА СХЕМА КАРКАСУ';
  const NOTE = 'Суцільна труба доходить до кута; коротка зупиняється перед нею. Пропорції рами збережено, товщину профілю на схемі умовно збільшено.';

  const printColour = (number) => PRINT_PALETTE[(number - 1) % 10];
  const screenColour = (number) => SCREEN_PALETTE[(number - 1) % 10];
  const n = (v) => clean(v);
  const text = (x, y, size, body, extra = '') => `<text x="${n(x)}" y="${n(y)}" font-size="${size}" font-family="Arial, sans-serif"${extra}>${escapeXml(body)}</text>`;
  const rect = (x, y, w, h, fill, extra = '') => `<rect x="${n(x)}" y="${n(y)}" width="${n(Math.max(0, w))}" height="${n(Math.max(0, h))}" fill="${fill}"${extra}/>`;

  // The rows of the common plan: title and bar, per profile group and bar.
  function barRows(plan) {
    const rows = [];
    for (const group of plan.groups) {
      const counters = { stock: 0, remnant: 0 };
      for (const bar of group.bars) {
        const number = bar.isRemnant ? ++counters.remnant : ++counters.stock;
        rows.push({ title: [`${bar.isRemnant ? 'Залишок' : 'Хлист'} ${number}`, group.profile, `${n(bar.stockLength)} мм`].join(' · '), bar });
      }
    }
    return rows;
  }

  // Where the labels of a bar's pieces go: inside a piece when they fit there, else turned to
  // read upwards under the bar, lined up next to each other as close under their pieces as they
  // fit, each with a pointer to its piece. `labelOf(piece)` gives a piece's label, `inside(text
  // width, piece width)` whether it fits; `size` is the font size. Answers the labels and `depth`,
  // how far the turned labels reach below the bar.
  function barLabels(bar, labelOf, { width, left, size, inside, drop }) {
    const L = global.BrennholtLabelLayout;
    const scale = width / bar.stockLength;
    const thickness = (L.ASCENT + L.DESCENT) * size;
    const labels = bar.pieces.map((piece) => {
      const text = labelOf(piece);
      const x = left + piece.start * scale;
      const w = piece.length * scale;
      const length = L.textWidth(text, size);
      return { text, center: x + w / 2, length, width: thickness, inside: inside(length, w) };
    });
    const below = labels.filter((label) => !label.inside);
    L.lanes(below, { left, right: left + width, gap: size / 5 }).forEach((spot, i) => Object.assign(below[i], spot));
    const longest = below.reduce((most, label) => Math.max(most, label.length), 0);
    const lanes = below.reduce((most, label) => Math.max(most, label.lane + 1), 0);
    for (const label of below) {
      label.top = drop + label.lane * (longest + drop);
      // The turned text's baseline, so that its glyphs stand between x0 and x1.
      label.x = label.x0 + L.ASCENT * size;
    }
    return { labels, depth: lanes ? lanes * (longest + drop) : 0 };
  }

  const PIECE_LABEL = 2.6;
  const LABEL_DROP = 1.5;
  // The frame page keeps room under each bar for a row of labels of about this length.
  const pageBarLabels = (bar, unit, say) =>
    barLabels(bar, (piece) => say(`${piece.mark} · ${unit(piece.length)}`), { width: BAR_WIDTH, left: LEFT, size: PIECE_LABEL, inside: (text, w) => text <= w - 1, drop: LABEL_DROP });
  const extraHeight = (labels, room) => Math.max(0, labels.depth - room);

  function barRow(row, y, unit, say, labels) {
    const { bar } = row;
    const scale = BAR_WIDTH / bar.stockLength;
    const parts = [text(LEFT, y, 3.2, say(`${row.title} · залишиться ${unit(bar.remnant)}${bar.keep ? ' · ЗБЕРЕГТИ' : ''}`), ' font-weight="bold"')];
    const top = y + 2;
    const height = 7;
    parts.push(rect(LEFT, top, BAR_WIDTH, height, '#ffffff', ' stroke="#333" stroke-width="0.25"'));
    if (bar.trim > 0) {
      parts.push(rect(LEFT, top, bar.trim * scale, height, '#bbbbbb'));
      parts.push(rect(LEFT + (bar.stockLength - bar.trim) * scale, top, bar.trim * scale, height, '#bbbbbb'));
    }
    bar.pieces.forEach((piece, k) => {
      const x = LEFT + piece.start * scale;
      const width = piece.length * scale;
      parts.push(rect(x, top, width, height, printColour(piece.boxNumber), ' stroke="#333" stroke-width="0.2"'));
      const label = labels.labels[k];
      if (label.inside) parts.push(text(label.center, top + 4.6, PIECE_LABEL, label.text, ' text-anchor="middle"'));
      else {
        const labelTop = top + height + label.top;
        parts.push(`<line x1="${n(label.center)}" y1="${n(top + height)}" x2="${n((label.x0 + label.x1) / 2)}" y2="${n(labelTop - 0.2)}" stroke="#555" stroke-width="0.15"/>`);
        parts.push(text(label.x, labelTop, PIECE_LABEL, label.text, ` text-anchor="end" transform="rotate(-90 ${n(label.x)} ${n(labelTop)})"`));
      }
      if (k) {
        const kx = x - (piece.start - (bar.pieces[k - 1].start + bar.pieces[k - 1].length)) * scale / 2;
        parts.push(`<line x1="${n(kx)}" y1="${n(top - 0.8)}" x2="${n(kx)}" y2="${n(top + height + 0.8)}" stroke="#d56a00" stroke-width="0.35"/>`);
      }
    });
    return parts.join('');
  }

  // The rows that fit from `first` into `room` page-mm at `pitch` per row; a row whose labels
  // reach further below its bar than the pitch leaves room for is taller by that much.
  const rowHeight = (row, pitch) => pitch + extraHeight(row.labels, pitch - BAR_ROW_DEPTH);

  function fitRows(rows, first, pitch, room) {
    let used = 0;
    let end = first;
    while (end < rows.length && used + rowHeight(rows[end], pitch) <= room + 1e-9) used += rowHeight(rows[end++], pitch);
    return Math.max(end, Math.min(first + 1, rows.length));
  }

  function drawRows(rows, top, pitch, unit, say) {
    let y = top;
    return rows.map((row) => {
      const svg = barRow(row, y, unit, say, row.labels);
      y += rowHeight(row, pitch);
      return svg;
    });
  }

  // The frame drawn into 254 × 78 mm at (x0, y0), members thicker than to scale.
  function frameDiagram(entry, x0, y0, unit, say) {
    const box = entry.fields;
    const plan = Frame.framePlanOf(box);
    const t = box.tubeH;
    const scale = Math.min(254 / plan.outerWidth, 78 / plan.outerHeight);
    const W = plan.outerWidth * scale;
    const Hh = plan.outerHeight * scale;
    const ox = x0 + (254 - W) / 2;
    const oy = y0;
    const k = Math.min(4, Math.max(2, t * scale));
    const gap = 1.15;
    const colour = printColour(entry.number);
    const o = plan.orientations;
    const parts = [];
    const member = (x, y, w, h, label, lx, ly, vertical) => {
      parts.push(rect(x, y, w, h, colour, ' stroke="#222" stroke-width="0.8"'));
      parts.push(text(lx, ly, 2.6, say(label), vertical ? ` text-anchor="middle" transform="rotate(-90 ${n(lx)} ${n(ly)})"` : ' text-anchor="middle"'));
    };
    const insetTop = (c) => (o[c] === 'v' ? k + gap : 0);
    const insetSide = (c) => (o[c] === 'h' ? k + gap : 0);
    member(ox + insetTop('tl'), oy, W - insetTop('tl') - insetTop('tr'), k, `К${entry.number}.1 · ${unit(plan.top)}`, ox + W / 2, oy + k + 3.2);
    member(ox + insetTop('bl'), oy + Hh - k, W - insetTop('bl') - insetTop('br'), k, `К${entry.number}.3 · ${unit(plan.bottom)}`, ox + W / 2, oy + Hh - k - 1.2);
    member(ox, oy + insetSide('tl'), k, Hh - insetSide('tl') - insetSide('bl'), `К${entry.number}.4 · ${unit(plan.left)}`, ox + k + 3, oy + Hh / 2, true);
    member(ox + W - k, oy + insetSide('tr'), k, Hh - insetSide('tr') - insetSide('br'), `К${entry.number}.2 · ${unit(plan.right)}`, ox + W - k - 1.2, oy + Hh / 2, true);
    const verticals = [t / 2];
    plan.braces
      .filter((brace) => brace.active)
      .forEach((brace, i) => {
        const cx = brace.ratio * plan.outerWidth;
        verticals.push(cx);
        member(ox + cx * scale - k / 2, oy + k + gap, k, Hh - 2 * (k + gap), `К${entry.number}.${5 + i} · ${unit(brace.length)}`, ox + cx * scale + k / 2 + 2.6, oy + Hh / 2, true);
      });
    verticals.push(plan.outerWidth - t / 2);
    verticals.sort((a, b) => a - b);
    for (let i = 1; i < verticals.length; i++) {
      const clear = verticals[i] - verticals[i - 1] - t;
      const mx = ox + ((verticals[i] + verticals[i - 1]) / 2) * scale;
      parts.push(text(mx, oy + Hh * 0.3, 2.6, unit(clear), ' text-anchor="middle" fill="#d17400"'));
    }
    const arrows = { tl: [ox + 1.5, oy - 1], tr: [ox + W - 1.5, oy - 1], bl: [ox + 1.5, oy + Hh + 3.5], br: [ox + W - 1.5, oy + Hh + 3.5] };
    for (const [corner, [x, y]] of Object.entries(arrows)) parts.push(text(x, y, 3, o[corner] === 'h' ? '↔' : '↕', ' text-anchor="middle"'));
    parts.push(`<line x1="${n(ox)}" y1="${n(oy + Hh + 6)}" x2="${n(ox + W)}" y2="${n(oy + Hh + 6)}" stroke="#444" stroke-width="0.25"/>`);
    parts.push(text(ox + W / 2, oy + Hh + 9.5, 3, unit(plan.outerWidth), ' text-anchor="middle"'));
    parts.push(`<line x1="${n(ox - 4)}" y1="${n(oy)}" x2="${n(ox - 4)}" y2="${n(oy + Hh)}" stroke="#444" stroke-width="0.25"/>`);
    parts.push(text(ox - 5.5, oy + Hh / 2, 3, unit(plan.outerHeight), ` text-anchor="middle" transform="rotate(-90 ${n(ox - 5.5)} ${n(oy + Hh / 2)})"`));
    parts.push(text(LEFT, oy + Hh + 14, 2.6, say(NOTE)));
    return parts.join('');
  }

  function page({ subtitle, body, date, number, count, inches, say }) {
    const footer = inches ? 'in · ↔/↕ = суцільна труба в куті · контур профілю 0,0315 in' : 'мм · ↔/↕ = суцільна труба в куті · контур профілю 0,8 мм';
    return [
      '<?xml version="1.0" encoding="UTF-8"?>',
      '<svg xmlns="http://www.w3.org/2000/svg" width="297mm" height="210mm" viewBox="0 0 297 210">',
      rect(0, 0, 297, 210, '#ffffff'),
      text(LEFT, 11, 5, say(TITLE), ' font-weight="bold"'),
      text(LEFT, 17, 3.2, say(subtitle)),
      text(287, 11, 3.2, date, ' text-anchor="end"'),
      body,
      text(LEFT, 204, 2.8, say(footer)),
      text(287, 204, 3, say(`Аркуш ${number}/${count}`), ' text-anchor="end"'),
      '</svg>',
    ].join('\n');
  }

  // `selected`: [{id, number, fields}]; `cutPlan()`: the cutting list of those boxes (a promise);
  // `unit(mm)`: a length with its unit for display; `say(text)`: the Ukrainian text in the page's
  // language. Answers {pages, plan, skipped} or {error}.
  async function productionSchemePages({ selected, cutPlan, unit, date, inches = false, say = (text) => text }) {
    if (!selected.length) return { error: 'Позначте галочкою хоча б один короб.' };
    const skipped = [];
    const framed = [];
    for (const entry of selected) {
      if (!Frame.hasFrame(entry.fields)) skipped.push(`К${entry.number} без труби`);
      else if (!Frame.framePlanOf(entry.fields).valid) skipped.push(`К${entry.number} — некоректна рама`);
      else framed.push(entry);
    }
    if (!framed.length) return { error: 'У позначених коробах немає коректних рам із трубою.', skipped };
    const plan = await cutPlan();
    if (!plan.groups.length) return { error: 'Для позначених коробів немає деталей труби.', skipped };
    const rows = barRows(plan).map((row) => ({ ...row, labels: pageBarLabels(row.bar, unit, say) }));
    const onFramePages = fitRows(rows, 0, FRAME_ROW_PITCH, ROWS_ON_FRAME_PAGE * FRAME_ROW_PITCH);
    const continuation = [];
    for (let i = onFramePages; i < rows.length; ) {
      const end = fitRows(rows, i, CONTINUATION_ROW_PITCH, ROWS_ON_CONTINUATION * CONTINUATION_ROW_PITCH);
      continuation.push(rows.slice(i, end));
      i = end;
    }
    const count = framed.length + continuation.length;
    const pages = [];
    framed.forEach((entry, i) => {
      const box = entry.fields;
      const fp = Frame.framePlanOf(box);
      const subtitle = `К${entry.number} · ${box.boxName} · рама ${n(fp.outerWidth)} × ${unit(fp.outerHeight)} · профіль ${n(box.tubeW)} × ${unit(box.tubeH)} · спільний розкрій: ${selected.length} поз.`;
      const body = [frameDiagram(entry, 21.5, 26, unit, say), text(LEFT, 128, 3.6, say('СПІЛЬНИЙ РОЗКРІЙ ПОЗНАЧЕНИХ КОРОБІВ'), ' font-weight="bold"')];
      body.push(...drawRows(rows.slice(0, onFramePages), 135, FRAME_ROW_PITCH, unit, say));
      pages.push(page({ subtitle, body: body.join(''), date, number: i + 1, count, inches, say }));
    });
    continuation.forEach((chunk, i) => {
      const subtitle = `Позначених коробів: ${selected.length} · профілів: ${plan.groups.length} · пропил ${unit(plan.kerf)}`;
      const body = [text(LEFT, 25, 3.6, say('СПІЛЬНИЙ РОЗКРІЙ — ПРОДОВЖЕННЯ'), ' font-weight="bold"')];
      body.push(...drawRows(chunk, 32, CONTINUATION_ROW_PITCH, unit, say));
      pages.push(page({ subtitle, body: body.join(''), date, number: framed.length + i + 1, count, inches, say }));
    });
    return { pages, plan, skipped, rows };
  }

  global.BrennholtBoxSheets = Object.freeze({ PRINT_PALETTE, SCREEN_PALETTE, printColour, screenColour, barRows, barLabels, productionSchemePages });
})(typeof window !== 'undefined' ? window : globalThis);
