import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { HolesEditor } from '../neon_print/holes_editor.mjs';

// A canvas without drawing: the editor's plan maths and its handlers are what is tested here.
const canvas = () => ({ width: 1000, height: 200, getContext: () => null });
const line = (...points) => ({ closed: false, points });
const housing = { channel: 6, available: 6, floor: 2 };

function editor(paths = [line([0, 0], [100, 0])]) {
  const messages = [];
  const e = new HolesEditor(canvas(), { onMessage: (text) => messages.push(text), storage: null });
  e.setInput({ key: 'input-a', paths, housing, elements: [{ indices: paths.map((_, i) => i), bounds: [0, 0, 100, 0] }] });
  return { e, messages };
}
// The screen point of a world point, and pointer events there.
const at = (e, x, y = 0, extra = {}) => {
  const [offsetX, offsetY] = e.toScreen([x, y]);
  return { offsetX, offsetY, button: 0, ...extra };
};
const drag = (e, from, to, extra = {}) => {
  e.pointerDown(at(e, from));
  e.pointerMove(at(e, to, 0, extra));
  e.pointerUp();
};
const cable = (e) => e.document.holes.find((h) => h.kind === 'cable');

describe('hole plan editing', () => {
  test('a cable hole dragged within 8 px of an end target snaps and stays there when the quality changes', () => {
    const { e } = editor();
    e.setKind('cable');
    e.doubleClick(at(e, 50));
    assert.deepEqual([cable(e).s, cable(e).snap], [50, undefined]);
    // 0.5 mm from the target 5 mm in: under 8 px at this zoom (9.52 px per mm).
    assert.ok(0.5 * e.scale < 8);
    drag(e, 50, 5.5);
    assert.deepEqual([cable(e).s, cable(e).snap], [5, 'start']);
    e.updateGeometry({ paths: [line([0, 0], [0.7, 0], [2.2, 0], [4.4, 0], [61, 0], [100, 0])], housing });
    assert.equal(e.shapes()[0].x, 5);
    // Farther than 8 px it stays where it was dropped.
    drag(e, 5, 7);
    assert.deepEqual([cable(e).s, cable(e).snap], [7, undefined]);
    // With Alt it stays where it was dropped even within 8 px.
    drag(e, 7, 5.5, { altKey: true });
    assert.deepEqual([cable(e).s, cable(e).snap], [5.5, undefined]);
  });

  test('a new cable hole snaps to a target within the cable reach unless Alt is held', () => {
    const { e } = editor();
    e.setKind('cable');
    e.doubleClick(at(e, 91));
    assert.deepEqual([cable(e).s, cable(e).snap], [95, 'end']);
    const other = editor().e;
    other.setKind('cable');
    other.doubleClick(at(other, 91, 0, { altKey: true }));
    assert.deepEqual([cable(other).s, cable(other).snap], [91, undefined]);
    // Away from the path (over 12 px) nothing is added.
    other.doubleClick(at(other, 50, 2));
    assert.equal(other.document.holes.length, 1);
  });

  test('a failing change is undone with its message; a drag is one history step; double click deletes a mounting hole', () => {
    const { e, messages } = editor();
    e.doubleClick(at(e, 50));
    assert.equal(e.document.holes[0].kind, 'mount');
    e.pointerDown(at(e, 50));
    e.pointerMove(at(e, 60));
    e.pointerMove(at(e, 99.5));
    e.pointerMove(at(e, 70));
    e.pointerUp();
    assert.equal(e.document.holes[0].s, 70);
    assert.equal(messages.at(-1), 'Отвір виходить за кінець лінії.');
    assert.equal(e.past.length, 2);
    e.undo();
    assert.equal(e.document.holes[0].s, 50);
    e.keyDown({ key: 'z', ctrlKey: true, shiftKey: true });
    assert.equal(e.document.holes[0].s, 70);
    e.keyDown({ key: 'z', ctrlKey: true });
    e.keyDown({ key: 'y', ctrlKey: true });
    assert.equal(e.document.holes[0].s, 70);
    // Escape during a drag puts the hole back.
    e.pointerDown(at(e, 70));
    e.pointerMove(at(e, 30));
    e.keyDown({ key: 'Escape' });
    e.pointerUp();
    assert.equal(e.document.holes[0].s, 70);
    e.doubleClick(at(e, 70));
    assert.equal(e.document.holes.length, 0);
    e.undo();
    e.pointerDown(at(e, 70));
    e.pointerUp();
    e.keyDown({ key: 'Delete' });
    assert.equal(e.document.holes.length, 0);
  });

  test('history keeps 50 steps; an unchanged document is not recorded', () => {
    const { e } = editor([line([0, 0], [1000, 0])]);
    for (let i = 0; i < 55; i++) e.apply({ ...e.document, holes: [{ id: 'm', kind: 'mount', path: 0, s: 100 + i }] });
    e.apply(e.document);
    assert.equal(e.past.length, 50);
    while (e.undo());
    assert.equal(e.document.holes[0].s, 104);
  });

  test('documents and history are remembered for the last 8 inputs', () => {
    const { e } = editor();
    e.apply({ ...e.document, holes: [{ id: 'm', kind: 'mount', path: 0, s: 40 }] });
    const paths = [line([0, 0], [100, 0])];
    for (let k = 1; k <= 7; k++) e.setInput({ key: `input-${k}`, paths, housing });
    e.setInput({ key: 'input-a', paths, housing });
    assert.equal(e.document.holes[0].s, 40);
    assert.equal(e.past.length, 1);
    for (let k = 1; k <= 8; k++) e.setInput({ key: `other-${k}`, paths, housing });
    e.setInput({ key: 'input-a', paths, housing });
    assert.equal(e.document.holes.length, 0);
  });

  test('the wheel zooms about the pointer within 0.25 to 30', () => {
    const { e } = editor();
    const point = at(e, 30);
    for (let i = 0; i < 40; i++) e.wheel({ ...point, deltaY: -500 });
    assert.equal(e.view.zoom, 30);
    const [x] = e.toScreen([30, 0]);
    assert.ok(Math.abs(x - point.offsetX) < 1e-6);
    for (let i = 0; i < 40; i++) e.wheel({ ...point, deltaY: 500 });
    assert.equal(e.view.zoom, 0.25);
  });

  test('switching mounting holes on places them once, through the placement service', async () => {
    const calls = [];
    const services = {
      placement: {
        plan: (l) => ({ points: l.points }),
        select: async () => {
          calls.push('select');
          return { accepted: [{ x: 20, y: 0 }, { x: 80, y: 0 }], missingSupports: 0 };
        },
      },
      features: { graphs: async () => [[]] },
    };
    const e = new HolesEditor(canvas(), { services, storage: null });
    e.setInput({ key: 'k', paths: [line([0, 0], [100, 0])], housing });
    e.apply({ ...e.document, mountEnabled: false });
    await e.setMountEnabled(true);
    assert.deepEqual(e.document.holes.map((h) => h.s), [20, 80]);
    assert.equal(e.document.generated, true);
    await e.setMountEnabled(false);
    await e.setMountEnabled(true);
    assert.equal(calls.length, 1);
  });

  test('a placement still running when another input arrives is dropped, not applied to the new paths', async () => {
    let release;
    const services = {
      placement: {
        plan: (l) => ({ points: l.points }),
        select: () => new Promise((resolve) => (release = () => resolve({ accepted: [{ x: 20, y: 0 }], missingSupports: 0 }))),
      },
      features: { graphs: async () => [[]] },
    };
    const messages = [];
    const e = new HolesEditor(canvas(), { services, storage: null, onMessage: (text, kind) => messages.push(kind) });
    e.setInput({ key: 'a', paths: [line([0, 0], [100, 0]), line([0, 20], [100, 20])], housing });
    const run = e.generate();
    await new Promise((resolve) => setTimeout(resolve, 0));
    e.setInput({ key: 'b', paths: [line([0, 0], [50, 0])], housing });
    release();
    assert.equal(await run, false);
    assert.deepEqual(e.document.holes, []);
    assert.equal(e.document.generated, false);
    assert.ok(!messages.includes('bad'), messages.join());
    // The new input places its own holes.
    const next = e.generate();
    await new Promise((resolve) => setTimeout(resolve, 0));
    release();
    assert.equal(await next, true);
    assert.deepEqual(e.document.holes.map((h) => h.s), [20]);
  });
});
