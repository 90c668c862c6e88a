// The 3-D print page ("3D-друк · основи LED-неону"), a module page of the workbench: its frame,
// its adapter to the host, the input it follows, the section editor with the profile library,
// the preferences it keeps, its languages and its help buttons. Globals for the workbench:
// `BrennholtNeonPrint` (shortcuts, visibility, language, sources) and `NeonPrintLab` (ready,
// help views).

import { checkedDiffuserFit, parseClearanceText, startingEnvelope } from './diffuser_housing.mjs';
import { HOST_TEXTS, createDesktop, findPrintingHost, trackInput } from './host_adapter.mjs';
import { createPrintWorkspace } from './print_workspace.mjs';
import { emptyHoleDocument, holeShapes, housingOfProfile } from './holes.mjs';
import {
  BUILD_TEXTS, BuildRunner, FAST_QUALITY, REBUILD_DELAY_MS, elapsedText, mayFallBack, progressText, reportText, statusText,
} from './housing_build.mjs';
import { kernelCounts, loadKernel } from './kernel.mjs';
import { createPlanView } from './plan_view.mjs';
import { PROJECT_FILE, PROJECT_MAX_BYTES, PROJECT_TEXTS, writeProject } from './print_project.mjs';
import { PROJECT_PAGE_TEXTS, curveSourceOf, projectStateOf, readPageProject } from './project_state.mjs';
import { loadWiring } from './wiring.mjs';
import { cornerPanel, cornersOf, qualityControl } from './quality_panel.mjs';
import { RecentByKey, housingKey, loadPreference, savePreference } from './preferences.mjs';
import { canonicalJson } from './profile_library_file.mjs';
import { HOUSING_NAMES, installProfileControls } from './profile_controls.mjs';
import { drawSection } from './section_drawing.mjs';
import {
  applyDimension, buildSection, defaultSection, resetDimensions, sectionFromLibrary, setNeonWidth,
} from './section_editor.mjs';
import { TRAJECTORY_TEXTS, loadQuality, prepareTrajectories, repeatPlan, saveQuality } from './trajectories.mjs';
import { applyLanguage, observeLanguage } from './translations.mjs';
import { historyShortcut, typingTarget } from '../shared/editor-shortcuts.mjs';

export const PAGE_TEXTS = {
  loading: 'Завантажую бібліотеку профілів…',
  libraryFailed: 'Бібліотека профілів недоступна: ',
  inputLoaded: 'Ввід завантажено.',
  busy: 'Дочекайся завершення поточної операції.',
};
const REMEMBERED_LAYOUTS = 3;

const $ = (id) => document.getElementById(id);

// The trajectories of an input at a curve quality, prepared once for both the hole plan and the
// housing build (see trajectories.mjs), with the saved corner rounding.
const trajectoriesOf = (input, quality) =>
  prepareTrajectories(input.original ?? { kind: 'svg', text: input.svg, scale: input.scale }, { quality, rounding: loadPreference('rounding') });
// The hole plan remembers its documents per input.
const planKey = (input) => JSON.stringify([input.id, input.hash]);

function stopWithoutHost() {
  document.body.replaceChildren();
  const message = document.createElement('p');
  message.id = 'hostMissing';
  message.className = 'host-missing';
  message.textContent = HOST_TEXTS.required;
  document.body.append(message);
}

function status(text, kind = '') {
  const line = $('status');
  line.textContent = text;
  line.dataset.kind = kind;
}


async function startPage() {
  const host = findPrintingHost();
  if (!host) return stopWithoutHost();
  const desktop = createDesktop(host);
  let language = desktop.language();
  applyLanguage(document.body, language);
  observeLanguage(document.body, () => language);
  $('lab').hidden = false;
  status(PAGE_TEXTS.loading);

  const wasm = await loadKernel();
  const recentSections = new RecentByKey();
  const envelopes = new RecentByKey(loadPreference('envelopes'));
  let appearance = loadPreference('appearance');
  let section = { ...defaultSection(), neonProfile: loadPreference('neonProfile'), diffuser: loadPreference('diffuserFit') };
  let started = canonicalJson(section);
  let library = [];
  let input = null;
  let visible = false;
  let busy = 0;
  let viewer = null;
  let view = '3d';
  let plan = null;
  const housingNow = () => housingOfProfile(buildSection(wasm, section).profile, section.type === 'custom');
  // A change of the hole plan rebuilds the housing.
  const ensurePlan = () =>
    (plan ??= createPlanView($('planView'), {
      onMessage: (text, kind) => status(text, kind),
      onChange: () => invalidate(),
      services: { placement: window.BrennholtLabPlacement, features: window.BrennholtNativePlacementFeatures },
    }));
  // Housing building.
  const runner = new BuildRunner(new URL('./housing_worker.mjs', import.meta.url));
  let quality = loadQuality();
  let fellBack = false;
  let trajectories = null;
  let chosenElement = 0;
  let failedElements = new Set();
  let display = { model: null, key: null, scope: null, stlBytes: 0, state: BUILD_TEXTS.stl.needs };
  // The last whole layouts built, by build key: coming back to an input (or to its settings)
  // shows its layout again instead of building it anew.
  const layouts = new RecentByKey([], REMEMBERED_LAYOUTS);
  let rebuildTimer = null;
  let elapsedTimer = null;
  // The curve quality and the corner panel: another quality prepares the trajectories again.
  const corners = cornerPanel($('cornerPanel'));
  let cornerList = [];
  const markCorners = () => viewer?.setCorners(cornerList, display.model?.origin, display.model?.bounds.max[2] ?? 0);
  const showCorners = () => {
    cornerList = cornersOf(trajectories, buildSection(wasm, section), { diffuser: section.neonProfile === 'diffuser-gen2', radius: loadPreference('rounding')?.radius });
    corners.show(cornerList);
    markCorners();
  };
  // Another quality prepares the trajectories again; answers whether they could be.
  const changeQuality = (value) => {
    quality = value;
    fellBack = false;
    if (!input) return false;
    let prepared = true;
    try {
      trajectories = trajectoriesOf(input, quality);
      plan?.setTrajectories(planKey(input), trajectories, housingNow());
    } catch (error) {
      trajectories = null;
      prepared = false;
      status(String(error?.message ?? error), 'bad');
    }
    renderElements();
    invalidate();
    return prepared;
  };
  const qualityChoice = qualityControl($('curveQuality'), changeQuality);
  qualityChoice.set(quality);

  // Runs a change of the section; a refusal leaves the section as it was.
  const change = (make, { restart = false } = {}) => {
    try {
      const next = make(section);
      buildSection(wasm, next);
      section = next;
      plan?.setHousing(housingNow());
      plan?.setNeonType(section.neonProfile);
      if (restart) started = canonicalJson(section);
      recentSections.set(housingKey(section), section);
      if (section.neonProfile === 'diffuser-gen2') {
        envelopes.set(housingKey(section), section.diffuser);
        savePreference('envelopes', envelopes.entries());
      }
      render();
      invalidate();
      return true;
    } catch (error) {
      status(String(error?.message ?? error), 'bad');
      render();
      return false;
    }
  };

  // Another housing or neon type: the section last edited for it, else its start.
  const switchHousing = (make) =>
    change((current) => {
      const candidate = make(current);
      const remembered = recentSections.get(housingKey(candidate));
      if (remembered) return { ...remembered };
      if (candidate.neonProfile === 'diffuser-gen2') {
        const envelope = envelopes.get(housingKey(candidate));
        if (envelope) return { ...candidate, diffuser: checkedDiffuserFit(envelope) };
        const template = candidate.type === 'foot' ? null : candidate.type === 'custom' ? candidate.custom : undefined;
        if (template !== undefined || candidate.type === 'foot')
          return { ...candidate, diffuser: startingEnvelope(wasm, { ...candidate.diffuser, type: candidate.type, template, wall: candidate.wall }) };
        return resetDimensions(wasm, candidate);
      }
      return candidate;
    }, { restart: true });

  function renderHousingOptions() {
    const select = $('housing');
    const group = $('libraryGroup');
    group.replaceChildren(
      ...library.map((entry) => {
        const option = document.createElement('option');
        option.value = `lib:${entry.id}`;
        option.textContent = entry.name;
        return option;
      }),
    );
    select.value = section.type === 'custom' || section.libraryId ? `lib:${section.libraryId}` : section.type;
    if (select.selectedIndex < 0) select.value = section.type in HOUSING_NAMES ? section.type : '';
  }

  function render() {
    renderHousingOptions();
    $('neonProfile').value = section.neonProfile;
    // A project's open ends are built rounded.
    $('endStyle').value = (section.endStyle ?? 'straight') === 'straight' ? 'straight' : 'round';
    for (const button of document.querySelectorAll('#neonWidths button'))
      button.setAttribute('aria-pressed', String(Number(button.dataset.width) === section.neonWidth));
    const diffuser = section.neonProfile === 'diffuser-gen2';
    $('diffuserControls').hidden = !diffuser;
    $('neonWidths').hidden = diffuser;
    $('diffuserSize').value = String(section.diffuser.size);
    if (document.activeElement !== $('diffuserClearance')) $('diffuserClearance').value = String(section.diffuser.clearancePerSide).replace('.', ',');
    $('saveProfile').disabled = canonicalJson(section) === started || busy > 0;
    $('deleteProfile').disabled = !section.libraryId || section.libraryId.startsWith('builtin-') || busy > 0;
    try {
      drawSection($('sectionDrawing'), buildSection(wasm, section), {
        baseColor: appearance.baseColor,
        neonColor: appearance.neonColor,
        onEdit: (key, value) => change((s) => applyDimension(wasm, s, key, value)),
      });
    } catch (error) {
      status(String(error?.message ?? error), 'bad');
    }
  }

  async function libraryCall(method, id, entry) {
    const answer = await desktop.library(method, id, entry);
    library = Array.isArray(answer?.profiles) ? answer.profiles : [];
    return library;
  }

  async function whileBusy(work) {
    if (busy) return status(PAGE_TEXTS.busy, 'warn');
    busy++;
    render();
    try {
      await work();
    } catch (error) {
      status(String(error?.message ?? error), 'bad');
    } finally {
      busy--;
      render();
    }
  }

  // Controls.
  $('neonProfile').addEventListener('change', (event) => {
    savePreference('neonProfile', event.target.value);
    switchHousing((s) => ({ ...s, neonProfile: event.target.value }));
  });
  $('housing').addEventListener('change', (event) => {
    const value = event.target.value;
    if (value.startsWith('lib:')) {
      const entry = library.find((e) => `lib:${e.id}` === value);
      if (entry) change((s) => recentSections.get(housingKey({ ...s, type: 'custom', libraryId: entry.id })) ?? sectionFromLibrary(wasm, s, entry), { restart: true });
      return;
    }
    switchHousing((s) => ({ ...s, type: value, custom: null, customReference: null, customName: '', libraryId: null }));
  });
  $('endStyle').addEventListener('change', (event) => change((s) => ({ ...s, endStyle: event.target.value })));
  for (const button of document.querySelectorAll('#neonWidths button'))
    button.addEventListener('click', () => change((s) => setNeonWidth(wasm, s, Number(button.dataset.width)), { restart: true }));
  $('diffuserSize').addEventListener('change', (event) => {
    const size = Number(event.target.value);
    switchHousing((s) => ({ ...s, diffuser: { size, clearancePerSide: s.diffuser.clearancePerSide } }));
    savePreference('diffuserFit', { size, clearancePerSide: section.diffuser.clearancePerSide });
  });
  $('diffuserClearance').addEventListener('change', (event) => {
    change((s) => {
      const clearancePerSide = parseClearanceText(event.target.value);
      const fit = checkedDiffuserFit({ size: s.diffuser.size, clearancePerSide });
      const template = s.type === 'foot' ? null : s.type === 'custom' ? s.custom : undefined;
      const next = { ...s, diffuser: template === undefined && s.type !== 'foot' ? fit : startingEnvelope(wasm, { ...fit, type: s.type, template, wall: s.wall }) };
      return template === undefined && s.type !== 'foot' ? resetDimensions(wasm, next) : next;
    }, { restart: true });
    savePreference('diffuserFit', { size: section.diffuser.size, clearancePerSide: section.diffuser.clearancePerSide });
  });
  $('resetDimensions').addEventListener('click', () => change((s) => resetDimensions(wasm, s), { restart: true }));

  installProfileControls({
    wasm,
    desktop,
    whileBusy,
    libraryCall,
    change,
    status,
    library: () => library,
    section: () => section,
    // A section stored in or removed from the library becomes the page's section as it stands.
    adopt(next) {
      section = next;
      started = canonicalJson(section);
    },
  });
  for (const [id, key] of [['baseColor', 'baseColor'], ['neonColor', 'neonColor']]) {
    $(id).value = appearance[key];
    $(id).addEventListener('input', (event) => {
      appearance = { ...appearance, [key]: event.target.value };
      savePreference('appearance', appearance);
      viewer?.setAppearance(appearance);
      render();
    });
  }
  for (const id of ['showNeon', 'neonOn']) {
    $(id).checked = Boolean(appearance[id]);
    $(id).addEventListener('change', (event) => {
      appearance = { ...appearance, [id]: event.target.checked };
      savePreference('appearance', appearance);
      viewer?.setAppearance(appearance);
    });
  }

  // Building: the element list, "Згенерувати всі", "Зупинити", the overlap dialog and the lines.
  const sectionForJob = () => ({ ...section, endStyle: section.endStyle ?? 'straight' });
  const buildKey = () => JSON.stringify([tracker?.key ?? null, quality, canonicalJson(sectionForJob())]);
  function renderElements() {
    const select = $('elementSelect');
    const count = trajectories?.elements.length ?? 0;
    select.replaceChildren(
      ...Array.from({ length: count }, (_, i) => {
        const option = document.createElement('option');
        option.value = String(i);
        option.textContent = BUILD_TEXTS.element(i + 1, failedElements.has(i + 1));
        return option;
      }),
    );
    select.value = String(Math.min(chosenElement, Math.max(0, count - 1)));
    select.disabled = count < 2;
    $('generateAll').disabled = !count;
    $('stopBuild').disabled = !runner.busy;
  }
  function renderReport() {
    $('report').textContent = reportText(display.model, display.state);
    const count = trajectories?.elements.length ?? 0;
    let line = '';
    if (display.scope === 'all') line = display.state === BUILD_TEXTS.stl.ok ? BUILD_TEXTS.scope.current : BUILD_TEXTS.scope.errors;
    else if (display.scope === 'partial') line = BUILD_TEXTS.scope.partial;
    else if (display.scope === 'sample' && count > 1) line = BUILD_TEXTS.scope.one;
    $('scopeLine').textContent = line;
  }
  const stopElapsed = () => {
    clearInterval(elapsedTimer);
    elapsedTimer = null;
  };
  function invalidate() {
    showCorners();
    display = { ...display, state: BUILD_TEXTS.stl.needs };
    renderReport();
    scheduleBuild();
  }
  function scheduleBuild() {
    clearTimeout(rebuildTimer);
    if (!visible || view !== '3d' || !trajectories?.paths.length) return;
    rebuildTimer = setTimeout(() => build('sample'), REBUILD_DELAY_MS);
  }
  function show(model, scope, state, key) {
    display = { model, key, scope, state, stlBytes: display.stlBytes };
    viewer?.show(model);
    markCorners();
    renderReport();
  }
  // What the housing job builds along: the construction form of the paths (with fillets when
  // rounding is on), the placed holes of the kinds the plan switches on, and the repeat plan
  // over both (a copied letter carries the same holes); with fillets, each path's fillet arcs as
  // its known curves.
  function jobGeometry() {
    const doc = plan?.document;
    const holes = doc?.holes.length
      ? holeShapes(doc, trajectories.paths, housingNow(), { construction: trajectories.construction }).filter(
          (h) => !h.missing && (h.kind === 'mount' ? doc.mountEnabled : doc.cableEnabled),
        )
      : [];
    const paths = (trajectories.construction ?? trajectories.paths).map((p) => ({ closed: p.closed, points: p.points }));
    const curves = trajectories.construction?.map((p) => p.fillets.map(({ centre, radius, from, to }) => ({ centre, radius, from, to })));
    return { paths, holes, curves, repeatPlan: repeatPlan(trajectories.elements, trajectories.paths, { construction: trajectories.construction, holes }) };
  }
  // Who waits for the whole layout (the export workspace's rebuild at another quality): settled
  // when a build of the whole layout ends, fails, is stopped or replaced.
  let wholeWaiters = [];
  const settleWhole = (error, model) => {
    const waiting = wholeWaiters;
    wholeWaiters = [];
    for (const waiter of waiting) error ? waiter.reject(error) : waiter.resolve(model);
  };
  function build(scope) {
    clearTimeout(rebuildTimer);
    if (!trajectories?.paths.length) return settleWhole(new Error(BUILD_TEXTS.noPaths));
    let geometry;
    try {
      geometry = jobGeometry();
    } catch (error) {
      status(String(error?.message ?? error), 'bad');
      return settleWhole(error);
    }
    const key = JSON.stringify([buildKey(), geometry.holes]);
    const single = trajectories.elements.length < 2;
    const wanted = single ? 'all' : scope;
    const runKey = JSON.stringify([key, wanted, wanted === 'all' ? null : chosenElement]);
    if (runner.running === runKey) return;
    // A whole layout built before for the same key answers any build of it.
    const known = layouts.get(key);
    if (known) {
      runner.stop();
      show(known.model, 'all', BUILD_TEXTS.stl.ok, key);
      display.stl = known.stl;
      display.stlBytes = known.stl.byteLength;
      $('buildStatus').textContent = statusText(known.model, { fallback: fellBack });
      renderElements();
      frameOnce('all');
      return settleWhole(null, known.model);
    }
    const job = {
      paths: geometry.paths,
      ...(geometry.curves ? { curves: geometry.curves } : {}),
      elements: trajectories.elements,
      params: sectionForJob(),
      holes: geometry.holes,
      repeatPlan: geometry.repeatPlan,
      generationScope: wanted,
      element: chosenElement,
      sendLayoutFrame: wanted === 'all',
      fromCenterline: input?.inputKind === 'centerline',
    };
    const started = performance.now();
    closeOverlapDialog();
    stopElapsed();
    $('elapsedLine').textContent = elapsedText(0);
    elapsedTimer = setInterval(() => ($('elapsedLine').textContent = elapsedText(performance.now() - started)), 1000);
    $('progressLine').textContent = '';
    $('buildStatus').textContent = BUILD_TEXTS.building;
    let acceptedOverlap = false;
    runner.start(runKey, job, {
      progress(p, partial) {
        $('progressLine').textContent = progressText(p);
        if (partial) show(partial, 'partial', BUILD_TEXTS.stl.noLayout, key);
        if (acceptedOverlap) $('buildStatus').textContent = BUILD_TEXTS.acceptedOverlap;
      },
      overlaps(groups, answer) {
        $('overlapNumbers').textContent = groups.map((g) => g.join(', ')).join('; ');
        const dialog = $('overlapDialog');
        const decide = (go) => {
          dialog.close();
          acceptedOverlap = go;
          if (go) $('buildStatus').textContent = BUILD_TEXTS.acceptedOverlap;
          answer(go);
        };
        $('overlapBack').onclick = () => decide(false);
        $('overlapIgnore').onclick = () => decide(true);
        dialog.showModal();
      },
      overlapCancelled() {
        // "Back": the previous model stays as it was.
        settleWhole(new Error(BUILD_TEXTS.stopped));
        stopElapsed();
        $('progressLine').textContent = '';
        $('buildStatus').textContent = '';
        renderElements();
      },
      failure(failure) {
        stopElapsed();
        const sameElements = () => {
          try {
            return trajectoriesOf(input, FAST_QUALITY).elements.length === trajectories.elements.length;
          } catch {
            return false;
          }
        };
        if (!fellBack && mayFallBack({ failure, quality, holes: geometry.holes.length, hasOriginal: Boolean(input?.svg), sameElements })) {
          fellBack = true;
          quality = FAST_QUALITY;
          qualityChoice.set(quality);
          trajectories = trajectoriesOf(input, quality);
          showCorners();
          plan?.setTrajectories(planKey(input), trajectories, housingNow());
          status(BUILD_TEXTS.retryFast, 'warn');
          build(scope);
          return;
        }
        settleWhole(new Error(failure.error));
        corners.open();
        failedElements = new Set(failure.failed ?? []);
        display = { ...display, state: BUILD_TEXTS.stl.blocked, scope: wanted === 'all' ? 'all' : display.scope };
        renderReport();
        renderElements();
        $('buildStatus').textContent = '';
        status(failure.error, 'bad');
      },
      model(model, stl) {
        stopElapsed();
        $('elapsedLine').textContent = elapsedText(performance.now() - started);
        failedElements = new Set();
        const state = wanted === 'all' ? BUILD_TEXTS.stl.ok : BUILD_TEXTS.stl.one;
        const g = model.generation;
        $('progressLine').textContent = g ? progressText({ done: g.total, total: g.total, copies: g.copies, reused: g.reused, phase: 'done', active: [], failed: [] }) : '';
        display.stlBytes = stl.byteLength;
        show(model, wanted, state, key);
        display.stl = stl;
        if (wanted === 'all') {
          layouts.set(key, { model, stl });
          settleWhole(null, model);
        }
        renderElements();
        $('buildStatus').textContent = statusText(model, { fallback: fellBack });
        frameOnce(wanted);
      },
    });
    renderElements();
  }
  let viewerFitted = null;
  // A new input, scope or element is framed once; rebuilds of the same keep the user's view.
  function frameOnce(scope) {
    const framing = JSON.stringify([input?.id ?? null, scope, scope === 'all' ? null : chosenElement]);
    if (viewerFitted === framing) return;
    viewer?.fit();
    viewerFitted = framing;
  }
  // A question of a build that was stopped or replaced is withdrawn.
  function closeOverlapDialog() {
    if ($('overlapDialog').open) $('overlapDialog').close();
  }
  $('elementSelect').addEventListener('change', (event) => {
    chosenElement = Number(event.target.value);
    build('sample');
  });
  $('generateAll').addEventListener('click', () => build('all'));
  $('stopBuild').addEventListener('click', () => {
    runner.stop();
    settleWhole(new Error(BUILD_TEXTS.stopped));
    closeOverlapDialog();
    stopElapsed();
    $('progressLine').textContent = '';
    $('buildStatus').textContent = '';
    renderElements();
  });
  $('openSources').addEventListener('click', () => host.openSources?.());
  $('openNeon').addEventListener('click', () => host.openNeon?.());

  // Views: the 3-D view and the plan of holes and wiring.
  const showView = (name) => {
    view = name;
    $('view3d').setAttribute('aria-selected', String(name === '3d'));
    $('viewPlan').setAttribute('aria-selected', String(name !== '3d'));
    $('viewer3d').hidden = name !== '3d';
    $('planView').hidden = name === '3d';
    $('planView').dataset.mode = name === '3d' ? '' : name;
    if (name !== '3d') {
      ensurePlan().setMode(name);
      plan.resize();
    }
    if (name === '3d' && visible) {
      ensureViewer()?.resume();
      // Changes made on the plan (or before the first build) are built on return.
      if (!display.model || display.state === BUILD_TEXTS.stl.needs) scheduleBuild();
    } else viewer?.suspend();
  };
  const ensureViewer = () => {
    if (viewer) return viewer;
    import('./viewer.mjs')
      .then(({ createViewer }) => {
        viewer = createViewer($('viewer3d'));
        viewer.setAppearance(appearance);
        viewer.show(display.model);
        markCorners();
        viewer.fit();
        if (visible && view === '3d') viewer.resume();
      })
      .catch((error) => status(String(error?.message ?? error), 'warn'));
    return null;
  };
  $('view3d').addEventListener('click', () => showView('3d'));
  $('viewPlan').addEventListener('click', () => showView('mount'));
  $('fitView').addEventListener('click', () => viewer?.fit());

  // Input tracking.
  const tracker = trackInput(desktop, {
    loadInput(source, error) {
      input = source ? { ...source, scale: 1 } : null;
      // A source's name is never translated; the note of no input is.
      const line = $('inputName');
      line.toggleAttribute('data-no-translate', Boolean(source));
      line.dataset.sourceId = source?.id ?? '';
      line.textContent = source ? source.name : HOST_TEXTS.noInput;
      runner.stop();
      settleWhole(new Error(BUILD_TEXTS.stopped));
      stopElapsed();
      trajectories = null;
        failedElements = new Set();
      chosenElement = 0;
      quality = loadQuality();
      qualityChoice.set(quality);
      fellBack = false;
      viewerFitted = null;
      $('progressLine').textContent = '';
      $('buildStatus').textContent = '';
      show(null, null, BUILD_TEXTS.stl.needs, null);
      if (source) {
        status(PAGE_TEXTS.inputLoaded, 'good');
        try {
          trajectories = trajectoriesOf(input, quality);
          ensurePlan().setTrajectories(planKey(input), trajectories, housingNow());
          plan.setNeonType(section.neonProfile);
          if (trajectories.assumedUnits) status(TRAJECTORY_TEXTS.assumedUnits, 'warn');
        } catch (loadError) {
          trajectories = null;
          status(String(loadError?.message ?? loadError), 'bad');
        }
      } else status(error ? String(error.message ?? error) : HOST_TEXTS.chooseInput, error ? 'bad' : 'warn');
      showCorners();
      renderElements();
      scheduleBuild();
    },
    followLanguage(next) {
      if (next !== language) setLanguage(next);
    },
  });
  const setLanguage = (next) => {
    language = next === 'en' ? 'en' : 'uk';
    document.documentElement.lang = language;
    applyLanguage(document.body, language);
  };
  const setVisible = (flag) => {
    visible = Boolean(flag);
    if (visible) {
      tracker.start();
      showView(view);
    } else {
      tracker.stop();
      viewer?.suspend();
      clearTimeout(rebuildTimer);
      if (runner.busy) {
        runner.stop();
        settleWhole(new Error(BUILD_TEXTS.stopped));
        stopElapsed();
        closeOverlapDialog();
      }
      document.querySelector('.dimension-field')?.remove();
    }
  };

  // The export workspace works on the whole-layout model only.
  const workspace = createPrintWorkspace({
    desktop,
    model: () => (display.scope === 'all' && display.state === BUILD_TEXTS.stl.ok && display.stl ? { model: display.model, stl: display.stl } : null),
    key: () => display.key,
    isCurrent: (key) => display.key === key && display.scope === 'all',
    confirmInput: () => tracker.confirm(),
    generationKey,
    quality: () => quality,
    // The whole layout at another quality: chosen as in the generation card, then built whole.
    rebuild(value) {
      const done = new Promise((resolve, reject) => wholeWaiters.push({ resolve, reject }));
      saveQuality(value);
      qualityChoice.set(value);
      if (!changeQuality(value)) settleWhole(new Error(BUILD_TEXTS.noPaths));
      else build('all');
      return done;
    },
    async screenshot() {
      if (!viewer || view !== '3d') throw new Error(BUILD_TEXTS.noView);
      return viewer.screenshot();
    },
  });
  $('openExport').addEventListener('click', () => workspace.open());

  // Projects: the page's state saved through the checked save; an opened project replaces the
  // page's state only after every one of its readers has passed.
  function generationKey() {
    const { generated, ...holes } = plan?.document ?? emptyHoleDocument();
    return { paths: trajectories?.construction ?? trajectories?.paths ?? [], params: sectionForJob(), custom: section.custom ?? null, holes, curves: input ? { quality, source: curveSourceOf(input) } : null };
  }
  let openedProjects = 0;
  function takeProject(project, name) {
    runner.stop();
    settleWhole(new Error(BUILD_TEXTS.stopped));
    stopElapsed();
    closeOverlapDialog();
    savePreference('rounding', project.rounding);
    section = project.section;
    started = canonicalJson(section);
    recentSections.set(housingKey(section), section);
    quality = project.quality;
    fellBack = false;
    qualityChoice.set(quality);
    appearance = project.appearance;
    savePreference('appearance', appearance);
    for (const key of ['baseColor', 'neonColor']) $(key).value = appearance[key];
    for (const key of ['showNeon', 'neonOn']) $(key).checked = appearance[key];
    viewer?.setAppearance(appearance);
    const { original } = project;
    input = { id: `project-${++openedProjects}`, hash: '', name, svg: original.text ?? '', scale: original.scale ?? 1, original, inputKind: '' };
    $('inputName').toggleAttribute('data-no-translate', true);
    $('inputName').textContent = name;
    trajectories = project.trajectories;
    failedElements = new Set();
    chosenElement = 0;
    viewerFitted = null;
    $('progressLine').textContent = '';
    $('buildStatus').textContent = '';
    show(null, null, BUILD_TEXTS.stl.needs, null);
    ensurePlan().setTrajectories(planKey(input), trajectories, housingNow());
    plan.setNeonType(section.neonProfile);
    plan.restore(project.holes, project.wiring);
    workspace.restore({ bed: project.printBed, joints: project.printJoints, search: project.cutSearch, cutPlan: project.cutPlan });
    render();
    renderElements();
    invalidate();
  }
  $('saveProject').addEventListener('click', () =>
    whileBusy(async () => {
      if (!input || !trajectories) throw new Error(HOST_TEXTS.chooseInput);
      const holes = plan?.document ?? emptyHoleDocument();
      const wiring = plan?.editor.wiring ?? loadWiring();
      const text = writeProject(projectStateOf({ section, quality, rounding: loadPreference('rounding'), input, trajectories, holes, wiring, print: workspace.project, appearance }));
      await desktop.save(text, PROJECT_FILE, 'application/json');
      status(PROJECT_PAGE_TEXTS.saved, 'good');
    }),
  );
  $('openProject').addEventListener('change', (event) =>
    whileBusy(async () => {
      const file = event.target.files?.[0];
      event.target.value = '';
      if (!file) return;
      if (file.size > PROJECT_MAX_BYTES) throw new Error(PROJECT_TEXTS.tooLarge);
      takeProject(readPageProject(wasm, await file.text()), file.name);
      status(PROJECT_PAGE_TEXTS.opened, 'good');
    }),
  );

  // Undo and redo of the hole plan, from the workbench (a key pressed outside this frame) or from
  // this page; the plan's canvas answers the keys itself while it has the focus.
  const planShortcut = (event) => {
    if (view === '3d' || !plan || typingTarget(event.target)) return false;
    const history = historyShortcut(event);
    if (!history) return false;
    event.preventDefault();
    if (history === 'redo') plan.editor.redo();
    else plan.editor.undo();
    return true;
  };
  window.addEventListener('keydown', (event) => {
    if (!event.defaultPrevented) planShortcut(event);
  });

  window.BrennholtNeonPrint = {
    handleShortcut: (event) => planShortcut(event),
    setVisible,
    setLanguage(next) {
      setLanguage(next);
      tracker.refresh();
    },
    refreshSources: () => tracker.refresh(),
  };
  window.NeonPrintLab = {
    ready: false,
    // What the 3-D view shows: scope, STL state, triangles, volume, bodies and the last STL's size.
    get housing() {
      const m = display.model;
      return {
        scope: display.scope,
        state: display.state,
        building: runner.busy,
        elements: trajectories?.elements.length ?? 0,
        triangles: m?.triangles ?? 0,
        volume: m?.volume ?? 0,
        components: m?.components ?? 0,
        generation: m?.generation ?? null,
        neon: Boolean(m?.neonPreview),
        stlBytes: display.stlBytes,
        quality,
      };
    },
    printWorkspace: workspace,
    get kernelCounts() {
      return { made: kernelCounts.made, freed: kernelCounts.freed, live: kernelCounts.live };
    },
    // The hole document of the current input (null before the plan was opened).
    get holeDocument() {
      return plan?.document ?? null;
    },
    // Opens the view that a help step shows: the 3-D view, or the plan with the mounting or
    // cable holes; refused while the page is busy.
    prepareHelp(name) {
      if (busy > 0 || !['3d', 'mount', 'cable'].includes(name)) return false;
      showView(name);
      return true;
    },
  };

  try {
    await libraryCall('GET');
    status('');
  } catch (error) {
    status(PAGE_TEXTS.libraryFailed + String(error?.message ?? error), 'bad');
  }
  render();
  renderElements();
  renderReport();
  let initiallyShown = false;
  try {
    initiallyShown = Boolean(host.visible?.());
  } catch {
    initiallyShown = false;
  }
  setVisible(initiallyShown);
  window.NeonPrintLab.ready = true;
}

startPage().catch((error) => {
  const line = document.getElementById('status');
  if (line) line.textContent = String(error?.message ?? error);
  console.error('[Brennholt] 3-D print page', error);
});
