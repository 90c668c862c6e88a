// Desktop layer: `bhSyncSettingsUi`, the repaint of the settings panel `helpModal`: the header's
// gear and question-mark buttons, the About section with the product title right before the
// Advanced section, the add-in installer button when CorelDRAW support is available. Published
// as `__bhSyncSettingsUi`, which the settings dialog calls each time it opens.

const BH_SETTINGS_PANEL_TEXTS = {
  uk: { settings: 'Налаштування', help: 'Довідка', about: 'Про програму', title: 'Brennholt · Налаштування' },
  en: { settings: 'Settings', help: 'Help', about: 'About', title: 'Brennholt · Settings' },
};

const BH_SETTINGS_PANEL_STYLE = `
#helpBtn[data-bh-gear-icon="1"], #bhHelpBtn[data-bh-help-icon="1"] { display: inline-flex; align-items: center;
  justify-content: center; width: 44px; min-width: 44px; height: 40px; padding: 7px; }
#helpBtn .bh-header-icon, #bhHelpBtn .bh-header-icon { width: 24px; height: 24px; pointer-events: none; }
#helpModal .bh-version-line { font-size: 18px; }
`;

const BH_SVG_NS = 'http://www.w3.org/2000/svg';
const BH_GEAR_PATH =
  'M19.4 13a7.7 7.7 0 0 0 0-2l2.1-1.6-2-3.5-2.5 1a7.6 7.6 0 0 0-1.7-1L15 3.2h-4l-.4 2.7a7.6 7.6 0 0 0-1.7 1l-2.5-1-2 3.5L6.6 11a7.7 7.7 0 0 0 0 2l-2.1 1.6 2 3.5 2.5-1a7.6 7.6 0 0 0 1.7 1l.4 2.7h4l.4-2.7a7.6 7.6 0 0 0 1.7-1l2.5 1 2-3.5z';
const BH_QUESTION_PATH = 'M9.5 9.2a2.6 2.6 0 1 1 3.6 2.4c-.7.3-1.1.9-1.1 1.6v.8';

let bhSettingsSectionsClosedOnce = false;

function bhHeaderIcon(shape) {
  const svg = document.createElementNS(BH_SVG_NS, 'svg');
  svg.setAttribute('class', 'bh-header-icon');
  svg.setAttribute('viewBox', '0 0 24 24');
  svg.setAttribute('aria-hidden', 'true');
  svg.setAttribute('fill', 'none');
  svg.setAttribute('stroke', 'currentColor');
  svg.setAttribute('stroke-width', '1.8');
  svg.setAttribute('stroke-linecap', 'round');
  svg.setAttribute('stroke-linejoin', 'round');
  const add = (name, attributes) => {
    const element = document.createElementNS(BH_SVG_NS, name);
    for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
    svg.append(element);
  };
  if (shape === 'gear') {
    add('path', { d: BH_GEAR_PATH });
    add('circle', { cx: '12', cy: '12', r: '3' });
  } else {
    add('circle', { cx: '12', cy: '12', r: '9' });
    add('path', { d: BH_QUESTION_PATH });
    add('circle', { cx: '12', cy: '17', r: '.6', fill: 'currentColor' });
  }
  return svg;
}

function bhAddSettingsPanelStyle() {
  if (document.getElementById('bhSettingsPanelStyle')) return;
  const style = document.createElement('style');
  style.id = 'bhSettingsPanelStyle';
  style.textContent = BH_SETTINGS_PANEL_STYLE;
  document.head.append(style);
}

function bhPaintHeaderButtons(texts) {
  const settings = document.getElementById('helpBtn');
  if (settings) {
    if (settings.dataset.bhGearIcon !== '1') {
      settings.dataset.bhGearIcon = '1';
      settings.replaceChildren(bhHeaderIcon('gear'));
    }
    settings.title = texts.settings;
    settings.setAttribute('aria-label', texts.settings);
  }
  const help = document.getElementById('bhHelpBtn');
  if (help) {
    if (help.dataset.bhHelpIcon !== '1') {
      help.dataset.bhHelpIcon = '1';
      help.replaceChildren(bhHeaderIcon('question'));
    }
    if (!help.title) help.setAttribute('aria-label', texts.help);
  }
}

function bhEnsureCorelToolbarButton(advanced) {
  if (window.bhCorelToolbarEnabled !== true || document.getElementById('bhCorelToolbarSettings')) return;
  const button = document.createElement('button');
  button.type = 'button';
  button.id = 'bhCorelToolbarSettings';
  button.className = 'ghost';
  button.addEventListener('click', () => window.bhOpenCorelToolbar?.());
  advanced.before(button);
}

function bhPaintCorelToolbarButton() {
  const button = document.getElementById('bhCorelToolbarSettings');
  if (button && typeof window.bhCorelToolbarT === 'function') button.textContent = window.bhCorelToolbarT('title');
}

// The version history shrinks to the product title, shown inside About.
function bhFoldVersionHistoryIntoAbout(advanced) {
  const about = document.getElementById('helpAbout');
  if (!about) return;
  const history = document.getElementById('helpHistory');
  if (history) {
    for (const child of [...history.childNodes]) {
      if (child.nodeType === Node.ELEMENT_NODE && child.localName === 'summary') continue;
      about.append(child);
    }
    history.remove();
  }
  if (about.nextElementSibling !== advanced) advanced.before(about);
}

function bhPaintAbout(texts) {
  const summary = document.getElementById('helpAboutSummary');
  if (summary) summary.textContent = texts.about;
  const about = document.getElementById('helpAbout');
  if (!about) return;
  let line = document.getElementById('helpHistoryBody') ?? about.querySelector('.bh-version-line');
  if (!line) {
    line = document.createElement('div');
    about.append(line);
  }
  line.classList.add('bh-version-line');
  const title = document.createElement('b');
  title.textContent = BH_PRODUCT_TITLE;
  line.replaceChildren(title);
}

function bhMoveManualEntry() {
  const entry = document.getElementById('bhManualEntry');
  const body = document.getElementById('bhHelpBody');
  if (!entry || !body) return;
  if (body.firstElementChild !== entry) body.prepend(entry);
  if ('open' in entry) entry.open = true;
}

function bhSyncSettingsUi() {
  const body = document.getElementById('helpBody');
  const advanced = document.getElementById('bh0325AdvancedSettings');
  if (!body || !advanced) return;
  const texts = bhLanguage === 'en' ? BH_SETTINGS_PANEL_TEXTS.en : BH_SETTINGS_PANEL_TEXTS.uk;

  bhLanguageStep('Corel toolbar button', () => {
    bhEnsureCorelToolbarButton(advanced);
    bhPaintCorelToolbarButton();
  });
  bhLanguageStep('settings panel style', bhAddSettingsPanelStyle);
  bhLanguageStep('header buttons', () => bhPaintHeaderButtons(texts));
  bhLanguageStep('settings title', () => {
    const title = document.getElementById('helpTitle');
    if (title) title.textContent = texts.title;
  });
  bhLanguageStep('About section', () => bhFoldVersionHistoryIntoAbout(advanced));
  bhLanguageStep('closed sections', () => {
    if (bhSettingsSectionsClosedOnce) return;
    bhSettingsSectionsClosedOnce = true;
    for (const section of body.querySelectorAll('details')) section.open = false;
  });
  bhLanguageStep('About texts', () => bhPaintAbout(texts));
  bhLanguageStep('manual entry', bhMoveManualEntry);
}

window.__bhSyncSettingsUi = bhSyncSettingsUi;
