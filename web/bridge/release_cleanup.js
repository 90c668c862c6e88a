// Desktop layer: the release relabelling of a few options, the PRE-FILL block's move to the
// page bottom, the file-protocol banner and the build announcement.

const BH_RELEASE_LABELS = [
  ['partOrientation', 'common', 'СПІЛЬНА ВІСЬ · АВТО', 'COMMON AXIS · AUTO'],
  ['rotationSearch', '90', '90° · ШВИДКО', '90° · FAST'],
  ['rotationSearch', '45', '45° · РЕКОМЕНДОВАНО', '45° · RECOMMENDED'],
  ['rotationSearch', '5', '5° · ТОЧНО / ПОВІЛЬНО', '5° · FINE / SLOW'],
  ['rotationSearch', 'free', 'ДОВІЛЬНИЙ КУТ', 'CONTINUOUS / FREE'],
  ['areaMaterial', '1.18', 'Акрил · 1,18 г/см³', 'Acrylic · 1.18 g/cm³'],
  ['areaMaterial', '1.38', 'PVC · 1,38 г/см³', 'PVC · 1.38 g/cm³'],
];
const BH_PREFILL_TITLE = { uk: 'PRE-FILL · РОЗШИРЕНІ', en: 'PRE-FILL · ADVANCED' };
const BH_FILE_PROTOCOL_TEXT = 'Запускай Brennholt через локальний launcher / localhost, не через file://.';

function bhPageIsEnglish() {
  return document.getElementById('uiLanguage')?.value === 'en';
}

function bhReleaseUiCleanup() {
  try {
    const english = bhPageIsEnglish();
    for (const [selectId, value, uk, en] of BH_RELEASE_LABELS) {
      const option = [...(document.getElementById(selectId)?.options ?? [])].find((o) => o.value === value);
      if (option) option.textContent = english ? en : uk;
    }
    const history = document.getElementById('helpHistoryBody');
    if (history) {
      const title = document.createElement('b');
      title.textContent = BH_PRODUCT_TITLE;
      history.replaceChildren(title);
    }
  } catch (error) {
    console.warn('[Brennholt] UI cleanup skipped', error);
  }
}

// The summary keeps its pill; only its leading caption text changes.
function bhSetSummaryCaption(summary, caption) {
  const textNode = [...summary.childNodes].find((node) => node.nodeType === Node.TEXT_NODE && node.textContent.trim());
  if (textNode) textNode.textContent = `${caption} `;
  else summary.prepend(document.createTextNode(`${caption} `));
}

function bhMovePrefillToBottom() {
  const prefill = document.getElementById('prefillDetails');
  const drawer = document.getElementById('debugDrawer');
  if (!prefill || !drawer) return;
  if (drawer.nextElementSibling !== prefill) drawer.after(prefill);
  prefill.open = false;
  prefill.style.margin = '12px 0 18px';
  const summary = prefill.querySelector(':scope > summary');
  if (summary) bhSetSummaryCaption(summary, bhPageIsEnglish() ? BH_PREFILL_TITLE.en : BH_PREFILL_TITLE.uk);
}

// A page opened straight from disk has no command layer behind it: say how to start it.
function bhShowFileProtocolBanner() {
  const banner = document.getElementById('bridgeBanner');
  if (!banner) return;
  if (location.protocol === 'file:') {
    banner.classList.add('bad');
    banner.textContent = BH_FILE_PROTOCOL_TEXT;
    banner.hidden = false;
  } else {
    banner.hidden = true;
  }
}

function bhAnnounceBuild() {
  const text = `${BH_PRODUCT_TITLE} · release · transfer 0.7`;
  const internal = [
    `desktop ${BH_DESKTOP_BUILD}`,
    `baseline ${BH_BASELINE_VERSION}`,
    `core ${BH_CORE_VERSION}`,
    `Corel Bridge ${BH_COREL_CONNECTOR_VERSION}`,
  ].join(' · ');
  try {
    window.__bhDebugLog?.('good', text);
  } catch {
    // The diagnostics log never stops the page.
  }
  console.info('[Brennholt]', text, '·', internal);
}
