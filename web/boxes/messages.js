// The boxes page's conversation with the workbench (`BrennholtCompositeMessages`): requests posted
// to the parent window for this page's own origin, each with a request id and settled by the reply
// with that id or failed after 45 s; messages are taken only from the parent of the same origin.
(function installCompositeMessages(global) {
  'use strict';

  const MODULE = 'composite-box';
  const VERSION = '1.28';
  const TIMEOUT_MS = 45000;
  const NOT_IN_WORKBENCH = 'Відкрийте модуль у Desktop Brennholt.';
  const NO_REPLY = 'Brennholt не відповів на запит.';
  const FAILED = 'Помилка Brennholt';

  const pending = new Map();
  const listeners = {};

  function sameOriginParent() {
    if (global.parent === global || !global.parent) return false;
    try {
      return global.parent.location.origin === global.location.origin;
    } catch {
      return false;
    }
  }

  const newRequestId = () => `box_${Date.now()}_${Math.random().toString(36).slice(2, 10)}`;

  function request(type, fields = {}) {
    if (!sameOriginParent()) return Promise.reject(new Error(NOT_IN_WORKBENCH));
    const requestId = newRequestId();
    return new Promise((resolve, reject) => {
      const timer = global.setTimeout(() => {
        pending.delete(requestId);
        reject(new Error(NO_REPLY));
      }, TIMEOUT_MS);
      pending.set(requestId, { resolve, reject, timer });
      try {
        global.parent.postMessage({ type, module: MODULE, version: VERSION, requestId, ...fields }, global.location.origin);
      } catch (error) {
        global.clearTimeout(timer);
        pending.delete(requestId);
        reject(error instanceof Error ? error : new Error(String(error)));
      }
    });
  }

  function onMessage(event) {
    if (event.source !== global.parent || global.parent === global || event.origin !== global.location.origin) return;
    const data = event.data;
    if (!data || typeof data !== 'object' || typeof data.type !== 'string') return;
    if (data.type === 'BRENNHOLT_COMPOSITE_REPLY') {
      const entry = pending.get(data.requestId);
      if (!entry) return; // unknown, or after its time-out
      pending.delete(data.requestId);
      global.clearTimeout(entry.timer);
      if (data.ok) entry.resolve(data);
      else entry.reject(new Error(typeof data.message === 'string' && data.message ? data.message : FAILED));
      return;
    }
    listeners[data.type]?.(data);
  }

  // `handlers`: {BRENNHOLT_COMPOSITE_LANGUAGE, BRENNHOLT_COMPOSITE_HIDE_HELP, BRENNHOLT_COMPOSITE_SHOW}.
  function listen(handlers) {
    Object.assign(listeners, handlers);
  }

  global.addEventListener?.('message', onMessage);

  global.BrennholtCompositeMessages = Object.freeze({ request, listen, sameOriginParent, TIMEOUT_MS, NOT_IN_WORKBENCH, NO_REPLY, FAILED });
})(typeof window !== 'undefined' ? window : globalThis);
