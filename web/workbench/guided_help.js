// Guided help of the workbench: the eight-step tour of "Sources / nesting" with its two-stage
// welcome on the first start, the local "?" buttons that show one step on its own, and the
// tours of the module pages (their steps in `BrennholtModuleTours`), which open whenever the
// user enters such a section until the tour is switched off. One spotlight and one card show
// the welcome, every step and every hint, in the page language.

const BH_TOUR_DONE_KEY = 'brennholt_guided_help_v1_done';
const BH_MODULE_TOUR_KEY = (mode) => `brennholt_module_tour_v1_${mode}_hidden`;
const BH_TOUR_FIRST_START_MS = 420;
const BH_TOUR_READY_POLL_MS = 150;
const BH_TOUR_REPOSITION_MS = 220;
const BH_TOUR_PAD = 7;
const BH_TOUR_MIN_VISIBLE_PX = 4;

const BH_GUIDED_HELP = [
  {
    id: 'sources',
    target: () => document.querySelector('#brennholtSourceManager, #bhSourceManager'),
    ukTitle: '1. ДЖЕРЕЛА',
    enTitle: '1. SOURCES',
    uk: 'Додайте SVG-файли кнопкою додавання або перетягніть їх сюди. Для кожного джерела задайте кількість копій ×N. Перемикач вибірки вмикайте для деталей із вибірками або контурами фрезування.',
    en: 'Add SVG files with the add button or drag them here. Set the copy count ×N of each source. Turn on the groove switch for parts with grooves or routing contours.',
  },
  {
    id: 'preview',
    target: () => document.querySelector('.input-overview, .workspace .overview'),
    ukTitle: '2. ПЕРЕВІРТЕ ДЖЕРЕЛО',
    enTitle: '2. CHECK THE SOURCE',
    uk: 'Перед розкладкою перегляньте превʼю та статистику: зовнішні контури, отвори й кількість фізичних деталей мають відповідати вашому задуму.',
    en: 'Before nesting, look at the preview and the statistics: outer contours, holes and the number of physical parts should match what you intend to cut.',
  },
  {
    id: 'sheet',
    target: () => document.getElementById('sheetW')?.closest('.card'),
    ukTitle: '3. ЛИСТ І ВІДСТУПИ',
    enTitle: '3. SHEET AND SPACING',
    uk: 'Вкажіть ширину й висоту матеріалу, відступ від краю та проміжок між деталями. Прямокутний лист підходить для звичайних листів матеріалу.',
    en: 'Enter the material width and height, the edge margin and the gap between parts. The rectangular sheet suits normal stock.',
  },
  {
    id: 'rules',
    target: () => document.getElementById('partOrientation')?.closest('.card'),
    ukTitle: '4. ОРІЄНТАЦІЯ І ПОВОРОТИ',
    enTitle: '4. ORIENTATION AND ROTATION',
    uk: 'Вільне обертання дає найщільнішу розкладку; рекомендований пошук — 45°. Для матеріалу з напрямком оберіть спільну вісь, вісь джерела або фіксовану. Тут же вмикається розкладка деталей усередині отворів.',
    en: 'Free rotation gives the densest layout; the recommended search is 45°. For directional material choose a common axis, the source axis or a fixed axis. Nesting inside holes is switched here too.',
  },
  {
    id: 'algorithm',
    target: () => document.getElementById('solverRouterCard'),
    ukTitle: '5. АЛГОРИТМ',
    enTitle: '5. ALGORITHM',
    uk: 'Максимальне стиснення шукає найщільнішу розкладку, швидка оцінка дає результат за секунди, повторюваний патерн — для однакових деталей, прямокутні деталі — для прямокутників. Потім натисніть запуск.',
    en: 'Maximum compression searches the densest layout, the fast estimate answers in seconds, the repeating pattern suits many equal parts and rectangular parts suit rectangles. Then press run.',
  },
  {
    id: 'run',
    target: () => {
      const button = document.getElementById('bhPrimaryDesktopButton');
      return button && button.getClientRects().length ? button : document.getElementById('runPrimarySolver');
    },
    ukTitle: '6. ЗАПУСК РОЗКЛАДКИ',
    enTitle: '6. RUN NESTING',
    uk: 'Коли джерела й налаштування готові, натисніть запуск. Новий запуск перебудовує поточний результат з останніми налаштуваннями.',
    en: 'Press run once the sources and settings are ready. A new run rebuilds the current result with the latest settings.',
  },
  {
    id: 'result',
    target: () => document.getElementById('resultViewer'),
    ukTitle: '7. РЕЗУЛЬТАТ',
    enTitle: '7. RESULT',
    uk: 'Перевірте розкладку перед виробничим експортом. Експорт бере векторні контури джерел, а не растрове превʼю.',
    en: 'Check the layout before the production export. The export uses the vector contours of the sources, not the raster preview.',
  },
  {
    id: 'export',
    target: () => document.getElementById('export')?.closest('.compact-toolbar, .toolbar'),
    ukTitle: '8. ЕКСПОРТ І COREL',
    enTitle: '8. EXPORT AND COREL',
    uk: 'Кнопка виводу надсилає результат в активний CorelDRAW; стрілка відкриває новий CorelDRAW та експорт SVG. Налаштування виводу (порядок обʼєктів, окремо різ і вибірка) зберігаються. CorelDRAW має бути запущений.',
    en: 'The output button sends the result to the active CorelDRAW; its arrow opens a new CorelDRAW and the SVG export. The output settings (object order, separate cut and groove) are saved. CorelDRAW must be running.',
  },
];

const BH_TOUR_TEXT = {
  skip: { uk: 'Пропустити', en: 'Skip' },
  skipTour: { uk: 'Пропустити', en: 'Skip tour' },
  back: { uk: 'Назад', en: 'Back' },
  close: { uk: 'Закрити', en: 'Close' },
  next: { uk: 'Далі', en: 'Next' },
  finish: { uk: 'Готово', en: 'Finish' },
  optOut: { uk: 'Не відкривати ознайомлення', en: 'Do not open the tour' },
  tour: { uk: 'Пройти ознайомлення', en: 'Take a tour' },
  help: { uk: 'Підказка', en: 'Help' },
  languageTitle: { uk: 'Оберіть мову', en: 'Choose your language' },
  languageBody: { uk: 'Оберіть зручну мову інтерфейсу, потім продовжіть.', en: 'Select the language you want to use, then continue.' },
  continue: { uk: 'Продовжити', en: 'Continue' },
  inviteTitle: { uk: 'Ознайомтеся з Brennholt', en: 'Get to know Brennholt' },
  inviteBody: {
    uk: 'Пройдіть коротке ознайомлення з основними елементами або пропустіть його. Ця кнопка дозволяє почати пізніше.',
    en: 'Take a short tour of the main controls, or skip it. You can start it later using this button.',
  },
};

const BH_TOUR_STYLE = `
#bhTourBlocker { position: fixed; inset: 0; z-index: 9999; background: transparent; }
#bhTourSpotlight { position: fixed; z-index: 10000; border: 2px solid #ff9d32; border-radius: 12px; pointer-events: none;
  box-shadow: 0 0 0 9999px rgba(3, 7, 12, .76), 0 0 18px rgba(255, 157, 50, .35); transition: all .16s ease; }
#bhTourCard { position: fixed; z-index: 10001; width: min(390px, calc(100vw - 28px)); max-height: calc(100vh - 24px); overflow: auto;
  background: #111821; border: 1px solid #536173; border-radius: 13px; padding: 14px 16px; color: var(--text, #eef3f8); box-shadow: 0 12px 34px #000a; }
#bhTourBlocker[hidden], #bhTourSpotlight[hidden], #bhTourCard[hidden] { display: none; }
#bhTourTitle { color: #ff9d32; font-size: 16px; margin: 0 0 8px; }
#bhTourBody { font-size: 13px; line-height: 1.52; margin: 0 0 10px; }
#bhTourProgress { font-size: 11px; color: var(--muted, #9ca9b9); }
#bhTourOptOut { display: flex; gap: 6px; align-items: center; font-size: 12px; margin: 8px 0; }
#bhTourOptOut[hidden] { display: none; }
#bhTourActions { display: flex; gap: 8px; align-items: center; margin-top: 10px; }
#bhTourSkip { margin-right: auto; background: transparent; border: 0; color: var(--muted, #9ca9b9); }
#bhTourSkip[hidden], #bhTourBack[hidden] { display: none; }
#bhTourNext { background: #ff9d32; color: #211106; font-weight: 800; border: 0; }
.bh-help-anchor { position: relative; }
.bh-help-q { position: absolute; right: 9px; top: 8px; width: 23px; height: 23px; border-radius: 50%; border: 1px solid #c77c25;
  background: #23190f; color: #ffae49; font: 700 13px/1 system-ui, sans-serif; padding: 0; cursor: pointer; z-index: 2; }
.bh-help-q:hover { background: #3a2613; color: #ffd29b; }
.bh-help-q.bh-help-inline { position: static; flex: 0 0 23px; margin-left: 5px; }
body.bh-module-active .bh-help-q { display: none; }
`;

var bhTourState = { index: -1, single: false, welcome: null, module: null, mode: 'nesting', request: 0, timer: null };

const bhTourLang = () => (bhLanguage === 'en' ? 'en' : 'uk');
const bhTourText = (key) => BH_TOUR_TEXT[key][bhTourLang()];
const bhTourById = (id) => document.getElementById(id);

function bhTourStorage(key, value) {
  try {
    if (value === undefined) return window.localStorage.getItem(key);
    if (value === null) window.localStorage.removeItem(key);
    else window.localStorage.setItem(key, value);
  } catch {
    // A storage failure counts as not set.
  }
  return null;
}

const bhDisplayed = (element) => Boolean(element?.isConnected && element.getClientRects().length > 0);

// --- module tours ------------------------------------------------------------------------

function bhModuleTour(mode) {
  const tour = window.BrennholtModuleTours?.[mode];
  return tour && Array.isArray(tour.steps) && tour.steps.length ? tour : null;
}

function bhModuleDocument(tour) {
  try {
    return bhTourById(tour.frame)?.contentDocument ?? null;
  } catch {
    return null;
  }
}

// The module step's element in the frame: its first displayed selector, else the page's side panel.
function bhModuleStepElement(context, step) {
  const doc = bhModuleDocument(context.tour);
  if (!doc) return null;
  const dialog = doc.getElementById('printExportDialog');
  const useLocal = bhTourState.single && step.localTarget && dialog && (dialog.open || dialog.hasAttribute('open'));
  for (const selector of String(useLocal ? step.localTarget : step.target).split('|')) {
    let element = null;
    try {
      element = doc.querySelector(selector.trim());
    } catch {
      element = null;
    }
    if (bhDisplayed(element)) return element;
  }
  return doc.querySelector('aside, .sidebar');
}

function bhTourSteps() {
  return bhTourState.module ? bhTourState.module.tour.steps : BH_GUIDED_HELP;
}

function bhResolveTourStep(index) {
  const step = bhTourSteps()[index];
  if (!step) return null;
  let element = null;
  try {
    element = bhTourState.module ? bhModuleStepElement(bhTourState.module, step) : step.target();
  } catch {
    element = null;
  }
  return bhDisplayed(element) ? element : null;
}

// --- elements ----------------------------------------------------------------------------

function bhEnsureTourElements() {
  if (bhTourById('bhTourCard')) return;
  const style = document.createElement('style');
  style.id = 'bhTourStyle';
  style.textContent = BH_TOUR_STYLE;
  document.head.append(style);
  const make = (tag, id, parent, attributes = {}) => {
    const element = document.createElement(tag);
    element.id = id;
    for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
    parent.append(element);
    return element;
  };
  const blocker = make('div', 'bhTourBlocker', document.body);
  blocker.hidden = true;
  // A click beside a hint shown on its own closes it; a tour waits for its buttons.
  blocker.addEventListener('click', () => {
    if (bhTourState.single && !bhTourState.welcome) bhCloseTour(false);
  });
  const spotlight = make('div', 'bhTourSpotlight', document.body);
  spotlight.hidden = true;
  const card = make('div', 'bhTourCard', document.body, { role: 'dialog', 'aria-live': 'polite', 'aria-labelledby': 'bhTourTitle' });
  card.hidden = true;
  make('h3', 'bhTourTitle', card);
  make('p', 'bhTourBody', card);
  make('div', 'bhTourProgress', card);
  const optOut = make('label', 'bhTourOptOut', card);
  optOut.hidden = true;
  make('input', 'bhTourSuppress', optOut, { type: 'checkbox' });
  make('span', 'bhTourSuppressText', optOut);
  const actions = make('div', 'bhTourActions', card);
  for (const id of ['bhTourSkip', 'bhTourBack', 'bhTourNext']) make('button', id, actions, { type: 'button' });
  bhTourById('bhTourSkip').addEventListener('click', () => bhCloseTour(true));
  bhTourById('bhTourBack').addEventListener('click', () => {
    if (bhTourState.single) bhCloseTour(false);
    else if (bhTourState.index > 0) bhShowTourStep(bhTourState.index - 1, false, -1);
  });
  bhTourById('bhTourNext').addEventListener('click', bhTourNext);
  bhTourById('bhTourSuppress').addEventListener('change', (event) => {
    const mode = bhTourState.module?.mode;
    if (mode) bhTourStorage(BH_MODULE_TOUR_KEY(mode), event.target.checked ? '1' : null);
  });
  document.addEventListener(
    'keydown',
    (event) => {
      if (event.key !== 'Escape' || bhTourById('bhTourCard').hidden) return;
      event.preventDefault();
      event.stopPropagation();
      bhCloseTour(bhTourState.welcome ? true : !bhTourState.single);
    },
    true,
  );
  window.addEventListener('resize', bhPositionTour);
  document.addEventListener('scroll', () => bhPositionTour(), true);
}

function bhTourNext() {
  if (bhTourState.welcome === 'language') {
    bhShowTourWelcome('invite');
    return;
  }
  if (bhTourState.welcome === 'invite') {
    bhCloseTour(false);
    bhStartGuidedTour();
    return;
  }
  const last = bhTourState.index >= bhTourSteps().length - 1;
  if (bhTourState.single || last) bhCloseTour(!bhTourState.single);
  else bhShowTourStep(bhTourState.index + 1, false, 1);
}

// --- showing -----------------------------------------------------------------------------

// Whether at least a few pixels of the element lie inside its window and inside every ancestor
// that clips what overflows it.
function bhTourElementInView(element) {
  const win = element.ownerDocument?.defaultView;
  if (!win) return false;
  const box = element.getBoundingClientRect();
  let left = Math.max(box.left, 0);
  let top = Math.max(box.top, 0);
  let right = Math.min(box.right, win.innerWidth);
  let bottom = Math.min(box.bottom, win.innerHeight);
  for (let node = element.parentElement; node && node !== element.ownerDocument.documentElement; node = node.parentElement) {
    const style = win.getComputedStyle(node);
    if (!/(auto|scroll|hidden|clip)/.test(`${style.overflowX} ${style.overflowY}`)) continue;
    const clip = node.getBoundingClientRect();
    left = Math.max(left, clip.left);
    top = Math.max(top, clip.top);
    right = Math.min(right, clip.right);
    bottom = Math.min(bottom, clip.bottom);
  }
  return right - left >= BH_TOUR_MIN_VISIBLE_PX && bottom - top >= BH_TOUR_MIN_VISIBLE_PX;
}

function bhTourTargetBox(element) {
  let box = element.getBoundingClientRect();
  const context = bhTourState.module;
  if (context) {
    const frame = bhTourById(context.tour.frame)?.getBoundingClientRect();
    if (frame) {
      const left = Math.max(frame.left, frame.left + box.left);
      const top = Math.max(frame.top, frame.top + box.top);
      const right = Math.min(frame.right, frame.left + box.right);
      const bottom = Math.min(frame.bottom, frame.top + box.bottom);
      box = { left, top, width: Math.max(0, right - left), height: Math.max(0, bottom - top), right, bottom };
    }
  }
  return box;
}

function bhPositionTour() {
  const card = bhTourById('bhTourCard');
  if (!card || card.hidden) return;
  const element = bhTourState.welcome ? bhTourWelcomeTarget(bhTourState.welcome) : bhResolveTourStep(bhTourState.index);
  if (!element) return;
  const box = bhTourTargetBox(element);
  const spot = bhTourById('bhTourSpotlight');
  Object.assign(spot.style, {
    left: `${box.left - BH_TOUR_PAD}px`,
    top: `${box.top - BH_TOUR_PAD}px`,
    width: `${box.width + 2 * BH_TOUR_PAD}px`,
    height: `${box.height + 2 * BH_TOUR_PAD}px`,
  });
  const W = window.innerWidth;
  const H = window.innerHeight;
  const cw = Math.min(390, W - 28);
  const ch = card.offsetHeight || 210;
  const clamp = (value, low, high) => Math.max(low, Math.min(value, high));
  let left;
  let top;
  if (bhTourState.welcome) {
    left = clamp(box.left, 12, W - cw - 12);
    top = clamp(box.top + box.height + 18, 12, H - ch - 12);
  } else {
    left = box.left + box.width + 14;
    top = box.top;
    if (left + cw > W - 12) left = box.left - 14 - cw;
    if (left < 12) {
      left = clamp(box.left, 12, W - cw - 12);
      top = box.top + box.height + 14;
    }
    // A target taller than the window (the source list with many sources) starts above it
    // once centred: the card stays inside the visible page all the same.
    top = clamp(top, 12, Math.max(12, H - 12 - ch));
  }
  card.style.left = `${left}px`;
  card.style.top = `${top}px`;
}

function bhTourButtons({ skip, back, backDisabled, next }) {
  const skipButton = bhTourById('bhTourSkip');
  skipButton.hidden = skip === null;
  if (skip !== null) skipButton.textContent = skip;
  const backButton = bhTourById('bhTourBack');
  backButton.textContent = back;
  backButton.disabled = backDisabled;
  backButton.hidden = backDisabled;
  bhTourById('bhTourNext').textContent = next;
}

function bhShowTourStep(index, single = false, direction = 1) {
  if (bhActiveSection !== 'nesting' && !bhTourState.module) return false;
  bhEnsureTourElements();
  const steps = bhTourSteps();
  let at = Math.max(0, Math.min(index, steps.length - 1));
  const context = bhTourState.module;
  const prepare = (step) => {
    if (!context) return;
    if (step.view) bhFrameObjectByName(context, 'NeonPrintLab')?.prepareHelp?.(step.view);
    const doc = bhModuleDocument(context.tour);
    for (const selector of step.open ? String(step.open).split('|') : []) {
      for (const details of doc?.querySelectorAll(selector.trim()) ?? []) {
        if (details.localName === 'details' && !details.open && bhDisplayed(details)) {
          details.open = true;
          context.opened.push(details);
        }
      }
    }
  };
  bhTourState.single = single;
  // A step's element is scrolled into view before it is lit; a module page's element that no
  // scroll brings into view counts as unavailable, so the spotlight never rests on something
  // the user cannot see while the blocker holds the clicks.
  const revealed = (i) => {
    prepare(steps[i]);
    const element = bhResolveTourStep(i);
    if (!element) return null;
    element.scrollIntoView?.({ block: 'center', behavior: context ? 'auto' : 'smooth' });
    return !context || bhTourElementInView(element) ? element : null;
  };
  let element = revealed(at);
  if (!element && !single) {
    while (!element) {
      window.__bhDebugLog?.('ui', `GUIDED HELP · skip unavailable step ${at + 1} · ${steps[at]?.id ?? 'unknown'}`);
      at += direction < 0 ? -1 : 1;
      if (at < 0 || at >= steps.length) break;
      element = revealed(at);
    }
  }
  if (!element) {
    window.__bhDebugLog?.('bad', `GUIDED HELP · target unavailable · step ${index + 1}`);
    return false;
  }
  bhTourState.index = at;
  bhTourState.welcome = null;
  bhRenderTourStep();
  const blocker = bhTourById('bhTourBlocker');
  const headerBottom = document.querySelector('header.top')?.getBoundingClientRect().bottom ?? 0;
  blocker.style.top = context ? `${headerBottom}px` : '0px';
  blocker.hidden = false;
  bhTourById('bhTourSpotlight').hidden = false;
  bhTourById('bhTourCard').hidden = false;
  bhPositionTour();
  if (context) bhTourById('bhTourNext').focus();
  setTimeout(bhPositionTour, BH_TOUR_REPOSITION_MS);
  return true;
}

// Writes the shown step's card in the page language.
function bhRenderTourStep() {
  const steps = bhTourSteps();
  const step = steps[bhTourState.index];
  if (!step) return;
  const en = bhTourLang() === 'en';
  const card = bhTourById('bhTourCard');
  const context = bhTourState.module;
  card.dataset.mode = 'tour';
  card.dataset.section = context?.mode ?? 'nesting';
  const optOut = bhTourById('bhTourOptOut');
  optOut.hidden = !context || bhTourState.single;
  if (context) bhTourById('bhTourSuppress').checked = bhTourStorage(BH_MODULE_TOUR_KEY(context.mode)) === '1';
  bhTourById('bhTourSuppressText').textContent = bhTourText('optOut');
  bhTourById('bhTourTitle').textContent = en ? step.enTitle : step.ukTitle;
  bhTourById('bhTourBody').textContent = en ? step.en : step.uk;
  bhTourById('bhTourProgress').textContent = bhTourState.single ? '' : `${bhTourState.index + 1} / ${steps.length}`;
  const last = bhTourState.index >= steps.length - 1;
  bhTourButtons({
    skip: bhTourState.single ? null : bhTourText('skipTour'),
    back: bhTourState.single ? bhTourText('close') : bhTourText('back'),
    backDisabled: !bhTourState.single && bhTourState.index === 0,
    next: bhTourState.single ? 'OK' : last ? bhTourText('finish') : bhTourText('next'),
  });
}

function bhTourWelcomeTarget(phase) {
  return phase === 'language' ? document.querySelector('.lang-switch') : bhTourById('bhTourRestart');
}

function bhShowTourWelcome(phase) {
  bhCloseTour(false);
  bhEnsureTourElements();
  const target = bhTourWelcomeTarget(phase);
  if (!target) return;
  bhTourState.welcome = phase;
  bhRenderTourWelcome();
  bhTourById('bhTourBlocker').hidden = true;
  bhTourById('bhTourSpotlight').hidden = false;
  bhTourById('bhTourCard').hidden = false;
  bhPositionTour();
}

function bhRenderTourWelcome() {
  const phase = bhTourState.welcome;
  const card = bhTourById('bhTourCard');
  card.dataset.mode = 'welcome';
  card.dataset.section = 'nesting';
  bhTourById('bhTourOptOut').hidden = true;
  bhTourById('bhTourTitle').textContent = bhTourText(phase === 'language' ? 'languageTitle' : 'inviteTitle');
  bhTourById('bhTourBody').textContent = bhTourText(phase === 'language' ? 'languageBody' : 'inviteBody');
  bhTourById('bhTourProgress').textContent = '';
  bhTourButtons({
    skip: phase === 'language' ? null : bhTourText('skip'),
    back: bhTourText('back'),
    backDisabled: true,
    next: bhTourText(phase === 'language' ? 'continue' : 'tour'),
  });
}

function bhCloseTour(markDone = false) {
  const context = bhTourState.module;
  if (markDone && !context) bhTourStorage(BH_TOUR_DONE_KEY, '1');
  if (context) {
    const doc = bhModuleDocument(context.tour);
    doc?.removeEventListener('scroll', bhPositionTour, true);
    for (const details of context.opened) details.open = false;
    for (const [element, left, top] of context.scroll) {
      element.scrollLeft = left;
      element.scrollTop = top;
    }
  }
  bhTourState.module = null;
  bhTourState.index = -1;
  bhTourState.single = false;
  bhTourState.welcome = null;
  const optOut = bhTourById('bhTourOptOut');
  if (optOut) optOut.hidden = true;
  const blocker = bhTourById('bhTourBlocker');
  if (blocker) {
    blocker.style.top = '0px';
    blocker.hidden = true;
  }
  for (const id of ['bhTourSpotlight', 'bhTourCard']) {
    const element = bhTourById(id);
    if (element) element.hidden = true;
  }
}

function bhStartGuidedTour() {
  if (bhModuleTour(bhActiveSection)) {
    bhStartModuleTour(bhActiveSection, 0, false);
    return;
  }
  if (bhActiveSection !== 'nesting') return;
  for (const id of ['helpModal']) {
    const modal = bhTourById(id);
    if (modal && !modal.hidden) bhTourById('helpClose')?.click();
  }
  window.BrennholtUserHelp?.closeHelp?.();
  bhCloseTour(false);
  bhShowTourStep(0, false, 1);
}

function bhFrameObjectByName(context, name) {
  try {
    return bhTourById(context.tour.frame)?.contentWindow?.[name] ?? null;
  } catch {
    return null;
  }
}

// --- module tours ------------------------------------------------------------------------

function bhModuleFrameReady(mode) {
  const tour = bhModuleTour(mode);
  const frame = tour && bhTourById(tour.frame);
  if (!frame?.getAttribute('src') || frame.hidden) return false;
  try {
    if (frame.contentDocument?.readyState !== 'complete') return false;
    const object = { neon: 'BrennholtNeon', printing: 'NeonPrintLab' }[mode];
    return !object || frame.contentWindow?.[object]?.ready === true;
  } catch {
    return false;
  }
}

function bhStartModuleTour(mode, index = 0, single = false) {
  const tour = bhModuleTour(mode);
  const frame = tour && bhTourById(tour.frame);
  const doc = frame && bhModuleDocument(tour);
  if (!frame?.getAttribute('src') || frame.hidden || !doc?.body) return false;
  clearTimeout(bhTourState.timer);
  bhTourState.request++;
  bhCloseTour(false);
  bhInstallModuleHelp(mode);
  const scroll = [...doc.querySelectorAll('aside, .sidebar, .workspace')].map((element) => [element, element.scrollLeft, element.scrollTop]);
  bhTourState.module = { mode, tour, opened: [], scroll };
  doc.addEventListener('scroll', bhPositionTour, true);
  return bhShowTourStep(index, single, 1);
}

function bhModuleTourEnter(mode) {
  bhTourState.mode = mode;
  clearTimeout(bhTourState.timer);
  const request = ++bhTourState.request;
  bhCloseTour(false);
  if (!bhModuleTour(mode)) return;
  const check = () => {
    if (request !== bhTourState.request || bhActiveSection !== mode) return;
    if (bhModuleFrameReady(mode)) {
      bhInstallModuleHelp(mode);
      if (bhTourStorage(BH_MODULE_TOUR_KEY(mode)) === '1') return;
      const settingsOpen = bhTourById('helpModal')?.hidden === false;
      if (!bhTourState.welcome && !settingsOpen) {
        bhStartModuleTour(mode, 0, false);
        return;
      }
    }
    bhTourState.timer = setTimeout(check, BH_TOUR_READY_POLL_MS);
  };
  bhTourState.timer = setTimeout(check, BH_TOUR_READY_POLL_MS);
}

// Module documents watched for help buttons that their page writes after it has loaded (the
// 3-D print page builds its plan view on first use): each is labelled and bound as it appears.
const bhModuleHelpWatched = new WeakSet();

function bhWatchModuleHelp(mode, doc) {
  const Observer = doc.defaultView?.MutationObserver;
  if (bhModuleHelpWatched.has(doc) || !doc.body || typeof Observer !== 'function') return;
  bhModuleHelpWatched.add(doc);
  const holdsHelp = (node) => node.nodeType === 1 && (node.matches('[data-module-help]') || node.querySelector('[data-module-help]') !== null);
  new Observer((records) => {
    if (records.some((record) => [...record.addedNodes].some(holdsHelp))) bhInstallModuleHelp(mode);
  }).observe(doc.body, { childList: true, subtree: true });
}

function bhInstallModuleHelp(mode) {
  const tour = bhModuleTour(mode);
  const doc = tour && bhModuleDocument(tour);
  if (!doc) return;
  bhWatchModuleHelp(mode, doc);
  const en = bhTourLang() === 'en';
  tour.steps.forEach((step, index) => {
    if (!step.id) return;
    for (const button of doc.querySelectorAll(`[data-module-help="${step.id}"]`)) {
      const label = `${en ? 'Help: ' : 'Підказка: '}${en ? step.enTitle : step.ukTitle}`;
      button.title = label;
      button.setAttribute('aria-label', label);
      if (button.dataset.helpBound === '1') continue;
      button.dataset.helpBound = '1';
      button.addEventListener('click', (event) => {
        event.preventDefault();
        event.stopPropagation();
        if (bhActiveSection === mode) bhStartModuleTour(mode, index, true);
      });
    }
  });
}

// --- local help and installation ---------------------------------------------------------

function bhAddLocalHelp(index, host, placement = 'corner') {
  if (!host || host.querySelector(`:scope > .bh-help-q[data-step="${index}"]`)) return null;
  const button = document.createElement('button');
  button.type = 'button';
  button.className = placement === 'inline' ? 'bh-help-q bh-help-inline' : 'bh-help-q';
  button.dataset.step = String(index);
  button.textContent = '?';
  button.title = bhTourText('help');
  button.setAttribute('aria-label', bhTourText('help'));
  button.addEventListener('click', (event) => {
    event.preventDefault();
    event.stopPropagation();
    bhCloseTour(false);
    bhShowTourStep(index, true, 1);
  });
  if (placement !== 'inline') host.classList.add('bh-help-anchor');
  host.append(button);
  return button;
}

function bhRelabelGuidedHelp() {
  const restart = bhTourById('bhTourRestart');
  if (restart) restart.textContent = bhTourText('tour');
  for (const button of document.querySelectorAll('.bh-help-q')) {
    button.title = bhTourText('help');
    button.setAttribute('aria-label', bhTourText('help'));
  }
  for (const mode of Object.keys(window.BrennholtModuleTours ?? {})) bhInstallModuleHelp(mode);
  const card = bhTourById('bhTourCard');
  if (!card || card.hidden) return;
  if (bhTourState.welcome) bhRenderTourWelcome();
  else bhRenderTourStep();
  bhPositionTour();
}

function bhInstallGuidedHelp() {
  if (document.documentElement.dataset.bhGuidedHelp === '1') return;
  document.documentElement.dataset.bhGuidedHelp = '1';
  bhEnsureTourElements();
  const complete = BH_GUIDED_HELP.filter((step) => step.uk && step.en && step.ukTitle && step.enTitle).length;
  window.__bhDebugLog?.(complete === BH_GUIDED_HELP.length ? 'good' : 'bad', `GUIDED HELP I18N · UK/EN ${complete}/${BH_GUIDED_HELP.length}`);
  const hosts = {
    0: [() => document.querySelector('#brennholtSourceManager .bh-head, #bhSourceManager .card-title'), 'inline'],
    6: [() => bhTourById('resultSectionHeader'), 'inline'],
  };
  BH_GUIDED_HELP.forEach((step, index) => {
    if (index === 5) return;
    try {
      const [host, placement] = hosts[index] ? [hosts[index][0](), hosts[index][1]] : [step.target(), index === 7 ? 'inline' : 'corner'];
      bhAddLocalHelp(index, host, placement);
    } catch (error) {
      console.warn('[Brennholt] local help skipped', step.id, error);
    }
  });
  bhTourById('bhTourRestart')?.addEventListener('click', bhStartGuidedTour);
  for (const [mode, tour] of Object.entries(window.BrennholtModuleTours ?? {})) {
    bhTourById(tour.frame)?.addEventListener('load', () => bhInstallModuleHelp(mode));
  }
  document.getElementById('uiLanguage')?.addEventListener('change', () => setTimeout(bhRelabelGuidedHelp, 0));
  bhRelabelGuidedHelp();
  window.BrennholtGuidedHelp = { start: bhStartGuidedTour, steps: BH_GUIDED_HELP };
}

// The first start inside the desktop program: the language welcome, once the bridge has started.
function bhScheduleFirstStartWelcome() {
  if (window.__bhTourFirstStartScheduled || typeof window.__BRENNHOLT__?.core?.invoke !== 'function') return;
  window.__bhTourFirstStartScheduled = true;
  setTimeout(() => {
    if (bhTourStorage(BH_TOUR_DONE_KEY) !== '1') bhShowTourWelcome('language');
  }, BH_TOUR_FIRST_START_MS);
}
