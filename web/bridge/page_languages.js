// Desktop layer: the page language. Owns the stored choice (`ui_language.txt`, through
// `ui_language_get` and `ui_language_set`), the header's language buttons that stand for the
// hidden select `uiLanguage`, and the repaint of the desktop layer's own elements
// (`bhStaticUiTranslate`). The core dictionary translates the core's markup on the same change.

const BH_FALLBACK_LANGUAGES = [
  ['uk', 'Українська'],
  ['en', 'English'],
];
const BH_SETTINGS_TITLE = { uk: 'Brennholt · Налаштування', en: 'Brennholt · Settings' };

// The Ukrainian noun form after a whole number: [one, few, many] as in 1 короб, 2 короби,
// 5 коробів, by the language's plural rules that `bhCount` follows too.
function bhUkrainianPlural(count, [one, few, many]) {
  return { one, few }[BH_PLURAL_RULES.uk.select(count)] ?? many;
}

function bhNormalizeLanguage(value) {
  return String(value ?? '').toLowerCase() === 'en' ? 'en' : 'uk';
}

function bhLanguageStep(label, action) {
  try {
    action();
  } catch (error) {
    console.warn(`[Brennholt] ${label} skipped`, error);
  }
}

function bhInvokeNative(name, args) {
  const invoke = window.__BRENNHOLT__?.core?.invoke;
  if (typeof invoke !== 'function') return Promise.reject(new Error('native command function is missing'));
  try {
    return Promise.resolve(invoke(name, args));
  } catch (error) {
    return Promise.reject(error);
  }
}

function bhStoreLanguage(language) {
  return bhInvokeNative('ui_language_set', { language }).catch(() => undefined);
}

function bhSelectLanguage(select, language) {
  if (select.value !== language) {
    select.value = language;
    select.dispatchEvent(new Event('change', { bubbles: true }));
  }
}

function bhApplyLoadedLanguage(answer) {
  bhLanguage = bhNormalizeLanguage(answer);
  document.documentElement.setAttribute('lang', bhLanguage);
  const select = document.getElementById('uiLanguage');
  if (select) {
    if (select.value !== bhLanguage) select.value = bhLanguage;
    select.dispatchEvent(new Event('change', { bubbles: true }));
  }
  const fallback = document.getElementById('brennholtLanguage');
  if (fallback) fallback.value = bhLanguage;
  bhStaticUiTranslate();
  if (!window.__bh0325ProductionUiInstalled) bhLanguageStep('production panel', () => window.bh0325InstallProductionUi?.());
}

// The stored file wins over the language the core kept in local storage. Without the command
// bridge the answer is Ukrainian at once.
function bhLoadLanguage() {
  if (typeof window.__BRENNHOLT__?.core?.invoke !== 'function') {
    bhApplyLoadedLanguage('uk');
    return Promise.resolve(bhLanguage);
  }
  return bhInvokeNative('ui_language_get', {})
    .then(
      (answer) => answer,
      () => 'uk',
    )
    .then((answer) => {
      bhApplyLoadedLanguage(answer);
      return bhLanguage;
    });
}

function bhSetLanguage(language) {
  bhLanguage = bhNormalizeLanguage(language);
  bhStoreLanguage(bhLanguage);
  document.documentElement.setAttribute('lang', bhLanguage);
  const select = document.getElementById('uiLanguage');
  if (select) bhSelectLanguage(select, bhLanguage);
  bhStaticUiTranslate();
}

function bhSyncLanguageButtons(select) {
  const current = bhNormalizeLanguage(select.value);
  for (const [id, language] of [
    ['uiLanguageUk', 'uk'],
    ['uiLanguageEn', 'en'],
  ]) {
    document.getElementById(id)?.setAttribute('aria-pressed', String(current === language));
  }
}

function bhInstallLanguageButtons(select) {
  if (!select) return;
  if (select.dataset.bhLanguageButtons !== '1') {
    select.dataset.bhLanguageButtons = '1';
    select.addEventListener('change', () => bhSyncLanguageButtons(select));
    for (const [id, language] of [
      ['uiLanguageUk', 'uk'],
      ['uiLanguageEn', 'en'],
    ]) {
      // The button of the language already shown does nothing: no event, no stored file.
      document.getElementById(id)?.addEventListener('click', () => bhSelectLanguage(select, language));
    }
  }
  bhSyncLanguageButtons(select);
}

// Every change of the page language, whoever makes it, is stored and repainted.
function bhOnLanguageSelectChange(event) {
  bhLanguage = bhNormalizeLanguage(event.currentTarget.value);
  bhStoreLanguage(bhLanguage).then(() => bhStaticUiTranslate());
}

function bhBuildFallbackLanguageSelect() {
  const header = document.querySelector('header');
  if (!header) return;
  const row = document.createElement('div');
  row.style.cssText = 'display:flex;gap:6px;align-items:center;margin-left:8px';
  const label = document.createElement('span');
  label.id = 'brennholtLanguageLabel';
  label.style.cssText = 'color:var(--muted);font-size:11px';
  label.textContent = bhT('language');
  const select = document.createElement('select');
  select.id = 'brennholtLanguage';
  for (const [value, text] of BH_FALLBACK_LANGUAGES) select.add(new Option(text, value));
  select.value = bhLanguage;
  select.addEventListener('change', () => bhSetLanguage(select.value));
  row.append(label, select);
  header.append(row);
}

function ensureBrennholtHeaderTools() {
  const select = document.getElementById('uiLanguage');
  if (select) {
    bhInstallLanguageButtons(select);
    if (select.dataset.bhLanguageListener !== '1') {
      select.dataset.bhLanguageListener = '1';
      select.addEventListener('change', bhOnLanguageSelectChange);
    }
    return;
  }
  if (document.getElementById('brennholtLanguage')) return;
  bhBuildFallbackLanguageSelect();
}

function bh110SyncVisibleProductVersion() {
  document.title = BH_PRODUCT_TITLE;
  const title = document.getElementById('helpTitle');
  if (title) title.textContent = bhLanguage === 'en' ? BH_SETTINGS_TITLE.en : BH_SETTINGS_TITLE.uk;
}

function bhTranslateNestingResultUi() {
  bhLanguageStep('sheet headings', () => window.__bhRefreshSheetHeadings?.());
  bhLanguageStep('result heading', () => {
    const heading = document.querySelector('#resultSectionHeader h2');
    if (heading) heading.textContent = bhT('nestResult');
  });
  bhLanguageStep('compact result output', () => window.bhEnsureCompactResultOutput?.());
  bhLanguageStep('result progress label', () => {
    const label = document.getElementById('resultProgressLabel');
    if (!label) return;
    const untranslated = label.getAttribute('data-brennholt-progress-label') ?? label.textContent;
    const text = bhTranslateResultProgressLabel(untranslated);
    label.textContent = text;
    document.getElementById('resultProgressWrap')?.setAttribute('aria-valuetext', text);
  });
}

const BH_STATIC_TEXTS = [
  ['nativeModeLive', 'live'],
  ['nativeModeFast', 'fast'],
  ['desktopCorelApply', 'sendActiveCorel'],
  ['desktopCorelNew', 'sendNewCorel'],
  ['brennholtLanguageLabel', 'language'],
  ['brennholtSplitOperationsText', 'splitOps'],
];

// Repaints only what the desktop layer added; the core's labels belong to its own dictionary.
function bhStaticUiTranslate() {
  bhLanguageStep('title', () => (document.title = BH_PRODUCT_TITLE));
  bhLanguageStep('file card', () => {
    const card = document.getElementById('file')?.closest('.card, section');
    if (card) card.hidden = true;
  });
  bhLanguageStep('desktop texts', () => {
    for (const [id, key] of BH_STATIC_TEXTS) {
      const element = document.getElementById(id);
      if (element) element.textContent = bhT(key);
    }
    const bridgeCaption = document.querySelector('#desktopCorelBridge b');
    if (bridgeCaption) bridgeCaption.textContent = bhT('corelConnector');
    const clear = document.getElementById('desktopCorelClear');
    if (clear) {
      clear.textContent = bhT('clearLink');
      clear.hidden = true;
    }
    const reset = document.getElementById('brennholtReset');
    if (reset) {
      reset.textContent = bhT('reset');
      reset.title = bhT('resetHint');
    }
  });
  bhLanguageStep('source list', () => window.bhRenderSources?.());
  bhLanguageStep('source context', () => window.bhRenderContext?.());
  bhLanguageStep('source geometry audit', () => window.bhRenderSourceGeometryAudit?.());
  bhLanguageStep('production statistics', () => window.bh0316RefreshStatsLanguage?.());
  bhLanguageStep('product version', bh110SyncVisibleProductVersion);
  bhLanguageStep('nesting result', bhTranslateNestingResultUi);
  bhLanguageStep('export order', () => window.bh0348CleanExportOrderUi?.(true));
  bhLanguageStep('settings panel', () => window.bhSyncSettingsUi?.());
}
