// The editor as the workbench's mounting tab sees it: `BrennholtMountingEditor` with
// `prepare` (letters of a source and its saved settings in, a snapshot out), `snapshot`,
// `ready` and `cancel`. Everything crosses as deep copies.
(function installMountingEditor(global) {
  'use strict';

  const BUSY = 'Дочекайтеся завершення редагування.';
  const FAILED = 'Не вдалося побудувати раму й отвори.';
  const lab = () => global.MountingLab;
  const copy = (value) => (value === undefined ? undefined : JSON.parse(JSON.stringify(value)));
  const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

  function lengthsValid() {
    return global.BrennholtMountingUnits?.valid?.() ?? true;
  }

  // The run that `prepare` started, awaited until it has settled.
  async function settled() {
    const state = lab().state;
    while (state.controller || state.timer) await new Promise((resolve) => setTimeout(resolve, 20));
  }

  async function prepare(input, cfg = {}) {
    const close = global.BrennholtMountingLog?.start('editor.prepare', { key: input?.key, parts: input?.parts?.length });
    try {
      const L = lab();
      const state = L.state;
      L.cancel();
      state.desktopInput = copy(input);
      state.parts = null;
      L.load(input.svg, input.name, { noRun: true });
      const saved = cfg.editor && cfg.editor.inputKey === input.key ? cfg.editor : null;
      for (const [id, value] of Object.entries(L.DEFAULTS)) L.setValue(id, saved?.values?.[id] ?? value);
      L.setValue('enabled', cfg.enabled ?? true);
      if (Number.isFinite(cfg.diameterMm)) L.setValue('diameter', cfg.diameterMm);
      if (Number.isFinite(cfg.edgeMm)) L.setValue('edge', cfg.edgeMm);
      L.setValue('minSupport', 0);
      if (!saved) {
        L.setValue('frameAuto', true);
        L.setValue('frameLengthAuto', true);
      }
      L.setValue('frameEnabled', Boolean(saved?.values?.frameEnabled));
      const step = Number.isFinite(cfg.stepMm) ? cfg.stepMm : 150;
      const density = Number.isFinite(cfg.density) && cfg.density > 0 ? cfg.density : 100;
      L.setValue('density', 300 - clamp((step * 100) / density, 50, 300));
      global.document.getElementById('width').disabled = true;
      state.frameEnds = copy(saved?.frameEnds ?? null);
      state.frameBraces = copy(saved?.frameBraces ?? null);
      state.frameSuppressedOwners = copy(saved?.suppressedOwners ?? []);
      state.holeOverrides = copy(saved?.holeOverrides ?? {});
      L.controls();
      await L.run();
      await settled();
      if (!state.result) throw new Error(global.document.getElementById('error').textContent || FAILED);
      close?.('done');
      return snapshot();
    } catch (error) {
      close?.('error', { message: error?.message });
      throw error;
    }
  }

  function ready() {
    const state = lab().state;
    return Boolean(state.result) && !state.controller && !state.timer && !state.draggingFrame && !state.draggingHole && lengthsValid();
  }

  function snapshot() {
    const L = lab();
    const state = L.state;
    try {
      global.BrennholtMountingUnits?.assertValid?.();
    } catch {
      throw new Error(BUSY);
    }
    if (!ready()) throw new Error(BUSY);
    const result = state.result;
    return copy({
      inputKey: state.desktopInput?.key ?? null,
      values: L.values(),
      stepMm: 300 - Number(global.document.getElementById('density').value),
      frameEnds: state.frameEnds,
      frameBraces: state.frameBraces,
      suppressedOwners: state.frameSuppressedOwners,
      holeOverrides: state.holeOverrides,
      result: {
        holes: global.document.getElementById('enabled').checked ? result.holes : [],
        frame: result.frame ?? null,
        parts: result.parts,
        patterns: result.patterns,
        skipped: result.skipped,
        supports: result.supports,
      },
    });
  }

  global.BrennholtMountingEditor = Object.freeze({ prepare, snapshot, ready, cancel: () => lab().cancel() });
})(typeof window !== 'undefined' ? window : globalThis);
