// A help button of a module page for one step of the page's tour (`topic` is the step's id).
// The workbench gives every such button its title ("Підказка: " and the step's title) and
// shows that step on a click, also when the page writes the button after it has loaded.
export function moduleHelpButton(doc, topic) {
  const button = doc.createElement('button');
  button.type = 'button';
  button.className = 'bh-module-help';
  button.dataset.moduleHelp = topic;
  button.setAttribute('aria-label', 'Підказка');
  button.textContent = '?';
  return button;
}
