// Loads the workbench markup and chosen page scripts into jsdom, with a fake clock, for page
// logic that needs no layout. Scripts run as classic scripts in the page's global scope, in
// the order given, like the workbench's own load order.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

import { JSDOM } from 'jsdom';

const webRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const markup = readFileSync(path.join(webRoot, 'index.html'), 'utf8');

// setTimeout, setInterval and the two clocks, advanced only by `tick`.
function installFakeClock(window) {
  let now = 0;
  let nextId = 1;
  const timers = new Map();
  const schedule = (callback, delay, repeat) => {
    const id = nextId++;
    timers.set(id, { callback, at: now + Math.max(0, Number(delay) || 0), every: repeat ? Math.max(1, Number(delay) || 0) : 0 });
    return id;
  };
  window.setTimeout = (callback, delay) => schedule(callback, delay, false);
  window.setInterval = (callback, delay) => schedule(callback, delay, true);
  window.clearTimeout = (id) => timers.delete(id);
  window.clearInterval = (id) => timers.delete(id);
  Object.defineProperty(window.performance, 'now', { configurable: true, value: () => now });
  window.Date.now = () => 1_700_000_000_000 + now;
  return {
    get now() {
      return now;
    },
    pending: () => timers.size,
    // Runs every timer due up to now + ms, in time order.
    tick(ms) {
      const end = now + ms;
      for (;;) {
        let dueId = null;
        let due = null;
        for (const [id, timer] of timers) if (timer.at <= end && (!due || timer.at < due.at)) [dueId, due] = [id, timer];
        if (!due) break;
        now = due.at;
        if (due.every) due.at += due.every;
        else timers.delete(dueId);
        due.callback();
      }
      now = end;
    },
  };
}

// `scripts` are paths under web/; `before(window)` runs before the first script, for stand-ins
// of page functions that other scripts provide; `after(window)` runs once the page has started,
// for recorders in place of functions the page's own scripts install (the diagnostics log).
// Runs one page script (a path under web/) as a classic script of the page: its top-level
// declarations join the page's shared global scope, as those of the page's <script> elements do.
function runPageScript(dom, script) {
  new vm.Script(readFileSync(path.join(webRoot, script), 'utf8'), { filename: script }).runInContext(dom.getInternalVMContext());
}

// Resolves after DOMContentLoaded, as the page is when a user first touches it.
export async function loadPage(scripts, { before, after, url = 'http://127.0.0.1:8123/index.html' } = {}) {
  const dom = new JSDOM(markup, { url, runScripts: 'outside-only', pretendToBeVisual: true });
  const { window } = dom;
  const clock = installFakeClock(window);
  const warnings = [];
  window.console.warn = (...args) => warnings.push(args);
  window.console.info = () => {};
  before?.(window);
  const contentLoaded = new Promise((resolve) => {
    if (window.document.readyState !== 'loading') resolve();
    else window.document.addEventListener('DOMContentLoaded', () => resolve(), { once: true });
  });
  for (const script of scripts) runPageScript(dom, script);
  await contentLoaded;
  after?.(window);
  return { window, document: window.document, clock, warnings, close: () => window.close() };
}

// The frame's scripts in their load order, without the page-head utilities.
export const FRAME_SCRIPTS = [
  'workbench/page_texts.js',
  'workbench/diagnostics_log.js',
  'workbench/page_frame.js',
  'workbench/mode_router.js',
  'workbench/solver_panes.js',
  'workbench/core_dictionary.js',
  'workbench/settings_dialog.js',
  'workbench/diagnostics_hooks.js',
  'workbench/diagnostics_drawer.js',
  'bridge/version.js',
  'bridge/safe_status.js',
  'bridge/source_state.js',
  'bridge/source_utilities.js',
  'bridge/time_progress.js',
  'bridge/result_header_layout.js',
  'bridge/release_cleanup.js',
  'bridge/run_gate.js',
  'bridge/hard_reset.js',
  'bridge/adapters.js',
  'bridge/language_dictionary.js',
  'bridge/progress_label_translation.js',
  'bridge/page_languages.js',
  'bridge/web_links.js',
  'bridge/curve_tolerance.js',
  'bridge/settings_panel.js',
  'bridge/corel_toolbar_panel.js',
  'bridge/production_panel.js',
  'bridge/settings_persistence.js',
  'bridge/preview_metrics.js',
  'bridge/preview_policy.js',
  'desktop_bridge.js',
];

// A stand-in command bridge: `handlers` maps a command name to a function of its arguments
// whose value (or thrown error) answers the call; other commands reject like the program's
// "not available" answer. Every call is recorded in `calls` as [name, args].
export function fakeCommands(handlers = {}) {
  const calls = [];
  return {
    calls,
    named: (name) => calls.filter(([called]) => called === name).map(([, args]) => args),
    install(window) {
      window.__BRENNHOLT__ = {
        core: {
          invoke(name, args) {
            calls.push([name, args === undefined ? undefined : JSON.parse(JSON.stringify(args))]);
            const handler = handlers[name];
            if (!handler) return Promise.reject(`${name} is not available yet in this build`);
            try {
              return Promise.resolve(handler(args));
            } catch (error) {
              return Promise.reject(String(error?.message ?? error));
            }
          },
        },
        event: { listen: async () => () => {}, ready: async () => {} },
      };
    },
  };
}

// Lets every pending promise of the page settle (the page's clock is fake; node's is not).
export function settle() {
  return new Promise((resolve) => setImmediate(() => setImmediate(resolve)));
}

// A bare page with only the given scripts (paths under web/), for modules that need a DOM but
// not the workbench: the SVG boundary, the parser, the unit helpers. `before(window)` runs
// before the first script.
export function scriptWindow(scripts, { before } = {}) {
  const dom = new JSDOM('<!doctype html><html><body></body></html>', { url: 'http://127.0.0.1:8123/', runScripts: 'outside-only' });
  const { window } = dom;
  before?.(window);
  for (const script of scripts) runPageScript(dom, script);
  return window;
}

// The SVG boundary and the SVG-nesting utilities in their page order.
export const SVG_SCRIPTS = [
  'exchange/safe_svg.js',
  'exchange/svg_metadata.js',
  'svg_nesting/matrix.js',
  'svg_nesting/geometry_util.js',
  'svg_nesting/path_data.js',
  'svg_nesting/svg_parser.js',
  'svg_nesting/svg_nest.js',
];
