// Desktop layer: `safeStatus`, the one way the desktop layer writes the workbench status line.
// Prefers the page's status function `status` when a script has defined one; never throws.
function safeStatus(message, kind) {
  const text = String(message ?? '');
  try {
    if (typeof window.status === 'function') {
      window.status(text, kind);
      return;
    }
    const line = document.getElementById('status');
    if (!line) return;
    line.className = kind ? String(kind) : '';
    line.textContent = text;
  } catch {
    try {
      const line = document.getElementById('status');
      if (line) line.textContent = text;
    } catch {
      // Nothing left to write to.
    }
  }
}
