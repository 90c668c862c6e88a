// The housing generation worker (a module worker; one per page at a time). It loads the kernel
// once, runs one generation job, starts the display neon in a second, nested worker before the
// heavy boolean work, and answers the final {model, stl} with its buffers transferred.

import { generate, modelRecord } from './housing_job.mjs';
import { loadKernel } from './kernel.mjs';
import { stlBytes } from './stl_writer.mjs';

let answerOverlap = null;
let previewWorker = null;

// A nested worker is started through a small local bootstrap script that imports the packaged
// module: the web view does not load nested workers from the application's origin directly.
export function nestedModuleWorker(url) {
  const source = `import ${JSON.stringify(new URL(url, import.meta.url).href)};`;
  const boot = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
  const worker = new Worker(boot, { type: 'module' });
  URL.revokeObjectURL(boot);
  return worker;
}

function startPreview(job) {
  try {
    previewWorker = nestedModuleWorker('./neon_preview_worker.mjs');
  } catch (error) {
    return Promise.resolve({ error: String(error?.message ?? error) });
  }
  const answer = new Promise((resolve) => {
    previewWorker.onmessage = (event) => resolve(event.data);
    previewWorker.onerror = (event) => resolve({ error: String(event.message ?? 'preview worker failed') });
  });
  previewWorker.postMessage(job);
  return answer;
}

self.onmessage = async (event) => {
  const message = event.data;
  if (message && typeof message.continueAfterOverlap === 'boolean') {
    answerOverlap?.(message.continueAfterOverlap);
    answerOverlap = null;
    return;
  }
  const job = message;
  try {
    const wasm = await loadKernel();
    const preview = startPreview(job);
    const result = await generate(wasm, job, {
      post: (data) => self.postMessage(data),
      ask: () => new Promise((resolve) => (answerOverlap = resolve)),
    });
    if (!result) {
      previewWorker?.terminate();
      return;
    }
    const model = modelRecord(result);
    const stl = stlBytes(model.vertices, model.indices);
    const neon = await preview;
    previewWorker?.terminate();
    if (neon?.vertices) {
      // A layout re-centred for its audit moves its display neon along.
      const [mx, my] = result.recentred ?? [0, 0];
      if (mx || my) for (let i = 0; i < neon.vertices.length; i += 3) (neon.vertices[i] -= mx), (neon.vertices[i + 1] -= my);
      model.neonPreview = { vertices: neon.vertices, indices: neon.indices };
    }
    else model.neonPreviewError = String(neon?.error ?? 'no preview');
    const transfer = [model.vertices.buffer, model.indices.buffer, stl.buffer];
    if (model.neonPreview) transfer.push(model.neonPreview.vertices.buffer, model.neonPreview.indices.buffer);
    self.postMessage({ model, stl }, transfer);
  } catch (error) {
    previewWorker?.terminate();
    const failure = error?.failure ?? { error: String(error?.message ?? error), failed: [], meshQualityRetry: false, elements: [], phase: 'building' };
    self.postMessage(failure);
  }
};
