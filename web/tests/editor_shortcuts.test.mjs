// The shared keyboard functions of the module editors.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { JSDOM } from 'jsdom';

import { historyShortcut, typingTarget } from '../shared/editor-shortcuts.mjs';

test('historyShortcut: both layouts, Shift, Meta, and Alt refused', () => {
  const cases = [
    [{ ctrlKey: true, key: 'я' }, 'undo'],
    [{ ctrlKey: true, key: 'z' }, 'undo'],
    [{ ctrlKey: true, code: 'KeyZ', key: 'ї' }, 'undo'],
    [{ ctrlKey: true, shiftKey: true, key: 'Z' }, 'redo'],
    [{ metaKey: true, shiftKey: true, key: 'Я' }, 'redo'],
    [{ ctrlKey: true, key: 'н' }, 'redo'],
    [{ ctrlKey: true, code: 'KeyY', key: 'x' }, 'redo'],
    [{ ctrlKey: true, altKey: true, key: 'z' }, null],
    [{ key: 'z' }, null],
    [{ ctrlKey: true, key: 'x' }, null],
  ];
  for (const [event, expected] of cases) assert.equal(historyShortcut(event), expected, JSON.stringify(event));
});

test('typingTarget: text fields and editable content, not checkboxes or buttons', () => {
  const { document } = new JSDOM(`<input id="text"><input id="number" type="number"><input id="box" type="checkbox">
    <input id="radio" type="radio"><input id="button" type="button"><textarea id="area"></textarea>
    <div contenteditable="true"><span id="inside">x</span></div><div contenteditable="false" id="off"></div><div id="plain"></div>`).window;
  const ids = ['text', 'number', 'box', 'radio', 'button', 'area', 'inside', 'off', 'plain'];
  assert.deepEqual(
    ids.map((id) => typingTarget(document.getElementById(id))),
    [true, true, false, false, false, true, true, false, false],
  );
  assert.equal(typingTarget(document.getElementById('inside').firstChild), true, 'a text node inside editable content');
  assert.equal(typingTarget(null), false);
});
