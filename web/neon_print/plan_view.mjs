// The page's second view ("Кріплення та підключення"): the hole plan editor with its tool
// bar, the repeat line and the wiring panel, built into one container. The page hands it the
// prepared trajectories of each input (see trajectories.mjs) and the housing sizes of the
// current section (see holes.mjs); it answers the current hole document for the housing job.

import { moduleHelpButton } from '../shared/module-help.mjs';
import { repeatSummary } from './holes.mjs';
import { HolesEditor } from './holes_editor.mjs';
import { createWiringPanel } from './wiring.mjs';

export const PLAN_TEXTS = {
  mountKind: 'Кріпильні отвори',
  cableKind: 'Кабельні отвори',
  mountEnabled: 'Робити кріпильні отвори',
  cableEnabled: 'Робити кабельні отвори',
  countersink: 'Потай 90°',
  linkRepeats: 'Разом однакові',
  placeMounts: 'Розставити кріплення',
  undo: 'Скасувати',
  redo: 'Повторити',
  hint: 'Подвійний клік на лінії додає отвір, на кріпильному отворі видаляє його. Alt вимикає прив’язку кабелю.',
};

export function createPlanView(container, { onMessage = () => {}, onChange = () => {}, services } = {}) {
  const doc = container.ownerDocument;
  const el = (tag, props = {}, ...children) => {
    const node = Object.assign(doc.createElement(tag), props);
    node.append(...children);
    return node;
  };
  const check = (text, onToggle) => {
    const input = el('input', { type: 'checkbox' });
    input.addEventListener('change', () => onToggle(input.checked));
    return { input, label: el('label', { className: 'plan-check' }, input, ` ${text}`) };
  };
  // A control and the help button of its tour step, in one row.
  const withHelp = (control, topic) => el('div', { className: 'module-help-action' }, control, moduleHelpButton(doc, topic));
  const kindButtons = ['mount', 'cable'].map((kind) => {
    const button = el('button', { type: 'button', id: kind === 'mount' ? 'holesMount' : 'holesCable', textContent: kind === 'mount' ? PLAN_TEXTS.mountKind : PLAN_TEXTS.cableKind });
    button.dataset.kind = kind;
    button.addEventListener('click', () => view.setMode(kind));
    return button;
  });
  const place = el('button', { type: 'button', id: 'placeMounts', textContent: PLAN_TEXTS.placeMounts });
  const undo = el('button', { type: 'button', id: 'planUndo', textContent: PLAN_TEXTS.undo });
  const redo = el('button', { type: 'button', id: 'planRedo', textContent: PLAN_TEXTS.redo });
  const toggle = (key) => (flag) => {
    editor.apply({ ...editor.doc, [key]: flag });
    sync();
  };
  const mountOn = check(PLAN_TEXTS.mountEnabled, (flag) => editor.setMountEnabled(flag).finally(sync));
  const cableOn = check(PLAN_TEXTS.cableEnabled, toggle('cableEnabled'));
  const sink = check(PLAN_TEXTS.countersink, toggle('countersink'));
  const link = check(PLAN_TEXTS.linkRepeats, toggle('linkRepeats'));
  const canvas = el('canvas', { id: 'holePlan', tabIndex: 0 });
  canvas.setAttribute('aria-label', PLAN_TEXTS.hint);
  const repeats = el('p', { id: 'planRepeats', className: 'plan-repeats' });
  const wiringBox = el('div', { id: 'wiringPanel', className: 'wiring-panel' });
  const bar = el(
    'div',
    { id: 'holeTools', className: 'plan-toolbar row' },
    withHelp(kindButtons[0], 'mount'),
    withHelp(kindButtons[1], 'cable'),
    place,
    undo,
    withHelp(redo, 'holes'),
    mountOn.label,
    cableOn.label,
    sink.label,
    link.label,
  );
  // The canvas takes the room the tool bar and the footer leave; placed absolutely, its own
  // size never pushes the view larger.
  const area = el('div', { className: 'plan-area' }, canvas);
  wiringBox.classList.add('wide');
  const wiringRow = withHelp(wiringBox, 'wiring');
  // The panel is several lines high: its button stays level with the first.
  wiringRow.style.alignItems = 'flex-start';
  container.replaceChildren(bar, area, el('div', { className: 'plan-footer' }, repeats, wiringRow));
  Object.assign(container.style, { display: 'flex', flexDirection: 'column' });
  Object.assign(area.style, { flex: '1 1 0', minHeight: '0', position: 'relative' });
  Object.assign(canvas.style, { position: 'absolute', inset: '0', width: '100%', height: '100%', outline: 'none' });

  const wiring = createWiringPanel(wiringBox, { onChange: (settings) => editor.setWiring(settings) });
  const editor = new HolesEditor(canvas, {
    services,
    onMessage,
    onChange: (doc) => {
      sync();
      onChange(doc);
    },
    onCoverage: (coverage) => {
      if (coverage) wiring.update(coverage);
      wiringBox.hidden = !coverage;
    },
    onHistory: () => sync(),
  });
  const sync = () => {
    const d = editor.doc;
    mountOn.input.checked = d.mountEnabled;
    cableOn.input.checked = d.cableEnabled;
    sink.input.checked = d.countersink;
    link.input.checked = d.linkRepeats;
    undo.disabled = !editor.past.length;
    redo.disabled = !editor.future.length;
  };
  place.addEventListener('click', () => editor.generate());
  undo.addEventListener('click', () => editor.undo());
  redo.addEventListener('click', () => editor.redo());

  const view = {
    editor,
    wiring,
    // Mode "mount" or "cable": the kind new holes get.
    setMode(kind) {
      editor.setKind(kind);
      for (const b of kindButtons) b.setAttribute('aria-pressed', String(b.dataset.kind === editor.kind));
    },
    resize() {
      const w = Math.max(1, Math.floor(canvas.clientWidth));
      const h = Math.max(1, Math.floor(canvas.clientHeight));
      if (canvas.width !== w || canvas.height !== h) {
        canvas.width = w;
        canvas.height = h;
        editor.fit();
      }
      editor.draw();
    },
    // The trajectories of an input (same key: new geometry of the same input).
    setTrajectories(key, t, housing) {
      const geometry = { paths: t.paths, housing, elements: t.elements, groups: t.groups, construction: t.construction };
      if (editor.input?.key === key) editor.updateGeometry(geometry);
      else editor.setInput({ key, ...geometry });
      repeats.textContent = repeatSummary(t.groups);
      sync();
    },
    setHousing(housing) {
      if (editor.input) editor.updateGeometry({ ...editor.input, housing });
    },
    setNeonType(type) {
      wiring.setNeonType(type);
    },
    // A project's hole document and wiring settings, after its readers have passed.
    restore(doc, settings) {
      wiring.set(settings);
      editor.setWiring(settings);
      editor.apply(doc, { record: false });
      sync();
    },
    get document() {
      return editor.document;
    },
  };
  view.setMode('mount');
  sync();
  // The plan follows the size of its view.
  if (typeof ResizeObserver === 'function') new ResizeObserver(() => view.resize()).observe(canvas);
  return view;
}
