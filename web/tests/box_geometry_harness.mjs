// Loads the boxes page's geometry scripts into a plain context, as the page loads them.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const webRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const BOX_SCRIPTS = [
  'boxes/box_fields.js',
  'boxes/pattern.js',
  'boxes/joints.js',
  'boxes/frame.js',
  'boxes/holes.js',
  'boxes/production_svg.js',
  'shared/label_layout.js',
  'shared/bar_cuts.js',
  'boxes/tube_cutting.js',
  'boxes/a4_pages.js',
  'boxes/3d/preview_geometry.js',
  'boxes/3d/fold_model.js',
  'boxes/3d/panel_solid.js',
];

// Runs in this realm, so that answers compare with plain arrays and objects.
export function loadBoxScripts() {
  for (const script of BOX_SCRIPTS) vm.runInThisContext(readFileSync(path.join(webRoot, script), 'utf8'), { filename: script });
  return globalThis;
}
