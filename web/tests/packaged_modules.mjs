// Lets node tests import page modules that load packaged vendor files: the program serves
// "vendor/manifold/manifold.js" from the npm package, so node resolves it there too. Import this
// first, then the page modules dynamically.
import { register } from 'node:module';

const hooks = `
const PACKAGED = { '/vendor/manifold/manifold.js': ${JSON.stringify(new URL('../node_modules/manifold-3d/manifold.js', import.meta.url).href)} };
export async function resolve(specifier, context, next) {
  for (const [tail, url] of Object.entries(PACKAGED)) if (specifier.endsWith(tail)) return { url, shortCircuit: true };
  return next(specifier, context);
}`;
register(`data:text/javascript,${encodeURIComponent(hooks)}`);
