// Languages of the boxes page (`BrennholtCompositeI18n`): Ukrainian is the source; English comes
// from a table of Ukrainian texts and templates, whose values ({0}, {1}, …) are the numbers of the
// text in order. The page's text nodes and labelling attributes are remembered in Ukrainian and
// translated again on every language change.
(function installCompositeI18n(global) {
  'use strict';

  // The English of a counted text: its singular and plural form, chosen by the English plural
  // rule for the text's value `{value}` (the Ukrainian keeps one form for such abbreviations).
  const counted = (one, other, value = 0) => ({ one, other, value });
  const ENGLISH_PLURAL = new Intl.PluralRules('en');
  const form = (entry, values) => (typeof entry === 'string' ? entry : ENGLISH_PLURAL.select(Number(values[entry.value])) === 'one' ? entry.one : entry.other);

  const EN = {
    'Короба': 'Boxes',
    'Композитні короби': 'Composite Boxes',
    'Короби': 'Boxes',
    'Лице': 'Face',
    'Загини та кути': 'Folds and corners',
    'Рама та отвори': 'Frame and holes',
    'Результат': 'Result',
    'Вивід та інтеграція': 'Output and integration',
    'Налаштування порізки труби': 'Tube cutting settings',
    'Назва': 'Name',
    'Кількість': 'Quantity',
    'Ширина лиця': 'Face width',
    'Висота лиця': 'Face height',
    'Борт': 'Flange',
    'Товщина матеріалу': 'Material thickness',
    'Загинів': 'Folds',
    'Полиця': 'Lip',
    'Тип другого загину': 'Second fold type',
    'Фасадна касета': 'Facade cassette',
    'Короб на рамі': 'Box on a frame',
    'Борти з полицею': 'Sides with a lip',
    'Усі': 'All',
    'Верх і низ': 'Top and bottom',
    'Ліво і право': 'Left and right',
    'Вручну': 'Manual',
    'Кінці полиці': 'Lip ends',
    'Прямі': 'Straight',
    'Підріз 45°': '45° bevel',
    'Кутове з’єднання': 'Corner joint',
    'V-підріз 45°': 'V-groove 45°',
    'Шип–паз': 'Puzzle lock',
    'Метелик': 'Butterfly',
    'Пар замків': 'Lock pairs',
    'Авто': 'Auto',
    'Діаметр фрези': 'Router diameter',
    'Зазор': 'Clearance',
    'Зміщення V-CUT метелика': 'Butterfly V-CUT offset',
    'Розташування кутів': 'Corner layout',
    'З рамою': 'With frame',
    'Ширина труби': 'Tube width',
    'Висота труби': 'Tube height',
    'Втоплення': 'Recess',
    'Отвори першого загину': 'First-fold holes',
    'Отвори другого загину': 'Second-fold holes',
    'Діаметр отвору': 'Hole diameter',
    'Крок по горизонталі': 'Horizontal pitch',
    'Крок по вертикалі': 'Vertical pitch',
    'Відступ від краю': 'Edge distance',
    'Довжина хлиста': 'Stock length',
    'Пропил': 'Kerf',
    'Торцювання': 'End trim',
    'Мінімальний залишок': 'Minimum remnant',
    'Залишки на складі': 'Remnants on hand',
    'Одиниці довжини': 'Length units',
    'Одиниці товщини матеріалу': 'Material thickness units',
    'Додати у виробничий вивід і нестінг': 'Add to production output and nesting',
    'Додати позначені до розкладки': 'Add selected to nesting',
    'Вивід у Corel': 'Output to Corel',
    'У новий Corel': 'To new Corel',
    'Зберегти виробничий SVG': 'Save production SVG',
    'Експорт DXF…': 'Export DXF…',
    'Скинути': 'Reset',
    'Додаткова інформація': 'Additional information',
    'Каркас / труба': 'Frame / tube',
    'Короб': 'Box',
    'Сітка': 'Grid',
    'Розміри': 'Dimensions',
    'За композитом': 'Follow the composite',
    'Без назви': 'Untitled',
    'Має залишитися хоча б один короб.': 'At least one box must remain.',
    'Помилка Brennholt': 'Brennholt error',
    'Brennholt не відповів на запит.': 'Brennholt did not answer the request.',
    'Відкрийте модуль у Desktop Brennholt.': 'Open the module in Desktop Brennholt.',
    'Перевірте виділений розмір.': 'Check the highlighted size.',
    'Немає коректних коробів для передачі.': 'There are no valid boxes to send.',
    'Розкладку не сформовано': 'Nesting not prepared',
    'Перевірте габарити, отвори або параметри шип–паза.': 'Check the sizes, holes or puzzle-lock settings.',
    'Короби додано до розкладки': 'Boxes added to nesting',
    'Передачу до розкладки не виконано': 'Transfer to nesting failed',
    'Позначте коректні короби для виводу. Перевірте геометрію всіх позначених коробів.': 'Select valid boxes for output. Check the geometry of every selected box.',
    'Позначте галочкою хоча б один короб.': 'Tick at least one box.',
    'У позначених коробах немає коректних рам із трубою.': 'The selected boxes have no valid tube frames.',
    'Для позначених коробів немає деталей труби.': 'The selected boxes have no tube pieces.',
    'Налаштування змінилися — повторіть дію.': 'Settings changed; repeat the operation.',
    'Немає труб для розкладки': 'No tubes to lay out',
    'Полиці перекриваються після складання. Зменште їхню ширину.': 'The lips overlap after folding. Reduce their width.',
    'Виберіть щонайменше один борт.': 'Select at least one side.',
    'На вибраному борті немає вільного прямого відрізка для полиці.': 'The selected side has no free straight run for a lip.',
    'Для кількох профілів задайте залишки як 20x20: 2400, 1800; 20x30: 1500.': 'For several profiles enter remnants as 20x20: 2400, 1800; 20x30: 1500.',
    'Введіть коректний розмір. Залишки розділяйте комами, дробову частину — крапкою.': 'Enter a valid size. Separate remnants with commas and decimals with a point.',
    'Введіть коректний розмір у вибраних одиницях.': 'Enter a valid size in the selected units.',
    'Для 3D потрібен матеріал від 1 мм і борт глибший за товщину матеріалу.': '3D needs material of at least 1 mm and a flange deeper than the material.',
    '3D поки підтримує ручні прямокутні короби.': '3D supports manual rectangular boxes only for now.',
    '3D недоступний на цьому пристрої. Креслення доступне на вкладці «Короб».': '3D is not available on this device. The drawing is on the Box tab.',
    '3D недоступний для поточних параметрів. Перевірте розміри, з’єднання та отвори короба.': '3D is not available for the current settings. Check the box sizes, joints and holes.',
    'Оновлення 3D…': 'Updating 3D…',
    'SVG / DXF / A4: in. Технічні формули: мм.': 'SVG / DXF / A4: in. Technical formulas: mm.',
    'Короби без труби не входять у розкрій.': 'Boxes without tube are not in the cutting list.',
    'Рама не вміщується у заданий розмір лиця': 'The frame does not fit the face size',
    'Некоректний розкрій: зменште товщину матеріалу або висоту труби.': 'Invalid cutting list: reduce the material thickness or the tube height.',
    'Браузер заблокував вікно друку. Дозвольте спливаючі вікна для цієї сторінки.': 'The browser blocked the print window. Allow pop-ups for this page.',
    'Кутовий отвір не вміщується із запасом {0} мм від краю отвору до краю клапана та згину або виходить за межі труби. Збільшіть борт або змініть діаметр, трубу чи втоплення.':
      'The corner hole does not fit with {0} mm from the hole edge to the tab edge and the bend, or leaves the tube. Increase the flange or change the diameter, tube or recess.',
    'Верх': 'Top',
    'Право': 'Right',
    'Низ': 'Bottom',
    'Ліво': 'Left',
    'Видалити': 'Remove',
    'Додати короб': 'Add box',
    'Вписати': 'Fit',
    'Зменшити': 'Zoom out',
    'Збільшити': 'Zoom in',
    'Рама': 'Frame',
    'Отвори': 'Holes',
    'Перемички:': 'Braces:',
    'Короб готовий до виводу.': 'The box is ready for output.',
    'Короб некоректний і не піде у вивід.': 'The box is invalid and will not be output.',
    'Друк на А{0} / PDF · {1}': 'Print A{0} / PDF · {1}',
    'Парні отвори метелика обов’язкові для двох загинів.': 'Paired butterfly holes are required with two folds.',
    'Список коробів сторінки. Галочка додає короб до виробничого виводу й нестінгу; + додає копію поточних налаштувань.': 'The boxes of the page. The tick adds a box to production output and nesting; + adds a copy of the current settings.',
    'Розмір лиця, глибина борта, товщина композиту та кількість однакових коробів.': 'Face size, flange depth, composite thickness and the number of identical boxes.',
    'Один або два загини, тип і ширина полиці, кутове з’єднання та орієнтація кутів.': 'One or two folds, lip type and width, corner joint and corner orientation.',
    'Труба рами, втоплення та монтажні отвори першого й другого загину.': 'Frame tube, recess and the mounting holes of the first and second fold.',
    'Розмір заготовки, довжини порізки CUT та загинів V-CUT, кількість отворів.': 'Blank size, CUT and V-CUT lengths, hole count.',
    'Передача позначених коробів у розкладку, CorelDRAW, SVG, DXF та друк A4.': 'Sending the selected boxes to nesting, CorelDRAW, SVG, DXF and A4 printing.',
    'Довжина хлиста, пропил, торцювання, мінімальний залишок і залишки на складі.': 'Stock length, kerf, end trim, minimum remnant and remnants on hand.',
    'Короб 1': 'Box 1',
    'борт {0} мм': 'flange {0} mm',
    '{0} шт.': '{0} pcs',
    'Короб {0}': 'Box {0}',
    'Друк на А{0} / PDF · {1}': 'Print A{0} / PDF · {1}',
    'Файл {0} збережено.': 'File {0} saved.',
    'Заготовка CUT: {0} × {1} мм · Отворів: {2}': 'CUT blank: {0} × {1} mm · Holes: {2}',
    'Порізка CUT: {0} м · Загини V-CUT: {1} м': 'CUT length: {0} m · V-CUT bends: {1} m',
    'Порізка CUT: {0} ft · Загини V-CUT: {1} ft': 'CUT length: {0} ft · V-CUT bends: {1} ft',
    'Розкрій: {0} × {1} мм · {2} × {3} мм · разом {4} мм': 'Cutting: {0} × {1} mm · {2} × {3} mm · total {4} mm',
    'Полиці перекриваються': 'Lips overlap',
    'Підріз {0}° не вміщується на клапані. Зменште полицю (зараз {1} мм) або збільшіть глибину борта.': 'The {0}° notch does not fit on the tab. Reduce the lip (now {1} mm) or deepen the flange.',
    'Для підрізу {0}° довжина полиці має перевищувати {1} мм. Зменште її ширину або виберіть прямі кінці.': 'For {0}° ends the lip must be longer than {1} mm. Reduce its width or choose straight ends.',
    'Отвори першого загину не вміщаються в борт {0} мм при осі {1} мм.': 'First-fold holes do not fit a {0} mm flange at a {1} mm axis.',
    'Отвори другого загину не вміщаються в полицю {0} мм при осі {1} мм.': 'Second-fold holes do not fit a {0} mm lip at a {1} mm axis.',
    'Зазор {0} мм зменшує Rmin шипа до {1} мм. Допустимий мінімум — {2} мм.': 'A {0} mm clearance reduces the tenon Rmin to {1} mm. The allowed minimum is {2} mm.',
    'Фреза Ø{0} мм потребує внутрішнього радіуса паза не менше {1} мм. Поточний паз дає лише {2} мм.': 'A Ø{0} mm router needs a slot inside radius of at least {1} mm. The current slot gives only {2} mm.',
    'Для шип–паза потрібен борт щонайменше {0} мм.': 'A puzzle lock needs a flange of at least {0} mm.',
    'Виробничий пакет: {0} арк. A{1}.': counted('Production pack: {0} A{1} sheet.', 'Production pack: {0} A{1} sheets.'),
    'Не вдалося відкрити друк A{0}: {1}': 'Could not open A{0} printing: {1}',
    'Профіль {0} × {1} мм': 'Profile {0} × {1} mm',
    'Нових хлистів: {0} · використано залишків: {1} · відрізків: {2} · разом {3} мм': 'New bars: {0} · remnants used: {1} · pieces: {2} · total {3} mm',
    'Хлист {0}': 'Bar {0}',
    'Залишок {0}': 'Remnant {0}',
    'Передачу в Corel поставлено в чергу · {0}': 'Corel transfer queued · {0}',
    'Передачу в Corel поставлено в чергу · очікування імпорту': 'Corel transfer queued · waiting for import',
    ...Object.fromEntries(['сторінку', 'сторінки', 'сторінок'].map((word) => [`Підготовлено {0} ${word} A{1} до друку.`, counted('Prepared {0} A{1} page for printing.', 'Prepared {0} A{1} pages for printing.')])),
    'Некоректна кількість сторінок A4.': 'Invalid number of A4 pages.',
    'Сторінка A4 містить некоректний SVG.': 'An A4 page holds invalid SVG.',
    'передача {0} елементів…': counted('sending {0} item…', 'sending {0} items…'),
    '{0} елементів': counted('{0} item', '{0} items'),
    'К{0}': 'K{0}',
    'авто': 'auto',
    // Notes of the second fold.
    'Короб на рамі: полиця {0} мм продовжена на кутові клапани. V-підріз {1}° має глибину {2} мм і розкриття {3} мм; вершина лежить на другому V-CUT.':
      'Box on a frame: the {0} mm lip continues onto the corner tabs. The {1}° V-notch is {2} mm deep and {3} mm wide; its apex lies on the second V-CUT.',
    'Фасадна касета: полиця {0} мм обмежена бортом. Бірюзовий пунктир — другий V-CUT. Відступ отворів на цих бортах рахується від другого згину.':
      'Facade cassette: the {0} mm lip is bounded by the flange. The cyan dashes are the second V-CUT. Hole distances on these flanges are measured from the second fold.',
    // Notes of the corner joints.
    '{0} пара із зазором {1} мм не вміщується в борт {2} мм із технологічним запасом. Геометричний мінімум для повнорозмірного замка — близько {3} мм.':
      '{0} pair with a {1} mm clearance does not fit a {2} mm flange with the technological margin. The geometric minimum for a full-size lock is about {3} mm.',
    '{0} пари із зазором {1} мм не вміщується в борт {2} мм із технологічним запасом. Геометричний мінімум для повнорозмірного замка — близько {3} мм.':
      '{0} pairs with a {1} mm clearance do not fit a {2} mm flange with the technological margin. The geometric minimum for a full-size lock is about {3} mm.',
    'Метелик: клапан {0} мм = борт {1} − (ширина труби {2} + втоплення {3}).': 'Butterfly: ear {0} mm = flange {1} − (tube width {2} + recess {3}).',
    'Метелик: клапан {0} мм = борт {1} − товщина матеріалу {2}.': 'Butterfly: ear {0} mm = flange {1} − material thickness {2}.',
    'Метелик: клапан {0} мм = борт {1} − втоплення {2}.': 'Butterfly: ear {0} mm = flange {1} − recess {2}.',
    'Стик розташовано на вибраному борту.': 'The seam lies on the chosen flange.',
    'Переходи CUT перпендикулярні до діагональних V-CUT; за рівності борт = {0} × глибина підрізу переходи сходяться в точку.':
      'The CUT shoulders stand perpendicular to the diagonal V-CUTs; when the flange equals {0} × the notch depth, the shoulders meet in one point.',
    'Парні отвори розміщено за {0} мм від початкових діагоналей (до зміщення V-CUT), дзеркально від центрального згину; щонайменше {1} мм до центрального V-CUT і {2} мм до CUT.':
      'The paired holes lie {0} mm from the original diagonals (before the V-CUT offset), mirrored about the centre fold; at least {1} mm from the centre V-CUT and {2} mm from the CUT.',
    '{0} пара отворів на кожному куті ({1} на розгортці).': '{0} pair of holes at each corner ({1} on the flat pattern).',
    '{0} пари отворів на кожному куті ({1} на розгортці).': '{0} pairs of holes at each corner ({1} on the flat pattern).',
    'Пороги клапана: {0}/{1}/{2}/{3} мм → {4}/{5}/{6}/{7} пари.': 'Ear thresholds: {0}/{1}/{2}/{3} mm → {4}/{5}/{6}/{7} pairs.',
    'Діагональні V-CUT зміщено назовні на {0} мм по нормалі.': 'The diagonal V-CUTs are offset outward by {0} mm along the normal.',
    'Посадку згину перевірте на пробному куті.': 'Check the fit of the fold on a trial corner.',
    'Метелик: клапан {0} мм. Потрібна глибина від {1} мм, Ø отворів <{2} мм та достатній інтервал між ними. Зменште ширину труби/втоплення або збільшіть борт.':
      'Butterfly: ear {0} mm. It needs a depth of at least {1} mm, holes under Ø{2} mm and enough spacing between them. Reduce the tube width/recess or deepen the flange.',
    // The hole summary and warnings.
    'Перший загин: ½ ширини труби {0} + втоплення {1} = {2} мм.': 'First fold: ½ tube width {0} + recess {1} = {2} mm.',
    'Другий загин: ½ висоти труби {0} + втоплення {1} = {2} мм.': 'Second fold: ½ tube height {0} + recess {1} = {2} mm.',
    'Перший загин: ручна вісь {0} мм.': 'First fold: manual axis {0} mm.',
    'Другий загин: ручна вісь {0} мм.': 'Second fold: manual axis {0} mm.',
    'Перший загин: Без рами: ½ умовної труби {0} мм = {1} мм.': 'First fold: no frame: ½ of a nominal {0} mm tube = {1} mm.',
    'Другий загин: Без рами: ½ умовної труби {0} мм = {1} мм.': 'Second fold: no frame: ½ of a nominal {0} mm tube = {1} mm.',
    'Активні отвори: Отвори вимкнено.': 'Active holes: holes are off.',
    'Натисніть сірі отвори на кресленні або перемикач вище, щоб увімкнути.': 'Click the grey holes in the drawing or the switch above to turn them on.',
    'На кожному малому клапані — окремий отвір.': 'Each small tab gets a hole of its own.',
    'Бажаний крок: {0} / {1} мм.': 'Wished pitch: {0} / {1} mm.',
    'На малому клапані другого загину не вміщується отвір Ø{0} мм із технологічним запасом. Зменште полицю/діаметр або збільшіть борт.':
      'A Ø{0} mm hole does not fit on a small second-fold tab with the technological margin. Reduce the lip/diameter or deepen the flange.',
    'Немає місця для отворів із запасом {0} мм від краю отвору до стику рами. Збільшіть розмір короба або змініть параметри отворів/рами.':
      'There is no room for holes {0} mm from the hole edge to a frame joint. Enlarge the box or change the hole/frame settings.',
    // The frame card and the cutting summary.
    'Зовнішній габарит рами: {0} × {1} мм (лице − {2} × {3} мм)': 'Outer frame size: {0} × {1} mm (face − {2} × {3} mm)',
    'Розкрій: {0} × {1} мм': 'Cutting: {0} × {1} mm',
    'разом {0} мм': 'total {0} mm',
    'перемичка {0}': 'brace {0}',
    'некоректних коробів: {0}': 'invalid boxes: {0}',
    'не помістилось відрізків: {0}': 'pieces that did not fit: {0}',
    'Нативний модуль порізки доступний у програмі Brennholt.': 'The native cutting module is available in the Brennholt program.',
    // The A4 production pages and their print window.
    'BRENNHOLT · ВИРОБНИЧА СХЕМА КАРКАСУ': 'BRENNHOLT · FRAME PRODUCTION SCHEME',
    'рама {0} × {1} мм': 'frame {0} × {1} mm',
    'профіль {0} × {1} мм': 'profile {0} × {1} mm',
    'спільний розкрій: {0} поз.': counted('common cutting list: {0} item', 'common cutting list: {0} items'),
    'СПІЛЬНИЙ РОЗКРІЙ ПОЗНАЧЕНИХ КОРОБІВ': 'COMMON CUTTING LIST OF THE SELECTED BOXES',
    'СПІЛЬНИЙ РОЗКРІЙ — ПРОДОВЖЕННЯ': 'COMMON CUTTING LIST — CONTINUED',
    'Позначених коробів: {0} · профілів: {1} · пропил {2} мм': 'Selected boxes: {0} · profiles: {1} · kerf {2} mm',
    'Суцільна труба доходить до кута; коротка зупиняється перед нею. Пропорції рами збережено, товщину профілю на схемі умовно збільшено.':
      'The continuous tube runs to the corner; the short one stops against it. The frame keeps its proportions; the profile is drawn thicker than to scale.',
    'залишиться {0} мм': '{0} mm left',
    'ЗБЕРЕГТИ': 'KEEP',
    'мм · ↔/↕ = суцільна труба в куті · контур профілю {0} мм': 'mm · ↔/↕ = continuous tube at the corner · profile outline 0.8 mm',
    'in · ↔/↕ = суцільна труба в куті · контур профілю {0} in': 'in · ↔/↕ = continuous tube at the corner · profile outline 0.0315 in',
    'Аркуш {0}/{1}': 'Sheet {0}/{1}',
    'К{0} без труби': 'K{0} without tube',
    'К{0} — некоректна рама': 'K{0} — invalid frame',
    'Пропущено: {0}.': 'Skipped: {0}.',
    'Brennholt — виробничий пакет рам': 'Brennholt — frame production pack',
    'Друк / Зберегти PDF': 'Print / Save PDF',
  };

  // The active hole layers in any combination, as the hole summary lists them.
  const LAYER_NAMES = [['перший загин', 'first fold'], ['другий загин', 'second fold'], ['парні отвори метелика', 'paired butterfly holes']];
  for (let mask = 1; mask < 1 << LAYER_NAMES.length; mask++) {
    const chosen = LAYER_NAMES.filter((_, i) => mask & (1 << i));
    EN[`Активні отвори: ${chosen.map(([uk]) => uk).join(' + ')}.`] = `Active holes: ${chosen.map(([, en]) => en).join(' + ')}.`;
  }

  const NUMBER = /-?\d+(?:[.,]\d+)?/g;

  // The English of one whole text or template; null without an entry. Lengths already written
  // with a Latin unit (mm, in) find the template in мм and keep their unit.
  function lookup(whole) {
    if (Object.hasOwn(EN, whole)) return EN[whole];
    const values = [];
    const template = whole.replace(NUMBER, (match) => `{${values.push(match) - 1}}`);
    if (!values.length) return null;
    const fill = (entry) => form(entry, values).replace(/\{(\d+)\}/g, (_, i) => values[Number(i)] ?? '');
    if (Object.hasOwn(EN, template)) return fill(EN[template]);
    const millimetres = template.replace(/\} (?:mm|in)\b/g, '} мм');
    if (millimetres === template || !Object.hasOwn(EN, millimetres)) return null;
    return /\} in\b/.test(template) ? fill(EN[millimetres]).replace(/(\d) mm\b/g, '$1 in') : fill(EN[millimetres]);
  }

  const unitOnly = (text) => text.replace(/мм(?=\s|$|[.,·)/])/g, 'mm');

  function translate(language, text) {
    const source = String(text ?? '');
    if (language !== 'en' || !source.trim()) return source;
    const whole = source.trim();
    const found = lookup(whole);
    if (found !== null) return source.replace(whole, found);
    // Texts joined from several messages: each sentence or " · " part on its own.
    const parts = whole.split(/(?<=\.)\s+|\s·\s/);
    if (parts.length > 1) {
      const separators = whole.match(/(?<=\.)\s+|\s·\s/g) ?? [];
      const joined = (from, to) => parts.slice(from, to).map((part, k) => part + (from + k < to - 1 ? separators[from + k] : '')).join('');
      let out = '';
      for (let i = 0; i < parts.length; ) {
        let j = parts.length;
        let found = null;
        for (; j > i; j--) if ((found = lookup(joined(i, j))) !== null) break;
        if (found === null) [found, j] = [unitOnly(parts[i]), i + 1];
        out += found + (j < parts.length ? separators[j - 1] : '');
        i = j;
      }
      return source.replace(whole, out);
    }
    return unitOnly(source);
  }

  const ORIGINALS = new WeakMap();
  const ATTRIBUTES = ['title', 'aria-label', 'placeholder'];

  // Translates every text node and labelling attribute under `root`, remembering the Ukrainian.
  function applyToDom(root, language) {
    const doc = root.ownerDocument ?? root;
    const walker = doc.createTreeWalker(root, 4);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (node.parentElement?.closest('script, style, svg, [data-no-translate]')) continue;
      if (!ORIGINALS.has(node)) ORIGINALS.set(node, node.nodeValue);
      const original = ORIGINALS.get(node);
      const translated = translate(language, original);
      if (node.nodeValue !== translated) node.nodeValue = translated;
    }
    for (const element of root.querySelectorAll('[title], [aria-label], [placeholder]')) {
      let originals = ORIGINALS.get(element);
      if (!originals) ORIGINALS.set(element, (originals = {}));
      for (const name of ATTRIBUTES) {
        if (!element.hasAttribute(name)) continue;
        if (!(name in originals)) originals[name] = element.getAttribute(name);
        element.setAttribute(name, translate(language, originals[name]));
      }
    }
  }

  // A text set by code: remembered as its Ukrainian source, shown in the language in force.
  function setText(element, ukrainian, language) {
    const node = element.ownerDocument.createTextNode('');
    ORIGINALS.set(node, ukrainian);
    node.nodeValue = translate(language, ukrainian);
    element.replaceChildren(node);
  }

  // `templates`: the Ukrainian texts with values ({0}, {1}, …) that the table knows.
  global.BrennholtCompositeI18n = Object.freeze({ translate, applyToDom, setText, size: Object.keys(EN).length, templates: Object.freeze(Object.keys(EN).filter((text) => /\{\d+\}/.test(text))) });
})(typeof window !== 'undefined' ? window : globalThis);
