// The page object (host.js) in jsdom with a fetch the test answers: every request is recorded,
// and the /replies stream announces delayed answers. Further page scripts run after host.js.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { JSDOM } from 'jsdom';

const webRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

export const pageScript = (name) => readFileSync(path.join(webRoot, name), 'utf8');

// `route(url, body)` answers every request but the /replies stream. `requests` holds each
// request's url and body as text; `bodies` each body as the page sent it: its kind (text,
// blob or bytes), a blob's type, and its text.
export function hostWindow(route = () => new Response('null', { status: 200 }), scripts = []) {
  const { window } = new JSDOM('<!doctype html><html><body></body></html>', { url: 'http://127.0.0.1:8123/', runScripts: 'outside-only' });
  const requests = [];
  const bodies = [];
  let push;
  const replies = new ReadableStream({ start: (controller) => (push = (text) => controller.enqueue(new TextEncoder().encode(text))) });
  window.fetch = async (url, init) => {
    if (url === '/replies') return new Response(replies);
    const raw = init?.body;
    const bytes = raw !== undefined && typeof raw !== 'string' && ArrayBuffer.isView(raw);
    const body = raw === undefined ? '' : typeof raw === 'string' ? raw : bytes ? new TextDecoder().decode(raw) : await raw.text();
    requests.push({ url, body });
    if (typeof raw === 'string') bodies.push({ kind: 'text', text: body });
    else if (bytes) bodies.push({ kind: 'bytes', text: body });
    else if (raw !== undefined) bodies.push({ kind: 'blob', type: raw.type, text: body });
    return route(url, body);
  };
  // A message channel as the page uses it: a message arrives in a later task.
  window.MessageChannel = class {
    port1 = {};
    port2 = { postMessage: () => setTimeout(() => this.port1.onmessage?.({ data: null }), 0) };
  };
  window.TextDecoderStream = TextDecoderStream;
  window.TextDecoder = TextDecoder;
  window.TextEncoder = TextEncoder;
  window.Blob = Blob; // the platform's Blob, which reads back as text like a browser's
  window.eval(pageScript('host.js'));
  for (const name of scripts) window.eval(pageScript(name));
  return { window, host: window.__BRENNHOLT__, requests, bodies, announce: (id) => push(`data: {"reply":"${id}"}\n\n`) };
}
