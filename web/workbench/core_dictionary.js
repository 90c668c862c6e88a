// Workbench core: the core page dictionary. Puts the core's own labels, options and panel
// titles into the page language, keeps that language in local storage `brennholt_ui_lang`
// and follows the change event of `uiLanguage`. Publishes `BHt` on the window; after
// DOMContentLoaded one observer of the body translates every node added to the page.
(function installCoreDictionary() {
  'use strict';
  if (window.__bhCoreDictionaryInstalled) return;
  window.__bhCoreDictionaryInstalled = true;

  const STORAGE_KEY = 'brennholt_ui_lang';
  const LANGUAGE_LABEL = 'Мова / Language';

  // key: [Ukrainian, English]
  const TEXTS = {
    lang_label: ['Мова / Language', 'Мова / Language'],
    uk: ['Українська', 'Українська'],
    svg_drop: ['Перетягніть SVG сюди', 'Drop an SVG here'],
    choose_file: ['Вибрати файл', 'Choose file'],
    load_note: ['SVG читається локально й нікуди не надсилається.', 'The SVG is read locally and sent nowhere.'],
    geometry_adv: ['Розширені налаштування геометрії', 'Advanced geometry'],
    curve_tol: ['Точність кривих, мм', 'Curve tolerance, mm'],
    normal: ['Звичайна точність', 'Normal precision'],
    precise: ['Висока точність', 'High precision'],
    fast: ['Швидка обробка', 'Fast processing'],
    container: ['2. КОНТЕЙНЕР', '2. CONTAINER'],
    width: ['Ширина, мм', 'Width, mm'],
    height: ['Висота, мм', 'Height, mm'],
    margin: ['Край, мм', 'Edge margin, mm'],
    gap: ['Між деталями, мм', 'Part gap, mm'],
    container_type: ['ТИП КОНТЕЙНЕРА', 'CONTAINER TYPE'],
    sheet: ['ПРЯМОКУТНИЙ ЛИСТ · W × H', 'RECTANGULAR SHEET · W × H'],
    strip: ['СМУГА · фіксована висота', 'STRIP · fixed height'],
    irregular: ['НЕРЕГУЛЯРНИЙ КОНТЕЙНЕР · SVG залишок', 'IRREGULAR MASK · SVG remnant'],
    container_adv: ['Розширені налаштування контейнера', 'Advanced container settings'],
    container_svg: ['SVG контейнера', 'Container SVG'],
    raster: ['Растр контейнера, мм/px', 'Container raster, mm/px'],
    raster_2: ['2 мм/px', '2 mm/px'],
    raster_1: ['1 мм/px', '1 mm/px'],
    raster_05: ['0.5 мм/px', '0.5 mm/px'],
    edge_container: ['Край контейнера, мм', 'Container edge, mm'],
    rules: ['3. ГЛОБАЛЬНІ ПРАВИЛА РОЗКЛАДКИ', '3. GLOBAL NESTING RULES'],
    orientation: ['ОРІЄНТАЦІЯ ДЕТАЛЕЙ', 'PART ORIENTATION'],
    rot_search: ['ПОШУК ПОВОРОТІВ', 'ROTATION SEARCH'],
    free_ind: ['ВІЛЬНО · незалежно', 'FREE · independent'],
    common: ['СПІЛЬНА ВІСЬ · AUTO', 'COMMON AXIS · AUTO'],
    keep: ['ЗБЕРЕГТИ ВІСЬ ДЖЕРЕЛА', 'KEEP SOURCE AXIS'],
    fixed: ['ФІКСОВАНА ВІСЬ', 'FIXED AXIS'],
    fixed_angle: ['Кут фіксованої осі', 'Fixed axis angle'],
    equivalent: ['180° еквівалентно', '180° equivalent'],
    nest_inside: ['ВКЛАДАТИ ДЕТАЛІ ВСЕРЕДИНУ ІНШИХ', 'NEST PARTS INSIDE OTHER PARTS'],
    rules_note: ['Правила діють для всіх джерел.', 'The rules apply to every source.'],
    solver: ['4. АЛГОРИТМ', '4. SOLVER'],
    algorithm: ['АЛГОРИТМ', 'ALGORITHM'],
    solver_max: ['Максимальне стиснення', 'Maximum compression'],
    solver_fast: ['Швидка оцінка', 'Fast estimate'],
    solver_pattern: ['Повторюваний патерн', 'Repeating pattern'],
    solver_rectangles: ['Прямокутні деталі', 'Rectangular parts'],
    run_label: ['ЗАПУСТИТИ', 'RUN'],
    not_available: ['НЕДОСТУПНО', 'NOT AVAILABLE YET'],
    extended_pattern_search: ['Розширений пошук 16→32', 'Extended search 16→32'],
    learned_pattern_cache: ['Використовувати кеш навченого патерну', 'Use learned pattern cache'],
    compact_search_time: ['Час пошуку', 'Search time'],
    compact_estimate_time: ['Час оцінки', 'Estimate time'],
    compact_search_depth: ['Глибина пошуку', 'Search depth'],
    compact_fast: ['Швидко', 'Fast'],
    compact_normal: ['Нормально', 'Normal'],
    compact_deep: ['Глибоко', 'Deep'],
    compact_15: ['15 с · швидко', '15 s · fast'],
    compact_30: ['30 с · нормально', '30 s · normal'],
    compact_60: ['60 с · якісніше', '60 s · better quality'],
    compact_120: ['120 с · глибоко', '120 s · deep'],
    compact_15s: ['15 с', '15 s'],
    compact_30s: ['30 с', '30 s'],
    compact_60s: ['60 с', '60 s'],
    compact_120s: ['120 с', '120 s'],
    status_load: ['Завантажте SVG, щоб почати.', 'Load an SVG to begin.'],
    input_svg: ['Вхідний SVG', 'Input SVG'],
    source_top: ['верхній рівень джерела', 'source top-level'],
    compound: ['складені контури', 'compound paths'],
    source_mm: ['розмір джерела, мм', 'source mm'],
    roots_holes: ['контури / отвори', 'roots / holes'],
    curve_length: ['довжина кривих', 'curve length'],
    net_area: ['чиста площа', 'net fill area'],
    solid_volume: ['суцільний обʼєм', 'solid volume'],
    solid_mass: ['маса', 'solid mass'],
    elapsed: ['час', 'elapsed'],
    extrusion: ['Товщина екструзії, мм', 'Extrusion thickness, mm'],
    material: ['Матеріал / густина', 'Material / density'],
    custom: ['Власна', 'Custom'],
    prefill: ['1. PRE-FILL / ЗАФІКСОВАНІ КЛАСТЕРИ', '1. PRE-FILL / LOCKED CLUSTERS'],
    not_run: ['не запущено', 'not run'],
    prefill_raster: ['Растр PRE-FILL', 'PRE-FILL raster'],
    prefill_angles: ['Точні кути PRE-FILL', 'PRE-FILL fine angles'],
    off_ortho: ['ВИМК · лише ортогональні', 'OFF · orthogonal only'],
    rebuild: ['ПЕРЕБУДУВАТИ PRE-FILL', 'REBUILD PRE-FILL'],
    tivver_live: ['Tivver · наживо', 'Tivver · live'],
    tivver_not: ['Tivver не запущено', 'Tivver not started'],
    tivver_time: ['Час Tivver, с', 'Tivver time, s'],
    parallel: ['Паралельні запуски', 'Parallel runs'],
    one_search: ['Один пошук', 'One search'],
    part_holes: ['Отвори деталей', 'Part holes'],
    locked: ['Зафіксовано', 'Locked'],
    portal: ['Портал', 'Portal'],
    portal_open: ['Відкрити портал', 'Open portal'],
    run_tivver: ['ЗАПУСТИТИ TIVVER', 'RUN TIVVER'],
    stop: ['ЗУПИНИТИ', 'STOP'],
    best: ['Найкращий', 'Best'],
    live_winner: ['Поточний лідер', 'Live winner'],
    export_order: ['Порядок обʼєктів при експорті', 'Export object order'],
    export_svg: ['ЕКСПОРТ SVG', 'Export SVG'],
    baseline: ['Базовий запуск', 'Baseline'],
    run_full: ['ЗАПУСТИТИ ПОВНИЙ', 'RUN FULL'],
    run_both: ['ЗАПУСТИТИ ОБИДВА', 'RUN BOTH'],
    run_seq: ['ЗАПУСТИТИ ПОСЛІДОВНО', 'RUN IN SEQUENCE'],
    ready: ['ГОТОВО', 'READY'],
    sheet_test: ['Тест листа', 'Sheet test'],
    run_sheet: ['ЗАПУСТИТИ ЛИСТ', 'RUN SHEET'],
    tile_lab: ['Лабораторія патерну', 'Tile pattern lab'],
    learn_run: ['НАВЧИТИ + ЗАПУСТИТИ', 'LEARN + RUN'],
    candidates: ['Кандидати патерну', 'Pattern candidates'],
    phase_grid: ['Сітка фаз', 'Phase grid'],
    adv_metrics: ['Розширені метрики', 'Advanced metrics'],
    density_window: ['Вікно щільності', 'Density window'],
    auto_part: ['Деталь автоматично', 'Auto part'],
    debug_vis: ['Налагоджувальна візуалізація', 'Debug visualisation'],
    debug_angle: ['Кут налагодження', 'Debug angle'],
    all_angles: ['усі кути', 'all angles'],
    reuse_cache: ['Повторно використати кеш', 'Reuse cache'],
    clear_cache: ['Очистити кеш', 'Clear cache'],
    irregular_lab: ['Лабораторія нерегулярного контейнера', 'Irregular container lab'],
    no_container: ['Контейнер не вибрано', 'No container selected'],
    run_ir: ['ЗАПУСТИТИ НЕРЕГУЛЯРНИЙ', 'RUN IRREGULAR'],
    hybrid: ['Гібрид', 'Hybrid'],
    run_hybrid: ['ЗАПУСТИТИ ГІБРИД', 'RUN HYBRID'],
    benchmark: ['Порівняльний тест', 'Benchmark'],
    preset: ['Набір', 'Preset'],
    repeats: ['Повтори', 'Repeats'],
    start_bench: ['ПОЧАТИ ТЕСТ', 'START BENCHMARK'],
    export_csv: ['Експорт CSV', 'Export CSV'],
    export_json: ['Експорт JSON', 'Export JSON'],
    clear_saved: ['Очистити збережене', 'Clear saved'],
    summary: ['Підсумок', 'Summary'],
    last_runs: ['Останні запуски', 'Last runs'],
    note_sheet: ['Лист: розкладка на прямокутні листи W × H.', 'Sheet: nesting on rectangular W × H sheets.'],
    note_strip: ['Смуга: фіксована висота, мінімальна довжина.', 'Strip: fixed height, minimal length.'],
    note_irregular: ['Нерегулярний: розкладка всередині SVG-залишку.', 'Irregular: nesting inside an SVG remnant.'],
    auto_routes: ['Алгоритм обирається за типом контейнера.', 'The solver follows the container type.'],
    engine_reused: ['Рушій використано повторно', 'Engine reused'],
    irregular_tivver_disabled: [
      'Максимальне стиснення недоступне для нерегулярного контейнера.',
      'Maximum compression is not available for an irregular container.',
    ],
    combo_unavailable: ['Це поєднання контейнера й алгоритму недоступне.', 'This container and solver combination is not available.'],
    never_run: ['ще не запускалось', 'not run yet'],
    tour: ['Пройти ознайомлення', 'Take a tour'],
    tab_nesting: ['Джерела / розкладка', 'Sources / nesting'],
    tab_composite: ['Короба', 'Boxes'],
    tab_neon: ['Центральна лінія', 'Centerline'],
    tab_printing: ['3D-друк LED-неон', '3D print LED neon'],
    tab_letters: ['3D-друк літери', '3D print letters'],
    tab_mounting: ['Рама й отвори', 'Frame & holes'],
  };

  // Texts of the markup that differ from the table's own texts.
  const MARKUP_ALIASES = [
    ['2. Container', 'container'],
    ['3. Global nesting rules', 'rules'],
    ['4. Solver', 'solver'],
    ['Container raster', 'raster'],
    ['ЗАПУСТИТИ · МАКСИМАЛЬНЕ СТИСНЕННЯ', 'run_label'],
    ['OFF — тільки orthogonal', 'off_ortho'],
    ['FREE GROWTH 16→32', 'extended_pattern_search'],
    ['1. SVG', '1. SVG'],
  ];

  const aliases = new Map(MARKUP_ALIASES);
  for (const [key, [uk, en]] of Object.entries(TEXTS)) {
    aliases.set(uk, key);
    aliases.set(en, key);
  }
  // Longer texts cannot be aliases: they are skipped before the lookup has to hash them.
  let longestAlias = 0;
  for (const text of aliases.keys()) longestAlias = Math.max(longestAlias, text.length);
  // A subtree whose whole text contains no alias has nothing to translate. One native pass over
  // its text spares walking every node of a large drawing (whose text nodes are mostly blanks).
  const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const ANY_ALIAS = new RegExp([...aliases.keys()].map(escape).join('|'));

  function readStoredLanguage() {
    try {
      return localStorage.getItem(STORAGE_KEY) === 'en' ? 'en' : 'uk';
    } catch {
      return 'uk';
    }
  }

  let language = readStoredLanguage();

  function BHt(key) {
    const texts = Object.hasOwn(TEXTS, key) ? TEXTS[key] : null;
    return texts ? texts[language === 'en' ? 1 : 0] : key;
  }

  function translateTextNode(node) {
    const text = node.data;
    const trimmed = text.trim();
    if (trimmed === '' || trimmed.length > longestAlias) return;
    const key = aliases.get(trimmed);
    if (key === undefined) return;
    const parent = node.parentElement;
    if (!parent || parent.localName === 'script' || parent.localName === 'style') return;
    if (parent.closest('[translate="no"]')) return;
    const translated = BHt(key);
    if (translated === trimmed) return;
    const start = text.indexOf(trimmed);
    const next = text.slice(0, start) + translated + text.slice(start + trimmed.length);
    if (next !== text) node.data = next;
  }

  // Walks text nodes only, and only below a root whose text holds an alias somewhere; the
  // ancestor checks run for matches only.
  function applyTo(root) {
    if (!root) return;
    if (root.nodeType === Node.TEXT_NODE) {
      translateTextNode(root);
      return;
    }
    if (root.nodeType !== Node.ELEMENT_NODE && root.nodeType !== Node.DOCUMENT_FRAGMENT_NODE) return;
    if (root.nodeType === Node.ELEMENT_NODE && root.closest('[translate="no"]')) return;
    if (!ANY_ALIAS.test(root.textContent)) return;
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) translateTextNode(node);
  }

  function step(action) {
    try {
      action();
    } catch (error) {
      console.warn('[Brennholt] dictionary step skipped', error);
    }
  }

  function applyToDocument() {
    step(() => document.documentElement.setAttribute('lang', language === 'en' ? 'en' : 'uk'));
    step(() => applyTo(document.body));
    step(() => {
      const label = document.getElementById('langLabel');
      if (label) label.textContent = LANGUAGE_LABEL;
    });
    step(() => {
      const options = document.getElementById('uiLanguage')?.options;
      if (options?.[0]) options[0].textContent = BHt('uk');
      if (options?.[1]) options[1].textContent = 'English';
    });
    step(() => window.__bhRefreshSheetHeadings?.());
  }

  function storeLanguage() {
    try {
      localStorage.setItem(STORAGE_KEY, language);
    } catch {
      // Without storage the language still switches; only the next start forgets it.
    }
  }

  function rerunContainerListeners() {
    document.getElementById('sheetMode')?.dispatchEvent(new Event('change', { bubbles: true }));
  }

  function onLanguageChange(event) {
    language = String(event.target?.value ?? '').toLowerCase() === 'en' ? 'en' : 'uk';
    storeLanguage();
    applyToDocument();
    step(rerunContainerListeners);
  }

  function observeAddedNodes() {
    const observer = new MutationObserver((records) => {
      for (const record of records) {
        for (const node of record.addedNodes) {
          try {
            applyTo(node);
          } catch {
            // A node that cannot be read stays as it is.
          }
        }
      }
    });
    observer.observe(document.body, { childList: true, subtree: true });
  }

  // Listening from load time, not from DOMContentLoaded: a language stored by an early
  // switch is then the one DOMContentLoaded reads back.
  document.getElementById('uiLanguage')?.addEventListener('change', onLanguageChange);

  function start() {
    language = readStoredLanguage();
    step(() => {
      const select = document.getElementById('uiLanguage');
      if (select) select.value = language;
    });
    applyToDocument();
    step(rerunContainerListeners);
    step(observeAddedNodes);
  }

  window.BHt = BHt;

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start, { once: true });
  else start();
})();
