// Keyboard functions shared by the module editors: the history shortcuts, recognised by the
// physical key or by the letter of either the Latin or the Ukrainian layout, and the test for a
// key press meant for a field that takes typing (editors leave such presses alone).

const Z_KEYS = new Set(['z', 'я']);
const Y_KEYS = new Set(['y', 'н']);

// "undo", "redo" or null for a key event.
export function historyShortcut(event) {
  if (!event || !(event.ctrlKey || event.metaKey) || event.altKey) return null;
  const key = String(event.key ?? '').toLowerCase();
  if (event.code === 'KeyZ' || Z_KEYS.has(key)) return event.shiftKey ? 'redo' : 'undo';
  if (event.code === 'KeyY' || Y_KEYS.has(key)) return 'redo';
  return null;
}

const NOT_TYPING_INPUTS = new Set(['checkbox', 'radio', 'button', 'submit']);

// Whether the target lies in an element that takes typing.
export function typingTarget(target) {
  const element = target?.nodeType === 1 ? target : target?.parentElement;
  const field = element?.closest?.('textarea, input, [contenteditable]');
  if (!field) return false;
  const name = field.localName;
  if (name === 'textarea') return true;
  if (name === 'input') return !NOT_TYPING_INPUTS.has(String(field.type || 'text').toLowerCase());
  return String(field.getAttribute('contenteditable')).toLowerCase() !== 'false';
}
