// What the parts of the centreline page share: the workbench's host interface (`BrennholtAPI.neon`
// of a parent window of the same origin), the page state, the status line and a few helpers.
import { t } from './i18n.mjs';

export const RADIUS_KEY = 'brennholt_centerline_rounding_radius';

export const $ = (id) => document.getElementById(id);
export const copy = (value) => (value === undefined ? undefined : JSON.parse(JSON.stringify(value)));
export const isAbort = (error) => error?.name === 'AbortError' || error?.message === 'Cancelled';

// The workbench's host interface, when this page is framed by a page of the same origin.
function findHost() {
  try {
    if (window.parent === window || window.parent.location.origin !== window.location.origin) return null;
    return window.parent.BrennholtAPI?.neon ?? null;
  } catch {
    return null;
  }
}

export const host = findHost();

function storedRadius() {
  const value = Number(window.localStorage?.getItem(RADIUS_KEY));
  return Number.isFinite(value) && value >= 0.1 && value <= 1000 ? value : 10;
}

export const state = {
  source: null, // {id, name, geometryKey, svg, modeHint}
  seenKey: null,
  modes: new Map(),
  doc: null,
  base: null, // the editable (unrounded) edges of the document
  epoch: 0,
  generation: 0,
  controller: null,
  outline: null, // the workspace input before narrowing
  narrowed: null, // {input, settings} after narrowing
  narrowingPending: false,
  saving: false,
  rounding: { enabled: false, radius: storedRadius() },
  view: { x: 0, y: 0, scale: 1 },
  fitted: false,
  visible: false,
  timer: null,
  outputBusy: false,
  language: 'uk',
  // The curve editor and the guides, made when the page installs.
  editor: null,
  guides: null,
};

// What the status line says, kept as a function of the page language so that a language change
// says it again: a text of the dictionary, or a function that words a text with numbers.
let saying = () => '';

export function status(text, kind = '') {
  saying = typeof text === 'function' ? text : () => t(text ?? '');
  const line = $('neonStatus');
  line.textContent = saying();
  line.dataset.kind = kind;
}

export const restate = () => {
  $('neonStatus').textContent = saying();
};

export function fail(error) {
  if (isAbort(error)) return;
  status(String(error?.message ?? error), 'bad');
}

export const currentMode = () => ($('neonMode').value === 'line' ? 'line' : 'silhouette');
