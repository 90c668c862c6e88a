// Workbench core: the frame of the settings dialog `helpModal` (open, close, focus, its own
// labels in the page language). Its sections and settings are filled by the desktop layer.
(function installSettingsDialog() {
  'use strict';

  const LABELS = {
    uk: {
      button: 'Налаштування',
      title: 'Brennholt · Налаштування',
      close: 'Закрити',
      about: 'Про програму',
      history: 'Історія версій',
      aboutText: 'Brennholt готує SVG-геометрію до розкладки та дозволяє вибрати контейнер, правила орієнтації й алгоритм.',
    },
    en: {
      button: 'Settings',
      title: 'Brennholt · Settings',
      close: 'Close',
      about: 'About',
      history: 'Version history',
      aboutText: 'Brennholt prepares SVG geometry for nesting and lets you choose the container, orientation rules and solver.',
    },
  };

  const byId = (id) => document.getElementById(id);

  function setText(id, text) {
    const element = byId(id);
    if (element) element.textContent = text;
  }

  function relabel() {
    const labels = byId('uiLanguage')?.value === 'en' ? LABELS.en : LABELS.uk;
    const button = byId('helpBtn');
    if (button && button.dataset.bhGearIcon !== '1') button.textContent = labels.button;
    setText('helpTitle', labels.title);
    setText('helpClose', labels.close);
    setText('helpAboutSummary', labels.about);
    setText('helpHistorySummary', labels.history);
    setText('helpAboutText', labels.aboutText);
  }

  function isOpen() {
    const modal = byId('helpModal');
    return Boolean(modal && !modal.hidden);
  }

  function open() {
    const modal = byId('helpModal');
    if (!modal) return;
    if (window.BrennholtUserHelp) window.BrennholtUserHelp.closeHelp();
    else if (byId('bhHelpModal')) byId('bhHelpModal').hidden = true;
    try {
      window.__bhSyncSettingsUi?.();
    } catch (error) {
      console.warn('[Brennholt] settings refresh skipped', error);
    }
    for (const section of modal.querySelectorAll('details')) section.open = false;
    modal.hidden = false;
    modal.querySelector('summary')?.focus();
  }

  function close() {
    const modal = byId('helpModal');
    if (!modal || modal.hidden) return;
    modal.hidden = true;
    byId('helpBtn')?.focus();
  }

  function install() {
    const modal = byId('helpModal');
    byId('helpBtn')?.addEventListener('click', open);
    byId('helpClose')?.addEventListener('click', close);
    modal?.addEventListener('click', (event) => {
      if (event.target === modal) close();
    });
    document.addEventListener('keydown', (event) => {
      if (event.key === 'Escape' && isOpen()) close();
    });
    byId('uiLanguage')?.addEventListener('change', relabel);
    relabel();
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', install, { once: true });
  else install();
})();
