// The page's side of housing building: when a failed build falls back once to the fast curve
// quality, and the lines that report a build.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { BUILD_TEXTS, mayFallBack, progressText, statusText } from '../neon_print/housing_build.mjs';

test('only a mesh-quality failure at the standard quality, without holes, with the curves and the same elements falls back', () => {
  const base = { failure: { meshQualityRetry: true }, quality: 0.05, holes: 0, hasOriginal: true, sameElements: () => true };
  const cases = [
    [{}, true],
    [{ failure: { meshQualityRetry: false } }, false],
    [{ quality: 0.025 }, false],
    [{ quality: 0.1 }, false],
    [{ holes: 1 }, false],
    [{ hasOriginal: false }, false],
    [{ sameElements: () => false }, false],
  ];
  for (const [change, expected] of cases) assert.equal(mayFallBack({ ...base, ...change }), expected, JSON.stringify(change));
});

test('progress and status lines', () => {
  assert.equal(
    progressText({ done: 3, total: 10, copies: 2, reused: 1, phase: 'building', active: [4], failed: [2] }),
    'Готово: 3 / 10 · Скопійовано: 1 / 2 · Будую: 4 · Помилки: 2',
  );
  assert.equal(progressText({ done: 0, total: 2, copies: 0, reused: 0, phase: 'checkingOverlap', active: [1, 2], failed: [] }), 'Готово: 0 / 2 · Перевіряю перетини: 1, 2');
  assert.equal(progressText({ done: 0, total: 2, copies: 0, reused: 0, phase: 'checkingOverlap', active: [], failed: [] }), 'Готово: 0 / 2');
  const model = { triangles: 120, components: 2, bounds: { min: [0, 0, 0], max: [300, 10, 10] }, repairs: [{ kind: 'removedSheets', count: 3 }] };
  assert.equal(
    statusText(model, { fallback: true, bed: [220, 220] }),
    `Трикутників: 120 · Тіл: 2 · ${BUILD_TEXTS.fallback} · ${BUILD_TEXTS.bed} · Вилучено пласкі залишки стиків: 3`,
  );
});
