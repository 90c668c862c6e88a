// The boxes page's 3-D preview in Chromium with SwiftShader WebGL: the model draws, thin material
// is refused with its reason, a butterfly folds in one phase and then screws its ears, and a colour
// change keeps the playback position and the camera.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { launch, openBoxes } from './box_page_browser.mjs';

let browser;
before(async () => {
  browser = await launch({ webgl: true });
});
after(async () => {
  await browser?.close();
});

async function open3d(fields = async () => {}) {
  const opened = await openBoxes(browser);
  await fields(opened.frame);
  await opened.frame.click('[data-tab="3d"]');
  return opened;
}

async function viewerReady(frame) {
  await frame.waitForFunction(() => window.BrennholtCompositePage.viewer() !== null, null, { timeout: 30000 });
  await frame.evaluate(() => window.BrennholtCompositePage.viewer().ready);
}

describe('the 3-D preview', { timeout: 240000 }, () => {
  test('the default box with its frame draws', async () => {
    const { frame, context, errors } = await open3d();
    await viewerReady(frame);
    const result = await frame.evaluate(async () => {
      const viewer = window.BrennholtCompositePage.viewer();
      await viewer.seek(1000);
      return { probe: await viewer.probe(), state: await viewer.getState() };
    });
    assert.ok(result.probe.differing > result.probe.width * result.probe.height * 0.05, JSON.stringify(result.probe));
    assert.equal(result.state.assembly.includeFrame, true);
    assert.equal(result.state.assembly.phase, 'finish');
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('a cassette offers the frame-kind second fold and shows it folded', async () => {
    const { frame, context, errors } = await open3d(async (f) => {
      await f.selectOption('#field-folds', '2');
      await f.fill('#field-side', '60');
    });
    await viewerReady(frame);
    const result = await frame.evaluate(async () => {
      const viewer = window.BrennholtCompositePage.viewer();
      await viewer.seek(1000);
      const refused = await viewer.setReturnMode('single').then(() => null, (error) => error.message);
      await viewer.setReturnMode('frame');
      return { refused, state: await viewer.getState(), probe: await viewer.probe() };
    });
    assert.equal(result.refused, 'Mode not in the document');
    assert.equal(result.state.returnMode, 'frame');
    assert.equal(result.state.assembly.phase, 'finish');
    assert.ok(result.probe.differing > result.probe.width * result.probe.height * 0.05, JSON.stringify(result.probe));
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('material of 0.8 mm is refused with the reason', async () => {
    const { frame, context } = await open3d((f) => f.fill('#field-material', '0.8'));
    await frame.waitForFunction(() => document.getElementById('message3d').textContent.startsWith('Для 3D'));
    assert.equal(await frame.$eval('#message3d', (element) => element.textContent), 'Для 3D потрібен матеріал від 1 мм і борт глибший за товщину матеріалу.');
    assert.equal(await frame.evaluate(() => window.BrennholtCompositePage.viewer()), null);
    await context.close();
  });

  test('a butterfly folds in one phase, then screws its ears one after another', async () => {
    const { frame, context } = await open3d((f) => f.selectOption('#field-cornerJoint', 'folded'));
    await viewerReady(frame);
    const { plan, states } = await frame.evaluate(async () => {
      const viewer = window.BrennholtCompositePage.viewer();
      const plan = await viewer.getPlan();
      const ears = plan.find((phase) => phase.id === 'ear-screws');
      const states = [];
      for (const time of [ears.start + 0.5, ears.start + 1.0]) {
        await viewer.seek(time);
        states.push((await viewer.getState()).assembly);
      }
      return { plan, states };
    });
    const ids = plan.map((phase) => phase.id);
    assert.ok(ids.indexOf('fold') > 0 && ids.indexOf('fold') < ids.indexOf('ear-screws'), ids.join());
    assert.ok(!ids.includes('side') && !ids.includes('top') && !ids.includes('tab'));
    assert.equal(plan.find((phase) => phase.id === 'ear-screws').duration, 2.2);
    assert.deepEqual(states.map((state) => state.phase), ['ear-screws', 'ear-screws']);
    assert.match(states[0].currentFastener, /-wing-\d$/);
    await context.close();
  });

  test('a colour change keeps the playback position and the camera', async () => {
    const { frame, context } = await open3d();
    await viewerReady(frame);
    const [before, after_] = await frame.evaluate(async () => {
      const viewer = window.BrennholtCompositePage.viewer();
      await viewer.setView('whole');
      await viewer.play();
      let playing = await viewer.getState();
      for (let wait = 0; wait < 100 && !(playing.elapsed > 0); wait++) {
        await new Promise((resolve) => setTimeout(resolve, 100));
        playing = await viewer.getState();
      }
      if (!playing.assembly.playing || !(playing.elapsed > 0)) throw new Error(`not playing: ${JSON.stringify(playing.assembly)}`);
      await viewer.pause();
      await viewer.seek(4.2);
      const before = await viewer.getState();
      await viewer.setFaceColor('#aa3300');
      return [before, await viewer.getState()];
    });
    assert.equal(after_.faceColor, '#aa3300');
    assert.equal(after_.elapsed, before.elapsed);
    assert.deepEqual(after_.camera, before.camera);
    await context.close();
  });
});
