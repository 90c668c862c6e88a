// The desktop program's page object: `core.invoke(name, args)` calls a native command and
// resolves with its JSON answer (or rejects with its error text); `event.listen(name,
// handler)` hears native events. Frames of the same origin reach it through the workbench.
//
// A call that the native side does not answer at once frees its connection: the answer is
// announced on the event stream and fetched then, so long jobs never hold the few
// connections a browser keeps per host.
(function installBrennholtHost() {
  'use strict';
  if (window.__BRENNHOLT__) return;

  const CALL_HEADER = 'X-Brennholt-Call';
  const listeners = new Map(); // event name -> Set of handlers
  const waiters = new Map(); // pending call id -> { resolve, reject, fetching }
  let stream = null;

  function connect() {
    if (stream) return;
    stream = new EventSource('/events');
    // After a (re)connection, announcements may have been missed: ask for every pending answer.
    stream.onopen = () => waiters.forEach((_, id) => fetchReply(id));
    stream.onmessage = (message) => {
      let data;
      try {
        data = JSON.parse(message.data);
      } catch {
        return;
      }
      if (data.reply !== undefined) {
        fetchReply(String(data.reply));
        return;
      }
      const handlers = listeners.get(data.event);
      if (!handlers) return;
      for (const handler of [...handlers]) {
        try {
          handler({ event: data.event, payload: data.payload });
        } catch (error) {
          console.error('[Brennholt] event handler failed', data.event, error);
        }
      }
    };
  }

  async function settle(response, resolve, reject) {
    const text = await response.text();
    if (response.ok) resolve(text === '' ? null : JSON.parse(text));
    else reject(text);
  }

  async function fetchReply(id) {
    const waiter = waiters.get(id);
    if (!waiter || waiter.fetching) return;
    waiter.fetching = true;
    try {
      const response = await fetch('/reply/' + id, { headers: { [CALL_HEADER]: '1' }, credentials: 'same-origin' });
      if (response.status === 204) {
        waiter.fetching = false; // not answered yet: its announcement will come
        return;
      }
      waiters.delete(id);
      await settle(response, waiter.resolve, waiter.reject);
    } catch (error) {
      waiter.fetching = false;
      setTimeout(() => fetchReply(id), 500);
    }
  }

  async function invoke(name, args) {
    connect();
    const response = await fetch('/invoke/' + encodeURIComponent(String(name)), {
      method: 'POST',
      headers: { [CALL_HEADER]: '1', 'Content-Type': 'application/json' },
      credentials: 'same-origin',
      body: JSON.stringify(args === undefined ? {} : args),
    });
    if (response.status !== 202) {
      return new Promise((resolve, reject) => settle(response, resolve, reject).catch(reject));
    }
    const { pending } = await response.json();
    return new Promise((resolve, reject) => {
      waiters.set(pending, { resolve, reject, fetching: false });
      fetchReply(pending);
    });
  }

  async function listen(name, handler) {
    connect();
    if (!listeners.has(name)) listeners.set(name, new Set());
    listeners.get(name).add(handler);
    return () => listeners.get(name)?.delete(handler);
  }

  // Resolves once the event stream is open, so events sent from then on are heard.
  function ready() {
    connect();
    if (stream.readyState === EventSource.OPEN) return Promise.resolve();
    return new Promise((resolve) => stream.addEventListener('open', () => resolve(), { once: true }));
  }

  window.__BRENNHOLT__ = Object.freeze({
    core: Object.freeze({ invoke }),
    event: Object.freeze({ listen, ready }),
  });
})();
