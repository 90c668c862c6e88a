// Loads the boxes page's geometry scripts into a plain context, as the page loads them.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const webRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const BOX_SCRIPTS = [
  'composite_box/box_fields.js',
  'composite_box/pattern.js',
  'composite_box/joints.js',
  'composite_box/frame.js',
  'composite_box/holes.js',
  'composite_box/production_svg.js',
  'composite_box/tube_cutting.js',
  'composite_box/a4_pages.js',
  'composite_box/3d/preview_geometry.js',
  'composite_box/3d/fold_model.js',
  'composite_box/3d/panel_solid.js',
];

// Runs in this realm, so that answers compare with plain arrays and objects.
export function loadBoxScripts() {
  for (const script of BOX_SCRIPTS) vm.runInThisContext(readFileSync(path.join(webRoot, script), 'utf8'), { filename: script });
  return globalThis;
}
