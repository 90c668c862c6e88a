// Units layer of the mounting pages: `BrennholtMountingUnits`. Every stored value stays in
// millimetres; each length input is hidden behind a text field that shows and reads the
// current unit (mm or in), and a program write to the hidden input re-renders its field. In
// inches the shown texts' millimetre lengths are converted as well (`present`). Runs in the
// mounting editor (root: its body) and in the workbench's mounting tab (root: the tab panel);
// an editor inside the workbench follows the tab's unit. The tab starts in the workbench's
// display unit until a unit is chosen in it, and follows every switch of the workbench's unit.
// Uses `BrennholtLengthText`.
(function installMountingUnits(global) {
  'use strict';

  const STORAGE_KEY = 'brennholt-mounting-units-v1';
  const MM_PER_INCH = 25.4;
  const RANGE_TOLERANCE = 1e-10;
  const MAX_REMNANTS = 1000;
  const EDITOR_FIELDS = ['width', 'frameProfile', 'frameBraceStep', 'frameBraceGap', 'frameTop', 'frameBottom', 'frameLength', 'frameExtension', 'frameEdge', 'diameter', 'endOffset', 'edge'];
  const WORKBENCH_FIELDS = ['bhMountStock', 'bhMountKerf', 'bhMountTrim', 'bhMountMinRemnant', 'bhMountRemnants'];
  const REMNANTS = 'bhMountRemnants';
  const WORKBENCH_ROOT = 'bhMountPanel';
  const A4_PREVIEW = '.bh-mount-a4';
  const TEXTS = {
    uk: {
      invalid: 'Введіть коректний розмір у дозволених межах.',
      check: 'Перевірте виділений розмір.',
      stored: 'Перевірте збережені довжини залишків (мм).',
      units: 'Одиниці довжини',
    },
    en: {
      invalid: 'Enter a valid size in the allowed range.',
      check: 'Check the highlighted size.',
      stored: 'Check saved remnant lengths (mm).',
      units: 'Length units',
    },
  };
  const INCH_NOTE = 'SVG / A4 / CSV / JSON: in.';
  const REMNANTS_TEXT = 'Invalid remnants';

  const lengthText = () => global.BrennholtLengthText;
  const language = () => (global.BrennholtMountingI18n?.getLanguage?.() === 'en' ? 'en' : 'uk');
  const text = (key) => TEXTS[language()][key];
  const decimal = (value, digits) => lengthText().decimal(value, digits);
  const valueDescriptor = Object.getOwnPropertyDescriptor(global.HTMLInputElement?.prototype ?? {}, 'value');

  function sameOriginParent() {
    try {
      if (global.parent && global.parent !== global && global.parent.document) return global.parent;
    } catch {
      return null;
    }
    return null;
  }

  const inEditor = () => Boolean(global.MountingLab);
  const parentUnits = () => (inEditor() ? sameOriginParent()?.BrennholtMountingUnits ?? null : null);

  function editorFrameUnits() {
    const frame = global.document?.getElementById('bhMountEditorFrame');
    try {
      return frame?.contentWindow?.BrennholtMountingUnits ?? null;
    } catch {
      return null;
    }
  }

  // The unit chosen for the mounting pages; until one is chosen, the workbench's display unit.
  function storedUnit() {
    let record = null;
    try {
      record = JSON.parse(global.localStorage.getItem(STORAGE_KEY) || 'null');
    } catch {
      record = null;
    }
    if (record && record.version === 1) return record.length === 'in' ? 'in' : 'mm';
    return global.BrennholtUnits?.get?.() === 'in' ? 'in' : 'mm';
  }

  // --- Remnant lists ----------------------------------------------------------------------

  // "2x1200, 800" → [1200, 1200, 800] in millimetres; a count is checked before it is expanded.
  function remnantLengths(value, unit) {
    let source = String(value ?? '').trim();
    if (source === '') return [];
    const separators = unit === 'mm' && /^[\d.\s,;]*$/.test(source) ? /[,;\n\r\s]+/ : /[,;\n\r]+/;
    const lengths = [];
    for (const raw of source.split(separators)) {
      const item = raw.trim();
      if (item === '') continue;
      const counted = /^(\d+)\s*[x×]\s*(.+)$/i.exec(item);
      const count = counted ? Number(counted[1]) : 1;
      if (!Number.isSafeInteger(count) || count < 1 || lengths.length + count > MAX_REMNANTS) throw new Error(REMNANTS_TEXT);
      let mm;
      try {
        mm = lengthText().parse(counted ? counted[2] : item, unit);
      } catch {
        throw new Error(REMNANTS_TEXT);
      }
      if (!(mm > 0)) throw new Error(REMNANTS_TEXT);
      for (let i = 0; i < count; i++) lengths.push(mm);
    }
    return lengths;
  }

  function remnants(value, from = 'mm', to = 'mm') {
    const lengths = remnantLengths(value, from);
    return lengths.map((mm) => (to === 'in' ? decimal(mm / MM_PER_INCH, 8) : decimal(mm, 12))).join(', ');
  }

  // --- Fields -----------------------------------------------------------------------------

  const state = { unit: 'mm', root: null, fields: new Map(), select: null, note: null };

  function render(field) {
    const { input, display } = field;
    const raw = valueDescriptor ? valueDescriptor.get.call(input) : input.value;
    display.disabled = input.disabled;
    display.readOnly = input.readOnly;
    field.invalid = false;
    display.setCustomValidity?.('');
    display.classList.remove('mount-unit-invalid');
    if (field.remnants) {
      try {
        display.value = remnants(raw, 'mm', state.unit);
      } catch {
        display.value = raw;
        markInvalid(field, text('stored'));
      }
    } else if (raw === '' || !Number.isFinite(Number(raw))) {
      display.value = raw;
    } else {
      display.value = state.unit === 'in' ? decimal(Number(raw) / MM_PER_INCH, 8) : raw;
    }
    field.shown = display.value;
  }

  function markInvalid(field, message) {
    field.invalid = true;
    field.display.setCustomValidity?.(message);
    field.display.classList.add('mount-unit-invalid');
    field.display.title = message;
  }

  function rangeOk(input, mm) {
    const min = input.min === '' ? -Infinity : Number(input.min);
    const max = input.max === '' ? Infinity : Number(input.max);
    return mm >= min - RANGE_TOLERANCE && mm <= max + RANGE_TOLERANCE;
  }

  // The millimetre text of what the field shows, or an error. A field still showing what was
  // rendered stands for its hidden value as it is: eight decimals of inches round a value at its
  // limit (100 mm shows 3.93700787 in, 99.9999999 mm) to outside it.
  function readField(field) {
    const shown = field.display.value;
    if (!field.invalid && shown === field.shown) {
      const raw = valueDescriptor ? valueDescriptor.get.call(field.input) : field.input.value;
      if (field.remnants || (raw !== '' && rangeOk(field.input, Number(raw)))) return raw;
    }
    if (field.remnants) return remnants(shown, state.unit, 'mm');
    const mm = lengthText().parse(shown, state.unit);
    if (!Number.isFinite(mm) || !rangeOk(field.input, mm)) throw new Error(text('invalid'));
    return String(Number(mm.toPrecision(12)));
  }

  // Writes the field's value to its hidden input; answers whether it is valid.
  function commit(field, kind) {
    if (field.display.value === field.shown && !field.invalid) return true;
    let mm;
    try {
      mm = readField(field);
    } catch {
      markInvalid(field, text('invalid'));
      return false;
    }
    field.invalid = false;
    field.display.setCustomValidity?.('');
    field.display.classList.remove('mount-unit-invalid');
    field.display.removeAttribute('title');
    field.shown = field.display.value;
    const old = valueDescriptor ? valueDescriptor.get.call(field.input) : field.input.value;
    if (old === mm) return true;
    if (valueDescriptor) valueDescriptor.set.call(field.input, mm);
    else field.input.value = mm;
    field.input.dispatchEvent(new global.Event(kind, { bubbles: true }));
    if (kind === 'input') field.input.dispatchEvent(new global.Event('change', { bubbles: true }));
    return true;
  }

  function stepField(field, direction) {
    let mm;
    try {
      mm = field.display.value === field.shown ? Number(field.input.value) : lengthText().parse(field.display.value, state.unit);
    } catch {
      return;
    }
    const step = state.unit === 'in' ? 0.001 * MM_PER_INCH : Number(field.input.step) || 1;
    let next = mm + direction * step;
    const min = field.input.min === '' ? -Infinity : Number(field.input.min);
    const max = field.input.max === '' ? Infinity : Number(field.input.max);
    next = Math.min(max, Math.max(min, next));
    field.display.value = state.unit === 'in' ? decimal(next / MM_PER_INCH, 8) : String(Number(next.toPrecision(12)));
    commit(field, 'change');
  }

  function pair(input) {
    const remnantField = input.id === REMNANTS;
    const display = global.document.createElement('input');
    display.type = 'text';
    display.id = `${input.id}Display`;
    display.inputMode = 'decimal';
    display.className = input.className;
    if (!remnantField) display.setAttribute('role', 'spinbutton');
    input.hidden = true;
    input.insertAdjacentElement('afterend', display);
    // A caption names the shown field, whether its label points at the input or holds it.
    for (const label of global.document.querySelectorAll(`label[for="${input.id}"]`)) label.htmlFor = display.id;
    const holder = input.closest('label');
    if (holder && !holder.htmlFor) holder.htmlFor = display.id;
    const field = { input, display, remnants: remnantField, shown: '', invalid: false };
    if (valueDescriptor) {
      Object.defineProperty(input, 'value', {
        configurable: true,
        get: () => valueDescriptor.get.call(input),
        set: (value) => {
          valueDescriptor.set.call(input, value);
          render(field);
        },
      });
    }
    display.addEventListener('input', () => commit(field, 'input'));
    display.addEventListener('change', () => commit(field, 'change'));
    display.addEventListener('keydown', (event) => {
      if (remnantField || (event.key !== 'ArrowUp' && event.key !== 'ArrowDown')) return;
      event.preventDefault();
      stepField(field, event.key === 'ArrowUp' ? 1 : -1);
    });
    new global.MutationObserver(() => render(field)).observe(input, { attributes: true, attributeFilter: ['disabled', 'readonly'] });
    state.fields.set(input.id, field);
    render(field);
    return field;
  }

  function placeholders() {
    const field = state.fields.get(REMNANTS);
    if (field) field.display.placeholder = state.unit === 'in' ? '96, 72, 2x48' : '2400, 1800';
  }

  // --- Shown texts ------------------------------------------------------------------------

  const NUMBER = '\\d+(?:[.,]\\d+)?';
  const MM_GROUP = new RegExp(`(${NUMBER}(?:\\s*[×/…–]\\s*${NUMBER})*)\\s*(?:mm|мм)(?![\\p{L}])`, 'gu');
  const METRES = new RegExp(`(${NUMBER})\\s*(?:m|м)(?![\\p{L}])`, 'gu');
  const BARE_MM = /(^|[^\p{L}])(mm|мм)(?![\p{L}])/gu;
  const toNumber = (value) => Number(value.replace(',', '.'));

  function present(value, node) {
    if (state.unit !== 'in') return value;
    const element = node?.nodeType === 1 ? node : node?.parentElement;
    if (element?.closest?.(`${A4_PREVIEW}, [data-mount-unit-ignore]`)) return value;
    const lengthMm = element?.closest?.('[data-mount-length-mm]')?.dataset.mountLengthMm;
    if (lengthMm !== undefined && Number.isFinite(Number(lengthMm))) return `${decimal(Number(lengthMm) / MM_PER_INCH, 3)} in`;
    let out = String(value).replace(MM_GROUP, (_, group) =>
      `${group.replace(new RegExp(NUMBER, 'g'), (n) => decimal(toNumber(n) / MM_PER_INCH, 3))} in`);
    if (element?.closest?.('#cutTotal')) out = out.replace(METRES, (_, n) => `${decimal(toNumber(n) / 0.3048, 3)} ft`);
    return out.replace(BARE_MM, (_, before) => `${before}in`);
  }

  // --- Unit ---------------------------------------------------------------------------------

  function valid() {
    for (const field of state.fields.values()) {
      if (field.display.disabled || field.display.readOnly) continue;
      if (field.invalid) return false;
      try {
        readField(field);
      } catch {
        return false;
      }
    }
    return true;
  }

  function assertValid() {
    for (const field of state.fields.values()) {
      if (field.display.disabled || field.display.readOnly) continue;
      if (!commit(field, 'change') || field.invalid) {
        field.display.reportValidity?.();
        field.display.focus();
        throw new Error(text('check'));
      }
    }
  }

  function paint() {
    if (!state.root) return;
    if (!inEditor()) global.BrennholtMountingWorkspace?.reformat?.();
    for (const field of state.fields.values()) render(field);
    placeholders();
    if (state.select) {
      state.select.value = state.unit;
      const label = state.select.parentElement?.querySelector('.mount-unit-label');
      if (label) label.textContent = text('units');
    }
    if (state.note) state.note.hidden = state.unit !== 'in';
    global.BrennholtMountingI18n?.localize?.(state.root);
    if (inEditor()) {
      const preview = global.document.getElementById('preview');
      for (const element of preview?.querySelectorAll('title, .frame-popup') ?? []) global.BrennholtMountingI18n?.localize?.(element);
    }
  }

  function set(unit, notify = true) {
    if (unit !== 'mm' && unit !== 'in') throw new Error('Unknown unit');
    const parent = parentUnits();
    if (parent && notify) {
      parent.set(unit);
      return;
    }
    if (!parent) {
      const frame = editorFrameUnits();
      if (!valid() || (notify && frame && !frame.valid())) {
        paint();
        assertValid();
        frame?.assertValid();
      }
    }
    state.unit = unit;
    paint();
    if (!parent) {
      editorFrameUnits()?.set(unit, false);
      try {
        global.localStorage.setItem(STORAGE_KEY, JSON.stringify({ version: 1, length: unit }));
      } catch {
        // A page without storage keeps the unit for this session only.
      }
    }
  }

  function addSelector(host) {
    if (!host) return;
    const label = global.document.createElement('label');
    label.className = 'mount-unit-select';
    label.dataset.mountUnitIgnore = '';
    const caption = global.document.createElement('span');
    caption.className = 'mount-unit-label';
    caption.textContent = text('units');
    const select = global.document.createElement('select');
    select.id = inEditor() ? 'mountUnit' : 'bhMountUnit';
    for (const unit of ['mm', 'in']) select.add(new global.Option(unit, unit));
    select.value = state.unit;
    select.addEventListener('change', () => {
      try {
        set(select.value);
      } catch {
        select.value = state.unit;
      }
    });
    label.append(caption, select);
    host.append(label);
    state.select = select;
  }

  // Before an action runs, every length field must read; a click on a guarded button is
  // cancelled otherwise.
  function guard(ids) {
    global.document.addEventListener(
      'click',
      (event) => {
        const button = event.target?.closest?.('button');
        if (!button || !ids.includes(button.id)) return;
        try {
          assertValid();
          if (!inEditor()) editorFrameUnits()?.assertValid();
        } catch {
          event.preventDefault();
          event.stopImmediatePropagation();
        }
      },
      true,
    );
  }

  function start() {
    const editor = inEditor();
    const root = editor ? global.document.body : global.document.getElementById(WORKBENCH_ROOT);
    if (!root || state.root) return;
    state.root = root;
    const parent = parentUnits();
    state.unit = parent ? parent.get() : storedUnit();
    for (const id of editor ? EDITOR_FIELDS : WORKBENCH_FIELDS) {
      const input = global.document.getElementById(id);
      if (input) pair(input);
    }
    if (editor) {
      if (!parent) addSelector(global.document.getElementById('unitHost'));
      guard(['run']);
    } else {
      addSelector(global.document.getElementById('bhMountHead'));
      const after = global.document.getElementById(REMNANTS)?.closest('label') ?? null;
      if (after) {
        state.note = global.document.createElement('small');
        state.note.className = 'mount-unit-note';
        state.note.dataset.mountUnitIgnore = '';
        state.note.textContent = INCH_NOTE;
        after.insertAdjacentElement('afterend', state.note);
      }
      guard(['bhMountSend', 'bhMountNewCorel', 'bhMountSvg', 'bhMountToNesting', 'bhMountStockView', 'bhMountPack', 'bhMountPrint', 'bhMountStockCsv']);
      // Switching the workbench's unit switches the tab's too.
      global.addEventListener('brennholt:units-change', (event) => {
        const unit = event.detail?.unit;
        if ((unit === 'mm' || unit === 'in') && unit !== state.unit) {
          try {
            set(unit);
          } catch {
            // A length typed wrong keeps the tab's unit; its field shows why.
          }
        }
      });
    }
    global.document.addEventListener('brennholt-mounting-language', paint);
    paint();
  }

  global.BrennholtMountingUnits = Object.freeze({
    get: () => state.unit,
    set,
    valid,
    assertValid,
    present,
    paint,
    parse: (value, unit = state.unit) => lengthText().parse(value, unit),
    remnants,
    remnantLengths,
    start,
  });

  if (global.document) {
    if (global.document.readyState === 'loading') global.document.addEventListener('DOMContentLoaded', start, { once: true });
    else start();
  }
})(typeof window !== 'undefined' ? window : globalThis);
