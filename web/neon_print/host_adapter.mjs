// The page's adapter to the workbench host (`Desktop`): the page runs only framed by the
// workbench of its own origin, whose host interface offers the printing member. Every answer
// of the host is copied into the page's own memory before use. The adapter reaches the profile
// library and the checked export save, and tracks the selected input every 700 ms while the
// page is shown.

export const HOST_TEXTS = {
  required: 'Brennholt desktop host is required.',
  noInput: 'Ввід не обрано.',
  chooseInput: 'Вибери ввід у головному списку джерел.',
  tooLarge: 'Файл перевищує 128 МБ.',
  modelChanged: 'Експорт скасовано: модель змінилася.',
  cancelled: 'Збереження скасовано.',
  inputChanged: 'Вибраний ввід змінився.',
};

export const INPUT_POLL_MS = 700;
const STOP_EVERY_MS = 100;
let packingCounter = 0;
const MAX_SAVE_BYTES = 128_000_000;
const BASE64_CHUNK = 32768;

// The host's printing member, or null when the page is not framed by a workbench of its own
// origin that offers it.
export function findPrintingHost(win = window) {
  try {
    if (!win.parent || win.parent === win) return null;
    if (win.parent.location.origin !== win.location.origin) return null;
    const printing = win.parent.BrennholtAPI?.printing;
    return printing && typeof printing.library === 'function' && typeof printing.save === 'function' ? printing : null;
  } catch {
    return null;
  }
}

// A deep copy made in this page's realm.
export const ownCopy = (value) => (value === undefined ? undefined : JSON.parse(JSON.stringify(value)));

async function bytesOf(data, type) {
  if (data instanceof Uint8Array) return data;
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  if (typeof data === 'string') return new TextEncoder().encode(data);
  if (data && typeof data.arrayBuffer === 'function') return new Uint8Array(await data.arrayBuffer());
  return new Uint8Array(await new Blob([data], { type }).arrayBuffer());
}

// Base64 of the bytes, built from binary text pieces of 32,768 bytes.
export function base64Of(bytes) {
  const pieces = [];
  for (let at = 0; at < bytes.length; at += BASE64_CHUNK) pieces.push(String.fromCharCode.apply(null, bytes.subarray(at, at + BASE64_CHUNK)));
  return btoa(pieces.join(''));
}

export function createDesktop(host) {
  const desktop = {
    host,
    async library(method, id, entry) {
      return ownCopy(await host.library(method, id || null, entry ?? null));
    },
    // Saves a finished file through the checked export save. `isCurrent` is asked before and
    // after the encoding; a model that changed meanwhile cancels the export.
    async save(data, name, type, isCurrent = () => true) {
      if (!isCurrent()) throw new Error(HOST_TEXTS.modelChanged);
      const bytes = await bytesOf(data, type);
      if (bytes.length > MAX_SAVE_BYTES) throw new Error(HOST_TEXTS.tooLarge);
      const contentBase64 = base64Of(bytes);
      if (!isCurrent()) throw new Error(HOST_TEXTS.modelChanged);
      const answer = ownCopy(await host.save({ suggestedName: name, contentBase64 }));
      if (!answer?.saved) throw new Error(HOST_TEXTS.cancelled);
      return answer;
    },
    // One raster-engine solve under a fresh job id; while `signal` is aborted the job is told to
    // stop every 100 ms until it answers, and a stopped solve answers "Скасовано.".
    async packSheet(request, signal) {
      if (typeof host.packSheet !== 'function') throw new Error('Нативна розкладка столів недоступна.');
      const jobId = `neon-pack-${Date.now()}-${++packingCounter}`;
      let timer = null;
      const stop = () => {
        const send = () => Promise.resolve(host.stopPacking?.(jobId)).catch(() => undefined);
        send();
        timer = setInterval(send, STOP_EVERY_MS);
      };
      if (signal?.aborted) throw new Error('Скасовано.');
      signal?.addEventListener('abort', stop, { once: true });
      try {
        const answer = ownCopy(await host.packSheet(jobId, request));
        if (signal?.aborted) throw new Error('Скасовано.');
        return typeof answer === 'string' ? JSON.parse(answer) : answer;
      } catch (error) {
        if (signal?.aborted) throw new Error('Скасовано.');
        throw error;
      } finally {
        clearInterval(timer);
        signal?.removeEventListener('abort', stop);
      }
    },
    // Hands a projection (base or assembly) to the host's output: "svg", "dxf", "active", "new".
    async projection(data, destination, isCurrent = () => true) {
      if (!isCurrent()) throw new Error(HOST_TEXTS.modelChanged);
      return ownCopy(await host.outputProjection(data, destination, isCurrent));
    },
    language() {
      try {
        return host.language?.() === 'en' ? 'en' : 'uk';
      } catch {
        return 'uk';
      }
    },
    selected() {
      return ownCopy(host.selected?.() ?? null);
    },
    source(id) {
      return ownCopy(host.source(id));
    },
  };
  return desktop;
}

// Follows the workbench's selected input while the page is visible: `page.loadInput` gets each
// new source ({id, hash, name, svg}) or null. Answers the tracker's controls.
export function trackInput(desktop, page) {
  let key; // undefined until the first poll, so that the first poll always reports
  let timer = null;
  const keyOf = (selected) => (selected ? JSON.stringify([selected.id, selected.hash]) : null);
  const poll = () => {
    let selected = null;
    try {
      selected = desktop.selected();
    } catch {
      selected = null;
    }
    page.followLanguage?.(desktop.language());
    const next = keyOf(selected);
    if (next === key) return;
    key = next;
    if (!selected) return page.loadInput(null);
    try {
      const source = desktop.source(selected.id);
      page.loadInput({ id: selected.id, hash: selected.hash, name: source.name ?? selected.name, svg: source.svg, inputKind: source.inputKind ?? '' });
    } catch (error) {
      key = null;
      page.loadInput(null, error);
    }
  };
  const tracker = {
    start() {
      if (timer) return;
      poll();
      timer = setInterval(poll, INPUT_POLL_MS);
    },
    stop() {
      clearInterval(timer);
      timer = null;
    },
    refresh: poll,
    // Throws when the selection is no longer the input the page loaded.
    confirm() {
      if (keyOf(desktop.selected()) !== key) throw new Error(HOST_TEXTS.inputChanged);
    },
    get key() {
      return key;
    },
  };
  return tracker;
}
