// Workbench page code: the one orientation policy. Every solver (PRE-FILL, RARO DODI, the
// pattern modes, the irregular-nesting engine) takes its allowed angles from these functions,
// so that the user's choice of how parts may turn means the same everywhere. Angles are
// degrees, clockwise on screen (y down), in [0, 360). Also keeps the nest-inside switch and the
// controls that depend on it in step.

// The common axis an outer solver found for the "common" mode, or null; forgotten whenever an
// orientation control changes and when a "common" run starts.
var velmoraCommonAxisResolved = null;

const BH_ORIENTATION_CONTROLS = ['partOrientation', 'rotationSearch', 'fixedAxisAngle', 'orientation180', 'allowPartNesting'];
const BH_ADMISSION_FREE_ANGLES = [0, 45, 90, 135, 180, 225, 270, 315];
const BH_QUARTER_ANGLES = [0, 90, 180, 270];
// Basis angles of a pattern count as aligned with the reference within this many degrees.
const BH_PATTERN_AXIS_TOLERANCE = 0.26;

const bhRound6 = (value) => Math.round(value * 1e6) / 1e6;

function bhOrientationControl(id) {
  return document.getElementById(id);
}

// True while a benchmark drives the page: it then sets the orientation through `tivverRot`.
function __velmoraBenchmarkActive() {
  return window.__velmoraBenchmarkRunning === true;
}

function __velmoraOrientationMode() {
  const value = bhOrientationControl('partOrientation')?.value;
  return ['free', 'keep', 'fixed', 'common'].includes(value) ? value : 'free';
}

function __velmoraRotationSearchMode() {
  const value = String(bhOrientationControl('rotationSearch')?.value ?? '').trim();
  return value === '' ? '90' : value;
}

function __velmoraOrientation180() {
  return bhOrientationControl('orientation180')?.checked === true;
}

function __velmoraNorm360(a) {
  const value = Number(a);
  if (!Number.isFinite(value)) return 0;
  const folded = value % 360;
  return folded < 0 ? folded + 360 : folded;
}

function __velmoraFixedAxis() {
  return __velmoraNorm360(Number(bhOrientationControl('fixedAxisAngle')?.value) || 0);
}

function __velmoraAngleDist(a, b, period = 360) {
  const d = Math.abs(__velmoraNorm360(a) - __velmoraNorm360(b)) % period;
  return Math.min(d, period - d);
}

// 0, step, 2·step … below 360 (or below 180 for a half turn, then with 180 itself when the step
// divides it). A step that is no positive number gives [0]; the list is never empty.
function __velmoraStepAngles(mode, full360 = true, freeStep = 5) {
  const step = mode === 'free' ? Number(freeStep) : Number(mode);
  if (!(step > 0) || !Number.isFinite(step)) return [0];
  const limit = (full360 ? 360 : 180) - 1e-9;
  const angles = [];
  for (let i = 0; i * step < limit; i++) angles.push(bhRound6(i * step));
  if (!full360) {
    if (!angles.includes(0)) angles.unshift(0);
    if (Number.isInteger(180 / step) && !angles.includes(180)) angles.push(180);
  }
  return angles.length > 0 ? angles : [0];
}

function __velmoraAxisAngles(phi) {
  const axis = __velmoraNorm360(phi);
  return __velmoraOrientation180() ? [axis, __velmoraNorm360(axis + 180)] : [axis];
}

function __velmoraCommonAxisCandidates() {
  const search = __velmoraRotationSearchMode();
  let step = 5;
  if (search !== 'free') {
    const value = Number(search);
    step = Number.isFinite(value) ? Math.max(1, value) : 90;
  }
  const angles = [];
  for (let i = 0; i * step < 180 - 1e-9; i++) angles.push(bhRound6(i * step));
  return angles.length > 0 ? angles : [0];
}

const bhKeepAngles = () => (__velmoraOrientation180() ? [0, 180] : [0]);

function bhBenchmarkAngles() {
  const rot = String(bhOrientationControl('tivverRot')?.value ?? 'free');
  if (rot === 'free') return [...BH_QUARTER_ANGLES];
  if (rot === '180') return [0, 180];
  if (rot === '0') return [0];
  return __velmoraStepAngles(rot, true, 5);
}

// The absolute rotations allowed to solvers that turn each item directly (PRE-FILL, RARO DODI).
function __velmoraOrientationConstraintAngles() {
  if (__velmoraBenchmarkActive()) return bhBenchmarkAngles();
  switch (__velmoraOrientationMode()) {
    case 'keep':
      return bhKeepAngles();
    case 'fixed':
      return __velmoraAxisAngles(__velmoraFixedAxis());
    case 'common':
      return Number.isFinite(velmoraCommonAxisResolved) ? __velmoraAxisAngles(velmoraCommonAxisResolved) : bhKeepAngles();
    default: {
      const search = __velmoraRotationSearchMode();
      // A raster stage cannot represent a continuous rotation.
      if (search === 'free') return [...BH_QUARTER_ANGLES];
      return __velmoraStepAngles(search, true, 5);
    }
  }
}

function __velmoraOrientationPossibleAnglesForAdmission() {
  const mode = __velmoraOrientationMode();
  if (mode === 'common') {
    const union = [];
    for (const candidate of __velmoraCommonAxisCandidates()) {
      for (const angle of __velmoraAxisAngles(candidate)) {
        const rounded = bhRound6(__velmoraNorm360(angle));
        if (!union.includes(rounded)) union.push(rounded);
      }
    }
    return union;
  }
  if (mode === 'free' && __velmoraRotationSearchMode() === 'free') return [...BH_ADMISSION_FREE_ANGLES];
  return __velmoraOrientationConstraintAngles();
}

function __velmoraPatternRelativeAngles() {
  if (__velmoraOrientationMode() !== 'free') return bhKeepAngles();
  return __velmoraStepAngles(__velmoraRotationSearchMode(), false, 10);
}

function __velmoraPatternGlobalAngles() {
  switch (__velmoraOrientationMode()) {
    case 'keep':
      return [0];
    case 'fixed':
      return [__velmoraFixedAxis()];
    case 'common':
      return __velmoraCommonAxisCandidates();
    default:
      return __velmoraStepAngles(__velmoraRotationSearchMode(), true, 5);
  }
}

function __velmoraPatternAllowedAtGlobal(pattern, globalAngle) {
  const mode = __velmoraOrientationMode();
  if (mode === 'free') return true;
  const basis = Array.isArray(pattern?.basis) && pattern.basis.length > 0 ? pattern.basis : [{ angle: 0 }];
  const absolute = basis.map((entry) => __velmoraNorm360(Number(entry?.angle) + Number(globalAngle)));
  const period = __velmoraOrientation180() ? 180 : 360;
  let reference = 0;
  if (mode === 'common') reference = absolute[0];
  else if (mode === 'fixed') reference = __velmoraFixedAxis();
  return absolute.every((angle) => __velmoraAngleDist(angle, reference, period) <= BH_PATTERN_AXIS_TOLERANCE);
}

// The orientation list of the irregular-nesting engine's items; null leaves the engine its own
// free rotation.
function __velmoraTivverOrientations() {
  if (__velmoraBenchmarkActive()) {
    const rot = String(bhOrientationControl('tivverRot')?.value ?? 'free');
    if (rot === 'free') return null;
    if (rot === '0') return [0];
    if (rot === '180') return [0, 180];
    return __velmoraStepAngles(rot, true, 5);
  }
  switch (__velmoraOrientationMode()) {
    case 'keep':
      return bhKeepAngles();
    case 'fixed':
      return __velmoraAxisAngles(__velmoraFixedAxis());
    case 'common':
      return __velmoraAxisAngles(Number.isFinite(velmoraCommonAxisResolved) ? velmoraCommonAxisResolved : 0);
    default: {
      const search = __velmoraRotationSearchMode();
      if (search === 'free') return null;
      const step = Number(search);
      if (!(step > 0 && step < 360)) return [0];
      const angles = [];
      for (let i = 0; i * step < 360 - 1e-9; i++) angles.push(bhRound6(i * step));
      return angles.length > 0 ? angles : [0];
    }
  }
}

function __velmoraOrientationLabel() {
  const halfTurn = __velmoraOrientation180() ? ' ±180°' : '';
  switch (__velmoraOrientationMode()) {
    case 'common':
      return `COMMON AXIS AUTO${halfTurn}`;
    case 'keep':
      return `KEEP SOURCE${halfTurn}`;
    case 'fixed':
      return `FIXED ${__velmoraFixedAxis().toFixed(1)}°${halfTurn}`;
    default:
      return `FREE · ${__velmoraRotationSearchMode()}`;
  }
}

function __velmoraAllowPartNesting() {
  const box = bhOrientationControl('allowPartNesting');
  return box ? box.checked === true : true;
}

function __velmoraKnownSourceHoleCount() {
  const count = Number(window.sourceArchive?.physicalHoleCount);
  return Number.isFinite(count) ? Math.max(0, Math.round(count)) : null;
}

// The exact check happens in PRE-FILL; this only skips it when it cannot place anything.
function __velmoraShouldTryPrefill() {
  if (!window.__velmoraAllowPartNesting()) return false;
  return window.__velmoraKnownSourceHoleCount() !== 0;
}

function __velmoraSyncNestInsideUI() {
  const on = window.__velmoraAllowPartNesting();
  const strategy = bhOrientationControl('tivverHoleStrategy');
  if (strategy) {
    strategy.value = 'prefill';
    strategy.disabled = true;
  }
  const prefill = bhOrientationControl('prefillBtn');
  if (prefill) prefill.disabled = !(on && window.__brennholtSourceReady === true);
  const details = bhOrientationControl('prefillDetails');
  if (details) details.style.opacity = on ? '' : '0.72';
  for (const id of ['fsAllowHoles', 'irAllowHoles', 'hyUsePrefill']) {
    const field = bhOrientationControl(id);
    if (field) field.value = on ? '1' : '0';
  }
  const label = bhOrientationControl('irHoleModeLabel');
  if (label) label.textContent = on ? 'PART HOLES ON · GLOBAL' : 'PART HOLES OFF · GLOBAL';
}

function __velmoraSyncOrientationUI() {
  const mode = __velmoraOrientationMode();
  const axisWrap = bhOrientationControl('fixedAxisWrap');
  if (axisWrap) axisWrap.hidden = mode !== 'fixed';
  const search = bhOrientationControl('rotationSearch');
  if (search) search.disabled = mode === 'keep' || mode === 'fixed';
  const halfTurn = bhOrientationControl('orientation180');
  if (halfTurn) {
    halfTurn.disabled = mode === 'free';
    const wrapper = halfTurn.closest('label') ?? halfTurn.parentElement;
    if (wrapper) wrapper.style.opacity = mode === 'free' ? '0.45' : '';
  }
  velmoraCommonAxisResolved = null;
  window.__velmoraSyncNestInsideUI();
}

function bhInstallOrientationPolicy() {
  for (const id of BH_ORIENTATION_CONTROLS) {
    bhOrientationControl(id)?.addEventListener('change', () => window.__velmoraSyncOrientationUI());
  }
  window.__velmoraSyncOrientationUI();
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', bhInstallOrientationPolicy, { once: true });
else bhInstallOrientationPolicy();
