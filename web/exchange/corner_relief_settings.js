// Corner relief (dogbones): the per-source settings in `preprocess.cornerRelief`, normalised on
// every read, the stored cutter default, the target operation of a source, the staleness of a
// generation and the source the preprocessing panel shows. A router cutter of diameter D leaves
// a fillet of D/2 in every inside corner; a relief sends the cutter along the corner's bisector
// until its circle passes through the corner point.

const BH_PP_TOOL_KEY = 'brennholt-corner-relief-tool-mm-v1';
const BH_PP_TOOL_FALLBACK_MM = 3.2;
const BH_PP_TOOL_MIN_MM = 0.2;
const BH_PP_TOOL_MAX_MM = 20;
const BH_PP_ANGLE_DEFAULT = 120;
const BH_PP_ANGLE_MIN = 10;
const BH_PP_ANGLE_MAX = 179;
const BH_PP_EXTRA_MM = 0.05; // fixed compensation along the bisector
const BH_PP_MODEL = 'centerline-shift-r-r-v2';
const BH_PP_SETTING_EPS = 1e-9;

// The source last shown by the preparation, kept across reloads: with several sources enabled
// and none selected, the module pages stay on the source the user last picked.
const BH_PP_LAST_SOURCE_KEY = 'brennholt_prepared_source_v1';
var __bhPPLastSourceId = (() => {
  try {
    return window.localStorage?.getItem(BH_PP_LAST_SOURCE_KEY) ?? null;
  } catch {
    return null;
  }
})();

function bhPPRememberSource(id) {
  if (!id || id === __bhPPLastSourceId) return;
  __bhPPLastSourceId = id;
  try {
    window.localStorage?.setItem(BH_PP_LAST_SOURCE_KEY, id);
  } catch {
    // Storage refused: the choice lives for this page only.
  }
}

const bhPPClamp = (value, low, high) => Math.min(high, Math.max(low, value));

function bhPPToolDefault() {
  try {
    const stored = Number(window.localStorage?.getItem(BH_PP_TOOL_KEY));
    if (Number.isFinite(stored) && stored >= BH_PP_TOOL_MIN_MM && stored <= BH_PP_TOOL_MAX_MM) return stored;
  } catch {
    // Storage may be unavailable; the fallback serves.
  }
  return BH_PP_TOOL_FALLBACK_MM;
}

function bhPPStoreToolDefault(mm) {
  try {
    window.localStorage?.setItem(BH_PP_TOOL_KEY, String(mm));
  } catch {
    // Not remembered: the next source starts with the fallback.
  }
}

// 0, empty or not a number takes the default; everything else is clamped.
function bhPPToolValue(value) {
  const number = Number(value);
  if (!Number.isFinite(number) || number === 0 || value === '' || value === null) return bhPPClamp(bhPPToolDefault(), BH_PP_TOOL_MIN_MM, BH_PP_TOOL_MAX_MM);
  return bhPPClamp(number, BH_PP_TOOL_MIN_MM, BH_PP_TOOL_MAX_MM);
}

function bhPPAngleValue(value) {
  const number = Number(value);
  if (!Number.isFinite(number) || number === 0 || value === '' || value === null) return BH_PP_ANGLE_DEFAULT;
  return bhPPClamp(number, BH_PP_ANGLE_MIN, BH_PP_ANGLE_MAX);
}

// The settings of a source, created with the defaults and normalised in place. A stored source
// whose output mode the user never chose moves to "merge" once; a chosen "separate" stays.
function bhPPCfg(source) {
  if (!source || typeof source !== 'object') return null;
  if (!source.preprocess || typeof source.preprocess !== 'object') source.preprocess = {};
  let cfg = source.preprocess.cornerRelief;
  if (!cfg || typeof cfg !== 'object') {
    cfg = { applied: false, toolDiameterMm: bhPPToolDefault(), maxAngleDeg: BH_PP_ANGLE_DEFAULT, extraReachMm: BH_PP_EXTRA_MM, outputMode: 'merge', bones: [], generated: null };
    source.preprocess.cornerRelief = cfg;
  }
  cfg.applied = Boolean(cfg.applied);
  cfg.toolDiameterMm = bhPPToolValue(cfg.toolDiameterMm);
  cfg.maxAngleDeg = bhPPAngleValue(cfg.maxAngleDeg);
  cfg.extraReachMm = BH_PP_EXTRA_MM;
  if (cfg.outputMode !== 'merge') cfg.outputMode = 'separate';
  if (cfg._mergeDefault031 !== true) {
    if (cfg.outputModeUserSet !== true) cfg.outputMode = 'merge';
    cfg._mergeDefault031 = true;
  }
  if (cfg.outputMode !== 'separate') cfg.outputMode = 'merge';
  if (!Array.isArray(cfg.bones)) cfg.bones = [];
  if (!cfg.generated || typeof cfg.generated !== 'object') cfg.generated = null;
  return cfg;
}

function bhPPTarget(source) {
  return source?.grooveMode ? 'groove' : 'cut';
}

// FNV-1a of the source's SVG text; its length in base 36 when hashing fails. The last hash of
// each source is kept with its text, since staleness is asked on every signature and redraw.
var bhPPHashCache = new Map();

function bhPPSourceHash(source) {
  const text = String(source?.svg ?? '');
  const cached = bhPPHashCache.get(source?.id);
  if (cached && cached.text === text) return cached.hash;
  let hash;
  try {
    hash = __velmoraHashString(text);
  } catch {
    hash = text.length.toString(36);
  }
  bhPPHashCache.set(source?.id, { text, hash });
  return hash;
}

function bhPPGeneratedStale(source) {
  const cfg = bhPPCfg(source);
  if (!cfg?.applied) return false;
  const generated = cfg.generated;
  if (!generated) return true;
  if (generated.target !== bhPPTarget(source)) return true;
  if ((generated.outputMode ?? 'separate') !== cfg.outputMode) return true;
  if (generated.reliefModel !== BH_PP_MODEL) return true;
  const differs = (stored, current) => !(Math.abs(Number(stored) - current) <= BH_PP_SETTING_EPS);
  if (differs(generated.toolDiameterMm, cfg.toolDiameterMm) || differs(generated.maxAngleDeg, cfg.maxAngleDeg) || differs(generated.extraReachMm, cfg.extraReachMm)) return true;
  return generated.sourceHash !== bhPPSourceHash(source);
}

// The reliefs of a source that reach the composite: applied, current and switched on.
function bhPPEnabledBones(source) {
  const cfg = bhPPCfg(source);
  if (!cfg?.applied || bhPPGeneratedStale(source)) return [];
  return cfg.bones.filter((bone) => bone && bone.enabled !== false);
}

function bhPPOutputModeOf(source) {
  const cfg = bhPPCfg(source);
  return (cfg?.generated?.outputMode ?? cfg?.outputMode) === 'merge' ? 'merge' : 'separate';
}

function bhPPClearSettings(source) {
  const cfg = bhPPCfg(source);
  if (!cfg) return;
  cfg.applied = false;
  cfg.bones = [];
  cfg.generated = null;
}

function bhPPDisplayName(source) {
  return source?.displayName || source?.originalName || source?.id || '';
}

const bhPPIsContainer = (source) => (bhSourceState?.containerIds ?? []).includes(source?.id);

// The source the panel shows; every answer but the remembered one is remembered anew.
function bhPPActiveSource() {
  const sources = bhSourceState?.sources ?? [];
  const byId = (id) => sources.find((source) => source.id === id) ?? null;
  const remember = (source) => {
    if (source) bhPPRememberSource(source.id);
    return source;
  };
  const enabled = typeof window.bhEnabledSources === 'function' ? window.bhEnabledSources() : sources.filter((source) => source.enabled);
  const selected = byId(bhSourceState?.selectedId);
  if (bhSourceState?.viewMode === 'source' && selected && !bhPPIsContainer(selected)) return remember(selected);
  if (enabled.length === 1) return remember(enabled[0]);
  const candidates = sources.filter((source) => !bhPPIsContainer(source));
  if (selected && candidates.includes(selected)) return remember(selected);
  const last = byId(__bhPPLastSourceId);
  if (last && candidates.includes(last)) return last;
  const enabledCandidates = candidates.filter((source) => enabled.includes(source));
  if (enabledCandidates.length === 1) return remember(enabledCandidates[0]);
  return remember(enabledCandidates[0] ?? candidates[0] ?? null);
}
