// Desktop layer: the CorelDRAW add-in installer panel `bhCorelToolbarDialog`. Its start step asks
// `corel_toolbar_available` once; only a true answer adds the two entry points (the header icon
// `bhCorelToolbarHeader` and, through the settings panel, `bhCorelToolbarSettings`). The panel
// lists the installations from `corel_toolbar_scan`, installs into 1 to 7 of them with
// `corel_toolbar_install` and starts one with `corel_toolbar_open`, one operation at a time.
// Publishes `bhOpenCorelToolbar` and `bhCorelToolbarT` for the settings panel.

const BH_COREL_TOOLBAR_TEXTS = {
  title: ['Install CorelDRAW plugin', 'Встановити плагін CorelDRAW'],
  intro: [
    'Choose your CorelDRAW versions. This installs the GMS macro for X3 and the modern add-on for X7 and later. For X4–X6, use the regular Brennholt installer.',
    'Вибери версії CorelDRAW. Для X3 встановимо макрос GMS, для X7 і новіших — сучасний плагін. Для X4–X6 скористайся звичайним інсталятором Brennholt.',
  ],
  packaged: [
    'The toolbar for X7 and later will open this MSIX version of Brennholt.',
    'Тулбар X7 і новіших версій відкриватиме цю MSIX-версію Brennholt.',
  ],
  exe: [
    'The toolbar for X7 and later will open this EXE version of Brennholt.',
    'Тулбар X7 і новіших версій відкриватиме цю EXE-версію Brennholt.',
  ],
  help: [
    'If CorelDRAW is open, save your work, close it and click Refresh list. Windows may ask for administrator permission.',
    'Якщо CorelDRAW відкритий, збережи роботу, закрий його та натисни «Оновити список». Windows може попросити підтвердити права адміністратора.',
  ],
  close: ['Close', 'Закрити'],
  refresh: ['Refresh list', 'Оновити список'],
  install: ['Install / repair', 'Встановити / відновити'],
  open: ['Open CorelDRAW', 'Відкрити CorelDRAW'],
  loading: ['Looking for installed CorelDRAW versions…', 'Шукаємо встановлені версії CorelDRAW…'],
  installing: [
    'Installing the toolbar… If Windows asks for permission, approve it to continue.',
    'Встановлюємо тулбар… Якщо Windows запитає дозволу, підтвердь його, щоб продовжити.',
  ],
  none: ['No CorelDRAW X3 or X7 and later installations were found.', 'CorelDRAW X3 або X7 і новіших версій не знайдено.'],
  scan_failed: [
    'Could not check the installed versions. Try refreshing the list.',
    'Не вдалося перевірити встановлені версії. Спробуй оновити список.',
  ],
  open_failed: [
    'Could not open CorelDRAW. Open it from the Start menu.',
    'Не вдалося відкрити CorelDRAW. Відкрий його через меню «Пуск».',
  ],
  opened: ['CorelDRAW launch requested.', 'Запуск CorelDRAW запитано.'],
  current: ['Plugin up to date', 'Актуальний плагін'],
  repair: ['Repair or switch the Brennholt edition', 'Доступне відновлення або зміна версії Brennholt'],
  gms_present: ['GMS macro found. Reinstall is available.', 'Макрос GMS знайдено. Можна перевстановити.'],
  gms_failed: [
    'The GMS installer could not verify installation. If it created a log, look for the .brennholt-gms folder next to CorelDRW.exe.',
    'Інсталятор GMS не підтвердив встановлення. Якщо створено журнал, він у папці .brennholt-gms поруч із CorelDRW.exe.',
  ],
  gms_installed: [
    'The GMS macro is installed. To enable the toolbar, right-click a CorelDRAW toolbar and select Brennholt.',
    'Макрос GMS встановлено. Щоб увімкнути панель, натисни правою кнопкою на панелі інструментів CorelDRAW і вибери Brennholt.',
  ],
  missing: ['Plugin not installed', 'Плагін не встановлено'],
  verified: ['Compatibility tested', 'Сумісність перевірено'],
  experimental: ['Experimental compatibility', 'Експериментальна сумісність'],
  running: ['CorelDRAW is open. Close it and try again.', 'CorelDRAW відкритий. Закрий його та спробуй ще раз.'],
  unsafe: [
    'This destination is outside protected Program Files or failed the safety check. Use the regular installer.',
    'Цільова папка поза захищеною папкою Program Files або не пройшла перевірку. Скористайся звичайним інсталятором.',
  ],
  installed: ['Toolbar installed.', 'Тулбар встановлено.'],
  installed_backup: [
    'Toolbar installed. Previous extra files were kept in a backup folder beside Addons.',
    'Тулбар встановлено. Попередні додаткові файли збережено в резервній папці поруч з Addons.',
  ],
  cancelled: ['Administrator permission was cancelled.', 'Підтвердження прав адміністратора скасовано.'],
  elevation_unavailable: [
    'Windows could not start the plugin installer with administrator rights.',
    'Windows не дозволила запустити інсталятор плагіна з правами адміністратора.',
  ],
  not_found: [
    'This CorelDRAW installation was not found. Refresh the list.',
    'Інсталяцію CorelDRAW більше не знайдено. Онови список.',
  ],
  write_failed: ['Could not write or verify the plugin files.', 'Не вдалося записати або перевірити файли плагіна.'],
  files_busy: [
    'Files are busy. Close CorelDRAW or wait for the other installation to finish.',
    'Файли зайняті. Закрий CorelDRAW або дочекайся завершення іншого встановлення.',
  ],
  rollback_failed: [
    'Could not restore the previous files. The backup was kept beside Addons.',
    'Не вдалося повернути попередні файли. Резервна копія залишилася поруч з Addons.',
  ],
  helper_failed: ['Could not start or complete installation.', 'Не вдалося запустити або завершити встановлення.'],
  invalid_selection: ['Select 1 to 7 versions at a time.', 'Вибери від 1 до 7 версій за один раз.'],
  placeholder_payload: [
    'This build of Brennholt carries no CorelDRAW plugin library, only a placeholder: nothing was installed. Install from a release build.',
    'Ця збірка Brennholt не містить бібліотеки плагіна CorelDRAW, лише заглушку: нічого не встановлено. Встанови з випускної збірки.',
  ],
};

const BH_COREL_TOOLBAR_MAX_TARGETS = 7;

const BH_COREL_TOOLBAR_STYLE = `
#bhCorelToolbarDialog { width: min(680px, calc(100vw - 28px)); max-height: calc(100vh - 28px); border: 1px solid #425166;
  border-radius: 14px; padding: 0; background: #141e29; color: #edf3f9; }
#bhCorelToolbarDialog::backdrop { background: #080d15bb; }
#bhCorelToolbarDialog .bh-corel-panel { padding: 20px; }
#bhCorelToolbarDialog h2 { color: #ffb363; margin: 0 0 12px; }
#bhCorelToolbarDialog p { color: #b3c4d4; margin: 7px 0; }
#bhCorelToolbarList { display: grid; gap: 8px; margin: 15px 0; }
#bhCorelToolbarList .bh-corel-row { display: grid; gap: 5px; border: 1px solid #425166; border-radius: 8px; padding: 10px; }
#bhCorelToolbarList .bh-corel-row label { display: flex; align-items: center; gap: 7px; }
#bhCorelToolbarList .bh-corel-destination { color: #aebed0; font-size: 12px; overflow-wrap: anywhere; }
#bhCorelToolbarList .bh-corel-open { justify-self: start; }
#bhCorelToolbarStatus { min-height: 1.25em; color: #ffd18f; margin: 8px 0; }
#bhCorelToolbarDialog footer { display: flex; flex-wrap: wrap; justify-content: flex-end; gap: 8px; }
#bhCorelToolbarHeader { display: inline-flex; align-items: center; justify-content: center; }
#bhCorelToolbarHeader svg { width: 24px; height: 24px; pointer-events: none; }
`;

const bhCorelToolbarState = { availabilityAsked: false, busy: false, rows: [] };

function bhCorelToolbarT(key) {
  const texts = BH_COREL_TOOLBAR_TEXTS[key] ?? BH_COREL_TOOLBAR_TEXTS.helper_failed;
  return typeof bhLanguage !== 'undefined' && bhLanguage === 'en' ? texts[0] : texts[1];
}

function bhCorelToolbarElement(tag, attributes = {}, text) {
  const element = document.createElement(tag);
  for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
  if (text !== undefined) element.textContent = text;
  return element;
}

function bhCorelToolbarIcon() {
  const ns = 'http://www.w3.org/2000/svg';
  const svg = document.createElementNS(ns, 'svg');
  for (const [key, value] of Object.entries({
    viewBox: '0 0 24 24',
    fill: 'none',
    stroke: '#ffb363',
    'stroke-width': '1.8',
    'stroke-linecap': 'round',
    'aria-hidden': 'true',
  }))
    svg.setAttribute(key, value);
  const rect = document.createElementNS(ns, 'rect');
  for (const [key, value] of Object.entries({ x: '3', y: '3', width: '18', height: '18', rx: '4' })) rect.setAttribute(key, value);
  const letter = document.createElementNS(ns, 'path');
  letter.setAttribute('d', 'M12.5 9.2a3.2 3.2 0 1 0 0 5.6');
  const plus = document.createElementNS(ns, 'path');
  plus.setAttribute('d', 'M16.5 10v4M14.5 12h4');
  svg.append(rect, letter, plus);
  return svg;
}

// Texts of the panel are set by key and the keys kept on the element, so a language switch
// repaints everything already shown (rows, status and edition included).
function bhCorelToolbarSetText(element, ...keys) {
  keys = keys.map((key) => (key in BH_COREL_TOOLBAR_TEXTS ? key : 'helper_failed'));
  element.dataset.corelKeys = keys.join(' ');
  element.textContent = keys.map(bhCorelToolbarT).join(' · ');
}

function bhCorelToolbarRepaint() {
  bhPaintCorelToolbarHeader();
  const dialog = document.getElementById('bhCorelToolbarDialog');
  for (const element of dialog?.querySelectorAll('[data-corel-keys]') ?? []) {
    const keys = element.dataset.corelKeys;
    element.textContent = keys ? keys.split(' ').map(bhCorelToolbarT).join(' · ') : '';
  }
}

function bhCorelToolbarStatus(key) {
  const status = document.getElementById('bhCorelToolbarStatus');
  if (status) bhCorelToolbarSetText(status, ...(key ? [key] : []));
}

function bhCorelToolbarSelected() {
  return bhCorelToolbarState.rows.filter((row) => row.checkbox.checked && row.available);
}

// The busy rule: one operation at a time, and Install only for 1 to 7 selected rows.
function bhCorelToolbarSyncControls() {
  const { busy, rows } = bhCorelToolbarState;
  for (const row of rows) {
    row.checkbox.disabled = busy || !row.available;
    if (row.openButton) row.openButton.disabled = busy;
  }
  const selected = bhCorelToolbarSelected().length;
  const tooMany = selected > BH_COREL_TOOLBAR_MAX_TARGETS;
  document.getElementById('bhCorelToolbarRefresh').disabled = busy;
  document.getElementById('bhCorelToolbarClose').disabled = busy;
  document.getElementById('bhCorelToolbarInstall').disabled = busy || selected === 0 || tooMany;
  if (busy) return;
  const showsWarning = document.getElementById('bhCorelToolbarStatus').dataset.corelKeys === 'invalid_selection';
  if (tooMany) bhCorelToolbarStatus('invalid_selection');
  else if (showsWarning) bhCorelToolbarStatus('');
}

async function bhCorelToolbarOperation(work) {
  bhCorelToolbarState.busy = true;
  bhCorelToolbarSyncControls();
  try {
    await work();
  } finally {
    bhCorelToolbarState.busy = false;
    bhCorelToolbarSyncControls();
    // A control disabled while busy dropped the focus; it returns to Close.
    const dialog = document.getElementById('bhCorelToolbarDialog');
    if (dialog?.open && !dialog.contains(document.activeElement)) document.getElementById('bhCorelToolbarClose').focus();
  }
}

function bhCorelToolbarErrorKey(error) {
  return String(error?.message ?? error);
}

function bhCorelToolbarAddOpenButton(row) {
  if (row.openButton) return;
  const button = bhCorelToolbarElement('button', { type: 'button', class: 'ghost bh-corel-open' });
  bhCorelToolbarSetText(button, 'open');
  button.addEventListener('click', () =>
    bhCorelToolbarOperation(async () => {
      try {
        await bhInvokeNative('corel_toolbar_open', { id: row.target.id });
        bhCorelToolbarStatus('opened');
      } catch (error) {
        const key = bhCorelToolbarErrorKey(error);
        bhCorelToolbarStatus(key in BH_COREL_TOOLBAR_TEXTS ? key : 'open_failed');
      }
    }),
  );
  row.element.append(button);
  row.openButton = button;
}

function bhCorelToolbarRow(target) {
  const element = bhCorelToolbarElement('div', { class: 'bh-corel-row', 'data-id': target.id });
  const label = bhCorelToolbarElement('label');
  const checkbox = bhCorelToolbarElement('input', { type: 'checkbox' });
  label.append(checkbox, bhCorelToolbarElement('b', {}, `${target.label} · ${target.arch}`));
  const line = [target.state, target.verified ? 'verified' : 'experimental'];
  if (target.running) line.push('running');
  if (!target.safe) line.push('unsafe');
  const lineElement = bhCorelToolbarElement('div', { class: 'bh-corel-line' });
  bhCorelToolbarSetText(lineElement, ...line);
  element.append(label, bhCorelToolbarElement('small', { class: 'bh-corel-destination' }, target.destination), lineElement);
  const row = { target, element, checkbox, line: lineElement, available: target.safe && !target.running, openButton: null };
  checkbox.addEventListener('change', bhCorelToolbarSyncControls);
  if (target.state === 'current') bhCorelToolbarAddOpenButton(row);
  return row;
}

function bhCorelToolbarScan() {
  return bhCorelToolbarOperation(async () => {
    const list = document.getElementById('bhCorelToolbarList');
    list.replaceChildren();
    bhCorelToolbarState.rows = [];
    const edition = document.getElementById('bhCorelToolbarEdition');
    bhCorelToolbarSetText(edition);
    bhCorelToolbarStatus('loading');
    try {
      const answer = await bhInvokeNative('corel_toolbar_scan', {});
      bhCorelToolbarSetText(edition, answer.packaged ? 'packaged' : 'exe');
      bhCorelToolbarState.rows = answer.targets.map(bhCorelToolbarRow);
      list.append(...bhCorelToolbarState.rows.map((row) => row.element));
      bhCorelToolbarStatus(answer.targets.length ? '' : 'none');
    } catch {
      bhCorelToolbarStatus('scan_failed');
    }
  });
}

function bhCorelToolbarInstall() {
  const selected = bhCorelToolbarSelected();
  if (selected.length === 0 || selected.length > BH_COREL_TOOLBAR_MAX_TARGETS) return undefined;
  return bhCorelToolbarOperation(async () => {
    bhCorelToolbarStatus('installing');
    try {
      const answer = await bhInvokeNative('corel_toolbar_install', { ids: selected.map((row) => row.target.id) });
      for (const { id, state } of answer) {
        const row = bhCorelToolbarState.rows.find((candidate) => candidate.target.id === id);
        if (!row) continue;
        row.checkbox.checked = false;
        bhCorelToolbarSetText(row.line, row.target.legacy && state === 'installed' ? 'gms_installed' : state);
        if (state === 'installed' || state === 'installed_backup') bhCorelToolbarAddOpenButton(row);
      }
      bhCorelToolbarStatus('');
    } catch (error) {
      bhCorelToolbarStatus(bhCorelToolbarErrorKey(error));
    }
  });
}

function bhCorelToolbarBuildDialog() {
  const dialog = bhCorelToolbarElement('dialog', { id: 'bhCorelToolbarDialog', 'aria-labelledby': 'bhCorelToolbarTitle' });
  const panel = bhCorelToolbarElement('div', { class: 'bh-corel-panel' });
  const status = bhCorelToolbarElement('div', { id: 'bhCorelToolbarStatus', role: 'status', 'aria-live': 'polite' });
  const footer = bhCorelToolbarElement('footer');
  const refresh = bhCorelToolbarElement('button', { type: 'button', id: 'bhCorelToolbarRefresh', class: 'ghost' });
  const install = bhCorelToolbarElement('button', { type: 'button', id: 'bhCorelToolbarInstall', class: 'primary' });
  const close = bhCorelToolbarElement('button', { type: 'button', id: 'bhCorelToolbarClose', class: 'ghost', autofocus: '' });
  refresh.addEventListener('click', bhCorelToolbarScan);
  install.addEventListener('click', bhCorelToolbarInstall);
  close.addEventListener('click', () => dialog.close());
  // Escape does not close a busy panel.
  dialog.addEventListener('cancel', (event) => bhCorelToolbarState.busy && event.preventDefault());
  footer.append(refresh, install, close);
  panel.append(
    bhCorelToolbarElement('h2', { id: 'bhCorelToolbarTitle' }),
    bhCorelToolbarElement('p', { id: 'bhCorelToolbarIntro' }),
    bhCorelToolbarElement('p', { id: 'bhCorelToolbarEdition' }),
    bhCorelToolbarElement('p', { id: 'bhCorelToolbarHelp' }),
    bhCorelToolbarElement('div', { id: 'bhCorelToolbarList' }),
    status,
    footer,
  );
  dialog.append(panel);
  document.body.append(dialog);
  return dialog;
}

function bhOpenCorelToolbar() {
  const dialog = document.getElementById('bhCorelToolbarDialog') ?? bhCorelToolbarBuildDialog();
  if (dialog.open) return;
  for (const [id, key] of [
    ['bhCorelToolbarTitle', 'title'],
    ['bhCorelToolbarIntro', 'intro'],
    ['bhCorelToolbarHelp', 'help'],
    ['bhCorelToolbarRefresh', 'refresh'],
    ['bhCorelToolbarInstall', 'install'],
    ['bhCorelToolbarClose', 'close'],
  ])
    bhCorelToolbarSetText(document.getElementById(id), key);
  dialog.showModal();
  document.getElementById('bhCorelToolbarClose').focus();
  bhCorelToolbarScan();
}

function bhPaintCorelToolbarHeader() {
  const button = document.getElementById('bhCorelToolbarHeader');
  if (!button) return;
  button.title = bhCorelToolbarT('title');
  button.setAttribute('aria-label', bhCorelToolbarT('title'));
}

function bhAddCorelToolbarEntryPoints() {
  window.bhCorelToolbarEnabled = true;
  if (!document.getElementById('bhCorelToolbarStyle')) {
    const style = bhCorelToolbarElement('style', { id: 'bhCorelToolbarStyle' });
    style.textContent = BH_COREL_TOOLBAR_STYLE;
    document.head.append(style);
  }
  if (!document.getElementById('bhCorelToolbarHeader')) {
    const button = bhCorelToolbarElement('button', { type: 'button', id: 'bhCorelToolbarHeader', class: 'ghost icon-btn' });
    button.append(bhCorelToolbarIcon());
    button.addEventListener('click', bhOpenCorelToolbar);
    // First among the header's link buttons, which stand before the help button.
    const links = document.querySelector('.bh-header-links');
    if (links) links.prepend(button);
    else document.getElementById('bhHelpBtn')?.before(button);
  }
  bhPaintCorelToolbarHeader();
  document.getElementById('uiLanguage')?.addEventListener('change', bhCorelToolbarRepaint);
}

// Start step: asks once whether the installer exists in this build; a failure or anything but
// true leaves both entry points out.
function bhInstallCorelToolbarPanel() {
  if (bhCorelToolbarState.availabilityAsked) return;
  bhCorelToolbarState.availabilityAsked = true;
  bhInvokeNative('corel_toolbar_available', {})
    .then((available) => available === true && bhAddCorelToolbarEntryPoints())
    .catch(() => undefined);
}

window.bhOpenCorelToolbar = bhOpenCorelToolbar;
window.bhCorelToolbarT = bhCorelToolbarT;
