// Production data of a mounting frame: `BrennholtMountingProduction`. `plan` cuts the frame's
// members (times the number of frames) from stock bars and remnants through the native tube
// cutting, `pages` draws the A4 landscape pages (frame scheme, member table, bar maps, cutting
// sequence), `csv` writes the cut list and `reformat` redraws the last pages after a unit change.
// A page is a drawing in millimetres: every text carries its own font and size, so that it
// prints the same from any viewer, and the labels of the scheme are placed apart
// (`BrennholtLabelLayout`).
(function installMountingProduction(global) {
  'use strict';

  const TEXT = {
    noFrame: 'Спочатку побудуйте раму.',
    settings: 'Перевірте довжину хлиста, пропил, запаси й кількість.',
    remnants: 'Залишки: введіть додатні довжини через кому, більші за два торцеві запаси.',
    profiles: 'Розкрій виконуйте окремо для кожного профілю.',
    length: 'Некоректна довжина деталі.',
    tooMany: 'Забагато деталей для однієї карти порізки (максимум 5000).',
    unplaced: 'Не помістилися деталі: {0}. Збільште хлист або додайте відповідний залишок.',
    pages: 'Пакет перевищує 200 аркушів. Зменште кількість рам.',
  };
  const MAX_PIECES = 5000;
  const MAX_REMNANTS = 1000;
  const MAX_PAGES = 200;
  const MM_PER_INCH = 25.4;
  const CUT_FILLS = ['#ccebd9', '#c9e0f1', '#e0d5f3'];
  // Font sizes in millimetres: text, headings, notes and the marks of the scheme.
  const SIZE = { text: 3.4, heading: 4.5, note: 2.7, mark: 3 };
  const FONT = 'Arial, Helvetica, sans-serif';
  // The rows of the leaders from the frame's left edge to its crossmembers and posts: four taken
  // in turn, then the rows a crowded frame needs besides.
  const LEADER_ROWS = [158, 166, 174, 182, 190, 162, 170, 178, 186, 194];

  const Layout = () => global.BrennholtLabelLayout;
  const translate = (text) => global.BrennholtMountingI18n?.translateText?.(text) ?? text;
  const fill = (text, ...values) => text.replace(/\{(\d+)\}/g, (_, i) => String(values[Number(i)]));
  const say = (text, ...values) => fill(translate(text), ...values);
  const unit = () => (global.BrennholtMountingUnits?.get?.() === 'in' ? 'in' : 'mm');
  const escape = (text) => String(text).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&apos;' })[c]);
  const fail = (text) => {
    throw new Error(translate(text));
  };

  // Page numbers: millimetres to 2 decimals in the Ukrainian format, or inches to 4 as the
  // workbench writes them. The formats are made once: thousands of numbers go onto a page set.
  const formats = new Map();
  function decimals(value, digits) {
    if (!formats.has(digits)) formats.set(digits, new Intl.NumberFormat('uk-UA', { minimumFractionDigits: digits, maximumFractionDigits: digits, useGrouping: false }));
    return formats.get(digits).format(value);
  }
  function number(mm) {
    if (unit() !== 'in') return decimals(mm, 2);
    const inches = mm / MM_PER_INCH;
    return global.BrennholtLengthText ? global.BrennholtLengthText.decimal(inches, 4) : inches.toFixed(4);
  }
  const angle = (deg) => decimals(Number(deg), 2);
  // In inch mode every "мм" or "mm" word of a label becomes "in".
  const units = (text) => (unit() === 'in' ? text.replace(/(^|[^\p{L}])(мм|mm)(?![\p{L}])/gu, '$1in') : text);
  const label = (text, ...values) => units(say(text, ...values));

  function parseRemnants(text, trim) {
    const items = String(text ?? '').trim().split(/[,;\s]+/).filter((item) => item !== '');
    if (items.length > MAX_REMNANTS) fail(TEXT.remnants);
    return items.map((item) => {
      const value = Number(item);
      if (!/^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i.test(item) || !Number.isFinite(value) || value <= 2 * trim) fail(TEXT.remnants);
      return value;
    });
  }

  // One bar of the packing, cut as the shared bar rule says.
  function cutBar(bar, pieces, kerf, trim, minimum) {
    const { cuts, used, free, remnant, keep } = global.BrennholtBarCuts.cut(bar, pieces, { kerf, trim, minimum });
    return { ...bar, cuts, used, free, remnant, trim, keepRemnant: keep };
  }

  // settings: {stock, kerf, trim, minimum, remnants (text)}.
  async function plan(frame, settings, quantity) {
    const members = frame?.members ?? [];
    if (!members.length) fail(TEXT.noFrame);
    const { stock, kerf, trim, minimum } = settings;
    const finite = [stock, kerf, trim, minimum, quantity].every((v) => typeof v === 'number' && Number.isFinite(v));
    if (!finite || stock < 100 || kerf < 0 || trim < 0 || minimum < 0 || 2 * trim >= stock || !Number.isInteger(quantity) || quantity < 1 || quantity > 1000) fail(TEXT.settings);
    const remnants = parseRemnants(settings.remnants, trim);
    const profile = members[0].profileWidthMm;
    if (members.some((m) => m.profileWidthMm !== profile)) fail(TEXT.profiles);
    const pieces = [];
    for (let copy = 1; copy <= quantity; copy++) {
      members.forEach((member, i) => {
        if (!(typeof member.lengthMm === 'number' && Number.isFinite(member.lengthMm) && member.lengthMm > 0)) fail(TEXT.length);
        const mark = `M${i + 1}`;
        pieces.push({ member, index: i, mark, copy, label: quantity > 1 ? `${mark}/${copy}` : mark, length: member.lengthMm });
      });
      if (pieces.length > MAX_PIECES) fail(TEXT.tooMany);
    }
    const answer = await global.BrennholtNativePacking.optimize(pieces.map((p) => p.length), stock, kerf, trim, remnants, minimum);
    const bars = answer.bars.map((bar) => cutBar(bar, pieces, kerf, trim, minimum));
    return { bars, pieces, unplaced: answer.unplaced.map((index) => pieces[index]), stock, kerf, trim, minimum, quantity, profile };
  }

  // --- Pages --------------------------------------------------------------------------------

  const at3 = (v) => Number(v.toFixed(3));

  // options: size, bold, anchor ("start", "middle", "end"), turn (−90° about the anchor point),
  // halo (a white outline under the glyphs), fill.
  function text(x, y, content, { size = SIZE.text, bold = false, anchor = 'start', turn = false, halo = false, fill: colour = '#111' } = {}) {
    let attributes = `x="${at3(x)}" y="${at3(y)}" font-family="${FONT}" font-size="${size}" fill="${colour}"`;
    if (bold) attributes += ' font-weight="bold"';
    if (anchor !== 'start') attributes += ` text-anchor="${anchor}"`;
    if (turn) attributes += ` transform="rotate(-90 ${at3(x)} ${at3(y)})"`;
    if (halo) attributes += ` stroke="#fff" stroke-width="${at3(size * 0.26)}" stroke-linejoin="round" paint-order="stroke"`;
    return `<text ${attributes}>${escape(content)}</text>`;
  }
  const TUBE = 'fill="#d8eafb" stroke="#24405a" stroke-width="0.35"';
  const DIMENSION = 'fill="none" stroke="#697e92" stroke-width="0.25"';

  // A page: its title, the source and profile, the page number and the body that `draw` gives;
  // `draw` gets the boxes of the page's own texts, to keep its labels off them.
  function page(title, name, profile, draw) {
    const L = Layout();
    const heading = `BRENNHOLT · ${translate(title)}`;
    const source = label('{0} · профіль {1} мм', String(name ?? '').slice(0, 100), number(profile));
    const footer = (index, count) => say('Аркуш {0} / {1}', index + 1, count);
    const boxes = [
      L.textBox(10, 10, heading, SIZE.heading, { bold: true }),
      L.textBox(10, 16, source, SIZE.text),
      L.textBox(287, 206, footer(MAX_PAGES - 1, MAX_PAGES), SIZE.text, { anchor: 'end' }),
    ];
    const body = draw(boxes);
    return (index, count) =>
      '<svg xmlns="http://www.w3.org/2000/svg" width="297mm" height="210mm" viewBox="0 0 297 210">' +
      '<rect width="297" height="210" fill="#fff"/>' +
      text(10, 10, heading, { size: SIZE.heading, bold: true }) +
      text(10, 16, source) +
      body +
      text(287, 206, footer(index, count), { anchor: 'end' }) +
      '</svg>';
  }

  const upperEnd = (member) => (member.a.y <= member.b.y ? member.a : member.b);
  const lowerEnd = (member) => (member.a.y <= member.b.y ? member.b : member.a);
  const offsetMember = (member) => member.kind === 'brace' || member.kind === 'side';

  function schemePage(frame, result, boxes) {
    const L = Layout();
    const b = frame.bounds;
    const scale = Math.min(252 / Math.max(1, b.width), 105 / Math.max(1, b.height));
    const at = (p) => ({ x: 25 + (p.x - b.x) * scale, y: 45 + (p.y - b.y) * scale });
    const heading = label('РАМА · {0} × {1} мм · {2} шт.', number(b.width), number(b.height), result.quantity);
    let body = text(10, 23, heading, { size: SIZE.heading, bold: true });
    boxes.push(L.textBox(10, 23, heading, SIZE.heading, { bold: true }));
    for (const member of frame.members) {
      const d = member.poly.map((p, k) => `${k ? 'L' : 'M'}${at3(at(p).x)} ${at3(at(p).y)}`).join('') + 'Z';
      body += `<path ${TUBE} d="${d}"/>`;
    }
    const right = 25 + b.width * scale;
    const bottom = 45 + b.height * scale;
    body += `<path ${DIMENSION} d="M25 39H${at3(right)}M25 37.5V40.5M${at3(right)} 37.5V40.5M19 45V${at3(bottom)}M17.5 45H20.5M17.5 ${at3(bottom)}H20.5"/>`;
    const width = label('{0} мм', number(b.width));
    const height = label('{0} мм', number(b.height));
    body += text((25 + right) / 2, 37.5, width, { anchor: 'middle' });
    body += text(17.5, (45 + bottom) / 2, height, { anchor: 'middle', turn: true });
    boxes.push(L.textBox((25 + right) / 2, 37.5, width, SIZE.text, { anchor: 'middle' }), L.turnedBox(17.5, (45 + bottom) / 2, height, SIZE.text, { anchor: 'middle' }));
    const note = translate('Відступи — до осі перемички від лівого габариту рами. Верх / низ і всі зрізи — у таблиці.');
    boxes.push(L.textBox(10, 198, note, SIZE.note));
    const labels = L.placer(boxes);

    // Lines first, then the marks (on a white halo) and the captions (on white) over them.
    let marks = '';
    let lines = '';
    let captions = '';

    // A mark sits at the middle of its member's axis, 2 above it, and members that are not rails
    // are staggered by a row; where that is taken it moves along its member.
    frame.members.forEach((member, i) => {
      const mark = `M${i + 1}`;
      const a = at(member.a);
      const z = at(member.b);
      const spread = Math.hypot(z.x - a.x, z.y - a.y);
      const along = spread > 0 ? { x: (z.x - a.x) / spread, y: (z.y - a.y) / spread } : { x: 1, y: 0 };
      const mid = { x: (a.x + z.x) / 2, y: (a.y + z.y) / 2 };
      const dy = member.kind === 'rail' ? 0 : ((i % 3) - 1) * 6;
      const spots = [{ x: mid.x, y: mid.y - 2 + dy }];
      for (let step = 3; step <= spread / 2; step += 3) for (const sign of [1, -1]) spots.push({ x: mid.x + sign * step * along.x, y: mid.y - 2 + sign * step * along.y });
      const candidates = spots.map((p) => L.textBox(p.x, p.y, mark, SIZE.mark, { anchor: 'middle', bold: true }));
      const spot = spots[labels.place(candidates)];
      marks += text(spot.x, spot.y, mark, { size: SIZE.mark, bold: true, anchor: 'middle', halo: true });
    });

    // Leaders from the frame's left edge to the upper end of every crossmember and post, each
    // in a row of its own, labelled above its line (at its end, its start, anywhere along it, or
    // just past its upright) where the label meets no other and neither it nor the leader's
    // upright crosses another leader's label or upright. Rows go round in member order.
    const leaders = [];
    frame.members
      .map((member, i) => ({ member, i }))
      .filter(({ member }) => offsetMember(member))
      .forEach(({ member, i }, k) => {
        const upper = upperEnd(member);
        const end = at(upper);
        const caption = `M${i + 1}: ${number(upper.x - b.x)}`;
        const width = L.textWidth(caption, SIZE.note);
        const rows = [LEADER_ROWS[k % 4], ...LEADER_ROWS.filter((row, r) => r !== k % 4)];
        const along = [];
        for (let x = end.x - 1; x - width >= 26; x -= 4) along.push({ x, anchor: 'end' });
        const spots = rows.flatMap((row) => [{ x: 26, anchor: 'start' }, ...along, { x: end.x + 1, anchor: 'start' }].map((spot) => ({ row, ...spot })));
        const candidates = spots.map((s) => L.textBox(s.x, s.row - 1, caption, SIZE.note, { anchor: s.anchor }));
        const clear = (box, c) => {
          const row = spots[c].row;
          if (box.x0 < 25 || box.x1 > 287 || (end.x > box.x0 - 0.5 && end.x < box.x1 + 0.5)) return false;
          return leaders.every((other) => {
            const upright = other.row > row && other.x > box.x0 - 0.5 && other.x < box.x1 + 0.5;
            const crossing = other.row < row && end.x > other.box.x0 - 0.5 && end.x < other.box.x1 + 0.5;
            return !upright && !crossing;
          });
        };
        const c = labels.place(candidates, clear);
        const spot = spots[c];
        leaders.push({ row: spot.row, x: end.x, box: candidates[c] });
        const box = candidates[c];
        lines += `<path ${DIMENSION} d="M25 ${spot.row}H${at3(end.x)}V${at3(end.y)}"/>`;
        // On white: another leader's upright may pass behind the caption.
        captions += `<rect x="${at3(box.x0)}" y="${at3(box.y0)}" width="${at3(box.x1 - box.x0)}" height="${at3(spot.row - 0.4 - box.y0)}" fill="#fff"/>`;
        captions += text(spot.x, spot.row - 1, caption, { size: SIZE.note, anchor: spot.anchor });
      });
    body += lines + marks + captions;
    body += text(10, 198, note, { size: SIZE.note });
    return body;
  }

  function chunks(list, size) {
    const out = [];
    for (let i = 0; i < list.length; i += size) out.push(list.slice(i, i + size));
    return out;
  }

  function memberPage(frame, members, offset, result) {
    const b = frame.bounds;
    let body = text(10, 24, label('РОЗМІРИ ДЕТАЛЕЙ · мм; зрізи у градусах'), { size: SIZE.heading, bold: true });
    const columns = [10, 38, 84, 105, 162, 244];
    ['Марка', 'Довжина', 'К-сть', 'Зріз 1 / 2', 'Відліва: верх / низ', 'Профіль'].forEach((head, i) => (body += text(columns[i], 33, translate(head), { bold: true })));
    members.forEach((member, r) => {
      const y = 41 + r * 6;
      const offsets = offsetMember(member) ? `${number(upperEnd(member).x - b.x)} / ${number(lowerEnd(member).x - b.x)}` : '—';
      const cells = [`M${offset + r + 1}`, number(member.lengthMm), String(result.quantity), `${angle(member.startCutDeg)} / ${angle(member.endCutDeg)}`, offsets, number(member.profileWidthMm)];
      cells.forEach((cell, i) => (body += text(columns[i], y, cell)));
    });
    body += text(10, 198, translate('Прямі заготовки по максимальному габариту; кутові торці — другим етапом. 0° — прямий зріз.'), { size: SIZE.note });
    return body;
  }

  // Cut labels stand inside their cuts where they fit; the list under each bar names them all.
  function barPage(bars, offset, result) {
    let body = text(10, 23, label('ПОРІЗКА ХЛИСТІВ · пропил {0} · торці {1} мм', number(result.kerf), number(result.trim)), { size: SIZE.heading, bold: true });
    bars.forEach((bar, i) => {
      const y = 34 + 23 * i;
      const k = 277 / bar.stockLength;
      const head = bar.isRemnant ? 'Залишок {0} · {1} мм · вільно {2} мм' : 'Хлист {0} · {1} мм · вільно {2} мм';
      body += text(10, y, label(bar.keepRemnant ? `${head} · зберегти` : head, offset + i + 1, number(bar.stockLength), number(bar.remnant)));
      body += `<rect x="10" y="${y + 3}" width="277" height="7" fill="#fff" stroke="#24405a" stroke-width=".25"/>`;
      if (result.trim > 0) {
        const w = at3(result.trim * k);
        body += `<rect x="10" y="${y + 3}" width="${w}" height="7" fill="#bbb"/><rect x="${at3(287 - result.trim * k)}" y="${y + 3}" width="${w}" height="7" fill="#bbb"/>`;
      }
      bar.cuts.forEach((cut, c) => {
        const x = 10 + cut.start * k;
        const w = cut.length * k;
        body += `<rect x="${at3(x)}" y="${y + 3}" width="${at3(w)}" height="7" fill="${CUT_FILLS[c % 3]}" stroke="#24405a" stroke-width=".15"/>`;
        if (w > 10 && Layout().textWidth(cut.label, SIZE.note) <= w - 1) body += text(x + w / 2, y + 7.8, cut.label, { size: SIZE.note, anchor: 'middle' });
      });
      const list = bar.cuts.map((cut) => `${cut.label}: ${number(cut.length)}`).join(' · ');
      body += text(10, y + 16, list.length > 145 ? `${list.slice(0, 144)}…` : list, { size: SIZE.note });
    });
    return body;
  }

  function sequencePage(rows) {
    let body = text(10, 23, translate('ПОСЛІДОВНІСТЬ РІЗАННЯ'), { size: SIZE.heading, bold: true });
    const columns = [10, 40, 88, 135, 222];
    ['Хлист', 'Марка', 'Довжина', 'Початок / кінець', 'Зріз 1 / 2'].forEach((head, i) => (body += text(columns[i], 32, translate(head), { bold: true })));
    rows.forEach(({ bar, cut }, r) => {
      const y = 40 + r * 6;
      const cells = [String(bar), cut.label, number(cut.length), `${number(cut.start)} / ${number(cut.start + cut.length)}`, `${angle(cut.member.startCutDeg)} / ${angle(cut.member.endCutDeg)}`];
      cells.forEach((cell, i) => (body += text(columns[i], y, cell)));
    });
    return body;
  }

  let last = null;

  function render(frame, result, name) {
    if (result.unplaced.length) {
      fail(fill(translate(TEXT.unplaced), result.unplaced.map((p) => `${p.label} (${number(p.length)} ${unit() === 'in' ? 'in' : 'мм'})`).join(', ')));
    }
    const builders = [page('Схема рами', name, result.profile, (boxes) => schemePage(frame, result, boxes))];
    chunks(frame.members, 25).forEach((members, i) => builders.push(page('Розміри й положення перемичок', name, result.profile, () => memberPage(frame, members, i * 25, result))));
    chunks(result.bars, 7).forEach((bars, i) => builders.push(page('Карта розкрою', name, result.profile, () => barPage(bars, i * 7, result))));
    const rows = result.bars.flatMap((bar, b) => bar.cuts.map((cut) => ({ bar: b + 1, cut })));
    chunks(rows, 26).forEach((part) => builders.push(page('Детальна карта різів', name, result.profile, () => sequencePage(part))));
    if (builders.length > MAX_PAGES) fail(TEXT.pages);
    return builders.map((build, i) => build(i, builders.length));
  }

  function pages(frame, result, name) {
    last = { frame, result, name };
    return render(frame, result, name);
  }

  const reformat = () => (last ? render(last.frame, last.result, last.name) : []);

  // --- CSV ----------------------------------------------------------------------------------

  function csv(result) {
    const inches = unit() === 'in';
    const length = (mm) => (inches ? (mm / MM_PER_INCH).toFixed(6) : mm.toFixed(2));
    const quote = (value) => `"${String(value).replace(/"/g, '""')}"`;
    const header = ['Хлист', 'Заготовка мм', 'Марка', 'Копія', 'Довжина мм', 'Початок мм', 'Кінець мм', 'Зріз 1°', 'Зріз 2°', 'Залишок мм'].map((h) => units(translate(h)));
    const rows = [header];
    result.bars.forEach((bar, b) => {
      // A remnant bar names its own length, a stock bar the stock setting.
      const barMm = bar.isRemnant ? bar.stockLength : result.stock;
      const barLength = inches ? (barMm / MM_PER_INCH).toFixed(6) : String(barMm);
      for (const cut of bar.cuts) {
        rows.push([b + 1, barLength, cut.mark, cut.copy, length(cut.length), length(cut.start), length(cut.start + cut.length), Number(cut.member.startCutDeg).toFixed(2), Number(cut.member.endCutDeg).toFixed(2), length(bar.remnant)]);
      }
    });
    return `\ufeff${rows.map((row) => row.map(quote).join(';')).join('\r\n')}`;
  }

  global.BrennholtMountingProduction = Object.freeze({ plan, pages, csv, reformat, parseRemnants, TEXT });
})(typeof window !== 'undefined' ? window : globalThis);
