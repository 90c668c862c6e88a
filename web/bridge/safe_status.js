// Desktop layer: `safeStatus`, the one way the desktop layer writes the workbench status line.
// The message is a text or {uk, en} (page_texts.js). Prefers the page's status function
// `status` when a script has defined one; never throws.
function safeStatus(message, kind) {
  try {
    if (typeof window.status === 'function') {
      window.status(message, kind);
      return;
    }
    const line = document.getElementById('status');
    if (!line) return;
    line.className = kind ? String(kind) : '';
    window.bhWritePageText(line, message);
  } catch {
    try {
      const line = document.getElementById('status');
      if (line) line.textContent = window.bhPageText?.(message) ?? String(message ?? '');
    } catch {
      // Nothing left to write to.
    }
  }
}
