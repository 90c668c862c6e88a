// The boxes page's side of the workbench: the requests it posts (save a file, send to CorelDRAW,
// add boxes to the nesting, print the tube cutting plan), each answered with one reply message,
// and the staging of A4 pages for the web view's print dialog (`stageCompositePrint`, also
// `BrennholtAPI.printProductionPages`). Only messages from the boxes frame's own window, from the
// workbench's origin, of module "composite-box" and with a request id are taken.

const BH_COMPOSITE_MODULE = 'composite-box';
const BH_COMPOSITE_MAX_PRINT_PAGES = 200;
const BH_COMPOSITE_PRINT_DELAY_MS = 100;
const BH_COMPOSITE_PRINT_STYLE = `
#bhCompositePrintHost { display: none; }
@media print {
  @page { size: A4 landscape; margin: 0; }
  html, body { width: 297mm; margin: 0 !important; padding: 0 !important; overflow: visible !important; background: #fff !important; }
  body > *:not(#bhCompositePrintHost) { display: none !important; }
  #bhCompositePrintHost { display: block !important; position: static !important; width: 297mm; }
  .bh-composite-print-page { width: 297mm; height: 210mm; margin: 0; overflow: hidden; break-after: page; page-break-after: always; }
  .bh-composite-print-page:last-child { break-after: auto; page-break-after: auto; }
  .bh-composite-print-page > svg { display: block; width: 297mm; height: 210mm; }
}
`;
const BH_COMPOSITE_TEXT = {
  busy: { uk: 'Дочекайся завершення поточної операції.', en: 'Wait for the current operation.' },
  changed: {
    uk: 'Позначені короби або їхні налаштування змінилися. Повторіть експорт.',
    en: 'The selected boxes or their settings changed. Repeat the export.',
  },
};

// The host's Ukrainian texts for the boxes page, through the boxes page's dictionary.
const bhCompositeTranslate = (text) => bhCorelBoxText(text);

const bhCompositeText = (key) => BH_COMPOSITE_TEXT[key][bhLanguage === 'en' ? 'en' : 'uk'];

function bhCompositeAbort(message) {
  const error = new Error(message);
  error.name = 'AbortError';
  return error;
}

// The boxes page's current output snapshot, or null.
function bhCompositeSnapshot() {
  try {
    const output = bhModuleFrame('composite')?.contentWindow?.BrennholtCompositeOutput;
    const snapshot = typeof output?.snapshot === 'function' ? output.snapshot() : output?.snapshot;
    return snapshot && typeof snapshot === 'object' ? snapshot : null;
  } catch {
    return null;
  }
}

// The request still describes what the boxes page shows: same units, no invalid box, the same
// snapshot and the same items.
function bhCompositeCheckFresh(request) {
  const frame = bhModuleFrame('composite');
  const snapshot = bhCompositeSnapshot();
  const invalid = snapshot?.result?.invalid;
  const fresh =
    frame &&
    !frame.hidden &&
    frame.getClientRects().length > 0 &&
    snapshot &&
    snapshot.units === request.outputUnits &&
    !(Array.isArray(invalid) ? invalid.length : invalid) &&
    JSON.stringify(snapshot) === request.snapshot &&
    JSON.stringify(snapshot.result?.items) === JSON.stringify(request.items);
  if (!fresh) throw bhCompositeAbort(bhCompositeText('changed'));
}

async function bhCompositeSave(request) {
  const format = request.format;
  const units = request.outputUnits;
  if (!['svg', 'dxf'].includes(format) || !['mm', 'in'].includes(units)) throw new Error('Invalid composite file output');
  if (bhPreparedOutputBusy || window.bhAnySolverBusy?.() === true) throw new Error(bhCompositeText('busy'));
  bhCompositeCheckFresh(request);
  bhPreparedOutputBusy = true;
  try {
    const transfer = window.bhBuildCompositeBoxTransfer('active', request.items);
    const content = { content: '', suggestedName: '' };
    let name = 'Brennholt_Boxes';
    if (format === 'dxf') {
      const version = await window.BrennholtDxf.version(bhLanguage, units);
      if (version === null || version === undefined) return { saved: false };
      Object.assign(content, { version, units });
      name += `_${version}`;
    }
    bhCompositeCheckFresh(request);
    content.content = window.BrennholtExportUnits?.svg ? window.BrennholtExportUnits.svg(transfer.svg_xml, units) : transfer.svg_xml;
    content.suggestedName = `${name}-${units}.${format}`;
    const answer = await bhInvokeNative(format === 'dxf' ? 'save_dxf' : 'save_svg', { request: content });
    return { saved: answer?.saved === true };
  } finally {
    bhPreparedOutputBusy = false;
  }
}

async function bhCompositeSend(request) {
  const target = request.target === 'new' ? 'new' : 'active';
  const answer = await bhSendResultToCorel(
    target,
    (destination) => window.bhBuildCompositeBoxTransfer(destination, request.items),
    request.outputUnits === 'in' ? 'in' : 'mm',
  );
  const id = answer?.transferId ?? answer?.transfer_id;
  return { message: bhCompositeTranslate(`Передачу в Corel поставлено в чергу · ${id || 'очікування імпорту'}`) };
}

async function bhCompositeAdd(request) {
  const added = await window.bhAddCompositeBoxesToNesting(request.items);
  return { count: added.count, message: added.message };
}

function bhCompositePrint(request) {
  const pages = stageCompositePrint(request.pages);
  const message =
    bhLanguage === 'en'
      ? `Prepared ${pages} A4 ${pages === 1 ? 'page' : 'pages'} for printing.`
      : `Підготовлено ${pages} ${bhUkrainianPlural(pages, ['сторінку', 'сторінки', 'сторінок'])} A4 до друку.`;
  return { message };
}

const BH_COMPOSITE_REQUESTS = {
  BRENNHOLT_SAVE_COMPOSITE_FILE: bhCompositeSave,
  BRENNHOLT_SEND_COMPOSITE_TO_COREL: bhCompositeSend,
  BRENNHOLT_ADD_COMPOSITE_BOXES: bhCompositeAdd,
  BRENNHOLT_PRINT_COMPOSITE_SCHEME: bhCompositePrint,
};

async function bhOnCompositeMessage(event) {
  const frame = bhModuleFrame('composite');
  const data = event.data;
  if (!frame || event.source !== frame.contentWindow || event.origin !== window.location.origin) return;
  if (!data || typeof data !== 'object' || data.module !== BH_COMPOSITE_MODULE) return;
  const requestId = data.requestId;
  if (requestId === undefined || requestId === null || requestId === '') return;
  const handler = Object.hasOwn(BH_COMPOSITE_REQUESTS, data.type) ? BH_COMPOSITE_REQUESTS[data.type] : null;
  if (!handler) return;
  let reply;
  try {
    reply = { ok: true, ...(await handler(data)) };
  } catch (error) {
    reply = { ok: false, message: String(error?.message ?? error) };
  }
  try {
    event.source.postMessage({ type: 'BRENNHOLT_COMPOSITE_REPLY', requestId, ...reply }, window.location.origin);
  } catch (error) {
    console.warn('[Brennholt] boxes reply failed', error);
  }
}

// Stages the A4 pages (SVG texts) for printing and opens the print dialog; answers the page count.
function stageCompositePrint(pages) {
  if (!Array.isArray(pages) || pages.length === 0 || pages.length > BH_COMPOSITE_MAX_PRINT_PAGES) {
    throw new Error(bhCompositeTranslate('Некоректна кількість сторінок A4.'));
  }
  if (!document.getElementById('bhCompositePrintStyle')) {
    const style = document.createElement('style');
    style.id = 'bhCompositePrintStyle';
    style.textContent = BH_COMPOSITE_PRINT_STYLE;
    document.head.append(style);
  }
  let host = document.getElementById('bhCompositePrintHost');
  if (!host) {
    host = document.createElement('div');
    host.id = 'bhCompositePrintHost';
    // The pages print as the caller drew them: the workbench dictionary, which translates every
    // node added to the page, must not rewrite a drawing's labels (nor walk its text at all).
    host.setAttribute('translate', 'no');
    document.body.append(host);
  }
  const parser = new DOMParser();
  const staged = pages.map((text) => {
    const root = parser.parseFromString(String(text ?? ''), 'image/svg+xml').documentElement;
    if (root?.localName !== 'svg' || root.namespaceURI !== 'http://www.w3.org/2000/svg') {
      throw new Error(bhCompositeTranslate('Сторінка A4 містить некоректний SVG.'));
    }
    const page = document.createElement('div');
    page.className = 'bh-composite-print-page';
    page.append(document.adoptNode(root));
    return page;
  });
  host.replaceChildren(...staged);
  setTimeout(() => {
    try {
      window.print();
    } catch (error) {
      safeStatus(`Друк A4: ${error?.message ?? error}`, 'bad');
    }
  }, BH_COMPOSITE_PRINT_DELAY_MS);
  return staged.length;
}

function bhInstallCompositeHost() {
  if (window.__bhCompositeHostInstalled) return;
  window.__bhCompositeHostInstalled = true;
  window.addEventListener('message', (event) => {
    bhOnCompositeMessage(event);
  });
}
