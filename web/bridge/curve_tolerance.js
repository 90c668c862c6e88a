// Desktop layer: the curve tolerance of the nesting geometry, on the core's select `tol`. Gives
// it the ten production choices, starts every page at the production default, keeps its
// disclosure for the settings panel's Advanced section, and invalidates the prepared nesting
// geometry when it changes. Publishes `__brennholtCurveTolerance0322`.

const BH_CURVE_TOLERANCES_MM = [0.01, 0.05, 0.1, 0.2, 0.25, 0.5, 0.75, 1, 1.5, 2];
const BH_CURVE_TOLERANCE_DEFAULT_MM = 0.05;
const BH_CURVE_TOLERANCE_MATCH = 1e-9;
const BH_CURVE_TOLERANCE_TEXTS = {
  uk: {
    summary: 'Розширені налаштування геометрії',
    changed: (value) => `Точність кривих ${value} · геометрію буде перебудовано при наступному RUN`,
  },
  en: {
    summary: 'Advanced geometry',
    changed: (value) => `Curve tolerance ${value} · geometry will be rebuilt on next RUN`,
  },
};

function bhCurveToleranceTexts() {
  return bhLanguage === 'en' ? BH_CURVE_TOLERANCE_TEXTS.en : BH_CURVE_TOLERANCE_TEXTS.uk;
}

// "0,05 мм" in Ukrainian, "0.05 mm" in English; the value is the shortest decimal ("0.1").
function bhCurveToleranceCaption(mm) {
  const fixed = mm.toFixed(2);
  return bhLanguage === 'en' ? `${fixed} mm` : `${fixed.replace('.', ',')} мм`;
}

function bhFillCurveToleranceOptions(select, selectedMm) {
  select.replaceChildren(...BH_CURVE_TOLERANCES_MM.map((mm) => new Option(bhCurveToleranceCaption(mm), String(mm))));
  const match = BH_CURVE_TOLERANCES_MM.find((mm) => Math.abs(mm - selectedMm) <= BH_CURVE_TOLERANCE_MATCH);
  select.value = String(match ?? BH_CURVE_TOLERANCE_DEFAULT_MM);
}

function bhCurveToleranceMm() {
  const value = Number.parseFloat(document.getElementById('tol')?.value);
  return Number.isFinite(value) && value > 0 ? value : BH_CURVE_TOLERANCE_DEFAULT_MM;
}

function bhCurveToleranceDisplay(mm) {
  const units = window.BrennholtUnits;
  if (units && typeof units.format === 'function' && typeof units.get === 'function') {
    return units.format(mm, units.get() === 'in' ? 5 : 2);
  }
  return `${mm.toFixed(2)} mm`;
}

function bhCurveToleranceDisclosure(label) {
  const own = label.closest('details');
  if (own) return own;
  const disclosure = document.createElement('details');
  disclosure.append(document.createElement('summary'));
  label.before(disclosure);
  disclosure.append(label);
  return disclosure;
}

function bhPaintCurveToleranceTexts(disclosure, label) {
  const summary = disclosure.querySelector(':scope > summary');
  if (summary) summary.textContent = bhCurveToleranceTexts().summary;
  bhSetLabelText(label, bhT('curveTol'));
}

function bhOnCurveToleranceChange() {
  const mm = bhCurveToleranceMm();
  try {
    window.bhInvalidateNesting?.();
  } catch (error) {
    console.warn('[Brennholt] nesting invalidation failed', error);
  }
  try {
    window.__bhDebugLog?.('good', `curve-tolerance=${mm.toFixed(2)} mm · nesting geometry invalidated`);
  } catch {
    // The diagnostics log never stops a settings change.
  }
  safeStatus(() => bhCurveToleranceTexts().changed(bhCurveToleranceDisplay(mm)), 'warn');
}

function bh0322ConfigureCurveTolerance() {
  const select = document.getElementById('tol');
  const label = select?.closest('label');
  const gapGrid = document.getElementById('gap')?.closest('label')?.parentElement;
  if (!select || !label || !gapGrid) return;

  bhFillCurveToleranceOptions(select, BH_CURVE_TOLERANCE_DEFAULT_MM);

  const disclosure = bhCurveToleranceDisclosure(label);
  disclosure.dataset.bhCurveTolerance = '1';
  // Under the gap field until the production panel takes it into its Advanced section.
  if (!disclosure.closest('#helpModal') && gapGrid.nextElementSibling !== disclosure) gapGrid.after(disclosure);
  bhPaintCurveToleranceTexts(disclosure, label);

  if (select.dataset.bhCurveToleranceBound !== '1') {
    select.dataset.bhCurveToleranceBound = '1';
    select.addEventListener('change', bhOnCurveToleranceChange);
  }
  if (!window.__bhCurveToleranceLanguageBound) {
    window.__bhCurveToleranceLanguageBound = true;
    document.getElementById('uiLanguage')?.addEventListener('change', () => {
      setTimeout(() => {
        bhLanguageStep('curve tolerance repaint', () => {
          const current = document.getElementById('tol');
          const currentLabel = current?.closest('label');
          if (!current || !currentLabel) return;
          bhFillCurveToleranceOptions(current, bhCurveToleranceMm());
          bhPaintCurveToleranceTexts(bhCurveToleranceDisclosure(currentLabel), currentLabel);
        });
      }, 0);
    });
  }
}

window.__brennholtCurveTolerance0322 = function curveTolerance() {
  return { valueMm: bhCurveToleranceMm(), productionDefaultMm: BH_CURVE_TOLERANCE_DEFAULT_MM };
};
