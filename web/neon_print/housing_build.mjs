// The page's side of housing building: one generation worker at a time (a new build terminates
// the running one), the lines that report its progress, scope and result, and the one automatic
// fall-back to the fast curve quality.

import { millimetres } from './rings.mjs';

export const BUILD_TEXTS = {
  acceptedOverlap: 'Будую весь макет та перевіряю STL… Можна зупинити вручну.',
  retryFast: 'Повторюю побудову з допуском кривих 0,10 мм…',
  building: 'Будую корпус…',
  element: (n, failed) => `${failed ? '⚠ ' : ''}Елемент ${n}`,
  scope: {
    current: 'Повний макет актуальний',
    errors: 'Є помилки · вибери проблемний елемент',
    partial: 'Часткове прев’ю · експорт після завершення всіх елементів',
    one: 'Прев’ю одного елемента · для експорту згенеруй усі',
  },
  stl: {
    ok: '✓ замкнений об’єм',
    noLayout: 'повний макет не побудований',
    one: 'прев’ю одного елемента',
    needs: 'потребує побудови',
    blocked: 'експорт заблоковано',
  },
  bed: 'при експорті перевіримо окремі деталі та запропонуємо порізку',
  fallback: 'Автоматичний запасний допуск 0,10 мм',
  noPaths: 'Немає траєкторій для побудови.',
  stopped: 'Побудову зупинено.',
  noView: '3D-вигляд не показано.',
};

export const REBUILD_DELAY_MS = 450;
export const FAST_QUALITY = 0.1;
export const STANDARD_QUALITY = 0.05;

// "Готово: 3 / 10 · Скопійовано: 1 / 2 · Будую: 4 · Помилки: 2".
export function progressText(p) {
  let text = `Готово: ${p.done} / ${p.total}`;
  if (p.copies) text += ` · Скопійовано: ${p.reused} / ${p.copies}`;
  if (p.phase === 'checkingOverlap') {
    if (p.active.length) text += ` · Перевіряю перетини: ${p.active.join(', ')}`;
  } else if (p.phase === 'building' && p.active.length) text += ` · Будую: ${p.active.join(', ')}`;
  else if (p.phase === 'assembly') text += ' · Перевіряю STL…';
  if (p.failed.length) text += ` · Помилки: ${p.failed.join(', ')}`;
  return text;
}

export function elapsedText(ms) {
  const seconds = Math.floor(ms / 1000);
  return `Час: ${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}`;
}

// The report lines of a model: size, volume, bodies and the STL state.
export function reportText(model, state) {
  if (!model) return `STL: ${state}`;
  const { min, max } = model.bounds;
  const size = [0, 1, 2].map((k) => millimetres(max[k] - min[k])).join(' × ');
  return [`Розмір: ${size} мм`, `Об’єм: ${millimetres(model.volume / 1000)} см³`, `Тіл: ${model.components}`, `STL: ${state}`].join('\n');
}

// The status line after a build: triangles, bodies, the fall-back, the bed note and repairs.
export function statusText(model, { fallback = false, bed = null } = {}) {
  const parts = [`Трикутників: ${model.triangles}`, `Тіл: ${model.components}`];
  if (fallback) parts.push(BUILD_TEXTS.fallback);
  if (bed && (model.bounds.max[0] - model.bounds.min[0] > bed[0] || model.bounds.max[1] - model.bounds.min[1] > bed[1])) parts.push(BUILD_TEXTS.bed);
  for (const repair of model.repairs ?? []) if (repair.kind === 'removedSheets') parts.push(`Вилучено пласкі залишки стиків: ${repair.count}`);
  return parts.join(' · ');
}

// Whether a failed build may be retried once at the fast quality: a mesh-quality failure at the
// standard quality, without holes, with the original curves at hand, and the same elements.
export function mayFallBack({ failure, quality, holes, hasOriginal, sameElements }) {
  return Boolean(failure?.meshQualityRetry) && quality === STANDARD_QUALITY && !holes && hasOriginal && sameElements();
}

// One generation worker at a time. `handlers` get the worker's messages: progress, overlaps
// (answer with `continueAfterOverlap`), overlapCancelled, failure, model.
export class BuildRunner {
  constructor(workerUrl) {
    this.workerUrl = workerUrl;
    this.worker = null;
    this.running = null;
  }

  get busy() {
    return Boolean(this.worker);
  }

  start(key, job, handlers) {
    this.stop();
    const worker = new Worker(this.workerUrl, { type: 'module' });
    this.worker = worker;
    this.running = key;
    const finish = () => {
      if (this.worker === worker) {
        worker.terminate();
        this.worker = null;
        this.running = null;
      }
    };
    worker.onmessage = (event) => {
      if (this.worker !== worker) return;
      const data = event.data;
      if (data.progress) handlers.progress?.(data.progress, data.model);
      else if (data.overlaps) handlers.overlaps?.(data.overlaps, (go) => worker.postMessage({ continueAfterOverlap: go }));
      else if (data.overlapCancelled) {
        finish();
        handlers.overlapCancelled?.();
      } else if (data.layoutFrame) handlers.layoutFrame?.(data.layoutFrame);
      else if (data.model) {
        finish();
        handlers.model?.(data.model, data.stl);
      } else if ('error' in data) {
        finish();
        handlers.failure?.(data);
      }
    };
    worker.onerror = (event) => {
      if (this.worker !== worker) return;
      finish();
      handlers.failure?.({ error: String(event.message ?? 'worker failed'), failed: [], meshQualityRetry: false, elements: [], phase: 'building' });
    };
    worker.postMessage(job);
  }

  stop() {
    this.worker?.terminate();
    this.worker = null;
    this.running = null;
  }
}
