// The desktop program's page object: `core.invoke(name, args, options)` calls a native command
// and resolves with its JSON answer (or rejects with its error text); `event.listen(name,
// handler)` hears native events. Frames of the same origin reach it through the workbench.
//
// A call that the native side does not answer at once frees its connection: the answer is
// announced on a stream of its own (/replies) and fetched then, so long jobs never hold the
// few connections a browser keeps per host, and a flood of events never delays an answer.
// Both streams are read with fetch rather than EventSource, which is several times slower
// on the large progress events of the nesting engines.
//
// Files out of the browser: when the program runs without a window, a save command (save_svg,
// save_dxf, every later one) hands its file to the page with its answer instead of writing it
// through a native dialog (platform/file_saver.hpp). The answer names the files in the header
// X-Brennholt-Downloads; `deliverDownloads` fetches each whole and gives it to the browser as a
// download under the command's file name, through the browser's own save dialog, before the
// call resolves. A file that cannot be fetched rejects the call; nothing half-fetched is
// offered. Save commands need no page code of their own for this.
(function installBrennholtHost() {
  'use strict';
  if (window.__BRENNHOLT__) return;

  const CALL_HEADER = 'X-Brennholt-Call';
  const DOWNLOADS_HEADER = 'X-Brennholt-Downloads';
  const FILE_NAME_HEADER = 'X-Brennholt-File-Name';
  // The browser reads a download's blob after the click; the address is kept this long.
  const DOWNLOAD_URL_LIFETIME_MS = 60000;
  const listeners = new Map(); // event name -> Set of handlers
  const waiters = new Map(); // pending call id -> { resolve, reject, fetching }
  let events = null;
  let answers = null;
  // The event stream's greeting says the program is connected: a state, not a moment, so a
  // listener that comes after it still hears it.
  const CONNECTED_EVENT = 'native-host-connected';
  let connected = null;

  // Reads a server-sent event stream; calls `onData` with each event's parsed data and
  // `onOpen` after every (re)connection. Reconnects with a growing pause.
  function openStream(url, onData, onOpen) {
    const stream = { open: false, opened: [] };
    const deliver = (block) => {
      const data = block
        .split('\n')
        .filter((line) => line.startsWith('data:'))
        .map((line) => line.slice(line.startsWith('data: ') ? 6 : 5))
        .join('\n');
      if (data === '') return;
      let parsed;
      try {
        parsed = JSON.parse(data);
      } catch {
        return;
      }
      onData(parsed);
    };
    (async () => {
      let pause = 250;
      for (;;) {
        try {
          const response = await fetch(url, { credentials: 'same-origin', cache: 'no-store' });
          if (!response.ok || !response.body) throw new Error(`${url}: ${response.status}`);
          pause = 250;
          stream.open = true;
          stream.opened.splice(0).forEach((resolve) => resolve());
          onOpen?.();
          const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
          // Pieces of the event not yet complete; joined once, when its blank line arrives, so a
          // large event costs one copy however many chunks it came in.
          let pieces = [];
          let endsWithNewline = false;
          for (;;) {
            const { value, done } = await reader.read();
            if (done) break;
            let at = 0;
            if (endsWithNewline && value.startsWith('\n')) {
              deliver(pieces.join(''));
              pieces = [];
              at = 1;
            }
            let end;
            while ((end = value.indexOf('\n\n', at)) >= 0) {
              pieces.push(value.slice(at, end));
              deliver(pieces.join(''));
              pieces = [];
              at = end + 2;
            }
            if (at < value.length) pieces.push(value.slice(at));
            endsWithNewline = at < value.length && value.endsWith('\n');
          }
        } catch (error) {
          console.warn('[Brennholt] native stream interrupted', url, error);
        }
        stream.open = false;
        await new Promise((resolve) => setTimeout(resolve, pause));
        pause = Math.min(pause * 2, 5000);
      }
    })();
    return stream;
  }

  function connectAnswers() {
    if (answers) return;
    answers = openStream(
      '/replies',
      (data) => {
        if (data.reply !== undefined) fetchReply(String(data.reply));
      },
      // After a (re)connection, announcements may have been missed: ask for every pending answer.
      () => waiters.forEach((_, id) => fetchReply(id)),
    );
  }

  function connectEvents() {
    if (events) return;
    events = openStream('/events', (data) => {
      if (data.event === CONNECTED_EVENT) connected = { event: data.event, payload: data.payload };
      const handlers = listeners.get(data.event);
      if (!handlers) return;
      for (const handler of [...handlers]) {
        try {
          handler({ event: data.event, payload: data.payload });
        } catch (error) {
          console.error('[Brennholt] event handler failed', data.event, error);
        }
      }
    });
  }

  // Fetches one file the native side handed over and offers it as a browser download.
  async function deliverDownload(token) {
    const response = await fetch('/download/' + encodeURIComponent(token), {
      headers: { [CALL_HEADER]: '1' },
      credentials: 'same-origin',
      cache: 'no-store',
    });
    if (!response.ok) throw new Error(await response.text());
    const name = decodeURIComponent(response.headers.get(FILE_NAME_HEADER) ?? '') || 'download';
    const address = URL.createObjectURL(await response.blob());
    const link = document.createElement('a');
    link.href = address;
    link.download = name;
    link.hidden = true;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(address), DOWNLOAD_URL_LIFETIME_MS);
  }

  async function deliverDownloads(tokens) {
    for (const token of tokens.split(',').filter((token) => token !== '')) await deliverDownload(token);
  }

  // One call's answer as it travelled: its status, its text and the tokens of its downloads.
  async function readAnswer(response) {
    return { status: response.status, text: await response.text(), downloads: response.headers.get(DOWNLOADS_HEADER) ?? '' };
  }

  async function settle(answer, resolve, reject) {
    if (answer.status < 200 || answer.status > 299) {
      reject(answer.text);
      return;
    }
    try {
      await deliverDownloads(answer.downloads);
    } catch (error) {
      reject(`cannot hand the file to the browser: ${error?.message ?? error}`);
      return;
    }
    resolve(answer.text === '' ? null : JSON.parse(answer.text));
  }

  async function fetchReply(id) {
    const waiter = waiters.get(id);
    if (!waiter) return;
    if (waiter.fetching) {
      // The announcement came while a fetch is under way, which may see "not answered yet".
      waiter.askAgain = true;
      return;
    }
    waiter.fetching = true;
    waiter.askAgain = false;
    try {
      const response = await fetch('/reply/' + id, { headers: { [CALL_HEADER]: '1' }, credentials: 'same-origin' });
      if (response.status === 204) {
        // Not answered yet: its announcement will come, unless it already came meanwhile.
        waiter.fetching = false;
        if (waiter.askAgain) fetchReply(id);
        return;
      }
      waiters.delete(id);
      await settle(await readAnswer(response), waiter.resolve, waiter.reject);
    } catch (error) {
      waiter.fetching = false;
      setTimeout(() => fetchReply(id), 500);
    }
  }

  // A value serialised once and sent as it stands in any number of calls: a large argument
  // that several calls share (the items of a sheet's fresh jobs) is neither serialised nor
  // copied to the network again per call. Its place in a call's text is held by a marker
  // that carries a per-page random part, so no value of the page can look like one.
  const SHARED = Symbol('shared JSON');
  const SHARED_MARK = 'brennholt-shared-json:' + Array.from(crypto.getRandomValues(new Uint32Array(4)), (n) => n.toString(16)).join('') + ':';
  const SHARED_MARKER = new RegExp('"' + SHARED_MARK + '(\\d+)"', 'g');

  // A Blob is taken as the JSON text itself, serialised elsewhere (in a worker, say), so that
  // the page's thread neither copies nor serialises it.
  function sharedJson(value) {
    const text = Object.prototype.toString.call(value) === '[object Blob]' ? value : new Blob([JSON.stringify(value) ?? 'null']);
    return Object.freeze({ [SHARED]: text });
  }

  // The body of a call: its JSON text, or a Blob of that text's pieces and the shared values.
  function requestBody(args) {
    const shared = [];
    const text = JSON.stringify(args === undefined ? {} : args, (key, value) => {
      if (value === null || typeof value !== 'object' || !(SHARED in value)) return value;
      shared.push(value[SHARED]);
      return SHARED_MARK + (shared.length - 1);
    });
    if (shared.length === 0) return text;
    const pieces = [];
    let at = 0;
    for (const match of text.matchAll(SHARED_MARKER)) {
      pieces.push(text.slice(at, match.index), shared[Number(match[1])]);
      at = match.index + match[0].length;
    }
    pieces.push(text.slice(at));
    return new Blob(pieces, { type: 'application/json' });
  }

  function sendCall(name, body) {
    return fetch('/invoke/' + encodeURIComponent(name), {
      method: 'POST',
      headers: { [CALL_HEADER]: '1', 'Content-Type': 'application/json' },
      credentials: 'same-origin',
      body,
    });
  }

  // Calls made `together` in one task travel in one request to /invoke when the task ends
  // (platform/page_server.cpp): each is still its own command call with its own answer, but
  // hundreds of short calls no longer spend most of their time on their requests. A call alone
  // in its task travels as any other.
  let together = null; // {name, body, resolve, reject} of the calls waiting for the task's end
  // The end of the task is a message the page sends itself: unlike a timer, it is not slowed
  // down while the window is hidden.
  let endOfTask = null;

  function sendTogether(name, body) {
    return new Promise((resolve, reject) => {
      if (!together) {
        together = [];
        if (!endOfTask) {
          endOfTask = new MessageChannel();
          endOfTask.port1.onmessage = sendTogetherNow;
        }
        endOfTask.port2.postMessage(null);
      }
      together.push({ name, body, resolve, reject });
    });
  }

  async function sendTogetherNow() {
    const calls = together;
    together = null;
    try {
      const answers = calls.length === 1 ? [await readAnswer(await sendCall(calls[0].name, calls[0].body))] : await sendBatch(calls);
      calls.forEach((call, i) => call.resolve(answers[i]));
    } catch (error) {
      calls.forEach((call) => call.reject(error));
    }
  }

  // Each call as "<percent-encoded name> <byte length>\n<argument text>"; the answers come back
  // in the same order as "<status> <byte length> <download tokens or ->\n<text>". A refused
  // request is every call's answer. Only shared values make the body a Blob: a Blob costs the
  // page a round trip to the browser, which for hundreds of calls adds up to more than the rest.
  async function sendBatch(calls) {
    const encoder = new TextEncoder();
    const pieces = calls.flatMap(({ name, body }) => {
      const bytes = typeof body === 'string' ? encoder.encode(body) : body;
      return [encoder.encode(`${encodeURIComponent(name)} ${bytes.length ?? bytes.size}\n`), bytes];
    });
    const body = pieces.some((piece) => piece instanceof Blob) ? new Blob(pieces) : joinedBytes(pieces);
    const response = await fetch('/invoke', {
      method: 'POST',
      headers: { [CALL_HEADER]: '1', 'Content-Type': 'application/octet-stream' },
      credentials: 'same-origin',
      body,
    });
    if (!response.ok) {
      const refused = await readAnswer(response);
      return calls.map(() => refused);
    }
    const bytes = new Uint8Array(await response.arrayBuffer());
    const decoder = new TextDecoder();
    const answers = [];
    for (let at = 0; at < bytes.length; ) {
      const lineEnd = bytes.indexOf(10, at);
      if (lineEnd < 0) break;
      const [status, length, downloads] = decoder.decode(bytes.subarray(at, lineEnd)).split(' ');
      const end = lineEnd + 1 + Number(length);
      if (!(end <= bytes.length)) break;
      answers.push({ status: Number(status), text: decoder.decode(bytes.subarray(lineEnd + 1, end)), downloads: downloads === '-' ? '' : downloads });
      at = end;
    }
    if (answers.length !== calls.length) throw new Error('malformed answers of calls made together');
    return answers;
  }

  function joinedBytes(pieces) {
    const joined = new Uint8Array(pieces.reduce((sum, piece) => sum + piece.length, 0));
    let at = 0;
    for (const piece of pieces) {
      joined.set(piece, at);
      at += piece.length;
    }
    return joined;
  }

  // `options.together`: the call may share its request with the others made in this task.
  async function invoke(name, args, options) {
    connectAnswers();
    const body = requestBody(args);
    const answer = options?.together ? await sendTogether(String(name), body) : await readAnswer(await sendCall(String(name), body));
    if (answer.status !== 202) {
      return new Promise((resolve, reject) => settle(answer, resolve, reject).catch(reject));
    }
    const { pending } = JSON.parse(answer.text);
    return new Promise((resolve, reject) => {
      waiters.set(pending, { resolve, reject, fetching: false, askAgain: false });
      fetchReply(pending);
    });
  }

  async function listen(name, handler) {
    connectEvents();
    if (!listeners.has(name)) listeners.set(name, new Set());
    listeners.get(name).add(handler);
    if (name === CONNECTED_EVENT && connected) {
      const greeting = connected;
      queueMicrotask(() => listeners.get(name)?.has(handler) && handler(greeting));
    }
    return () => listeners.get(name)?.delete(handler);
  }

  // Resolves once the event stream is open, so events sent from then on are heard.
  function ready() {
    connectEvents();
    if (events.open) return Promise.resolve();
    return new Promise((resolve) => events.opened.push(resolve));
  }

  window.__BRENNHOLT__ = Object.freeze({
    core: Object.freeze({ invoke, sharedJson }),
    event: Object.freeze({ listen, ready }),
  });
})();
