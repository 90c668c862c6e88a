// Desktop layer: keeps 35 controls of the page across restarts. Restores them at start from
// `ui_settings_load` and saves them through `ui_settings_save` 220 ms after the last change.
// While a restore applies, `bhUiSettingsRestoring` is true, so owners of the controls can tell
// a restore from a user's edit and no save is scheduled.
var bhUiSettingsRestoring = false;
var bhUiSettingsSaveTimer = null;

const BH_UI_SETTINGS_SAVE_DELAY_MS = 220;
const BH_UI_SETTINGS_VERSION = 1;
const BH_PERSISTED_CONTROLS = [
  'bhNestingUnits',
  'bhThicknessUnits',
  'sheetW',
  'sheetH',
  'margin',
  'gap',
  'sheetMode',
  'partOrientation',
  'rotationSearch',
  'fixedAxisAngle',
  'orientation180',
  'allowPartNesting',
  'solverMode',
  'rectTime',
  'rectObjective',
  'tol',
  'postRes',
  'prefillFine',
  'tivverTime',
  'tivverRuns',
  'areaThickness',
  'areaMaterial',
  'areaDensity',
  'printWallHeight',
  'printWallThickness',
  'printFaceThickness',
  'printBackThickness',
  'printMaterial',
  'printDensity',
  'exportOrder',
  'brennholtSplitOperations',
  'bh0325NativeModeSelect',
  'bh0326ResultPreviewSelect',
  'bh0325EngineSelect',
  'bh0325WorkersSelect',
];

// The values last known to be in the file (restored or saved). A change of the page that
// leaves every value as it was (a language switch re-firing the container's change, a restore
// of what the file holds) writes nothing.
let bhUiSettingsKnownState = null;

function bhIsCheckbox(element) {
  return element.localName === 'input' && element.type === 'checkbox';
}

function bhCaptureUiSettings() {
  const values = {};
  for (const id of BH_PERSISTED_CONTROLS) {
    const element = document.getElementById(id);
    if (!element) continue;
    values[id] = bhIsCheckbox(element) ? element.checked === true : String(element.value ?? '');
  }
  return {
    version: BH_UI_SETTINGS_VERSION,
    values,
    advancedOpen: document.getElementById('bh0325AdvancedSettings')?.open === true,
  };
}

function bhUiSettingsCommand() {
  const invoke = window.__BRENNHOLT__?.core?.invoke;
  return typeof invoke === 'function' ? invoke : null;
}

function bhSaveUiSettingsNow() {
  const invoke = bhUiSettingsCommand();
  if (!invoke || bhUiSettingsRestoring) return Promise.resolve(false);
  const state = bhCaptureUiSettings();
  const text = JSON.stringify(state);
  if (text === bhUiSettingsKnownState) return Promise.resolve(false);
  return Promise.resolve()
    .then(() => invoke('ui_settings_save', { state }))
    .then(
      () => {
        bhUiSettingsKnownState = text;
        return true;
      },
      (error) => {
        console.warn('[Brennholt] UI settings save failed', error);
        return false;
      },
    );
}

function bhScheduleUiSettingsSave() {
  if (bhUiSettingsRestoring) return;
  if (bhUiSettingsSaveTimer !== null) clearTimeout(bhUiSettingsSaveTimer);
  bhUiSettingsSaveTimer = setTimeout(() => {
    bhUiSettingsSaveTimer = null;
    bhSaveUiSettingsNow();
  }, BH_UI_SETTINGS_SAVE_DELAY_MS);
}

function bhApplyUiSetting(element, value) {
  if (!element) return false;
  if (bhIsCheckbox(element)) {
    element.checked = Boolean(value);
    return true;
  }
  const text = value === undefined || value === null ? '' : String(value);
  if (element.localName === 'select') {
    if (![...element.options].some((option) => option.value === text)) return false;
    element.value = text;
    return true;
  }
  element.value = text;
  return true;
}

function bhUiSettingsRestoredLine(count) {
  const size = (id) => {
    const element = document.getElementById(id);
    return element ? String(element.value) : '?';
  };
  return `UI SETTINGS RESTORED · ${count} control(s) · sheet ${size('sheetW')}×${size('sheetH')}`;
}

// Every value is set before any handler runs, so that one control's handler cannot overwrite
// a value restored after it.
function bhApplyRestoredValues(values) {
  const restored = [];
  for (const id of BH_PERSISTED_CONTROLS) {
    if (!Object.hasOwn(values, id)) continue;
    const element = document.getElementById(id);
    if (bhApplyUiSetting(element, values[id])) restored.push(element);
  }
  const advanced = document.getElementById('bh0325AdvancedSettings');
  if (advanced) advanced.open = false;
  for (const element of restored) {
    try {
      if (element.localName === 'input' && element.type === 'number') {
        element.dispatchEvent(new Event('input', { bubbles: true }));
      }
      element.dispatchEvent(new Event('change', { bubbles: true }));
    } catch {
      // A failing owner does not stop the other controls.
    }
  }
  try {
    window.__bhDebugLog?.('good', bhUiSettingsRestoredLine(restored.length));
  } catch {
    // The diagnostics log never stops a restore.
  }
}

function bhRestoreUiSettings() {
  const invoke = bhUiSettingsCommand();
  if (!invoke) return Promise.resolve(false);
  bhUiSettingsRestoring = true;
  return Promise.resolve()
    .then(() => invoke('ui_settings_load', {}))
    .then(
      (stored) => {
        const values = stored && typeof stored.values === 'object' && stored.values !== null ? stored.values : {};
        bhApplyRestoredValues(values);
        return true;
      },
      (error) => {
        console.warn('[Brennholt] UI settings restore failed', error);
        return false;
      },
    )
    .finally(() => {
      // One turn later: saves that the owners' handlers tried to schedule are dropped.
      setTimeout(() => {
        bhUiSettingsRestoring = false;
        bhUiSettingsKnownState = JSON.stringify(bhCaptureUiSettings());
      }, 0);
    });
}

function bhBindUiSetting(element) {
  if (!element || element.dataset.bhUiSettingsBound === '1') return;
  element.dataset.bhUiSettingsBound = '1';
  element.addEventListener('change', bhScheduleUiSettingsSave);
  if (element.localName === 'input' && !bhIsCheckbox(element)) element.addEventListener('input', bhScheduleUiSettingsSave);
}

function bhInstallUiSettingsPersistence() {
  for (const id of BH_PERSISTED_CONTROLS) bhBindUiSetting(document.getElementById(id));
  const advanced = document.getElementById('bh0325AdvancedSettings');
  if (advanced && advanced.dataset.bhUiSettingsToggle !== '1') {
    advanced.dataset.bhUiSettingsToggle = '1';
    advanced.addEventListener('toggle', bhScheduleUiSettingsSave);
  }
  return bhRestoreUiSettings();
}
