// Workbench core: the diagnostics drawer `debugDrawer` at the end of the page. Its buttons
// copy, save and clear the diagnostics log; its labels follow `uiLanguage`.
(function installDiagnosticsDrawer() {
  'use strict';
  if (window.__bhDiagnosticsDrawerInstalled) return;
  window.__bhDiagnosticsDrawerInstalled = true;

  const LABELS = {
    uk: {
      summary: 'Діагностика',
      copy: 'Копіювати лог',
      save: 'Зберегти TXT',
      clear: 'Очистити',
      copied: 'Скопійовано',
      copyFailed: 'Не скопійовано — збережіть TXT',
    },
    en: {
      summary: 'Diagnostics',
      copy: 'Copy log',
      save: 'Save TXT',
      clear: 'Clear',
      copied: 'Copied',
      copyFailed: 'Copy failed — save TXT',
    },
  };
  const FEEDBACK_MS = 1200;
  const RELEASE_DOWNLOAD_MS = 1000;

  const byId = (id) => document.getElementById(id);
  const labels = () => (byId('uiLanguage')?.value === 'en' ? LABELS.en : LABELS.uk);
  let feedbackTimer = null;

  function relabel() {
    const text = labels();
    for (const [id, key] of [
      ['debugSummary', 'summary'],
      ['debugCopy', 'copy'],
      ['debugSave', 'save'],
      ['debugClear', 'clear'],
    ]) {
      const element = byId(id);
      if (element) element.textContent = text[key];
    }
  }

  function showCopyFeedback(key) {
    const button = byId('debugCopy');
    if (!button) return;
    button.textContent = labels()[key];
    if (feedbackTimer !== null) clearTimeout(feedbackTimer);
    feedbackTimer = setTimeout(() => {
      feedbackTimer = null;
      button.textContent = labels().copy;
    }, FEEDBACK_MS);
  }

  function logText() {
    try {
      return String(window.__bhDebugText?.() ?? byId('debugLog')?.textContent ?? '');
    } catch {
      return String(byId('debugLog')?.textContent ?? '');
    }
  }

  // The clipboard interface refuses without focus or permission; the document's copy
  // command through an off-screen text area still works then.
  function copyThroughTextArea(text) {
    const focused = document.activeElement;
    const area = document.createElement('textarea');
    area.value = text;
    area.readOnly = true;
    area.setAttribute('aria-hidden', 'true');
    Object.assign(area.style, { position: 'fixed', left: '-10000px', top: '0', opacity: '0' });
    document.body.appendChild(area);
    let copied = false;
    try {
      area.select();
      copied = document.execCommand('copy') === true;
    } catch {
      copied = false;
    } finally {
      area.remove();
      try {
        focused?.focus?.();
      } catch {
        // The focus stays where the browser put it.
      }
    }
    return copied;
  }

  async function copyLog() {
    const text = logText();
    try {
      if (!navigator.clipboard?.writeText) throw new Error('clipboard unavailable');
      await navigator.clipboard.writeText(text);
      showCopyFeedback('copied');
    } catch {
      showCopyFeedback(copyThroughTextArea(text) ? 'copied' : 'copyFailed');
    }
  }

  function saveLog() {
    const blob = new Blob([logText()], { type: 'text/plain;charset=utf-8' });
    const address = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = address;
    link.download = `Brennholt_diagnostics_${new Date().toISOString().replace(/[:.]/g, '-')}.txt`;
    link.style.display = 'none';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(address), RELEASE_DOWNLOAD_MS);
  }

  function clearLog() {
    try {
      window.__bhDebugClear?.();
      window.__bhDebugLog?.('log', 'cleared');
      window.__bhDebugFlush?.();
    } catch {
      // The view keeps what it showed.
    }
  }

  function install() {
    byId('debugCopy')?.addEventListener('click', () => {
      copyLog().catch(() => showCopyFeedback('copyFailed'));
    });
    byId('debugSave')?.addEventListener('click', () => {
      try {
        saveLog();
      } catch (error) {
        console.warn('[Brennholt] diagnostics save failed', error);
      }
    });
    byId('debugClear')?.addEventListener('click', clearLog);
    byId('uiLanguage')?.addEventListener('change', relabel);
    relabel();
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', install, { once: true });
  else install();
})();
