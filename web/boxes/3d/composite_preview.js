// The 3-D tab's controller (`BrennholtCompositePreview`): refreshes the viewer 140 ms after the
// last change, keeps it while the document, language, unit and box are unchanged, hands each box
// its own saved view state, and turns every failure into a reason the user can act on.
(function installCompositePreview(global) {
  'use strict';

  const DELAY_MS = 140;
  const REASONS = {
    manual: '3D поки підтримує ручні прямокутні короби.',
    r1: 'Для 3D потрібен матеріал від 1 мм і борт глибший за товщину матеріалу.',
    device: '3D недоступний на цьому пристрої. Креслення доступне на вкладці «Короб».',
    other: '3D недоступний для поточних параметрів. Перевірте розміри, з’єднання та отвори короба.',
  };

  function reasonOf(error) {
    const message = String(error?.message ?? error);
    if (message.includes('manual boxes only')) return REASONS.manual;
    if (message.includes('requires R1')) return REASONS.r1;
    if (error?.reason === 'webgl' || /WebGL|startup timed out/i.test(message)) return REASONS.device;
    return REASONS.other;
  }

  // options: {host, message, document(), language(), units(), boxId(), visible(), translate(text)}
  function create(options) {
    const states = new Map(); // box id → the viewer's last reported state
    let viewer = null;
    let key = null;
    let timer = null;
    let active = false;
    let suspended = false;
    let generation = 0;

    // The 3-D scripts are large; fetch them while the user is still on the other tabs.
    global.setTimeout(() => global.BrennholtBoxPreview.preload(options.assets ?? '../'), 1000);

    const say = (text) => {
      options.message.textContent = text ? options.translate(text) : '';
    };

    function discard() {
      viewer?.destroy();
      viewer = null;
      key = null;
    }

    async function refresh() {
      timer = null;
      if (!active || suspended || !options.visible()) return;
      const run = ++generation;
      let document;
      try {
        document = options.document();
      } catch (error) {
        discard();
        say(reasonOf(error));
        return;
      }
      const boxId = options.boxId();
      const nextKey = JSON.stringify([document, options.language(), options.units(), boxId]);
      if (viewer && nextKey === key) {
        say('');
        return;
      }
      discard();
      const saved = states.get(boxId);
      const sameJoint = saved && saved.joint === document.joint;
      const sameShape = sameJoint && saved.width === document.dimensions.width && saved.height === document.dimensions.height && saved.side === document.dimensions.side;
      const savedState = !sameJoint ? null : sameShape ? saved : { faceColor: saved.faceColor, frameVisible: saved.frameVisible, view: 'corner' };
      try {
        viewer = global.BrennholtBoxPreview.create(options.host, document, {
          assets: options.assets ?? '../',
          language: options.language(),
          units: options.units(),
          savedState,
          onState: (state) => states.set(boxId, state),
        });
        key = nextKey;
        const state = await viewer.ready;
        if (run !== generation) return;
        states.set(boxId, state);
        say('');
      } catch (error) {
        if (run !== generation) return;
        discard();
        say(reasonOf(error));
      }
    }

    function schedule() {
      if (!active) return;
      if (!viewer) say('Оновлення 3D…');
      global.clearTimeout(timer);
      timer = global.setTimeout(refresh, DELAY_MS);
    }

    return {
      show() {
        active = true;
        suspended = false;
        schedule();
      },
      close() {
        active = false;
        discard();
      },
      schedule,
      suspend() {
        suspended = true;
        generation++;
        discard();
      },
      resume() {
        suspended = false;
        schedule();
      },
      get viewer() {
        return viewer;
      },
    };
  }

  global.BrennholtCompositePreview = Object.freeze({ create, REASONS });
})(window);
