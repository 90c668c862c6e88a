// The workbench's source scripts in a bare jsdom window, in their page order: the SVG
// foundation, the core's input and archive, the geometry audit, physical parts and export, the
// desktop layer's source state, and the composite, statistics and session of the sources.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { SVG_SCRIPTS, scriptWindow } from './page_harness.mjs';

const webRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

export const SOURCE_SCRIPTS = [
  ...SVG_SCRIPTS,
  'workbench/page_texts.js',
  'workbench/diagnostics_log.js',
  'nesting/source_archive.js',
  'nesting/source_input.js',
  'nesting/source_area.js',
  'nesting/part_topology.js',
  'nesting/open_curves.js',
  'nesting/classic_workspace.js',
  'nesting/prefill_staging.js',
  'exchange/placement_geometry.js',
  'exchange/placed_groups.js',
  'exchange/svg_use_expansion.js',
  'nesting/geometry_audit.js',
  'nesting/geometry_audit_panel.js',
  'nesting/part_rasters.js',
  'nesting/part_specks.js',
  'nesting/physical_parts.js',
  'nesting/corel_isolation.js',
  'nesting/original_export.js',
  'nesting/report_metrics.js',
  'nesting/nesting_report.js',
  'bridge/safe_status.js',
  'bridge/source_state.js',
  'bridge/source_utilities.js',
  'bridge/language_dictionary.js',
  'bridge/page_languages.js',
  'exchange/composite_input.js',
  'exchange/input_preview.js',
  'exchange/production_stats.js',
  'exchange/source_session.js',
  'exchange/source_manager.js',
];

const clipper = createRequire(import.meta.url)('clipper-lib');

// jsdom has no SVG path segment lists; the compound-path split only counts move commands in
// them, so a list read by our own path-data reader stands in.
function installSegmentLists(window) {
  const MOVE_TYPES = { M: 2, m: 3 };
  Object.defineProperty(window.Element.prototype, 'pathSegList', {
    configurable: true,
    get() {
      if (this.localName !== 'path') return undefined;
      const segments = window.SvgPathData.read(this.getAttribute('d') ?? '');
      return { numberOfItems: segments.length, getItem: (i) => ({ pathSegType: MOVE_TYPES[segments[i].letter] ?? 4 }) };
    },
  });
}

// A window with the source scripts; `commands` answers native calls by name.
export function sourcesWindow({ commands = {} } = {}) {
  const window = scriptWindow([], {
    before(w) {
      w.ClipperLib = clipper;
      w.console.warn = () => {};
      w.console.info = () => {};
      w.__BRENNHOLT__ = {
        core: {
          invoke: (name, args) => (commands[name] ? Promise.resolve().then(() => commands[name](args)) : Promise.reject(`${name} is not available yet in this build`)),
        },
      };
    },
  });
  // One evaluation, as classic scripts share one global scope for their top-level constants.
  window.eval(SOURCE_SCRIPTS.map((script) => readFileSync(path.join(webRoot, script), 'utf8')).join('\n;\n'));
  installSegmentLists(window);
  // The start steps of the desktop bridge that wrap the core, in its order.
  for (const step of ['bhInstallCorelObjectIsolation', 'bhInstallSourcePartBuilder', 'bhInstallTransportAwareSourceHash', 'bhInstallTransformAwareSourceVerifier', 'bhInstallPhysicalOriginalExporter']) window[step]();
  window.document.body.insertAdjacentHTML('beforeend', '<input id="tol" value="0.05"><input id="sheetW" value="2050"><input id="sheetH" value="1525"><input id="areaThickness" value="3"><input id="areaDensity" value="1.18"><select id="areaMaterial"><option value="1.18" selected>a</option><option value="print3d">p</option></select><input id="margin" value="15"><div id="inputViewer"></div><b id="objects"></b><b id="holesOut"></b><div id="status"></div>');
  return window;
}

// A source record as the session keeps it.
export function source(id, svg, fields = {}) {
  return { id, type: 'svg', displayName: id, originalName: `${id}.svg`, svg, enabled: true, qty: 1, grooveMode: false, respectGrouping: false, objectCount: 1, addedAt: 0, liveCorel: false, ...fields };
}

export const svgDoc = (body, attributes = 'width="100mm" height="100mm" viewBox="0 0 100 100"') =>
  `<svg xmlns="http://www.w3.org/2000/svg" ${attributes}>${body}</svg>`;

// Loads `sources` as the workbench input the way a nesting run does.
export function loadComposite(window, sources) {
  window.bhSourceState.sources = sources;
  const loaded = window.bhLoadItems(sources, 'all');
  if (!loaded) throw new Error(`load failed: ${window.document.getElementById('status').textContent}`);
  return window;
}
