// Production data of a mounting frame: `BrennholtMountingProduction`. `plan` cuts the frame's
// members (times the number of frames) from stock bars and remnants through the native tube
// cutting, `pages` draws the A4 landscape pages (frame scheme, member table, bar maps, cutting
// sequence), `csv` writes the cut list and `reformat` redraws the last pages after a unit change.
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

  const translate = (text) => global.BrennholtMountingI18n?.translateText?.(text) ?? text;
  const fill = (text, ...values) => text.replace(/\{(\d+)\}/g, (_, i) => String(values[Number(i)]));
  const say = (text, ...values) => fill(translate(text), ...values);
  const unit = () => (global.BrennholtMountingUnits?.get?.() === 'in' ? 'in' : 'mm');
  const escape = (text) => String(text).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&apos;' })[c]);
  const fail = (text) => {
    throw new Error(translate(text));
  };

  // Page numbers: millimetres to 2 decimals in the Ukrainian format, or inches to 4. The
  // formats are made once: thousands of numbers go onto a page set.
  const formats = new Map();
  function decimals(value, digits) {
    if (!formats.has(digits)) formats.set(digits, new Intl.NumberFormat('uk-UA', { minimumFractionDigits: digits, maximumFractionDigits: digits, useGrouping: false }));
    return formats.get(digits).format(value);
  }
  function number(mm) {
    const inches = unit() === 'in';
    return decimals(inches ? mm / MM_PER_INCH : mm, inches ? 4 : 2);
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
    const bars = answer.bars.map((bar) => {
      let at = trim;
      const cuts = bar.indices.map((index, k) => {
        const piece = pieces[index];
        if (k > 0) at += kerf;
        const cut = { ...piece, start: at };
        at += piece.length;
        return cut;
      });
      const used = cuts.reduce((sum, c) => sum + c.length, 0) + Math.max(0, cuts.length - 1) * kerf;
      const free = Math.max(0, bar.stockLength - 2 * trim - used);
      return { ...bar, cuts, used, free, trim, keepRemnant: free > 0 && free >= minimum };
    });
    return { bars, pieces, unplaced: answer.unplaced.map((index) => pieces[index]), stock, kerf, trim, minimum, quantity, profile };
  }

  // --- Pages --------------------------------------------------------------------------------

  const STYLE =
    'text{font:3.4px Arial,sans-serif;fill:#111}.h{font-size:4.5px;font-weight:bold}.n{font-size:2.7px}' +
    '.tube{fill:#d8eafb;stroke:#24405a;stroke-width:.35}.dim{stroke:#697e92;stroke-width:.25;fill:none}' +
    '.mark{font-size:3px;font-weight:bold;paint-order:stroke;stroke:#fff;stroke-width:.8px;text-anchor:middle}';

  const text = (x, y, content, attributes = '') => `<text x="${x}" y="${y}"${attributes}>${escape(content)}</text>`;

  function page(title, name, profile, body) {
    return (index, count) =>
      `<svg xmlns="http://www.w3.org/2000/svg" width="297mm" height="210mm" viewBox="0 0 297 210"><style>${STYLE}</style>` +
      '<rect width="297" height="210" fill="#fff"/>' +
      text(10, 10, `BRENNHOLT · ${translate(title)}`, ' class="h"') +
      text(10, 16, `${String(name ?? '').slice(0, 100)}${translate(' · профіль ')}${number(profile)} ${unit()}`) +
      body +
      text(287, 206, say('Аркуш {0} / {1}', index + 1, count), ' text-anchor="end"') +
      '</svg>';
  }

  function schemePage(frame, result) {
    const b = frame.bounds;
    const scale = Math.min(252 / Math.max(1, b.width), 105 / Math.max(1, b.height));
    const at = (p) => ({ x: 25 + (p.x - b.x) * scale, y: 45 + (p.y - b.y) * scale });
    let body = text(10, 23, label('РАМА · {0} × {1} мм · {2} шт.', number(b.width), number(b.height), result.quantity), ' class="h"');
    frame.members.forEach((member, i) => {
      const d = member.poly.map((p, k) => `${k ? 'L' : 'M'}${at(p).x.toFixed(3)} ${at(p).y.toFixed(3)}`).join('') + 'Z';
      body += `<path class="tube" d="${d}"/>`;
    });
    frame.members.forEach((member, i) => {
      const mid = at({ x: (member.a.x + member.b.x) / 2, y: (member.a.y + member.b.y) / 2 });
      const dy = member.kind === 'rail' ? 0 : ((i % 3) - 1) * 6;
      body += text(mid.x.toFixed(3), (mid.y - 2 + dy).toFixed(3), `M${i + 1}`, ' class="mark"');
    });
    const right = 25 + b.width * scale;
    const bottom = 45 + b.height * scale;
    body += `<path class="dim" d="M25 39H${right.toFixed(3)}M25 37.5V40.5M${right.toFixed(3)} 37.5V40.5M19 45V${bottom.toFixed(3)}M17.5 45H20.5M17.5 ${bottom.toFixed(3)}H20.5"/>`;
    body += text(((25 + right) / 2).toFixed(3), 37.5, `${number(b.width)} ${unit()}`, ' text-anchor="middle"');
    body += text(17.5, ((45 + bottom) / 2).toFixed(3), `${number(b.height)} ${unit()}`, ` text-anchor="middle" transform="rotate(-90 17.5 ${((45 + bottom) / 2).toFixed(3)})"`);
    let k = 0;
    frame.members.forEach((member, i) => {
      if (member.kind !== 'brace' && member.kind !== 'side') return;
      const upper = member.a.y <= member.b.y ? member.a : member.b;
      const y = 158 + (k % 4) * 8;
      const x = at(upper).x;
      body += `<path class="dim" d="M25 ${y}H${x.toFixed(3)}V${at(upper).y.toFixed(3)}"/>`;
      body += text(26, y - 1, `M${i + 1}: ${number(upper.x - b.x)}`, ' class="n"');
      k++;
    });
    body += text(10, 198, translate('Відступи — до осі перемички від лівого габариту рами. Верх / низ і всі зрізи — у таблиці.'), ' class="n"');
    return body;
  }

  function chunks(list, size) {
    const out = [];
    for (let i = 0; i < list.length; i += size) out.push(list.slice(i, i + size));
    return out.length ? out : [];
  }

  function memberPage(frame, members, offset, result) {
    const b = frame.bounds;
    let body = text(10, 24, label('РОЗМІРИ ДЕТАЛЕЙ · мм; зрізи у градусах'), ' class="h"');
    const columns = [10, 38, 84, 105, 162, 244];
    ['Марка', 'Довжина', 'К-сть', 'Зріз 1 / 2', 'Відліва: верх / низ', 'Профіль'].forEach((head, i) => (body += text(columns[i], 33, translate(head), ' font-weight="bold"')));
    members.forEach((member, r) => {
      const y = 41 + r * 6;
      const upper = member.a.y <= member.b.y ? member.a : member.b;
      const lower = upper === member.a ? member.b : member.a;
      const offsets = member.kind === 'brace' || member.kind === 'side' ? `${number(upper.x - b.x)} / ${number(lower.x - b.x)}` : '—';
      const cells = [`M${offset + r + 1}`, number(member.lengthMm), String(result.quantity), `${angle(member.startCutDeg)} / ${angle(member.endCutDeg)}`, offsets, number(member.profileWidthMm)];
      cells.forEach((cell, i) => (body += text(columns[i], y, cell)));
    });
    body += text(10, 198, translate('Прямі заготовки по максимальному габариту; кутові торці — другим етапом. 0° — прямий зріз.'), ' class="n"');
    return body;
  }

  function barPage(bars, offset, result) {
    let body = text(10, 23, label('ПОРІЗКА ХЛИСТІВ · пропил {0} · торці {1} мм', number(result.kerf), number(result.trim)), ' class="h"');
    bars.forEach((bar, i) => {
      const y = 34 + 23 * i;
      const k = 277 / bar.stockLength;
      const head = bar.isRemnant ? 'Залишок {0} · {1} мм · вільно {2} мм' : 'Хлист {0} · {1} мм · вільно {2} мм';
      body += text(10, y, label(bar.keepRemnant ? `${head} · зберегти` : head, offset + i + 1, number(bar.stockLength), number(bar.free)));
      body += `<rect x="10" y="${y + 3}" width="277" height="7" fill="#fff" stroke="#24405a" stroke-width=".25"/>`;
      if (result.trim > 0) {
        const w = (result.trim * k).toFixed(3);
        body += `<rect x="10" y="${y + 3}" width="${w}" height="7" fill="#bbb"/><rect x="${(287 - result.trim * k).toFixed(3)}" y="${y + 3}" width="${w}" height="7" fill="#bbb"/>`;
      }
      bar.cuts.forEach((cut, c) => {
        const x = 10 + cut.start * k;
        const w = cut.length * k;
        body += `<rect x="${x.toFixed(3)}" y="${y + 3}" width="${w.toFixed(3)}" height="7" fill="${CUT_FILLS[c % 3]}" stroke="#24405a" stroke-width=".15"/>`;
        if (w > 10) body += text((x + w / 2).toFixed(3), y + 7.8, cut.label, ' text-anchor="middle" class="n"');
      });
      const list = bar.cuts.map((cut) => `${cut.label}: ${number(cut.length)}`).join(' · ');
      body += text(10, y + 16, list.length > 145 ? `${list.slice(0, 144)}…` : list, ' class="n"');
    });
    return body;
  }

  function sequencePage(rows) {
    let body = text(10, 23, translate('ПОСЛІДОВНІСТЬ РІЗАННЯ'), ' class="h"');
    const columns = [10, 40, 88, 135, 222];
    ['Хлист', 'Марка', 'Довжина', 'Початок / кінець', 'Зріз 1 / 2'].forEach((head, i) => (body += text(columns[i], 32, translate(head), ' font-weight="bold"')));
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
      fail(fill(translate(TEXT.unplaced), result.unplaced.map((p) => `${p.label} (${number(p.length)} ${unit()})`).join(', ')));
    }
    const builders = [page('Схема рами', name, result.profile, schemePage(frame, result))];
    chunks(frame.members, 25).forEach((members, i) => builders.push(page('Розміри й положення перемичок', name, result.profile, memberPage(frame, members, i * 25, result))));
    chunks(result.bars, 7).forEach((bars, i) => builders.push(page('Карта розкрою', name, result.profile, barPage(bars, i * 7, result))));
    const rows = result.bars.flatMap((bar, b) => bar.cuts.map((cut) => ({ bar: b + 1, cut })));
    chunks(rows, 26).forEach((part) => builders.push(page('Детальна карта різів', name, result.profile, sequencePage(part))));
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
      for (const cut of bar.cuts) {
        // A remnant bar names its own length, a stock bar the stock setting.
        const barLength = inches ? (bar.stockLength / MM_PER_INCH).toFixed(6) : String(bar.stockLength);
        rows.push([b + 1, barLength, cut.mark, cut.copy, length(cut.length), length(cut.start), length(cut.start + cut.length), Number(cut.member.startCutDeg).toFixed(2), Number(cut.member.endCutDeg).toFixed(2), length(bar.free)]);
      }
    });
    return `\ufeff${rows.map((row) => row.map(quote).join(';')).join('\r\n')}`;
  }

  global.BrennholtMountingProduction = Object.freeze({ plan, pages, csv, reformat, parseRemnants, TEXT });
})(typeof window !== 'undefined' ? window : globalThis);
