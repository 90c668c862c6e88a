// Language layer of the mounting pages: `BrennholtMountingI18n`. The pages are written in
// Ukrainian; in English every text node and the `title`, `aria-label` and `placeholder`
// attributes under a bound root show the English form of the table below, and follow later
// rewrites by the page (a rewritten text becomes the node's new Ukrainian source). Rows with
// {0}, {1}… are patterns whose values pass through unchanged. Numeric inputs, source names
// and geometry are never touched. Lengths in the shown texts go through the units layer
// (`BrennholtMountingUnits.present`) when it is there.
(function installMountingI18n(global) {
  'use strict';

  // The English of a counted row: its singular and plural form, chosen by the English plural
  // rule for the row's value {value}.
  const counted = (one, other, value = 0) => ({ one, other, value });
  const ENGLISH_PLURAL = new Intl.PluralRules('en');

  const PATTERNS = [
    ['{0} мм', '{0} mm'],
    ['Центральні лінії: {0}/{1} елементів…', counted('Centerlines: {0}/{1} element…', 'Centerlines: {0}/{1} elements…', 1)],
    ['Елементів: {0} · схем: {1}', 'Elements: {0} · layouts: {1}'],
    ['Отворів: {0} (опорних: {1}, проміжних: {2}) · відкинуто через край: {3}', 'Holes: {0} (anchors: {1}, intermediate: {2}) · rejected for edge clearance: {3}'],
    ['Розмір SVG: {0} × {1} мм · {2} мс', 'SVG size: {0} × {1} mm · {2} ms'],
    ['Рекомендована відстань між додатковими опорами: {0} мм · просвіт рами: {1} мм · перемички за кожною буквою від {2} мм', 'Recommended additional support spacing: {0} mm · frame clear span: {1} mm · crossmembers behind every letter above {2} mm'],
    ['Рекомендована відстань між додатковими опорами: {0} мм', 'Recommended additional support spacing: {0} mm'],
    ['Орієнтовна відстань між проміжними отворами: {0} мм', 'Approximate intermediate hole spacing: {0} mm'],
    ['Рама: {0} × {1} мм · профіль {2} мм · напрямні від верху: {3} мм · додаткових перемичок: {4} · сегментів виступів: {5} (поріг {6} мм)', 'Frame: {0} × {1} mm · profile {2} mm · rail offsets from top: {3} mm · additional crossmembers: {4} · overhang segments: {5} (threshold {6} mm)'],
    ['Для мінімальних 2/3 опор додатково вибрано {0} точок; нижню межу відстані збережено.', 'Selected {0} additional points to meet the minimum of 2/3 fixings; minimum spacing was preserved.'],
    ['Ручних отворів поза допустимим матеріалом або відстанню: {0}', 'Manual holes outside the allowed material or spacing: {0}'],
    ['Не вдалося розмістити безпечне кріплення на виступах: {0}', 'Could not place safe fixings on overhangs: {0}'],
    ['Недостатньо кріплень на цих напрямних (перемістіть раму або змініть відстань між напрямними): {0}', 'Not enough fixings on these rails (move the frame or change the rail spacing): {0}'],
    ['Недостатньо місця для мінімальних опор: {0}', 'Not enough room for the minimum fixings: {0}'],
    ['Бракує мінімальних кріплень: {0}', 'Missing required fixings: {0}'],
    ['Отворів: {0}', 'Holes: {0}'],
    ['Отворів: {0} · ручне редагування', 'Holes: {0} · manual editing'],
    ['Правку не перенесено на {0} копії: інша схема отворів або немає безпечного місця.', counted('Edit not applied to {0} copy: different hole layout or no safe position.', 'Edit not applied to {0} copies: different hole layout or no safe position.')],
    ['Надто близько до іншого отвору цієї букви. Мінімум {0} мм уздовж центральної лінії.', 'Too close to another hole in this letter. Minimum {0} mm along the centerline.'],
    ['Надто близько до іншого отвору цієї букви. Мінімум {0} мм.', 'Too close to another hole in this letter. Minimum {0} mm.'],
    ['{0} деталей · сумарна довжина {1} м', counted('{0} piece · total length {1} m', '{0} pieces · total length {1} m')],
    ['{0}. Напрямна', '{0}. Rail'],
    ['{0}. Бокова', '{0}. Side post'],
    ['{0}. Перемичка', '{0}. Crossmember'],
    ['{0}. Виступ', '{0}. Overhang support'],
    ['Хлистів: {0} · залишків: {1} · деталей: {2} · Прямі заготовки; кутові торці виконати після розкрою.', 'Stock bars: {0} · remnants: {1} · pieces: {2} · Cut straight blanks first; bevel the ends after stock cutting.'],
    ['Хлистів: {0} · залишків: {1} · деталей: {2}', 'Stock bars: {0} · remnants: {1} · pieces: {2}'],
    ['Не помістилися деталі: {0}. Збільште хлист або додайте відповідний залишок.', 'Pieces did not fit: {0}. Use a longer stock bar or add a suitable remnant.'],
    ['РАМА · {0} × {1} мм · {2} шт.', 'FRAME · {0} × {1} mm · {2} pcs'],
    ['ПОРІЗКА ХЛИСТІВ · пропил {0} · торці {1} мм', 'STOCK CUTTING · kerf {0} · end trim {1} mm'],
    ['Залишок {0} · {1} мм · вільно {2} мм · зберегти', 'Remnant {0} · {1} mm · free {2} mm · keep'],
    ['Залишок {0} · {1} мм · вільно {2} мм', 'Remnant {0} · {1} mm · free {2} mm'],
    ['Хлист {0} · {1} мм · вільно {2} мм · зберегти', 'Stock bar {0} · {1} mm · free {2} mm · keep'],
    ['Хлист {0} · {1} мм · вільно {2} мм', 'Stock bar {0} · {1} mm · free {2} mm'],
    ['{0} · профіль {1} мм', '{0} · profile {1} mm'],
    ['Аркуш {0} / {1}', 'Page {0} / {1}'],
  ];

  const PLAIN = [
    ['Brennholt — тест рами і кріплення', 'Brennholt — frame and mounting holes'],
    ['· Рама і кріплення', '· Frame and mounting'],
    ['Окремий тест: SVG → рама та кріпильні отвори. Працює локально, без інсталятора.', 'Standalone test: SVG → frame and mounting holes. Runs locally, no installer.'],
    ['1. Геометрія букв', '1. Letter geometry'],
    ['Вбудовані приклади', 'Built-in examples'],
    ['ННН · три однакові букви', 'HHH · three identical letters'],
    ['Завантажити приклад', 'Load example'],
    ['Крайні отвори, перемички та однакові схеми.', 'End holes, crossmembers and identical layouts.'],
    ['Завантажте SVG із буквами, перетвореними на криві.', 'Load an SVG with the letters converted to curves.'],
    ['Ширина всього SVG, мм', 'Whole SVG width, mm'],
    ['2. Рама і кріплення', '2. Frame and mounting'],
    ['Додати раму', 'Add frame'],
    ['Ширина профілю, мм', 'Profile width, mm'],
    ['Ліва перемичка', 'Left crossmember'],
    ['Права перемичка', 'Right crossmember'],
    ['Крок перемичок уздовж рами, мм', 'Crossmember spacing along the frame, mm'],
    ['Перемички за всіма буквами при просвіті понад, мм', 'Crossmembers behind every letter when clear span exceeds, mm'],
    ['Просвіт вимірюється між внутрішніми гранями горизонтальних труб. Від цього порога автоматично шукаємо додаткові кріплення за кожною буквою. Видалені перемички не повертаються під час зміни щільності; бокові можна повернути галочками.', 'The clear span is measured between the inner faces of the horizontal tubes. Above this threshold additional fixings are searched behind every letter. Removed crossmembers do not come back when the density changes; side posts can be restored with the checkboxes.'],
    ['Понад заданий просвіт додаємо опори окремих ніжок і боків усіх букв. За меншого просвіту діє лише окремий крок перемичок. Щільність отворів не змінює кількість перемичок. Автоматичний нахил до 10° вирівнюємо вертикально; більший і ручні положення зберігаємо.', 'Above the given clear span, supports for separate legs and sides of all letters are added. Below it only the crossmember spacing applies. The hole density does not change the number of crossmembers. Automatic tilts up to 10° are made vertical; larger tilts and manual positions are kept.'],
    ['Підтримувати довгі виступи', 'Support long overhangs'],
    ['Якщо центральна лінія за верхньою або нижньою трубою довша за обраний крок отворів, додаємо прямі сегменти за буквою. Крок визначає, які виступи потребують підтримки й скільки отворів ставити. Труби об’єднуються в меншу кількість прямих деталей, якщо вони ховаються за буквою та є місце для безпечного отвору.', 'If the centerline beyond the top or bottom tube is longer than the chosen hole spacing, straight segments are added behind the letter. The spacing decides which overhangs need support and how many holes they get. Tubes are joined into fewer straight pieces when they stay hidden behind the letter and leave room for a safe hole.'],
    ['Автоматичне розташування', 'Automatic placement'],
    ['Верхня від верху напису, мм', 'Top rail offset from top of lettering, mm'],
    ['Нижня від верху напису, мм', 'Bottom rail offset from top of lettering, mm'],
    ['Потягніть середину верхньої або нижньої труби, щоб змінити лише її висоту. Край верхньої труби тягне край нижньої разом; нижній можна рухати окремо. На нижньому краю є кнопка «До верхньої». На кожній перемичці — «+» і «−»; додаткову рухайте за середину, нахиляйте за кінці. Понад 1200 мм перемички додаються автоматично. Їх підбираємо разом, щоб проміжки між ними й боковими стійками були рівномірнішими, а профілі ховалися за буквами та мали безпечні кріплення.', 'Drag the middle of the top or bottom tube to change only its height. An end of the top tube moves the end of the bottom tube with it; the bottom end can be moved alone. The bottom end has an “Align to top” button. Every crossmember has “+” and “−”; move an additional one by its middle and tilt it by its ends. Beyond 1200 mm crossmembers are added automatically. They are chosen together so that the gaps between them and the side posts are more even and the profiles stay hidden behind the letters with safe fixings.'],
    ['За довжиною напису', 'Match lettering length'],
    ['Довжина рами, мм', 'Frame length, mm'],
    ['Введена довжина центрує раму відносно напису. Перетягування країв змінює кінці труб окремо. Розмір букв не змінюється. Новий SVG повертає автоматичну висоту й довжину рами.', 'A typed length centres the frame on the lettering. Dragging the ends changes the tube ends separately. The letter size does not change. A new SVG restores the automatic frame height and length.'],
    ['Подовження з боків, мм', 'Side extension, mm'],
    ['Від центру отвору до краю профілю, мм', 'Hole center to profile edge, mm'],
    ['Напрямні з’єднані боковими стійками. Спочатку шукаємо перетин з віссю труби. Якщо його немає, допускаємо зміщення: для профілю 20 мм і відступу 5 мм — до 5 мм від осі. На бокових і додаткових перемичках отвір може відходити від центральної лінії букви: шукаємо безпечне перекриття матеріалу. Коло має вміщуватися в букві та фактичній трубі з заданими запасами.', 'The rails are joined by side posts. A crossing with the tube axis is searched first. Without one, an offset is allowed: for a 20 mm profile and a 5 mm edge, up to 5 mm from the axis. On side posts and additional crossmembers a hole may leave the letter centerline: a safe material overlap is searched. The circle must fit inside the letter and the actual tube with the given clearances.'],
    ['Додати отвори', 'Add holes'],
    ['Діаметр, мм', 'Diameter, mm'],
    ['Від краю букви, мм', 'Offset from letter end, mm'],
    ['Продовжуємо вільні кінці лінії до контуру, потім відступаємо уздовж лінії. Запас до всіх контурів перевіряється окремо.', 'Free line ends are extended to the outline, then the offset is taken along the line. The clearance to all outlines is checked separately.'],
    ['Запас від краю отвору до контуру, мм', 'Hole edge clearance to outline, mm'],
    ['Крайні точки й кути мають пріоритет. Проміжні отвори розподіляємо за обраним кроком; з рамою рекомендований проміжок для додаткових опор — половина кроку. Перевіряємо запас від краю та не допускаємо накладання отворів.', 'End points and corners come first. Intermediate holes follow the chosen spacing; with a frame the recommended gap for additional supports is half the spacing. The edge clearance is checked and holes never overlap.'],
    ['З рамою отвори ставимо на напрямних та перемичках. Відступ від кінця букви тут не використовується.', 'With a frame, holes are placed on the rails and crossmembers. The offset from the letter end is not used here.'],
    ['Оновити', 'Update'],
    ['Зупинити', 'Stop'],
    ['Прев’ю', 'Preview'],
    ['Вивід SVG для CorelDRAW', 'SVG output for CorelDRAW'],
    ['Букви й рама поруч', 'Letters and frame side by side'],
    ['Букви з рамою на своїх місцях', 'Letters with the frame in place'],
    ['Лише рама', 'Frame only'],
    ['Зберегти SVG', 'Save SVG'],
    ['Центральні лінії', 'Centerlines'],
    ['Рама', 'Frame'],
    ['Відкинуті точки', 'Rejected points'],
    ['Номери отворів', 'Hole numbers'],
    ['Показати все', 'Show all'],
    ['Рама за буквами', 'Frame behind letters'],
    ['Центральна лінія', 'Centerline'],
    ['Продовження до краю', 'Extension to the edge'],
    ['Отвір', 'Hole'],
    ['Замалий запас від краю', 'Edge clearance too small'],
    ['Надто близько до опори', 'Too close to a support'],
    ['Режим: рама · редагувати отвори', 'Mode: frame · edit holes'],
    ['Режим: отвори · перейти до рами', 'Mode: holes · edit frame'],
    ['Скинути ручні отвори', 'Reset manual holes'],
    ['Отвори: потягніть для переміщення; ЛКМ на вільному місці букви — додати; ПКМ на отворі — видалити. Середня кнопка — переміщення вигляду. Запаси від краю та накладання отворів перевіряються. Букви однакового розміру з відмінністю контурів до 0,2 мм редагуються разом. Переміщення й видалення повторюються лише для відповідного отвору. Копія з іншою схемою або без безпечного місця в букві чи трубі зберігає свої отвори. Ручна схема зберігається; новий SVG або розмір скидає її.', 'Holes: drag to move; left-click free letter material to add; right-click a hole to delete. The middle button pans the view. Edge clearances and overlaps are checked. Letters of the same size whose outlines differ by up to 0.2 mm are edited together. Moves and deletions are repeated only for the matching hole. A copy with another layout or without a safe place in the letter or tube keeps its holes. The manual layout is kept; a new SVG or size resets it.'],
    ['Крок між отворами:', 'Hole spacing:'],
    ['150 мм', '150 mm'],
    ['Ліворуч — 300 мм, праворуч — 50 мм. Один крок повзунка змінює відстань на 5 мм.', 'Left — 300 mm, right — 50 mm. One slider step changes the spacing by 5 mm.'],
    ['Колесо миші — масштаб, перетягування порожнього місця — переміщення вигляду, подвійне натискання — показати все.', 'Mouse wheel zooms, dragging empty space pans, double click shows everything.'],
    ['Ручний режим: труби рухаються окремо. Маркери перемичок з’являються при наведенні. Отвори оновлюються після короткої паузи або відпускання мишки.', 'Manual mode: tubes move separately. Crossmember markers appear on hover. Holes update after a short pause or when the mouse is released.'],
    ['Деталі рами', 'Frame members'],
    ['Довжина — габарит уздовж труби по найдовшому краю, для підготовки порізки на хлисти. 0° — прямий зріз; знак показує напрям нахилу зрізу відносно перпендикуляра до осі деталі. Ще не враховані пропил і розкладка на хлисти.', 'Length is the overall size along the tube at its longest edge, for preparing stock cutting. 0° is a square cut; the sign shows the direction of the cut’s tilt from the perpendicular to the member axis. Kerf and stock layout are not included yet.'],
    ['Зберегти лише раму SVG', 'Save frame only SVG'],
    ['Перелік порізки CSV', 'Cut list CSV'],
    ['Дані рами JSON', 'Frame data JSON'],
    ['Деталь', 'Member'],
    ['Профіль, мм', 'Profile, mm'],
    ['Довжина, мм', 'Length, mm'],
    ['Перший / другий зріз, °', 'First / second cut, °'],
    ['К-ть', 'Qty'],
    ['Напрямна', 'Rail'],
    ['Бокова', 'Side post'],
    ['Перемичка', 'Crossmember'],
    ['Виступ', 'Overhang support'],
    ['Рухати верхню трубу вгору/вниз', 'Move top tube up/down'],
    ['Рухати нижню трубу вгору/вниз', 'Move bottom tube up/down'],
    ['До верхньої', 'Align to top'],
    ['Середина — рухати; кінці — нахиляти; + / − — додати / видалити', 'Middle — move; ends — tilt; + / − — add / remove'],
    ['Наведіть для додавання або видалення перемички', 'Hover to add or remove a crossmember'],
    ['Для вирівнювання потрібно збільшити довжину нижньої труби.', 'The bottom tube must be longer to align it.'],
    ['Немає місця для ще однієї перемички.', 'No room for another crossmember.'],
    ['Журнал редактора рами', 'Frame editor log'],
    ['Текст журналу', 'Log text'],
    ['Копіювати', 'Copy'],
    ['Зберегти .txt', 'Save .txt'],
    ['Очистити', 'Clear'],
    ['Закрити', 'Close'],
    ['Журнал роботи', 'Work log'],
    ['Невідома помилка', 'Unknown error'],
    ['Аналіз геометрії…', 'Analysing geometry…'],
    ['Підбираємо раму…', 'Fitting the frame…'],
    ['Генерація не завершена.', 'Generation did not finish.'],
    ['Не вдалося відобразити SVG для аналізу.', 'Could not render the SVG for analysis.'],
    ['Завеликий растр центральної лінії.', 'The centerline raster is too large.'],
    ['Не вдалося зіставити центральну лінію з буквою.', 'Could not match a centerline to its letter.'],
    ['Центральна лінія букви розпалася на окремі компоненти.', "A letter's centerline fell apart into separate pieces."],
    ['Не всі букви отримали центральну лінію.', 'Not every letter got a centerline.'],
    ['Немає коректної центральної лінії для букви.', 'No valid centerline for a letter.'],
    ['Спочатку підготуйте оригінальний SVG.', 'Prepare the original SVG first.'],
    ['Очікує перерахунку…', 'Waiting to recalculate…'],
    ['Зупинено.', 'Stopped.'],
    ['Файл не завантажено.', 'File not loaded.'],
    ['Розмір прочитано з SVG.', 'Size read from the SVG.'],
    ['Без фізичних одиниць: початково прийнято 96 px/дюйм. Перевірте ширину в мм.', 'No physical units: 96 px/inch assumed. Check the width in mm.'],
    ['Отвори вимкнено. Центральні лінії залишені для перевірки.', 'Holes are off. Centerlines are kept for checking.'],
    ['Отвір має бути всередині букви із заданим запасом.', 'The hole must fit inside the letter with the specified clearance.'],
    ['Отвір має вміщуватися у трубі із заданим запасом.', 'The hole must fit inside the tube with the specified clearance.'],
    ['Забагато отворів (максимум 10000).', 'Too many holes (maximum 10000).'],
    ['Забагато отворів.', 'Too many holes.'],
    ['Дочекайтеся завершення редагування.', 'Wait for editing to finish.'],
    ['Не вдалося побудувати раму й отвори.', 'Could not build the frame and holes.'],
    ['Труба має бути не коротшою за дві ширини профілю.', 'A tube must be at least two profile widths long.'],
    ['Не вдалося побудувати замкнену раму.', 'Could not build a closed frame.'],
    ['Некоректні параметри отворів.', 'Invalid hole settings.'],
    ['Некоректні параметри рами.', 'Invalid frame settings.'],
    ['Некоректний поріг просвіту для перемичок.', 'Invalid clear span threshold for crossmembers.'],
    ['Некоректний крок перемичок.', 'Invalid crossmember spacing.'],
    ['Довжина рами має бути не меншою за дві ширини профілю.', 'The frame length must be at least two profile widths.'],
    ['Профіль завеликий для цієї висоти напису. Зменште його ширину.', 'The profile is too wide for this lettering height. Reduce its width.'],
    ['Вкажіть позиції напрямних.', 'Enter the rail positions.'],
    ['Напрямні мають бути всередині висоти напису й не перекривати одна одну.', 'The rails must lie within the lettering height and must not overlap.'],
    ['Не вдалося розташувати напрямні. Зменште ширину профілю.', 'Could not place the rails. Reduce the profile width.'],
    ['Перетворіть текст, символи use та обрізання на звичайні криві. Трансформацію кореневого SVG також застосуйте до об’єктів.', 'Convert text, use symbols and clipping to plain curves. Apply the root SVG transform to the objects as well.'],
    ['SVG повинен мати коректний viewBox.', 'The SVG must have a valid viewBox.'],
    ['SVG повинен мати viewBox.', 'The SVG must have a viewBox.'],
    ['Вкажіть коректну ширину SVG в міліметрах.', 'Enter a valid SVG width in millimetres.'],
    ['Для швидкого тесту використовуйте до 2000 контурів.', 'Use up to 2000 contours for a quick test.'],
    ['Є незамкнений контур. Замкніть контури перед додаванням отворів.', 'There is an open contour. Close the contours before adding holes.'],
    ['Є незамкнений path. Контур має завершуватися Z.', 'There is an open path. A contour must end with Z.'],
    ['Контур не утворює замкнений матеріал.', 'The contour does not form closed material.'],
    ['Знайдено вироджений контур.', 'A degenerate contour was found.'],
    ['Не знайдено векторних контурів.', 'No vector contours found.'],
    ['Співвідношення width/height та viewBox відрізняється. Збережіть SVG із узгодженими розмірами.', 'The width/height ratio differs from the viewBox. Save the SVG with consistent sizes.'],
    ['Для швидкого тесту використовуйте SVG до 8 МБ.', 'Use an SVG of up to 8 MB for a quick test.'],
    ['Рама й отвори', 'Frame & holes'],
    ['Рама та отвори', 'Frame and holes'],
    ['Порізка / А4', 'Cutting / A4'],
    ['Букви з отворами → нестінг', 'Letters with holes → nesting'],
    ['Що виводити', 'Output scope'],
    ['Букви + рама', 'Letters + frame'],
    ['Букви з отворами', 'Letters with holes'],
    ['ВИВІД У COREL', 'SEND TO COREL'],
    ['Варіанти виводу', 'Output options'],
    ['Новий Corel', 'New Corel'],
    ['Експорт SVG', 'Export SVG'],
    ['Виберіть макет у джерелах на вкладці «Розкладка».', 'Select a source layout in the Nesting tab.'],
    ['Довжина хлиста, мм', 'Stock bar length, mm'],
    ['Пропил, мм', 'Kerf, mm'],
    ['Запас на торці, мм', 'End trim, mm'],
    ['Зберігати залишок від, мм', 'Keep remnants from, mm'],
    ['Наявні залишки, мм', 'Available remnants, mm'],
    ['Перерахувати порізку', 'Recalculate cutting'],
    ['Друк А4 / PDF', 'Print A4 / PDF'],
    ['Карта CSV', 'CSV cut list'],
    ['Обчислення…', 'Calculating…'],
    ['Вивід виконано.', 'Output completed.'],
    ['Дочекайтеся завершення обчислень.', 'Wait for calculation to finish.'],
    ['Макет змінився. Відкрийте вкладку знову.', 'The layout has changed. Reopen the tab.'],
    ['Налаштування змінилися — перерахуйте порізку.', 'Settings have changed — recalculate cutting.'],
    ['Налаштування змінено — перерахуйте порізку.', 'Settings changed — recalculate cutting.'],
    ['Не всі деталі вмістилися.', 'Not all pieces fit.'],
    ['Спочатку побудуйте раму.', 'Generate the frame first.'],
    ['Перевірте довжину хлиста, пропил, запаси й кількість.', 'Check stock bar length, kerf, trim and quantity.'],
    ['Залишки: введіть додатні довжини через кому, більші за два торцеві запаси.', 'Remnants: enter positive lengths separated by commas, each longer than twice the end trim.'],
    ['Розкрій виконуйте окремо для кожного профілю.', 'Pack each tube profile separately.'],
    ['Некоректна довжина деталі.', 'Invalid piece length.'],
    ['Забагато деталей для однієї карти порізки (максимум 5000).', 'Too many pieces for one cut list (maximum 5000).'],
    ['Відступи — до осі перемички від лівого габариту рами. Верх / низ і всі зрізи — у таблиці.', 'Offsets are to the crossmember axis from the frame’s left edge. Top / bottom and all cuts are in the table.'],
    ['Схема рами', 'Frame assembly'],
    ['РОЗМІРИ ДЕТАЛЕЙ · мм; зрізи у градусах', 'PIECE DIMENSIONS · mm; cuts in degrees'],
    ['Марка', 'Mark'],
    ['Довжина', 'Length'],
    ['К-сть', 'Qty'],
    ['Зріз 1 / 2', 'Cut 1 / 2'],
    ['Відліва: верх / низ', 'Left offset: top / bottom'],
    ['Профіль', 'Profile'],
    ['Прямі заготовки по максимальному габариту; кутові торці — другим етапом. 0° — прямий зріз.', 'Straight blanks at the overall length; bevelled ends as a second step. 0° is a square cut.'],
    ['Розміри й положення перемичок', 'Crossmember dimensions and positions'],
    ['Карта розкрою', 'Stock cutting layout'],
    ['ПОСЛІДОВНІСТЬ РІЗАННЯ', 'CUTTING SEQUENCE'],
    ['Хлист', 'Stock bar'],
    ['Початок / кінець', 'Start / end'],
    ['Детальна карта різів', 'Detailed cut list'],
    ['Пакет перевищує 200 аркушів. Зменште кількість рам.', 'The job exceeds 200 pages. Reduce the frame quantity.'],
    ['Заготовка мм', 'Stock length mm'],
    ['Копія', 'Copy'],
    ['Довжина мм', 'Length mm'],
    ['Початок мм', 'Start mm'],
    ['Кінець мм', 'End mm'],
    ['Зріз 1°', 'Cut 1°'],
    ['Зріз 2°', 'Cut 2°'],
    ['Залишок мм', 'Remnant mm'],
    ['Пояснення налаштувань', 'Settings explained'],
    ['Замкніть контури ПОРІЗКИ перед додаванням отворів.', 'Close CUT contours before adding holes.'],
    ['Не знайдено замкненої геометрії букв.', 'No closed letter material found.'],
    ['Деталі рами та розміри порізки', 'Frame members and cutting sizes'],
  ];

  const PREFIX = 'BRENNHOLT · ';
  const ATTRIBUTES = ['title', 'aria-label', 'placeholder'];
  // The A4 pages of the workbench tab are drawn in the language already.
  const SKIPPED = '#analysis, #fileName, #bhMountEditorTitle, #bhMountPages, #profiles, #branches, [data-mount-source-name]';
  const SKIPPED_TAGS = new Set(['SCRIPT', 'STYLE', 'TEXTAREA']);
  const PREVIEW = '#preview';
  const EDITOR_TITLE = { uk: 'Brennholt — тест рами і кріплення', en: 'Brennholt — frame and mounting holes' };

  const english = new Map(PLAIN);
  const ukrainian = new Map(PLAIN.map(([uk, en]) => [en, uk]));
  const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const compile = (form) => new RegExp(`^${form.split(/\{\d+\}/).map(escape).join('(.+?)')}$`, 's');
  const order = (form) => [...form.matchAll(/\{(\d+)\}/g)].map((m) => Number(m[1]));
  const side = (form) => ({ form, re: compile(form), order: order(form) });
  const patterns = PATTERNS.map(([uk, en]) => ({
    uk: side(uk),
    en: side(typeof en === 'string' ? en : en.other),
    ...(typeof en === 'string' ? {} : { enOne: side(en.one), value: en.value }),
    fixed: uk.replace(/\{\d+\}/g, '').length,
  })).sort((a, b) => b.fixed - a.fixed);

  // The words inside the first value of the lists of letters, elements and pieces.
  const VALUE_WORDS = [
    [/^(Не вдалося розмістити|Недостатньо|Бракує мінімальних)/, [[/буква (?=\d)/g, 'letter '], [/елемент /g, 'element '], [/ — бракує /g, ' — missing ']],
      [[/letter (?=\d)/g, 'буква '], [/element /g, 'елемент '], [/ — missing /g, ' — бракує ']]],
    [/^Не помістилися деталі:/, [[/ мм\)/g, ' mm)']], [[/ mm\)/g, ' мм)']]],
  ];

  function fill(pattern, to, from, values) {
    const byIndex = [];
    from.order.forEach((index, k) => (byIndex[index] = values[k]));
    const words = VALUE_WORDS.find(([head]) => head.test(pattern.uk.form));
    if (words && byIndex[0] !== undefined) {
      for (const [re, word] of to === 'en' ? words[1] : words[2]) byIndex[0] = byIndex[0].replace(re, word);
    }
    const one = to === 'en' && pattern.enOne && ENGLISH_PLURAL.select(Number(byIndex[pattern.value])) === 'one';
    return (one ? pattern.enOne : pattern[to]).form.replace(/\{(\d+)\}/g, (_, i) => byIndex[Number(i)] ?? '');
  }

  function translateLine(line, to) {
    if (line.startsWith(PREFIX)) return PREFIX + translateLine(line.slice(PREFIX.length), to);
    const key = line.trim();
    if (key === '') return line;
    const lead = line.slice(0, line.indexOf(key));
    const tail = line.slice(lead.length + key.length);
    const plain = (to === 'en' ? english : ukrainian).get(key);
    if (plain !== undefined) return lead + plain + tail;
    const source = to === 'en' ? 'uk' : 'en';
    for (const pattern of patterns) {
      for (const from of source === 'en' ? [pattern.en, pattern.enOne] : [pattern.uk]) {
        const match = from?.re.exec(key);
        if (match) return lead + fill(pattern, to, from, match.slice(1)) + tail;
      }
    }
    return line;
  }

  function parentLanguage() {
    try {
      if (global.parent && global.parent !== global) return global.parent.BrennholtAPI?.language?.get?.();
    } catch {
      return undefined;
    }
    return global.BrennholtAPI?.language?.get?.();
  }

  let language = parentLanguage() === 'en' ? 'en' : 'uk';
  const written = new WeakMap(); // text node -> { source, shown }
  const bound = new Set();

  function translateText(text, to = language) {
    const value = String(text ?? '');
    if (value.includes('\n')) return value.split('\n').map((line) => translateLine(line, to)).join('\n');
    return translateLine(value, to);
  }

  const present = (text, node) => global.BrennholtMountingUnits?.present?.(text, node) ?? text;

  function skipped(element) {
    if (!element || element.nodeType !== 1) return false;
    return SKIPPED_TAGS.has(element.tagName) || element.matches(SKIPPED);
  }

  // Inside the preview only titles and the pop-up buttons of the frame controls are texts.
  function inPreviewBody(element) {
    const preview = element.closest?.(PREVIEW);
    if (!preview) return false;
    return !element.closest('title, .frame-popup');
  }

  function localizeText(node) {
    const memory = written.get(node);
    let source = memory?.source;
    if (!memory || node.data !== memory.shown) source = translateText(node.data, 'uk');
    const shown = present(translateText(source, language), node);
    if (node.data !== shown) node.data = shown;
    written.set(node, { source, shown });
  }

  function localizeAttributes(element) {
    for (const name of ATTRIBUTES) {
      if (!element.hasAttribute(name)) continue;
      const value = element.getAttribute(name);
      const key = `i18n${name === 'aria-label' ? 'Aria' : name[0].toUpperCase() + name.slice(1)}`;
      let source = element.dataset[`${key}Source`];
      if (source === undefined || value !== element.dataset[`${key}Shown`]) source = translateText(value, 'uk');
      const shown = present(translateText(source, language), element);
      element.dataset[`${key}Source`] = source;
      element.dataset[`${key}Shown`] = shown;
      if (value !== shown) element.setAttribute(name, shown);
    }
  }

  function localize(root) {
    if (!root) return;
    if (root.nodeType === 3) {
      const parent = root.parentElement;
      if (parent && !parent.closest(SKIPPED) && !SKIPPED_TAGS.has(parent.tagName) && !inPreviewBody(parent)) localizeText(root);
      return;
    }
    if (root.nodeType !== 1 && root.nodeType !== 9) return;
    const start = root.nodeType === 9 ? root.documentElement : root;
    if (!start || start.closest?.(SKIPPED) || skipped(start)) return;
    const walk = (element) => {
      if (skipped(element)) return;
      const previewBody = inPreviewBody(element);
      if (!previewBody || element.matches('.frame-popup, .frame-popup *')) localizeAttributes(element);
      for (const child of element.childNodes) {
        if (child.nodeType === 1) walk(child);
        else if (child.nodeType === 3 && !previewBody) localizeText(child);
      }
    };
    walk(start);
  }

  function bind(root) {
    if (!root || bound.has(root)) return;
    bound.add(root);
    localize(root);
    let queued = false;
    const observer = new global.MutationObserver(() => {
      if (queued) return;
      queued = true;
      queueMicrotask(() => {
        queued = false;
        localize(root);
      });
    });
    observer.observe(root, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ATTRIBUTES });
  }

  // The preview's titles and pop-up buttons.
  function localizePreview() {
    const preview = global.document?.querySelector(PREVIEW);
    if (!preview) return;
    for (const element of preview.querySelectorAll('title, .frame-popup')) localize(element);
  }

  function editorPage() {
    return Boolean(global.document?.getElementById('frameEnabled'));
  }

  function setLanguage(next) {
    language = next === 'en' ? 'en' : 'uk';
    const document = global.document;
    if (editorPage()) {
      document.documentElement.lang = language;
      document.title = EDITOR_TITLE[language];
      localize(document.body);
      localizePreview();
    }
    for (const root of bound) localize(root);
    document?.dispatchEvent(new global.CustomEvent('brennholt-mounting-language', { detail: language }));
  }

  function installEditor() {
    if (!editorPage()) return;
    const document = global.document;
    document.documentElement.lang = language;
    document.title = EDITOR_TITLE[language];
    localize(document.body);
    for (const selector of ['aside', '.legend', '#densityPanel', '#status', '#error', '#effective', '#editMode', '#resetHoleEdits', '#fabrication', '#mountingLogOpen']) {
      for (const element of document.querySelectorAll(selector)) bind(element);
    }
    const preview = document.querySelector(PREVIEW);
    if (preview) new global.MutationObserver(localizePreview).observe(preview, { childList: true });
  }

  global.addEventListener?.('message', (event) => {
    if (event.origin !== global.location?.origin || event.source !== global.parent) return;
    const data = event.data;
    if (data && data.type === 'BRENNHOLT_MOUNTING_LANGUAGE') setLanguage(data.language);
  });

  global.BrennholtMountingI18n = Object.freeze({
    translateText,
    localize,
    bind,
    setLanguage,
    getLanguage: () => language,
    rows: PATTERNS.length + PLAIN.length,
    // The Ukrainian forms of the rows with values.
    patterns: Object.freeze(PATTERNS.map(([uk]) => uk)),
  });

  if (global.document) {
    if (global.document.readyState === 'loading') global.document.addEventListener('DOMContentLoaded', installEditor, { once: true });
    else installEditor();
  }
})(typeof window !== 'undefined' ? window : globalThis);
