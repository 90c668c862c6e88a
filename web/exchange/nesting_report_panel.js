// Workbench page code: `BrennholtNestingReport`, the panel above the result viewer with the
// areas and lengths of the current result. Display only: the record stays in millimetres and
// is shown in square metres and metres, or square feet and feet for inch display.

(function installNestingReportPanel(global) {
  'use strict';

  const MM2_PER_FT2 = 92903.04;
  const MM_PER_FT = 304.8;
  const AREA_SLACK_MM2 = 0.001;
  const TEXTS = {
    en: {
      name: 'Nesting report',
      sheets: 'Sheets',
      stripPast: (strip, usable) => `Strip: ${strip}, longer than the sheet (usable width ${usable})`,
      area: 'Parts area',
      cut: 'Cut length',
      groove: 'Groove length',
      lastSheet: 'Last sheet',
      containers: 'Containers',
      lastContainer: 'Last container',
      occupied: 'Occupied',
      free: 'Free',
      strip: 'Full-height strip',
      bounds: 'Parts bounding rectangle',
      irregular: 'An irregular container’s free area cannot be determined from its bounding rectangle.',
    },
    uk: {
      name: 'Звіт розкладки',
      sheets: 'Листів',
      stripPast: (strip, usable) => `Смуга: ${strip}, довша за лист (робоча ширина ${usable})`,
      area: 'Площа деталей',
      cut: 'Порізка',
      groove: 'Вибірка',
      lastSheet: 'Останній лист',
      containers: 'Контейнерів',
      lastContainer: 'Останній контейнер',
      occupied: 'Зайнято',
      free: 'Вільно',
      strip: 'Смуга на всю висоту',
      bounds: 'Рамка навколо деталей',
      irregular: 'Вільну площу нерегулярного контейнера не визначаємо за прямокутною рамкою.',
    },
  };

  let record = null;
  // The record is plain numbers in millimetres; a copy keeps it from the caller's hands.
  const copy = (value) => JSON.parse(JSON.stringify(value));

  const english = () => document.getElementById('uiLanguage')?.value === 'en';
  const inches = () => global.BrennholtUnits?.get?.() === 'in';

  function number(value, digits = 3) {
    return Number(value).toLocaleString(english() ? 'en-US' : 'uk-UA', { minimumFractionDigits: digits, maximumFractionDigits: digits });
  }

  const UNITS = { en: { m2: 'm²', m: 'm', mm: 'mm', ft2: 'ft²', ft: 'ft' }, uk: { m2: 'м²', m: 'м', mm: 'мм', ft2: 'фут²', ft: 'фут' } };
  const unit = (key) => UNITS[english() ? 'en' : 'uk'][key];
  const area = (mm2) => (inches() ? `${number(mm2 / MM2_PER_FT2, 4)} ${unit('ft2')}` : `${number(mm2 / 1e6, 4)} ${unit('m2')}`);
  const length = (mm) => (inches() ? `${number(mm / MM_PER_FT)} ${unit('ft')}` : `${number(mm / 1000)} ${unit('m')}`);

  function distance(mm) {
    try {
      const text = global.BrennholtUnits?.format?.(mm);
      if (text) return text;
    } catch {
      // Fall back to millimetres.
    }
    return `${number(mm, 1)} ${unit('mm')}`;
  }

  function dimensions(w, h) {
    try {
      const text = global.BrennholtUnits?.dimensions?.(w, h);
      if (text) return text;
    } catch {
      // Fall back to millimetres.
    }
    return `${number(w, 1)} × ${number(h, 1)} mm`;
  }

  function panel() {
    let element = document.getElementById('bhNestingReport');
    if (element) return element;
    const viewer = document.getElementById('resultViewer');
    if (!viewer) return null;
    element = document.createElement('section');
    element.id = 'bhNestingReport';
    element.className = 'bh-nesting-report';
    element.setAttribute('role', 'region');
    element.hidden = true;
    viewer.before(element);
    return element;
  }

  function cell(tag, text) {
    const element = document.createElement(tag);
    element.textContent = text;
    return element;
  }

  function render() {
    const element = panel();
    if (!element) return;
    const texts = english() ? TEXTS.en : TEXTS.uk;
    element.setAttribute('aria-label', texts.name);
    if (!record) {
      element.hidden = true;
      element.replaceChildren();
      return;
    }
    const totals = document.createElement('div');
    totals.className = 'bh-report-totals';
    const container = record.rectangular === false;
    // A strip longer than its sheet is no count of sheets: it says how long it runs.
    const sheetRow = record.overflow
      ? texts.stripPast(distance(record.overflow.stripMm), distance(record.overflow.usableMm))
      : `${container ? texts.containers : texts.sheets}: ${record.sheetCount}`;
    totals.textContent = [
      sheetRow,
      `${texts.area}: ${area(record.areaMm2)}`,
      `${texts.cut}: ${length(record.cutMm)}`,
      `${texts.groove}: ${length(record.grooveMm)}`,
    ].join(' · ');

    const W = record.sheetWidthMm;
    const H = record.sheetHeightMm;
    const b = record.bounds ?? { minX: 0, minY: 0, maxX: 0, maxY: 0 };
    const rows = [
      [texts.strip, b.maxX * H, b.maxX, H],
      [texts.bounds, (b.maxX - b.minX) * (b.maxY - b.minY), b.maxX - b.minX, b.maxY - b.minY],
    ];
    const table = document.createElement('table');
    const head = document.createElement('tr');
    const frame = container ? [texts.lastContainer, record.containerName, dimensions(W, H)] : [texts.lastSheet, dimensions(W, H)];
    head.append(cell('th', frame.filter(Boolean).join(' · ')), cell('th', texts.occupied), cell('th', texts.free));
    table.append(head);
    for (const [label, occupied, w, h] of rows) {
      const fits = record.rectangular !== false && occupied <= W * H + AREA_SLACK_MM2;
      const row = document.createElement('tr');
      row.append(cell('td', `${label} · ${dimensions(w, h)}`), cell('td', area(occupied)), cell('td', fits ? area(Math.max(0, W * H - occupied)) : '—'));
      table.append(row);
    }
    element.replaceChildren(totals);
    const overflow = record.overflow ? global.bhStripOverflowText?.(record.overflow)?.[english() ? 'en' : 'uk'] : null;
    if (overflow) {
      const warning = cell('p', overflow);
      warning.style.color = '#ffb35c';
      element.append(warning);
    }
    element.append(table);
    if (record.rectangular === false) element.append(cell('p', texts.irregular));
    element.hidden = false;
  }

  global.BrennholtNestingReport = Object.freeze({
    set(value) {
      record = value ? copy(value) : null;
      render();
    },
    clear() {
      record = null;
      render();
    },
    get: () => (record ? copy(record) : null),
    render,
  });

  const start = () => {
    document.getElementById('uiLanguage')?.addEventListener('change', () => setTimeout(render, 0));
    global.addEventListener('brennholt:units-render', render);
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start, { once: true });
  else start();
})(window);
