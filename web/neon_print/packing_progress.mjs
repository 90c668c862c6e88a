// The progress of "Зберегти STL" in the export workspace: the pieces being prepared, then a bar
// over the pieces placed on plates with the plate being filled and the time left at the pace so
// far, then the writing of the STL; and a stop that ends the packing.

export const PROGRESS_TEXTS = {
  preparing: (done, total) => `Готую деталі: ${done} / ${total}`,
  packing: (placed, total, plate) => `Розкладено деталей: ${placed} / ${total} · стіл ${plate}`,
  left: (text) => ` · залишилось ≈ ${text}`,
  writing: 'Збираю STL столів…',
  stop: 'Зупинити',
  stopped: 'Розкладку зупинено.',
};

const clock = (ms) => {
  const seconds = Math.max(0, Math.round(ms / 1000));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
};

// The time left when `placed` of `total` pieces took `elapsed` ms; null before the first piece.
export function remainingMs(elapsed, placed, total) {
  if (!(placed > 0) || placed >= total) return placed >= total ? 0 : null;
  return (elapsed * (total - placed)) / placed;
}

// One progress line of a {stage, …} message: "prepare" {done, total}, "pack" {placed, total,
// plate} with the time left, "stl".
export function progressLine(message, elapsed) {
  if (message.stage === 'prepare') return PROGRESS_TEXTS.preparing(message.done, message.total);
  if (message.stage === 'stl') return PROGRESS_TEXTS.writing;
  const left = remainingMs(elapsed, message.placed, message.total);
  return PROGRESS_TEXTS.packing(message.placed, message.total, message.plate) + (left === null ? '' : PROGRESS_TEXTS.left(clock(left)));
}

// The bar, its line and the stop button. `start(onStop)` shows them; `update(message)` moves
// them; `end()` hides them.
export function createPackingProgress() {
  const box = document.createElement('div');
  box.className = 'packing-progress';
  box.hidden = true;
  const bar = Object.assign(document.createElement('progress'), { id: 'printPackingBar', max: 1, value: 0 });
  const line = Object.assign(document.createElement('span'), { id: 'printPackingLine', className: 'note' });
  const stop = Object.assign(document.createElement('button'), { id: 'printStop', type: 'button', textContent: PROGRESS_TEXTS.stop });
  box.append(bar, line, stop);
  let packingStarted = 0;
  let onStop = null;
  stop.addEventListener('click', () => onStop?.());
  return {
    element: box,
    start(stopHandler) {
      onStop = stopHandler;
      packingStarted = 0;
      bar.max = 1;
      bar.value = 0;
      line.textContent = '';
      stop.disabled = false;
      box.hidden = false;
    },
    update(message) {
      if (message.stage === 'pack') {
        packingStarted ||= performance.now() - 1;
        bar.max = message.total;
        bar.value = message.placed;
      } else if (message.stage === 'prepare') {
        bar.max = message.total;
        bar.value = message.done;
      }
      line.textContent = progressLine(message, performance.now() - packingStarted);
    },
    stopping() {
      stop.disabled = true;
    },
    end() {
      onStop = null;
      box.hidden = true;
    },
  };
}
