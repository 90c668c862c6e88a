// The PLOTTER CUTTING section of the PREPROCESS panel: the frame of the active source (added to
// cutting or not, its offset, its shape). A change reloads the input; when the new frame
// cannot be built (a stepped frame that falls apart) the previous settings come back with the
// message. Synchronised after the panel, and whenever a solver starts or ends.

const BH_PLOTTER_TEXTS = {
  en: {
    heading: 'PLOTTER CUTTING',
    enabled: 'Add frame to cutting',
    margin: 'Frame offset, mm',
    mode: 'Frame shape',
    rectangle: 'Rectangle',
    stepped: 'Stepped around letters',
    unavailable: 'Select a parts source. Frames are unavailable for containers and composite boxes.',
    grouped: 'One frame per source group. ',
    elements: 'One frame per element, including its holes. Source grouping is ignored. ',
    note: 'Shape and offset apply to nesting even when the frame is virtual. Enable the checkbox to include a separate closed frame in SVG/Corel cutting. Source letters stay unchanged.',
  },
  uk: {
    heading: 'ПЛОТЕРНА ПОРІЗКА',
    enabled: 'Додавати рамку в порізку',
    margin: 'Відступ рамки, мм',
    mode: 'Форма рамки',
    rectangle: 'Прямокутна',
    stepped: 'Сходинками навколо букв',
    unavailable: 'Виберіть джерело деталей. Рамки недоступні для контейнерів і композитних коробів.',
    grouped: 'Одна рамка на вхідну групу. ',
    elements: 'Одна рамка на елемент разом з отворами. Вхідне групування ігнорується. ',
    note: 'Форма й відступ враховуються в розкладці також для віртуальної рамки. Галочка додає окрему замкнену рамку до порізки у SVG/Corel. Вихідні букви зберігаються.',
  },
};

var bhPlotterUpdating = false;
// The source whose settings the controls show: a later repaint for that same source leaves an
// offset the user is still typing alone.
var bhPlotterShownSourceId = null;

const bhPlotterText = (key) => BH_PLOTTER_TEXTS[bhLanguage === 'en' ? 'en' : 'uk'][key];

function bhPlotterEnsureSection() {
  let section = document.getElementById('bhPlotterSection');
  if (section) return section;
  const body = document.getElementById('bhPPBody');
  if (!body) return null;
  const enabled = bhPPElement('input', { id: 'bhPlotterEnabled', type: 'checkbox' });
  const margin = bhPPElement('input', { id: 'bhPlotterMargin', type: 'number', min: '0', max: '1000', step: '0.1' });
  const mode = bhPPElement('select', { id: 'bhPlotterMode' }, [new Option('', 'rectangle'), new Option('', 'stepped')]);
  section = bhPPElement('details', { id: 'bhPlotterSection' }, [
    bhPPElement('summary', { id: 'bhPlotterTitle' }),
    bhPPElement('div', { className: 'bh-pp-grid' }, [
      bhPPElement('label', { id: 'bhPlotterEnabledLabel', className: 'check' }, [enabled, bhPPElement('span', { id: 'bhPlotterEnabledText' })]),
      bhPPElement('label', { id: 'bhPlotterMarginLabel' }, [document.createTextNode(''), margin]),
      bhPPElement('label', { id: 'bhPlotterModeLabel' }, [document.createTextNode(''), mode]),
    ]),
    bhPPElement('div', { id: 'bhPlotterNote', className: 'bh-pp-note' }),
  ]);
  body.append(section);
  for (const control of [enabled, margin, mode]) control.addEventListener('change', (event) => bhPlotterChanged(event));
  window.BrennholtUnits?.refreshControls?.();
  return section;
}

function bhPlotterActiveSource() {
  const source = bhPPActiveSource();
  return source && source.type !== 'composite-box' && !bhPPIsContainer(source) ? source : null;
}

function bhPlotterSyncUi({ keepTyping = true } = {}) {
  if (!bhPlotterEnsureSection()) return;
  document.getElementById('bhPlotterTitle').textContent = bhPlotterText('heading');
  document.getElementById('bhPlotterEnabledText').textContent = ` ${bhPlotterText('enabled')}`;
  if (!window.BrennholtUnits) bhPPSetLabel('bhPlotterMarginLabel', bhPlotterText('margin'));
  bhPPSetLabel('bhPlotterModeLabel', bhPlotterText('mode'));
  const mode = document.getElementById('bhPlotterMode');
  mode.options[0].textContent = bhPlotterText('rectangle');
  mode.options[1].textContent = bhPlotterText('stepped');
  const source = bhPlotterActiveSource();
  const cfg = source ? bhPlotterCfg(source) : null;
  document.getElementById('bhPlotterEnabled').checked = cfg?.enabled ?? false;
  const margin = document.getElementById('bhPlotterMargin');
  const display = document.getElementById('bhPlotterMarginDisplay') ?? margin;
  const typing = keepTyping && document.activeElement === display && source?.id === bhPlotterShownSourceId;
  const shown = cfg?.footprintConfigured ? cfg.marginMm : 0;
  if (!typing && (Number(margin.value) !== shown || margin.value === '')) margin.value = String(shown);
  bhPlotterShownSourceId = source?.id ?? null;
  mode.value = cfg?.mode ?? 'rectangle';
  document.getElementById('bhPlotterNote').textContent = source ? `${bhPlotterText(source.respectGrouping ? 'grouped' : 'elements')}${bhPlotterText('note')}` : bhPlotterText('unavailable');
  bhPlotterSyncAvailability();
}

function bhPlotterSyncAvailability() {
  const blocked = bhPlotterUpdating || window.bhAnySolverBusy?.() === true || !bhPlotterActiveSource();
  for (const id of ['bhPlotterEnabled', 'bhPlotterMargin', 'bhPlotterMode']) {
    const control = document.getElementById(id);
    if (control) control.disabled = blocked;
  }
}

// The browser's own message for an offset outside 0 … 1000 or off the 0.1 mm steps, or ''.
function bhPlotterMarginProblem(mm) {
  const probe = document.createElement('input');
  Object.assign(probe, { type: 'number', min: '0', max: '1000', step: '0.1' });
  probe.value = String(mm);
  return Number.isFinite(mm) && probe.checkValidity() ? '' : probe.validationMessage || 'Invalid value';
}

function bhPlotterReload() {
  if (bhSourceState.viewMode === 'source' && bhSourceState.selectedId) window.bhShowSource(bhSourceState.selectedId);
  else window.bhShowAllSelected();
}

function bhPlotterChanged(event) {
  if (bhPlotterUpdating || window.bhAnySolverBusy?.() === true) {
    bhPlotterSyncUi({ keepTyping: false });
    return;
  }
  const source = bhPlotterActiveSource();
  if (!source) return;
  const marginInput = document.getElementById('bhPlotterMargin');
  const problem = bhPlotterMarginProblem(Number(marginInput.value));
  const display = document.getElementById('bhPlotterMarginDisplay') ?? marginInput;
  display.setCustomValidity(problem);
  if (problem) {
    display.reportValidity();
    return;
  }
  const before = { ...bhPlotterCfg(source) };
  const checkbox = document.getElementById('bhPlotterEnabled');
  const tickedFirst = event?.target === checkbox && checkbox.checked && !before.footprintConfigured;
  source.preprocess.plotter = {
    enabled: checkbox.checked,
    marginMm: tickedFirst ? before.marginMm : Number(marginInput.value),
    mode: document.getElementById('bhPlotterMode').value === 'stepped' ? 'stepped' : 'rectangle',
    footprintConfigured: true,
  };
  bhPlotterUpdating = true;
  bhPlotterSyncAvailability();
  try {
    window.bhInvalidateNesting();
    bhPlotterReload();
    bhScheduleSave();
    window.bhRenderSources?.();
  } catch (error) {
    source.preprocess.plotter = before;
    try {
      bhPlotterReload();
    } catch {
      // The previous settings loaded once before; a second failure changes nothing more.
    }
    bhScheduleSave();
    safeStatus(String(error?.message ?? error), 'bad');
  } finally {
    bhPlotterUpdating = false;
    bhPlotterSyncUi({ keepTyping: false });
  }
}

(function bhInstallPlotterPanel() {
  const innerSync = window.bhPPSync;
  if (typeof innerSync === 'function') {
    window.bhPPSync = function bhPPSync(...args) {
      const result = innerSync.apply(this, args);
      bhPlotterSyncUi();
      return result;
    };
  }
  // The run button's synchronisation belongs to an engine module loaded after this file.
  const wrapRunButton = () => {
    const innerRunButton = window.bhSyncPrimaryRunButton;
    if (typeof innerRunButton !== 'function') return;
    window.bhSyncPrimaryRunButton = function bhSyncPrimaryRunButton(...args) {
      const result = innerRunButton.apply(this, args);
      bhPlotterSyncAvailability();
      return result;
    };
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', wrapRunButton, { once: true });
  else wrapRunButton();
  for (const name of ['brennholt:solver-idle', 'brennholt:source-ready', 'brennholt:irregular-run-start']) window.addEventListener(name, () => bhPlotterSyncAvailability());
  document.getElementById('runPrimarySolver')?.addEventListener('click', () => setTimeout(bhPlotterSyncAvailability, 0));
})();
