// Workbench core: routes the container kind and the solver to the trigger of one engine and
// keeps the single run trigger `runPrimarySolver` enabled only for a routable, ready input.
// Publishes `routeTarget`, `syncRouter`, `moveIrregularControls` and `runRouted` on the window;
// listeners call them through the window so that a later script's re-assignment takes effect.
(function installModeRouter() {
  'use strict';

  const ROUTES = {
    sheets: { tivver: 'tivverRunBtn', fullnest: 'fsRun', rectangles: 'rectRun', pattern: 'tcRun' },
    irregular: { fullnest: 'irRun' },
  };
  const IRREGULAR_HINT = {
    en: 'Add SVGs or transfer remnants from Corel to Sources, then select their lower “Use as container” checkboxes. You can select several containers.',
    uk: 'Додайте SVG або передайте залишки із Corel у «Джерела» й позначте нижню галочку «Обрати як контейнер» біля кожного. Можна вибрати кілька контейнерів.',
  };
  const NOT_READY = 'Primary solver is not ready yet for the current input.';
  // Why the greyed algorithms cannot be chosen with the container in use.
  const UNROUTED_REASON = {
    en: 'With an irregular container (an offcut) only “Fast estimate” runs: the other algorithms nest on rectangular sheets.',
    uk: 'З нерегулярним контейнером (залишком) працює лише «Швидка оцінка»: інші алгоритми розкладають на прямокутні листи.',
  };

  const byId = (id) => document.getElementById(id);
  const english = () => byId('uiLanguage')?.value === 'en';
  const containerKind = () => byId('sheetMode')?.value || 'sheets';
  const solverKind = () => byId('solverMode')?.value || 'tivver';
  const debugLog = (kind, ...values) => {
    try {
      window.__bhDebugLog?.(kind, ...values);
    } catch {
      // The diagnostics log never breaks a run.
    }
  };

  // The trigger id of a container and solver pair, or null when the pair has no route.
  function routeTarget(container, solver) {
    const routes = ROUTES[container || 'sheets'];
    return (routes && Object.hasOwn(routes, solver || 'tivver') && routes[solver || 'tivver']) || null;
  }

  function step(action) {
    try {
      action();
    } catch (error) {
      console.warn('[Brennholt] router step skipped', error);
    }
  }

  function syncRouter() {
    const container = containerKind();
    const irregular = container === 'irregular';
    step(() => {
      const hint = byId('irSourceContainerHint');
      if (hint) hint.textContent = english() ? IRREGULAR_HINT.en : IRREGULAR_HINT.uk;
    });
    step(() => {
      const slot = byId('irContainerSlot');
      if (slot) {
        slot.hidden = !irregular;
        slot.style.display = irregular ? 'grid' : '';
      }
      const advanced = byId('containerAdvanced');
      if (advanced) advanced.hidden = !irregular;
      for (const label of document.querySelectorAll('.fallback-stock')) label.classList.toggle('is-fallback', irregular);
    });
    step(() => {
      const margin = byId('margin');
      const edge = byId('irEdgeMargin');
      if (margin && edge) edge.value = margin.value;
    });
    step(() => {
      const select = byId('solverMode');
      if (!select) return;
      const reason = english() ? UNROUTED_REASON.en : UNROUTED_REASON.uk;
      for (const option of select.options) {
        option.disabled = !routeTarget(container, option.value);
        if (option.disabled) option.title = reason;
        else option.removeAttribute('title');
      }
      if (select.selectedOptions[0]?.disabled) {
        const first = [...select.options].find((option) => !option.disabled);
        if (first) select.value = first.value;
      }
      showUnroutedReason(select, [...select.options].some((option) => option.disabled) ? reason : '');
    });
    step(() => {
      const trigger = byId('runPrimarySolver');
      if (trigger) trigger.disabled = !routeTarget(container, solverKind()) || window.__brennholtSourceReady !== true;
    });
  }

  // A visible note under the algorithm choice while some of it is greyed out.
  function showUnroutedReason(select, reason) {
    let note = byId('bhSolverUnroutedNote');
    if (!note) {
      const anchor = select.closest('label') ?? select;
      note = document.createElement('div');
      note.id = 'bhSolverUnroutedNote';
      note.className = 'note';
      anchor.after(note);
    }
    note.textContent = reason;
    note.hidden = reason === '';
  }

  // The irregular container's raster precision belongs in its advanced settings; its edge
  // margin always follows the global margin, so its own field is hidden.
  function moveIrregularControls() {
    step(() => {
      const body = byId('containerAdvancedBody');
      const resLabel = byId('irRes')?.closest('label');
      if (body && resLabel && resLabel.parentElement !== body) body.appendChild(resLabel);
    });
    step(() => {
      const edgeLabel = byId('irEdgeMargin')?.closest('label');
      if (edgeLabel) edgeLabel.hidden = true;
    });
  }

  function runConfigLine(container, solver) {
    let time;
    if (solver === 'pattern' || solver === 'fullnest') time = 'completion-based';
    else time = `${byId(solver === 'rectangles' ? 'rectTime' : 'tivverTime')?.value ?? ''}s`;
    let line = `container=${container} · solver=${solver} · time=${time}`;
    if (solver === 'fullnest') line += ' · 6 fresh candidates · no PRE-FILL stage';
    if (solver === 'tivver') line += ' + PRE-FILL/prep overhead when holes exist';
    return line;
  }

  function setResultProgress(...args) {
    try {
      window.__bhSetResultProgress?.(...args);
    } catch (error) {
      console.warn('[Brennholt] result progress skipped', error);
    }
  }

  // Bubble-phase click handler of the run trigger: the run gate has already checked the input.
  function runRouted() {
    const container = containerKind();
    const solver = solverKind();
    const targetId = routeTarget(container, solver);
    if (!targetId) return;
    if (container === 'irregular' && typeof window.__irRequireContainerForRun === 'function') {
      if (!window.__irRequireContainerForRun()) return;
    }
    debugLog('run-config', runConfigLine(container, solver));
    const trigger = byId(targetId);
    if (!trigger || trigger.disabled) {
      window.safeStatus?.(NOT_READY, 'warn');
      setResultProgress(0, 'Не запущено');
      return;
    }
    setResultProgress(3, 'запуск…', true);
    setTimeout(() => trigger.click(), 80);
  }

  function bindRouter() {
    const sync = () => window.syncRouter();
    byId('sheetMode')?.addEventListener('change', sync);
    byId('solverMode')?.addEventListener('change', sync);
    byId('file')?.addEventListener('change', () => {
      window.__brennholtSourceReady = false;
      sync();
    });
    window.addEventListener('brennholt:source-ready', sync);
    window.addEventListener('brennholt:solver-idle', sync);
    byId('margin')?.addEventListener('change', () => {
      const margin = byId('margin');
      const edge = byId('irEdgeMargin');
      if (margin && edge) {
        edge.value = margin.value;
        edge.dispatchEvent(new Event('change', { bubbles: true }));
      }
      sync();
    });
    byId('runPrimarySolver')?.addEventListener('click', () => window.runRouted());
  }

  Object.assign(window, { routeTarget, syncRouter, moveIrregularControls, runRouted });

  function start() {
    step(() => window.moveIrregularControls());
    step(bindRouter);
    step(() => window.syncRouter());
    setTimeout(() => step(() => window.syncRouter()), 700);
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start, { once: true });
  else start();
})();
