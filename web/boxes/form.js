// The boxes page's form (`BrennholtCompositeForm`): the fields of each sidebar section, built once,
// filled from a box record and read back into one. Length fields are text proxies in the chosen
// unit that keep the typed value in millimetres.
(function installCompositeForm(global) {
  'use strict';

  const U = global.BrennholtCompositeUnits;

  const choice = (...pairs) => pairs.map(([value, label]) => ({ value, label }));
  const SECTIONS = {
    faceFields: [
      { key: 'boxName', label: 'Назва', kind: 'text' },
      { key: 'quantity', label: 'Кількість', kind: 'count' },
      { key: 'faceW', label: 'Ширина лиця', kind: 'length', min: 0.001, step: 1 },
      { key: 'faceH', label: 'Висота лиця', kind: 'length', min: 0.001, step: 1 },
      { key: 'side', label: 'Борт', kind: 'length', min: 0.001, step: 1 },
      { key: 'material', label: 'Товщина матеріалу', kind: 'material', min: 0.001, step: 0.1 },
    ],
    foldFields: [
      { key: 'folds', label: 'Загинів', kind: 'select', options: choice(['1', '1'], ['2', '2']) },
      { key: 'returnType', label: 'Тип другого загину', kind: 'select', options: choice(['cassette', 'Фасадна касета'], ['frame', 'Короб на рамі']), folds: 2 },
      { key: 'returnLip', label: 'Полиця', kind: 'length', min: 0.001, step: 1, folds: 2 },
      { key: 'returnLayout', label: 'Борти з полицею', kind: 'select', options: choice(['all', 'Усі'], ['tb', 'Верх і низ'], ['lr', 'Ліво і право'], ['manual', 'Вручну']), folds: 2 },
      { key: 'returnSides.top', label: 'Верх', kind: 'check', folds: 2, layout: 'manual' },
      { key: 'returnSides.right', label: 'Право', kind: 'check', folds: 2, layout: 'manual' },
      { key: 'returnSides.bottom', label: 'Низ', kind: 'check', folds: 2, layout: 'manual' },
      { key: 'returnSides.left', label: 'Ліво', kind: 'check', folds: 2, layout: 'manual' },
      { key: 'returnEnd', label: 'Кінці полиці', kind: 'select', options: choice(['straight', 'Прямі'], ['bevel', 'Підріз 45°']), folds: 2, kindOf: 'cassette' },
      { key: 'cornerJoint', label: 'Кутове з’єднання', kind: 'select', options: choice(['v45', 'V-підріз 45°'], ['puzzle', 'Шип–паз'], ['folded', 'Метелик']) },
      { key: 'puzzleCount', label: 'Пар замків', kind: 'select', options: choice(['auto', 'Авто'], ['1', '1'], ['2', '2'], ['3', '3']), joint: 'puzzle' },
      { key: 'puzzleToolDiameter', label: 'Діаметр фрези', kind: 'length', min: 0.001, step: 0.1, joint: 'puzzle' },
      { key: 'puzzleClearance', label: 'Зазор', kind: 'length', min: 0, max: 1, step: 0.05, joint: 'puzzle' },
      { key: 'butterflyGrooveOffset', label: 'Зміщення V-CUT метелика', kind: 'length', min: 0, max: 5, step: 0.1, joint: 'folded' },
      { key: 'cornerLayout', label: 'Розташування кутів', kind: 'select', options: choice(['tb', 'Верх і низ'], ['lr', 'Ліво і право'], ['manual', 'Вручну']) },
    ],
    frameFields: [
      { key: 'withFrame', label: 'З рамою', kind: 'check' },
      { key: 'tubeW', label: 'Ширина труби', kind: 'length', min: 0, step: 1, frame: true },
      { key: 'tubeH', label: 'Висота труби', kind: 'length', min: 0, step: 1, frame: true },
      { key: 'recess', label: 'Втоплення', kind: 'length', min: 0, step: 0.5, frame: true },
      { key: 'holesFirst', label: 'Отвори першого загину', kind: 'check' },
      { key: 'holesReturn', label: 'Отвори другого загину', kind: 'check', folds: 2 },
      { key: 'holeDiameter', label: 'Діаметр отвору', kind: 'length', min: 0.001, step: 0.5 },
      { key: 'holeTargetH', label: 'Крок по горизонталі', kind: 'length', min: 0.001, step: 5 },
      { key: 'holeTargetV', label: 'Крок по вертикалі', kind: 'length', min: 0.001, step: 5 },
      { key: 'holeEdge', label: 'Відступ від краю', kind: 'length', min: 0, step: 1 },
    ],
    tubeFields: [
      { key: 'tubeStockLength', label: 'Довжина хлиста', kind: 'length', min: 100, step: 10, tube: true },
      { key: 'tubeKerf', label: 'Пропил', kind: 'length', min: 0, step: 0.1, tube: true },
      { key: 'tubeEndTrim', label: 'Торцювання', kind: 'length', min: 0, step: 1, tube: true },
      { key: 'tubeMinRemnant', label: 'Мінімальний залишок', kind: 'length', min: 0, step: 10, tube: true },
      { key: 'tubeRemnantsText', label: 'Залишки на складі', kind: 'remnants', tube: true },
    ],
  };

  const ALL = Object.values(SECTIONS).flat();
  const get = (record, key) => key.split('.').reduce((value, part) => value?.[part], record);
  function set(record, key, value) {
    const parts = key.split('.');
    const last = parts.pop();
    const target = parts.reduce((value, part) => (value[part] ??= {}), record);
    target[last] = value;
  }

  // Builds the fields into their section containers; `onChange(spec, input)` follows each edit.
  function build(doc, onChange) {
    const inputs = new Map();
    for (const [container, specs] of Object.entries(SECTIONS)) {
      const host = doc.getElementById(container);
      for (const spec of specs) {
        const row = doc.createElement('label');
        row.className = 'field';
        row.dataset.key = spec.key;
        const caption = doc.createElement('span');
        caption.textContent = spec.label;
        let input;
        if (spec.kind === 'select') {
          input = doc.createElement('select');
          for (const option of spec.options) {
            const element = doc.createElement('option');
            element.value = option.value;
            element.textContent = option.label;
            input.append(element);
          }
        } else if (spec.kind === 'remnants') {
          input = doc.createElement('textarea');
        } else {
          input = doc.createElement('input');
          input.type = spec.kind === 'check' ? 'checkbox' : 'text';
          if (spec.kind !== 'check' && spec.kind !== 'text') input.inputMode = 'decimal';
        }
        input.id = `field-${spec.key.replace('.', '-')}`;
        input.dataset.key = spec.key;
        row.append(caption, input);
        host.append(row);
        inputs.set(spec.key, input);
        input.addEventListener(spec.kind === 'check' || spec.kind === 'select' ? 'change' : 'input', () => onChange(spec, input));
        if (spec.kind === 'length' || spec.kind === 'material') input.addEventListener('keydown', (event) => onChange(spec, input, event));
      }
    }
    return inputs;
  }

  const unitOf = (spec, units) => (spec.kind === 'material' ? units.material : units.length);

  // Shows a record's values (and the tube settings) in the fields.
  function fill(inputs, box, tube, units) {
    for (const spec of ALL) {
      const input = inputs.get(spec.key);
      const value = spec.tube ? tube[spec.key] : get(box, spec.key);
      input.classList.remove('invalid');
      if (spec.kind === 'check') input.checked = value === true;
      else if (spec.kind === 'length' || spec.kind === 'material') {
        input.dataset.mm = String(value);
        input.value = U.fieldText(value, unitOf(spec, units));
      } else if (spec.kind === 'remnants') input.value = U.convertRemnants(value ?? '', 'mm', units.length);
      else input.value = String(value ?? '');
    }
  }

  // Parses one length field; marks it invalid and answers false when the text is no length.
  function commitLength(spec, input, units) {
    const mm = U.parseField(input.value, unitOf(spec, units), spec.min ?? -Infinity, spec.max ?? Infinity);
    const ok = mm !== null;
    input.classList.toggle('invalid', !ok);
    input.title = ok ? '' : U.INVALID;
    if (ok) input.dataset.mm = String(mm);
    return ok;
  }

  // The raw record and tube settings the fields hold now (lengths in millimetres).
  function read(inputs, units) {
    const box = {};
    const tube = {};
    for (const spec of ALL) {
      const input = inputs.get(spec.key);
      let value;
      if (spec.kind === 'check') value = input.checked;
      else if (spec.kind === 'length' || spec.kind === 'material') value = Number(input.dataset.mm);
      else if (spec.kind === 'remnants') value = U.convertRemnants(input.value, units.length, 'mm');
      else value = input.value;
      if (spec.tube) tube[spec.key] = value;
      else set(box, spec.key, value);
    }
    return { box, tube };
  }

  // Shows only the fields that apply to the record.
  function applyVisibility(inputs, box) {
    for (const spec of ALL) {
      const row = inputs.get(spec.key).closest('.field');
      let shown = true;
      if (spec.folds === 2 && box.folds !== 2) shown = false;
      if (spec.layout && box.returnLayout !== spec.layout) shown = false;
      if (spec.kindOf && box.returnType !== spec.kindOf) shown = false;
      if (spec.joint && box.cornerJoint !== spec.joint) shown = false;
      row.hidden = !shown;
      if (spec.frame) inputs.get(spec.key).disabled = !box.withFrame;
    }
  }

  global.BrennholtCompositeForm = Object.freeze({ SECTIONS, ALL, build, fill, read, commitLength, applyVisibility, unitOf });
})(typeof window !== 'undefined' ? window : globalThis);
