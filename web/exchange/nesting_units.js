// Length fields of the workbench: `BrennholtUnits`. Everything the solvers read stays in
// millimetres; each millimetre field is hidden behind a text field that shows and accepts the
// display unit (millimetres or inches; the sheet thickness has a unit of its own), reads what
// the user types (decimals, fractions, feet and inches) and writes millimetres back. Wraps the
// `value` property of each bound field once, so that a program write re-syncs its display
// field, and guards the action buttons so that no run starts on a length typed wrong.
// Uses `BrennholtLengthText`.
(function installBrennholtUnits() {
  'use strict';
  if (window.BrennholtUnits) return;

  const { parse: parseLength, decimal, MM_PER_INCH } = window.BrennholtLengthText;
  const RANGE_TOLERANCE_MM = 1e-10;

  // Captions get ", {unit}" appended, except the thickness, whose unit has its own selector.
  const FIELDS = [
    { id: 'sheetW', uk: 'Ширина', en: 'Width', inchStep: 0.01 },
    { id: 'sheetH', uk: 'Висота', en: 'Height', inchStep: 0.01 },
    { id: 'margin', uk: 'Край', en: 'Edge margin', inchStep: 0.01 },
    { id: 'gap', uk: 'Між деталями', en: 'Part gap', inchStep: 0.001 },
    { id: 'areaThickness', uk: 'Товщина', en: 'Thickness', inchStep: 0.001, thickness: true },
    { id: 'printWallHeight', uk: 'Висота борта', en: 'Wall height', inchStep: 0.01 },
    { id: 'printWallThickness', uk: 'Товщина борта', en: 'Wall thickness', inchStep: 0.001 },
    { id: 'printFaceThickness', uk: 'Товщина лиця', en: 'Face thickness', inchStep: 0.001 },
    { id: 'printBackThickness', uk: 'Товщина задника', en: 'Back thickness', inchStep: 0.001 },
    { id: 'bhPPTool', uk: 'Діаметр фрези', en: 'Cutter diameter', inchStep: 0.001 },
    { id: 'bhPPExtra', uk: 'Запас', en: 'Allowance', inchStep: 0.001 },
    { id: 'bhPlotterMargin', uk: 'Відступ рамки', en: 'Frame offset', inchStep: 0.001 },
  ];

  const TEXTS = {
    uk: {
      mm: 'мм',
      in: 'дюйми',
      invalidField: 'Введіть коректний розмір у дозволених межах.',
      checkField: 'Перевірте виділене поле розміру.',
      lengthUnits: 'Одиниці довжини',
      thicknessUnits: 'Одиниці товщини',
      thicknessMm: 'мм',
      millimetres: 'Міліметри (мм)',
      inches: 'Дюйми (in)',
      curveTolerance: 'Точність кривих',
      rasterAuto: 'AUTO · ',
      rasterFast: 'Швидко · ',
      rasterPrecise: 'Точно · ',
    },
    en: {
      mm: 'mm',
      in: 'in',
      invalidField: 'Enter a valid length within the allowed range.',
      checkField: 'Check the highlighted length field.',
      lengthUnits: 'Length units',
      thicknessUnits: 'Thickness units',
      thicknessMm: 'mm',
      millimetres: 'Millimetres (mm)',
      inches: 'Inches (in)',
      curveTolerance: 'Curve tolerance',
      rasterAuto: 'AUTO · ',
      rasterFast: 'Fast · ',
      rasterPrecise: 'Precise · ',
    },
  };

  // A click on these starts work that reads the length fields.
  const GUARDED_BUTTONS = new Set([
    'bhPrimaryDesktopButton', 'runPrimarySolver', 'fsRun', 'tcRun', 'irRun', 'rectRun', 'tivverRunBtn', 'export',
    'bhExportDxf', 'desktopCorelApply', 'desktopCorelNew', 'bhPreparedSend', 'bhPreparedNew', 'bhPreparedSvg', 'bhPPPrimary',
  ]);

  const state = { unit: 'mm', thicknessUnit: 'mm' };
  const records = new Map(); // canonical field -> its binding
  const nativeValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value');

  const language = () => (document.getElementById('uiLanguage')?.value === 'en' ? 'en' : 'uk');
  const texts = () => TEXTS[language()];
  const factorOf = (unit) => (unit === 'in' ? MM_PER_INCH : 1);
  const unitWord = (unit) => texts()[unit === 'in' ? 'in' : 'mm'];
  const fieldUnit = (record) => (record.spec.thickness ? state.thicknessUnit : state.unit);
  const displayDigits = (unit) => (unit === 'in' ? 8 : 6);
  const attributeNumber = (element, name) => {
    const text = element.getAttribute(name);
    return text === null || text.trim() === '' ? Number.NaN : Number(text);
  };

  // Replaces the trimmed text of a label's caption (its first text with more than blanks) and
  // leaves the controls inside the label alone.
  function setCaption(label, text) {
    if (!label) return;
    const node = [...label.childNodes].find((child) => child.nodeType === Node.TEXT_NODE && child.data.trim() !== '');
    if (!node) {
      label.insertBefore(document.createTextNode(text), label.firstChild);
      return;
    }
    const trimmed = node.data.trim();
    const start = node.data.indexOf(trimmed);
    const next = node.data.slice(0, start) + text + node.data.slice(start + trimmed.length);
    if (next !== node.data) node.data = next;
  }

  // --- One bound field ------------------------------------------------------------------------

  const isInvalid = (record) => record.display.getAttribute('aria-invalid') === 'true';

  function clearInvalid(record) {
    record.display.setCustomValidity('');
    record.display.removeAttribute('aria-invalid');
  }

  function markInvalid(record) {
    record.display.setCustomValidity(texts().invalidField);
    record.display.setAttribute('aria-invalid', 'true');
  }

  function writeCaption(record) {
    const spec = record.spec;
    const caption = spec[language()];
    setCaption(record.canonical.closest('label'), spec.thickness ? caption : `${caption}, ${unitWord(fieldUnit(record))}`);
  }

  // Bounds of the canonical field, as the display field's accessible value range.
  function mirrorAttributes(record) {
    const { canonical, display } = record;
    display.disabled = canonical.disabled;
    display.readOnly = canonical.readOnly;
    const factor = factorOf(fieldUnit(record));
    for (const [name, aria] of [['min', 'aria-valuemin'], ['max', 'aria-valuemax']]) {
      const mm = attributeNumber(canonical, name);
      if (Number.isFinite(mm)) display.setAttribute(aria, decimal(mm / factor, 10));
      else display.removeAttribute(aria);
    }
  }

  function sync(record) {
    const raw = nativeValue.get.call(record.canonical);
    const mm = raw.trim() === '' ? Number.NaN : Number(raw);
    const unit = fieldUnit(record);
    record.display.value = Number.isFinite(mm) ? decimal(mm / factorOf(unit), displayDigits(unit)) : '';
    record.lastText = record.display.value;
    record.lastCanonical = raw;
    clearInvalid(record);
    writeCaption(record);
  }

  function checkBounds(canonical, mm) {
    const min = attributeNumber(canonical, 'min');
    const max = attributeNumber(canonical, 'max');
    if ((Number.isFinite(min) && mm < min - RANGE_TOLERANCE_MM) || (Number.isFinite(max) && mm > max + RANGE_TOLERANCE_MM)) {
      throw new Error('Length out of field range');
    }
  }

  // Display to canonical for an "input" or "change" event; false when the text is refused.
  function commit(record, type) {
    const { canonical, display } = record;
    const raw = nativeValue.get.call(canonical);
    const text = display.value;
    const unchanged = text === record.lastText && raw === record.lastCanonical;
    let isNew = false;
    if (!unchanged || (text.trim() === '' && isInvalid(record))) {
      let mm;
      try {
        mm = parseLength(text, fieldUnit(record));
        checkBounds(canonical, mm);
      } catch {
        markInvalid(record);
        return false;
      }
      isNew = raw.trim() === '' || Number(raw) !== mm;
      if (isNew) {
        record.writing = true;
        try {
          canonical.value = String(mm);
        } finally {
          record.writing = false;
        }
        if (type === 'input') record.pendingChange = true;
      }
      record.lastText = text;
      record.lastCanonical = nativeValue.get.call(canonical);
    }
    clearInvalid(record);
    if (isNew) canonical.dispatchEvent(new Event(type, { bubbles: true }));
    if (type === 'change') {
      if (!isNew && record.pendingChange) canonical.dispatchEvent(new Event('change', { bubbles: true }));
      record.pendingChange = false;
    }
    return true;
  }

  function stepWithArrow(record, event) {
    if (event.key !== 'ArrowUp' && event.key !== 'ArrowDown') return;
    const { canonical, display } = record;
    if (display.disabled || display.readOnly) return;
    event.preventDefault();
    if (!commit(record, 'input')) return;
    const unit = fieldUnit(record);
    const raw = nativeValue.get.call(canonical);
    const current = raw.trim() === '' || !Number.isFinite(Number(raw)) ? 0 : Number(raw) / factorOf(unit);
    const step = unit === 'in' ? record.spec.inchStep : record.mmStep;
    display.value = decimal(current + (event.key === 'ArrowUp' ? step : -step), displayDigits(unit));
    if (commit(record, 'input')) display.dispatchEvent(new Event('change', { bubbles: true }));
  }

  function bind(canonical, spec) {
    const existing = records.get(canonical);
    if (existing) return existing;
    const stepAttribute = attributeNumber(canonical, 'step');
    const display = canonical.cloneNode(false);
    for (const attribute of [...display.attributes]) {
      if (attribute.name.toLowerCase().startsWith('on')) display.removeAttribute(attribute.name);
    }
    for (const name of ['name', 'min', 'max', 'step', 'hidden']) display.removeAttribute(name);
    display.id = `${spec.id}Display`;
    display.setAttribute('type', 'text');
    display.setAttribute('inputmode', 'decimal');
    display.setAttribute('autocomplete', 'off');
    display.setAttribute('role', 'spinbutton');
    display.dataset.bhLengthDisplay = spec.id;
    canonical.after(display);

    canonical.dataset.bhCanonicalMm = '1';
    canonical.style.setProperty('display', 'none', 'important');
    canonical.setAttribute('aria-hidden', 'true');
    canonical.tabIndex = -1;
    canonical.setAttribute('step', 'any');

    const record = {
      spec,
      canonical,
      display,
      pendingChange: false,
      writing: false,
      lastText: '',
      lastCanonical: '',
      mmStep: Number.isFinite(stepAttribute) && stepAttribute > 0 ? stepAttribute : 1,
    };
    records.set(canonical, record);

    Object.defineProperty(canonical, 'value', {
      configurable: true,
      enumerable: true,
      get() {
        return nativeValue.get.call(this);
      },
      set(value) {
        nativeValue.set.call(this, value);
        if (!record.writing) sync(record);
      },
    });
    display.addEventListener('input', () => commit(record, 'input'));
    display.addEventListener('change', () => commit(record, 'change'));
    display.addEventListener('keydown', (event) => stepWithArrow(record, event));
    const resyncUnlessTyping = () => {
      if (!record.writing && document.activeElement !== display) sync(record);
    };
    canonical.addEventListener('input', resyncUnlessTyping);
    canonical.addEventListener('change', resyncUnlessTyping);
    new MutationObserver(() => mirrorAttributes(record)).observe(canonical, {
      attributes: true,
      attributeFilter: ['disabled', 'readonly', 'min', 'max'],
    });
    sync(record);
    mirrorAttributes(record);
    return record;
  }

  // --- Page controls ------------------------------------------------------------------------

  function fillUnitOptions(select, labels) {
    if (select.options.length !== 2) select.replaceChildren(new Option('', 'mm'), new Option('', 'in'));
    select.options[0].textContent = labels[0];
    select.options[1].textContent = labels[1];
  }

  function ensureThicknessSelector() {
    const record = records.get(document.getElementById('areaThickness'));
    if (!record) return;
    let select = document.getElementById('bhThicknessUnits');
    if (!select) {
      select = document.createElement('select');
      select.id = 'bhThicknessUnits';
      fillUnitOptions(select, ['', '']);
      select.addEventListener('change', () => {
        try {
          setThickness(select.value);
        } catch (error) {
          console.warn('[Brennholt] thickness unit not changed', error);
        }
      });
      record.display.before(select);
    }
    fillUnitOptions(select, [texts().thicknessMm, 'in']);
    select.setAttribute('aria-label', texts().thicknessUnits);
    select.title = texts().thicknessUnits;
    select.value = state.thicknessUnit;
  }

  function relabelUnitSwitch() {
    const label = document.getElementById('bhNestingUnitsLabel');
    if (label) label.textContent = texts().lengthUnits;
    const select = document.getElementById('bhNestingUnits');
    if (!select) return;
    fillUnitOptions(select, [texts().millimetres, texts().inches]);
    select.value = state.unit;
  }

  // An option's millimetre value in the display unit, fixed decimals, in the page's number style.
  function optionLength(mm, digits) {
    const fixed = (mm / factorOf(state.unit)).toFixed(digits);
    return `${language() === 'uk' ? fixed.replace('.', ',') : fixed} ${unitWord(state.unit)}`;
  }

  function relabelSelectOptions() {
    const digits = state.unit === 'in' ? 5 : 2;
    const tolerance = document.getElementById('tol');
    if (tolerance) {
      setCaption(tolerance.closest('label'), `${texts().curveTolerance}, ${unitWord(state.unit)}`);
      for (const option of tolerance.options) {
        const mm = Number(option.value);
        if (option.value !== '' && Number.isFinite(mm)) option.textContent = optionLength(mm, digits);
      }
    }
    const raster = document.getElementById('postRes');
    if (raster) {
      for (const option of raster.options) {
        const mm = Number(option.value);
        if (option.value === '' || !Number.isFinite(mm)) continue;
        const speed = mm === 1 ? texts().rasterAuto : mm === 2 ? texts().rasterFast : texts().rasterPrecise;
        option.textContent = `${speed}${optionLength(mm, digits)}/px`;
      }
    }
  }

  function refreshControls() {
    for (const spec of FIELDS) {
      const element = document.getElementById(spec.id);
      if (!element || element.localName !== 'input') continue;
      const record = bind(element, spec);
      writeCaption(record);
      mirrorAttributes(record);
    }
    ensureThicknessSelector();
    relabelUnitSwitch();
    relabelSelectOptions();
  }

  function refresh() {
    refreshControls();
    for (const element of document.querySelectorAll('[data-bh-width-mm]')) {
      element.textContent = dimensions(Number(element.dataset.bhWidthMm), Number(element.dataset.bhHeightMm));
    }
    window.dispatchEvent(new CustomEvent('brennholt:units-render', { detail: { unit: state.unit, thicknessUnit: state.thicknessUnit } }));
  }

  // --- Interface ------------------------------------------------------------------------------

  function assertValid() {
    for (const record of records.values()) {
      const { canonical, display } = record;
      if (!display.isConnected || canonical.disabled || canonical.readOnly || display.disabled || display.readOnly) continue;
      if (!commit(record, 'change')) {
        display.reportValidity?.();
        display.focus?.();
        throw new Error(texts().checkField);
      }
    }
    return true;
  }

  function announceChange() {
    window.dispatchEvent(new CustomEvent('brennholt:units-change', { detail: { unit: state.unit, thicknessUnit: state.thicknessUnit } }));
  }

  function set(unit) {
    if (unit !== 'mm' && unit !== 'in') throw new Error('Unknown length unit');
    if (unit === state.unit) {
      refresh();
      return;
    }
    try {
      assertValid();
    } catch (error) {
      const select = document.getElementById('bhNestingUnits');
      if (select) select.value = state.unit;
      throw error;
    }
    state.unit = unit;
    for (const record of records.values()) sync(record);
    refresh();
    announceChange();
  }

  function setThickness(unit) {
    if (unit !== 'mm' && unit !== 'in') throw new Error('Unknown thickness unit');
    const record = records.get(document.getElementById('areaThickness'));
    if (record && !commit(record, 'change')) {
      const select = document.getElementById('bhThicknessUnits');
      if (select) select.value = state.thicknessUnit;
      throw new Error('Invalid thickness');
    }
    state.thicknessUnit = unit;
    if (record) {
      sync(record);
      mirrorAttributes(record);
    }
    announceChange();
  }

  function format(mm, digits) {
    const places = digits ?? (state.unit === 'in' ? 3 : 1);
    return `${decimal(Number(mm) / factorOf(state.unit), places)} ${unitWord(state.unit)}`;
  }

  function dimensions(w, h) {
    const places = state.unit === 'in' ? 3 : 1;
    const factor = factorOf(state.unit);
    return `${decimal(w / factor, places)} × ${decimal(h / factor, places)} ${unitWord(state.unit)}`;
  }

  function setDimensions(element, w, h) {
    if (!element) return;
    element.dataset.bhWidthMm = String(w);
    element.dataset.bhHeightMm = String(h);
    element.textContent = dimensions(w, h);
  }

  window.BrennholtUnits = Object.freeze({
    get: () => state.unit,
    set,
    getThickness: () => state.thicknessUnit,
    setThickness,
    refresh,
    refreshControls,
    assertValid,
    parse: (text, unit = state.unit) => parseLength(text, unit),
    format,
    dimensions,
    setDimensions,
    decimal: (value, digits = 6) => decimal(value, digits),
  });

  // --- Start --------------------------------------------------------------------------------

  function insertUnitSwitch() {
    if (document.getElementById('bhNestingUnits')) return;
    const heading = document.getElementById('sheetW')?.closest('section, .card')?.querySelector('h1, h2, h3, h4, .card-title');
    if (!heading) return;
    const wrap = document.createElement('label');
    wrap.className = 'bh-units-switch';
    const caption = document.createElement('span');
    caption.id = 'bhNestingUnitsLabel';
    const select = document.createElement('select');
    select.id = 'bhNestingUnits';
    fillUnitOptions(select, ['', '']);
    select.addEventListener('change', () => {
      try {
        set(select.value);
      } catch (error) {
        console.warn('[Brennholt] length unit not changed', error);
      }
    });
    wrap.append(caption, select);
    heading.after(wrap);
  }

  function guardActions(event) {
    const button = event.target?.closest?.('button, input[type="button"], input[type="submit"]');
    if (!button || !GUARDED_BUTTONS.has(button.id)) return;
    if (button.dataset.bhStopMode === '1' || button.classList.contains('bh-stop-active')) return;
    try {
      assertValid();
    } catch {
      event.preventDefault();
      event.stopImmediatePropagation();
    }
  }

  function refreshQuietly() {
    try {
      refresh();
    } catch (error) {
      console.warn('[Brennholt] length fields refresh skipped', error);
    }
  }

  insertUnitSwitch();
  // Binding now gives the later page layers their display fields and the thickness selector.
  refreshQuietly();
  window.addEventListener('click', guardActions, true);
  const whenLoaded = () => {
    refreshQuietly();
    // Registered after the layers that repaint their own texts on a language change, so the
    // unit captions are written last.
    document.getElementById('uiLanguage')?.addEventListener('change', () => setTimeout(refreshQuietly, 0));
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', whenLoaded, { once: true });
  else whenLoaded();
})();
