// The help dialog and the manual dialog of the workbench: the help button opens the help
// dialog, whose first entry opens the user manual, offline, in Ukrainian or English, in a modal
// dialog. Labels follow the page language. Touches no source or solver state.
(function installUserHelp() {
  'use strict';

  const TEXT = {
    entry: { uk: 'Посібник користувача', en: 'User manual' },
    hint: { uk: 'Повний посібник українською та англійською доступний без інтернету.', en: 'Read the complete guide offline in Ukrainian or English.' },
    manualTitle: { uk: 'Brennholt · Посібник користувача', en: 'Brennholt · User manual' },
    close: { uk: 'Закрити', en: 'Close' },
    help: { uk: 'Допомога', en: 'Help' },
    helpTitle: { uk: 'Brennholt · Допомога', en: 'Brennholt · Help' },
  };
  const $ = (id) => document.getElementById(id);
  const language = () => ($('uiLanguage')?.value === 'en' ? 'en' : 'uk');
  const text = (key) => TEXT[key][language()];
  let manualOpener = null;

  const helpOpen = () => $('bhHelpModal')?.classList.contains('open') === true && !$('bhHelpModal').hidden;

  function openHelp() {
    const modal = $('bhHelpModal');
    if (!modal) return;
    if ($('helpModal') && !$('helpModal').hidden) $('helpClose')?.click();
    modal.hidden = false;
    modal.classList.add('open');
    modal.setAttribute('aria-hidden', 'false');
    $('bhHelpClose')?.focus();
  }

  function closeHelp() {
    const modal = $('bhHelpModal');
    if (!modal || !modal.classList.contains('open')) return;
    modal.classList.remove('open');
    modal.hidden = true;
    modal.setAttribute('aria-hidden', 'true');
    $('bhHelpBtn')?.focus();
  }

  function openManual(button) {
    const dialog = $('bhManualDialog');
    const frame = $('bhManualFrame');
    if (!dialog || !frame) return;
    manualOpener = button;
    frame.src = button.dataset.bhManual === 'en' ? './help/manual-en.html' : './help/manual-uk.html';
    relabel();
    if (!dialog.open) dialog.showModal();
    $('bhManualClose')?.focus();
  }

  function relabel() {
    const set = (id, value) => {
      const element = $(id);
      if (element) element.textContent = value;
    };
    set('bhManualSummary', text('entry'));
    set('bhManualHint', text('hint'));
    set('bhManualTitle', text('manualTitle'));
    set('bhManualClose', text('close'));
    set('bhHelpTitle', text('helpTitle'));
    set('bhHelpClose', text('close'));
    const button = $('bhHelpBtn');
    if (button) {
      button.title = text('help');
      button.setAttribute('aria-label', text('help'));
    }
  }

  function install() {
    if (document.documentElement.dataset.bhUserHelp === '1') return;
    document.documentElement.dataset.bhUserHelp = '1';
    const entry = $('bhManualEntry');
    const body = $('bhHelpBody');
    if (entry && body) {
      if (body.firstElementChild !== entry) body.prepend(entry);
      entry.open = true;
    }
    $('bhHelpBtn')?.addEventListener('click', openHelp);
    $('bhHelpClose')?.addEventListener('click', closeHelp);
    $('bhHelpModal')?.addEventListener('click', (event) => {
      if (event.target === event.currentTarget) closeHelp();
    });
    document.addEventListener('keydown', (event) => {
      if (event.key !== 'Escape' || !helpOpen() || $('bhManualDialog')?.open) return;
      event.preventDefault();
      closeHelp();
    });
    for (const button of document.querySelectorAll('[data-bh-manual]')) button.addEventListener('click', () => openManual(button));
    $('bhManualClose')?.addEventListener('click', () => $('bhManualDialog')?.close());
    $('bhManualDialog')?.addEventListener('close', () => manualOpener?.focus());
    $('uiLanguage')?.addEventListener('change', () => setTimeout(relabel, 0));
    relabel();
    window.BrennholtUserHelp = Object.freeze({ openHelp, closeHelp });
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', install, { once: true });
  else install();
})();
