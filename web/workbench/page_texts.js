// Workbench core: texts that a script writes at some moment (status lines, reports of a run)
// in both page languages. Such a message is {uk, en}, or a function that makes the text in the
// page language (a script that picks its texts by `bhLanguage`); plain text stands for itself
// in both. `bhWritePageText` shows it and writes it again after every change of `uiLanguage`,
// so a line written before a switch never stays in the other language.
(function installPageTexts() {
  'use strict';
  if (window.bhWritePageText) return;

  const written = new Map(); // element → the message it shows

  function pageLanguage() {
    return document.getElementById('uiLanguage')?.value === 'en' ? 'en' : 'uk';
  }

  const bilingual = (message) => message !== null && typeof message === 'object' && ('uk' in message || 'en' in message);
  const repaints = (message) => bilingual(message) || typeof message === 'function';

  // The message's text in `language` (the page language by default); a missing English text
  // falls back to the Ukrainian one.
  function bhPageText(message, language = pageLanguage()) {
    if (typeof message === 'function') return String(message(language) ?? '');
    if (!bilingual(message)) return String(message ?? '');
    return String((language === 'en' ? message.en ?? message.uk : message.uk ?? message.en) ?? '');
  }

  function bhWritePageText(element, message) {
    if (!element) return;
    element.textContent = bhPageText(message);
    if (repaints(message)) written.set(element, message);
    else written.delete(element);
  }

  function repaint() {
    for (const [element, message] of written) {
      if (element.isConnected) element.textContent = bhPageText(message);
      else written.delete(element);
    }
  }

  // One turn later: the scripts that keep their own language (`bhLanguage`) have switched then.
  function listen() {
    document.getElementById('uiLanguage')?.addEventListener('change', () => setTimeout(repaint, 0));
  }

  // An error whose message a user reads in either language; its `message` is the Ukrainian
  // text, `texts` both.
  function bhTextError(texts) {
    const error = new Error(texts.uk);
    error.texts = texts;
    return error;
  }

  // {uk, en} of an error: its own texts, or its message in both languages.
  function bhErrorTexts(error) {
    if (bilingual(error?.texts)) return error.texts;
    const message = String(error?.message ?? error);
    return { uk: message, en: message };
  }

  Object.assign(window, { bhPageText, bhWritePageText, bhTextError, bhErrorTexts });
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', listen, { once: true });
  else listen();
})();
