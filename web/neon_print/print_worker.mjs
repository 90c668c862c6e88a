// The worker of the export workspace (`print-worker`): it holds the parts of one model while the
// workspace is open and answers one action at a time, {id, action, bed, joints, …} →
// {id, result} or {id, error}. Packing solves are relayed to the page, which owns the host.

import { loadKernel } from './kernel.mjs';
import { runPrintAction } from './print_session.mjs';

const session = {};
const waiting = new Map();
let solverCounter = 0;

// One packing solve through the page: {packing: {solverId, request}} → {packingResponse}.
function solveThroughPage(request) {
  const solverId = ++solverCounter;
  return new Promise((resolve, reject) => {
    waiting.set(solverId, { resolve, reject });
    // Serialised here, off the page's thread: the page hands the text to the host unread.
    self.postMessage({ packing: { solverId, request: new Blob([JSON.stringify(request)], { type: 'application/json' }) } });
  });
}

self.onmessage = async ({ data }) => {
  if (data?.packingResponse) {
    const { solverId, plan, error } = data.packingResponse;
    const entry = waiting.get(solverId);
    waiting.delete(solverId);
    if (error) entry?.reject(new Error(error));
    else entry?.resolve(plan);
    return;
  }
  const { id } = data;
  try {
    const wasm = await loadKernel();
    const result = await runPrintAction(wasm, session, data, {
      solve: solveThroughPage,
      post: (message) => self.postMessage(message),
    });
    const transfer = result?.stl ? [result.stl.buffer] : [];
    self.postMessage({ id, result }, transfer);
  } catch (error) {
    self.postMessage({ id, error: String(error?.message ?? error) });
  }
};
