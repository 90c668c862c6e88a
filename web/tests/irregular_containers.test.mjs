// The irregular container mode's page side without the program: native preparations queue one
// behind another whatever their outcome, and a run without a usable container shows the notice.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { scriptWindow } from './page_harness.mjs';

describe('irregular container', () => {
  test('native preparations start one after another, also after a failure', async () => {
    const window = scriptWindow(['engines/irregular_containers.js']);
    const events = [];
    const pending = [];
    const invoke = (name, { request }) =>
      new Promise((resolve, reject) => {
        events.push(`start ${request.id}`);
        pending.push({ id: request.id, resolve, reject });
      });
    const calls = [1, 2, 3].map((id) =>
      window.__irNativeContainerPrepare(invoke, { id }).then(
        () => events.push(`done ${id}`),
        (error) => events.push(`failed ${id}: ${error.message}`),
      ),
    );
    const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
    await flush();
    assert.deepEqual(events, ['start 1']);
    pending.shift().reject(new Error('Container preparation is already running'));
    await flush();
    pending.shift().resolve({});
    await flush();
    pending.shift().resolve({});
    await Promise.all(calls);
    assert.deepEqual(events, ['start 1', 'failed 1: Container preparation is already running', 'start 2', 'done 2', 'start 3', 'done 3']);
  });

  test('without a prepared container the notice asks for one, or to wait while one loads', () => {
    const statuses = [];
    const progress = [];
    const window = scriptWindow(['engines/irregular_containers.js'], {
      before(w) {
        w.safeStatus = (texts, kind) => statuses.push([texts.en, kind]);
        w.__bhSetResultProgress = (value, label) => progress.push([value, label]);
        w.document.body.innerHTML = '<select id="uiLanguage"><option value="uk">uk</option><option value="en">en</option></select><div id="irContainerSlot"></div>';
      },
    });
    const notice = () => window.document.querySelector('#irContainerSlot > #bhContainerNotice');
    assert.equal(window.__irRequireContainerForRun(), false);
    assert.deepEqual([notice().textContent, notice().className, notice().getAttribute('role')], ['Оберіть контейнер у списку джерел нижньою галочкою.', 'note warn', 'status']);
    window.document.getElementById('uiLanguage').value = 'en';
    window.eval('irContainerLoading = true');
    assert.equal(window.__irRequireContainerForRun(), false);
    assert.equal(notice().textContent, 'Wait until the container finishes loading.');
    assert.deepEqual(statuses, [['Choose a container in Sources using the lower checkbox.', 'warn'], ['Wait until the container finishes loading.', 'warn']]);
    assert.deepEqual(progress, [[0, 'Не запущено'], [0, 'Not started']]);
    window.eval("irContainerLoading = false; irContainerText = '<svg/>'; irContainerPrepared = {}");
    assert.equal(window.__irRequireContainerForRun(), true);
  });
});
