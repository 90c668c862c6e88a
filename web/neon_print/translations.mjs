// The page's English: Ukrainian is the source text, and a table of Ukrainian → English pairs
// translates it. A whole text (trimmed) that is a key is replaced; otherwise every key longer
// than two characters (and the units "мм" and "см³") is replaced inside the text, longest keys
// first. Titles, labels and placeholders are translated too; inputs, scripts, styles and
// anything marked `data-no-translate` (the source name) are left alone. An observer translates
// text that the page writes later.

import { counted } from '../shared/counts.mjs';

const PAIRS = [
  // Page, input and views.
  ['3D-друк · основи LED-неону', '3D print · LED neon housings'],
  ['Ввід', 'Input'],
  ['Вибраний ввід:', 'Selected input:'],
  ['Ввід не обрано.', 'No input selected.'],
  ['Вибери ввід у головному списку джерел.', 'Select an input in the main source list.'],
  ['Вибраний ввід змінився.', 'The selected input changed.'],
  ['Ввід завантажено.', 'Input loaded.'],
  ['Відкрити джерела', 'Open sources'],
  ['Центральна лінія', 'Centerline'],
  ['Джерело більше не доступне.', 'The source is no longer available.'],
  ['Джерела / розкладка', 'Sources / nesting'],
  ['3D-вигляд', '3D view'],
  ['Кріплення та підключення', 'Mounting and wiring'],
  ['Вписати', 'Fit'],
  ['Підказка', 'Help'],
  ['Підказка: ', 'Help: '],
  ['Дочекайся завершення поточної операції.', 'Wait for the current operation.'],
  ['Ввід або модель змінилися.', 'The input or model changed.'],
  // Section profile.
  ['Профіль перерізу', 'Section profile'],
  ['Неон', 'Neon'],
  ['Флекс неон v1', 'Flex neon v1'],
  ['Розсіювач v2', 'Diffuser v2'],
  ['Розсіювач', 'Diffuser'],
  ['Корпус', 'Housing'],
  ['U-профіль', 'U profile'],
  ['U з підошвою', 'U with foot'],
  ['U з фіксаторами', 'U with retaining lips'],
  ['Власний профіль', 'Custom profile'],
  ['Бібліотека профілів', 'Profile library'],
  ['Зазор на бік, мм', 'Clearance per side, mm'],
  ['Завантажити SVG-перерізи', 'Load SVG sections'],
  ['Знайдено перерізів: ', 'Sections found: '],
  ['Переріз корпусу', 'Housing section'],
  ['Розміри перерізу', 'Section dimensions'],
  ['Відновити розміри', 'Reset dimensions'],
  ['Назва профілю', 'Profile name'],
  ['Зберегти як', 'Save as'],
  ['Видалити', 'Delete'],
  ['Експорт бібліотеки', 'Export library'],
  ['Імпорт бібліотеки', 'Import library'],
  ['Вигляд', 'Appearance'],
  ['Колір основи', 'Base colour'],
  ['Колір неону', 'Neon colour'],
  ['Показати неон', 'Show neon'],
  ['Увімкнути', 'Turn on'],
  // Dimensions.
  ['Ширина неону', 'Neon width'],
  ['Ширина паза', 'Groove width'],
  ['Загальна ширина', 'Overall width'],
  ['Ширина підошви', 'Foot width'],
  ['Загальна висота', 'Overall height'],
  ['Глибина паза', 'Groove depth'],
  ['Товщина дна', 'Floor thickness'],
  ['Стінка', 'Wall'],
  ['Висота тіла', 'Body height'],
  ['Товщина підошви', 'Foot thickness'],
  ['Висота неону', 'Neon height'],
  ['Кількість ребер', 'Rib count'],
  ['Торцева стінка', 'End wall'],
  ['Кінці каналу', 'Channel ends'],
  ['Прямий', 'Straight'],
  ['Заокруглений', 'Rounded'],
  ['Допуск траєкторії', 'Path tolerance'],
  ['Скруглення кутів', 'Corner rounding'],
  ['Радіус скруглення', 'Rounding radius'],
  // Built-in profiles of the library.
  ['Круглий із підошвою', 'Round, with foot'],
  ['Ромб із широкою підошвою', 'Rhombus, wide foot'],
  ['Ромб із вузькою підошвою', 'Rhombus, narrow foot'],
  ['Шестикутний', 'Hexagonal'],
  ['Восьмикутний', 'Eight-sided'],
  ['Подвійний восьмикутний', 'Double eight-sided'],
  ['Високий овальний', 'Tall oval'],
  ['Подвійний круглий', 'Double round'],
  ['Ребристий', 'Ribbed'],
  // Section messages.
  ['Перевір розміри перерізу: додатні величини до 200 мм.', 'Check the section dimensions: positive values up to 200 mm.'],
  ['Глибина паза більша за висоту неону. Зменш глибину або збільш висоту неону.', 'The groove is deeper than the neon is high. Reduce the depth or increase the neon height.'],
  ['Ширина підошви має бути від ', 'The foot width must be from '],
  [' до 400 мм.', ' to 400 mm.'],
  ['Кількість ребер: ціле число від 1 до ', 'Rib count: a whole number from 1 to '],
  ['Ребра не вміщуються: паз заширокий для цієї ширини профілю.', 'The ribs do not fit: the groove is too wide for this profile width.'],
  ['Перерізи мають складатися із явно замкнених контурів SVG.', 'Sections must consist of explicitly closed SVG contours.'],
  ['Некоректний SVG-профіль.', 'Invalid SVG profile.'],
  ['Порожній SVG-профіль.', 'Empty SVG profile.'],
  ['SVG-профіль має бути одним зв’язним тілом.', 'The SVG profile must be one connected body.'],
  ['Ширина й глибина паза: від 0,2 до 200 мм.', 'Groove width and depth: 0.2 to 200 mm.'],
  ['Паз задалекий від низу профілю: найбільша глибина ', 'The groove comes too close to the bottom of the profile: largest depth '],
  ['У профілі не знайдено паза для неону.', 'No neon groove found in the profile.'],
  ['Ширина й висота профілю: від 0,2 до 400 мм, ширина більша за паз.', 'Profile width and height: 0.2 to 400 mm, the width larger than the groove.'],
  ['Ширина підошви: від 0,2 до 400 мм.', 'Foot width: 0.2 to 400 mm.'],
  ['У профілі не знайдено підошви.', 'No foot found in the profile.'],
  ['Висота тіла й товщина підошви: від 0,2 мм, разом до 400 мм.', 'Body height and foot thickness: from 0.2 mm, together up to 400 mm.'],
  ['Висота тіла й товщина підошви: від 0,2 до 200 мм.', 'Body height and foot thickness: 0.2 to 200 mm.'],
  ['Паз має лишатися в тілі над підошвою.', 'The groove must stay in the body above the foot.'],
  ['Зміна розміру розбиває профіль на частини.', 'The resize splits the profile into pieces.'],
  ['Зміна розміру відкриває в профілі нові порожнини.', 'The resize opens new cavities in the profile.'],
  ['Введи число.', 'Enter a number.'],
  ['Ширина неону: від 0,2 до 200 мм.', 'Neon width: 0.2 to 200 mm.'],
  ['Корпус із фіксаторами не поєднується з розсіювачем.', 'A housing with retaining lips cannot take a diffuser.'],
  ['Спершу обери або завантаж профіль.', 'Choose or load a profile first.'],
  ['Не вдалося прочитати SVG-файл.', 'Could not read the SVG file.'],
  // Diffuser.
  ['Корпус замалий для цього розсіювача. Збільш зовнішню ширину або висоту.', 'The housing is too small for this diffuser. Increase the outer width or height.'],
  ['Цей SVG-профіль має додаткові порожнини. Для розсіювача обери інший профіль.', 'This SVG profile has extra cavities. Choose another profile for the diffuser.'],
  ['Ширина корпусу має бути не менше ', 'The housing width must be at least '],
  ['Підошва має лишатися нижче дна паза.', 'The foot must stay below the groove floor.'],
  ['Ребра можна задати лише для ребристого профілю.', 'Ribs can be set only for a ribbed profile.'],
  ['Зазор розсіювача робить паз нульової або від’ємної ширини.', 'The diffuser clearance makes the groove zero or negative in width.'],
  ['Зазор: число з крапкою або комою, можна зі знаком.', 'Clearance: a number with a point or a comma, a sign allowed.'],
  ['Розсіювач: 6, 8 або 12 мм.', 'Diffuser: 6, 8 or 12 mm.'],
  ['Ширина й висота корпусу: від 0,2 до 400 мм.', 'Housing width and height: 0.2 to 400 mm.'],
  ['Стінка: від 0,2 до 200 мм.', 'Wall: 0.2 to 200 mm.'],
  ['Товщина дна: від 0,2 до 400 мм.', 'Floor thickness: 0.2 to 400 mm.'],
  ['Ширина й товщина підошви: від 0,2 до 400 мм.', 'Foot width and thickness: 0.2 to 400 mm.'],
  ['Окрема висота підошви потребує її товщини.', 'A separate foot height needs the foot thickness.'],
  // Library.
  ['Завантажую бібліотеку профілів…', 'Loading the profile library…'],
  ['Бібліотека профілів недоступна: ', 'The profile library is not available: '],
  ['Введи назву профілю.', 'Enter a profile name.'],
  ['Зміни назву на нову.', 'Change the name to a new one.'],
  ['Профіль збережено в бібліотеці.', 'Profile saved to the library.'],
  ['Профіль видалено з бібліотеки.', 'Profile deleted from the library.'],
  ['Бібліотека перевищує 8 МБ.', 'The library exceeds 8 MB.'],
  ['Некоректна бібліотека профілів.', 'Invalid profile library.'],
  ['Імпортовано профілів: ', 'Profiles imported: '],
  ['Бібліотеку профілів збережено.', 'Profile library saved.'],
  // Saving and projects.
  ['Файл перевищує 128 МБ.', 'The file exceeds 128 MB.'],
  ['Експорт скасовано: модель змінилася.', 'Export cancelled: the model changed.'],
  ['Збереження скасовано.', 'Saving cancelled.'],
  ['Проєкт перевищує 10 МБ.', 'The project exceeds 10 MB.'],
  ['Непідтримуваний проєкт.', 'Unsupported project.'],
  ['Вихідні криві проєкту не відповідають траєкторії.', 'The project’s source curves do not match the path.'],
  ['Проєкт', 'Project'],
  ['Зберегти проєкт', 'Save project'],
  ['Відкрити проєкт', 'Open project'],
  ['Проєкт збережено.', 'Project saved.'],
  ['Проєкт відкрито.', 'Project opened.'],
  // Trajectories, holes and wiring.
  ['SVG надто детальний. Збільш допуск кривих.', 'The SVG is too detailed. Increase the curve tolerance.'],
  ['Траєкторія надто складна для вибраної якості. Обери нижчу якість STL.', 'The path is too complex for the chosen quality. Choose a lower STL quality.'],
  ['Для зміни якості відкрий вихідний SVG або центральну лінію.', 'To change the quality, open the original SVG or centreline.'],
  ['Некоректний масштаб SVG.', 'Invalid SVG scale.'],
  ['Допуск кривих: від 0,01 до 1 мм.', 'Curve tolerance: 0.01 to 1 mm.'],
  ['Збережена якість', 'Saved quality'],
  ['Швидка · 0,10 мм', 'Fast · 0.10 mm'],
  ['Стандартна · 0,05 мм', 'Standard · 0.05 mm'],
  ['Якість STL', 'STL quality'],
  ['Кути траєкторії:', 'Path corners:'],
  ['Гострих кутів немає.', 'No sharp corners.'],
  ['Кутів із зауваженнями', 'Corners with notes'],
  ['Гострий кут: корпус може не вміститися', 'Sharp corner: the housing may not fit'],
  ['Гострий кут: корпус перетинає сусідню лінію', 'Sharp corner: the housing crosses a neighbouring line'],
  ['Неон торкається іншого контуру', 'The neon touches another contour'],
  ['Радіус скруглення зменшено', 'Fillet radius reduced'],
  ['Кут не скруглено', 'Corner not rounded'],
  ['Висока · 0,025 мм', 'High · 0.025 mm'],
  ['Максимальна · 0,01 мм', 'Maximum · 0.01 mm'],
  ['Некоректні координати траєкторії.', 'Invalid path coordinates.'],
  ['Траєкторія закоротка.', 'The path is too short.'],
  ['Допуск очищення траєкторії: від 0 до 2 мм.', 'Path cleaning tolerance: 0 to 2 mm.'],
  ['Радіус скруглення: від 0,1 до 1000 мм.', 'Rounding radius: 0.1 to 1000 mm.'],
  ['Радіус скруглення: від 5 до 1000 мм.', 'Rounding radius: 5 to 1000 mm.'],
  ['Вибери елемент для попереднього перегляду.', 'Choose an element to preview.'],
  ['SVG без одиниць прочитано як 96 px на дюйм.', 'An SVG without units was read at 96 px per inch.'],
  ['Непідтримуваний формат отворів.', 'Unsupported hole format.'],
  ['Забагато отворів (максимум 2000).', 'Too many holes (maximum 2000).'],
  ['Некоректний розмір отворів: ', 'Invalid hole size: '],
  ['Довжина кабельного отвору має бути не меншою за ширину.', 'The cable hole length must not be less than its width.'],
  ['Отвір не належить траєкторії.', 'The hole does not belong to a path.'],
  ['Отвір виходить за кінець лінії.', 'The hole runs past the end of the line.'],
  ['Отвір завеликий для паза або надто близький до торця. Зменш розмір чи відступ у додаткових налаштуваннях.', 'The hole is too large for the groove or too close to the end. Reduce the size or the offset in the further settings.'],
  ['Отвори перекриваються. Посунь або видали один із них.', 'The holes overlap. Move or delete one of them.'],
  ['Діаметр кріпильного отвору має бути меншим за діаметр потаю (ширина паза мінус 0,1 мм).', 'The mounting hole diameter must be less than the countersink diameter (groove width minus 0.1 mm).'],
  ['Дно затонке для потаю 90°. Збільш товщину дна або вимкни потай у додаткових налаштуваннях.', 'The floor is too thin for a 90° countersink. Increase the floor thickness or switch the countersink off in the further settings.'],
  ['Прив’язка кабелю неможлива на цьому стику.', 'The cable cannot be held at this joint.'],
  ['Частина кріплень не вмістилася. Зменш діаметр або відступи; можна додати отвори вручну.', 'Some mountings did not fit. Reduce the diameter or the offsets; holes can be added by hand.'],
  ['Розставляю кріпильні отвори…', 'Placing mounting holes…'],
  ['Не вдалося зіставити кріплення на повторній літері.', 'Could not map the mountings onto a repeated letter.'],
  ['Повторів немає · допуск 0,5 мм', 'No repeats · tolerance 0.5 mm'],
  ['Повтори: ', 'Repeats: '],
  [' · літер: ', ' · letters: '],
  [' · допуск 0,5 мм', ' · tolerance 0.5 mm'],
  ['Кріпильні отвори', 'Mounting holes'],
  ['Кабельні отвори', 'Cable holes'],
  ['Робити кріпильні отвори', 'Make mounting holes'],
  ['Робити кабельні отвори', 'Make cable holes'],
  ['Потай 90°', '90° countersink'],
  ['Разом однакові', 'Link repeated letters'],
  ['Розставити кріплення', 'Place mountings'],
  ['Скасувати', 'Undo'],
  ['Повторити', 'Redo'],
  ['Подвійний клік на лінії додає отвір, на кріпильному отворі видаляє його. Alt вимикає прив’язку кабелю.', 'Double click on a line adds a hole, on a mounting hole deletes it. Alt turns cable snapping off.'],
  ['Перевір потужність і довжину живлення.', 'Check the power and the feed length.'],
  ['Довжина неону: ', 'Neon length: '],
  ['Потужність: ', 'Power: '],
  ['Живлення досяжне', 'Supplied'],
  ['Поза досяжністю кабелю', 'Out of cable reach'],
  ['Без кабелю: ', 'Without a cable: '],
  ['Досяжність кабелю, м', 'Cable reach, m'],
  ['Вт/м', 'W/m'],
  ['Вт', 'W'],
  ['м', 'm'],
  // Building and the report.
  ['Елемент', 'Element'],
  ['Елемент ', 'Element '],
  ['Згенерувати всі', 'Generate all'],
  ['Зупинити', 'Stop'],
  ['Будую весь макет та перевіряю STL… Можна зупинити вручну.', 'Building the whole layout and checking the STL… You can stop it manually.'],
  ['Корпуси окремих елементів зливаються', 'Housings of separate elements merge'],
  ['Повернутися до налаштувань', 'Back to the settings'],
  ['Ігнорувати й будувати', 'Ignore and build'],
  ['Повний макет актуальний', 'Full layout is current'],
  ['Є помилки · вибери проблемний елемент', 'There are errors · choose the failing element'],
  ['Часткове прев’ю · експорт після завершення всіх елементів', 'Partial preview · export after all elements are done'],
  ['Прев’ю одного елемента · для експорту згенеруй усі', 'Single-element preview · generate all to export'],
  ['Готово: ', 'Done: '],
  [' · Скопійовано: ', ' · Copied: '],
  [' · Перевіряю перетини: ', ' · Checking overlaps: '],
  [' · Будую: ', ' · Building: '],
  [' · Перевіряю STL…', ' · Checking the STL…'],
  [' · Помилки: ', ' · Errors: '],
  ['Час: ', 'Time: '],
  ['Повторюю побудову з допуском кривих 0,10 мм…', 'Repeating the build with a curve tolerance of 0.10 mm…'],
  ['✓ замкнений об’єм', '✓ closed volume'],
  ['повний макет не побудований', 'full layout not built'],
  ['прев’ю одного елемента', 'single-element preview'],
  ['потребує побудови', 'needs a build'],
  ['експорт заблоковано', 'export blocked'],
  ['при експорті перевіримо окремі деталі та запропонуємо порізку', 'on export we will check the separate parts and propose cuts'],
  ['Розмір', 'Size'],
  ['Об’єм', 'Volume'],
  ['Тіл', 'Bodies'],
  ['Трикутників', 'Triangles'],
  ['Вилучено мікрофрагменти', 'Removed microfragments'],
  ['Вилучено близькі вузли', 'Removed close nodes'],
  ['Вилучено пласкі залишки стиків', 'Removed flat join remnants'],
  ['Узгоджено вузли сітки', 'Agreed mesh nodes'],
  ['Автоматичний запасний допуск', 'Automatic fallback tolerance'],
  ['Генерація', 'Generation'],
  ['Будую корпус…', 'Building the housing…'],
  ['Не побудовано елементи: ', 'Elements not built: '],
  ['Геометрія виходить за межі окремого елемента.', 'The geometry leaves the bounds of its element.'],
  ['Спочатку імпортуй або створи траєкторію.', 'Import or create a path first.'],
  ['Забагато вузлів: збільш допуск кривих.', 'Too many nodes: increase the curve tolerance.'],
  ['Невідомий варіант торця.', 'Unknown end style.'],
  ['Товщина торцевої стінки: від 0,2 до 200 мм.', 'End wall thickness: 0.2 to 200 mm.'],
  ['Для утримувальних губок потрібна глибина паза від 1 мм.', 'Retaining lips need a groove depth of at least 1 mm.'],
  ['Майже зворотний поворот траєкторії. Заокругли кут або розділи лінію.', 'The path nearly reverses. Round the corner or split the line.'],
  ['SVG-переріз має бути одним зв’язним тілом, можна з внутрішніми отворами.', 'The SVG section must be one connected body; inner holes are allowed.'],
  ['Радіус траєкторії замалий для SVG-профілю. Збільш радіус або зменш ширину профілю.', 'The path radius is too small for the SVG profile. Increase the radius or reduce the profile width.'],
  ['Перерізи профілю перекриваються на повороті траєкторії.', 'Profile sections overlap at a turn of the path.'],
  ['SVG-профіль наближається або перетинається на траєкторії. Розділи лінії чи обери готовий U-профіль із об’єднанням вузлів.', 'The SVG profile comes too close or crosses itself along the path. Split the lines or choose a built-in U profile that joins nodes.'],
  ['Отвір не проходить крізь дно корпусу.', 'The hole does not pass through the housing floor.'],
  ['Потай зачіпає бортик або виходить за дно. Посунь отвір або вимкни потай.', 'The countersink touches a wall or leaves the floor. Move the hole or switch the countersink off.'],
  ['Для потаю потрібен профіль із визначеним дном паза.', 'A countersink needs a profile with a defined groove floor.'],
  ['Дно затонке для потаю 90°. Збільш товщину дна або вимкни потай у додаткових налаштуваннях.', 'The floor is too thin for a 90° countersink. Increase the floor thickness or switch the countersink off in the advanced settings.'],
  ['Отвори розділяють корпус. Зменш діаметр або зміни розташування.', 'The holes split the housing. Reduce the diameter or move them.'],
  ['Не вдалося побудувати замкнену модель: ', 'Could not build a closed model: '],
  ['STL має вироджений трикутник. Збільш допуск кривих або зменш масштаб.', 'The STL has a degenerate triangle. Increase the curve tolerance or reduce the scale.'],
  ['STL не утворює замкнений узгоджений об’єм. Експорт заблоковано.', 'The STL is not a closed, consistent volume. Export blocked.'],
  ['STL має оболонки, з’єднані лише точкою. Експорт заблоковано.', 'The STL has shells joined only at a point. Export blocked.'],
  ['Окремі тіла торкаються лише точкою.', 'Separate bodies touch only at a point.'],
  ['Понад мільйон трикутників: збільш допуск кривих.', 'More than a million triangles: increase the curve tolerance.'],
  // Units.
  // Export workspace, cutting, joints, plates and documents.
  ['Експорт', 'Export'],
  ['Експорт і підготовка до друку', 'Export and print preparation'],
  ['Порізати по розміру столу', 'Cut to the bed size'],
  ['Застосувати налаштування', 'Apply settings'],
  ['Застосуй налаштування, щоб оновити підготовку.', 'Apply the settings to update the preparation.'],
  ['Повний макет не згенеровано. Натисни «Згенерувати всі».', 'The full layout is not generated. Press “Generate all”.'],
  ['Перерахувати різи', 'Recalculate cuts'],
  ['Підтвердити підготовку', 'Confirm preparation'],
  ['Зберегти STL', 'Save STL'],
  ['Завершити порізку', 'Finish cutting'],
  ['Закрити', 'Close'],
  ['Цілий STL збережено.', 'Whole STL saved.'],
  ['Розкладаю деталі по столах…', 'Packing the parts onto plates…'],
  ['Редагувати різи', 'Edit cuts'],
  ['Скріншот', 'Screenshot'],
  ['Не вдалося створити PNG.', 'Could not create the PNG.'],
  ['Скріншот збережено.', 'Screenshot saved.'],
  ['Перебудовую макет із новою точністю…', 'Rebuilding the layout at the new precision…'],
  ['Не вдалося перебудувати макет. Зміни точність або повтори побудову.', 'Could not rebuild the layout. Change the precision or build again.'],
  ['Збираю STL столів…', 'Assembling the plates STL…'],
  ['Розкладку зупинено.', 'Packing stopped.'],
  ['Недостатній відступ від краю отвору або потаю до стику (1 мм).', 'Not enough room between the hole or countersink edge and the joint (1 mm).'],
  ['Джерело недоступне.', 'The source is unavailable.'],
  ['Траєкторії ще завантажуються.', 'The paths are still loading.'],
  ['Порізку збережено. Схема збірки доступна у виводі Corel.', 'Cutting saved. The assembly drawing is available in the Corel output.'],
  ['Додати шип–паз для деталей', 'Add tongue-and-groove joints to the parts'],
  ['Зазор, мм', 'Clearance, mm'],
  ['Стіл X, мм', 'Bed X, mm'],
  ['Стіл Y, мм', 'Bed Y, mm'],
  ['Пошук різів', 'Cut search'],
  ['Основний', 'Balanced'],
  ['Швидкий', 'Fast'],
  ['Аналізую деталі…', 'Analysing the parts…'],
  ['Ріжу та перевіряю шипи, отвори й номери…', 'Cutting and checking joints, holes and numbers…'],
  ['Схема збірки · А4', 'Assembly plan · A4'],
  ['Схему збірки збережено.', 'Assembly plan saved.'],
  ['Проєкцію нижньої підошви передано.', 'The base projection was sent.'],
  ['Схему збірки передано.', 'The assembly drawing was sent.'],
  ['Проєкція перевищила 60 секунд.', 'The projection took more than 60 seconds.'],
  ['Corel: активний документ', 'Corel: active document'],
  ['Corel: новий документ', 'Corel: new document'],
  ['Розмір стола: від 20 до 10000 мм по кожній осі.', 'Bed size: 20 to 10000 mm on each axis.'],
  ['Некоректна лінія різу.', 'Invalid cut line.'],
  ['Лінія не розділяє деталь. Пересунь її всередину деталі.', 'The line does not divide the part. Move it inside the part.'],
  ['Лінія перетинає вже зроблений шип–паз. Пересунь різ.', 'The line crosses an existing tongue and groove. Move the cut.'],
  ['Лінія різу зачіпає отвір або потай. Пересунь різ подалі від отвору.', 'The cut touches a hole or countersink. Move the cut away from the hole.'],
  ['Невідомий спосіб пошуку різів.', 'Unknown cut search mode.'],
  ['Зазор шип–паз: від 0 до 1 мм на сторону.', 'Joint clearance: 0 to 1 mm per side.'],
  ['Для шип–паза потрібне визначене дно завтовшки від 0,2 мм.', 'Tongue and groove need a defined floor at least 0.2 mm thick.'],
  ['Порізка змінила об’єм деталі. Вибери іншу лінію.', 'Cutting changed the part volume. Choose another line.'],
  ['Нативна розкладка столів недоступна.', 'Native plate packing is unavailable.'],
  ['Невідомий варіант експорту STL.', 'Unknown STL export option.'],
  ['План порізки застарів. Перевір порізку повторно.', 'The cut plan is out of date. Check the cutting again.'],
  ['Для схеми потрібно понад 100 сторінок А4.', 'The plan needs more than 100 A4 pages.'],
  ['Проєкт перевищує 10 МБ.', 'The project exceeds 10 MB.'],
  ['Непідтримуваний проєкт.', 'Unsupported project.'],
  ['Вихідні криві проєкту не відповідають траєкторії.', 'The project source curves do not match the trajectory.'],
  ['Немає придатного поперечного різу поза вузлами.', 'No suitable cross cut away from the junctions.'],
  ['Подвійний клік на деталі додає лінію різу, на лінії прибирає її. Тягни лінію, щоб пересунути, або її кінець, щоб повернути чи подовжити.', 'Double-click a part to add a cut line, a line to remove it. Drag a line to move it, or its end to turn or lengthen it.'],
  ['Порізати за лініями', 'Cut along the lines'],
  ['У цьому місці не знайдено лінію неону.', 'No neon line found at this place.'],
  ['Неповний збережений план порізки.', 'The saved cut plan is incomplete.'],
  ['Небезпечний кут торця різу.', 'Unsafe angle of the cut end.'],
  ['Деталь не описана траєкторіями корпусу.', 'The part is not described by the housing trajectories.'],
  ['Лінія різу має перетнути одну траєкторію один раз.', 'The cut must cross one trajectory once.'],
  ['Відтворена частина розпалася на кілька тіл.', 'The rebuilt piece fell apart into several bodies.'],
  ['Спершу заверши різ замкненої траєкторії.', 'Finish the cut of the closed trajectory first.'],
  ['Не знайдено безпечного зміщення в межах 10 мм. Пересунь або поверни лінію вручну.', 'No safe shift within 10 mm found. Move or turn the line by hand.'],
  ['мм', 'mm'],
  ['см³', 'cm³'],
  ['МБ', 'MB'],
];

// Texts that carry part ids or numbers, matched whole; the values are kept and a nested reason is
// translated on its own.
const ID = '(\\d+(?:\\.\\d+)*)';
const NUMBER = '(\\d+(?:[.,]\\d+)?)';
const PATTERNS = [
  [`Не вдалося автоматично порізати деталь ${ID}\\. (.+) Повернись до ручної порізки\\.`, (id, reason) => `Could not cut part ${id} automatically. ${translateText(reason, 'en')} Go back to manual cutting.`],
  ['Не вдалося відтворити збережений різ: (.+)', (reason) => `Could not replay the saved cut: ${translateText(reason, 'en')}`],
  [`Немає місця для номера стику ${NUMBER} знизу\\. Пересунь різ подалі від отвору або іншого стику\\.`, (n) => `No room for joint number ${n} underneath. Move the cut away from the hole or the other joint.`],
  [`Деталь ${ID} виходить за межі столу\\.`, (id) => `Part ${id} lies outside the bed.`],
  [`Проміжок між деталями ${ID} і ${ID} менший за 3 мм\\.`, (a, b) => `The gap between parts ${a} and ${b} is less than 3 mm.`],
  [`Деталь ${ID} ще не вміщується на столі\\.`, (id) => `Piece ${id} does not fit the bed yet.`],
  [`Деталь ${ID} перевищує стіл після підготовки STL\\.`, (id) => `Part ${id} exceeds the bed after the STL preparation.`],
  [`А4: ${NUMBER} · 1:${NUMBER} · ${NUMBER} × ${NUMBER} мм`, (pages, d, w, h) => `A4: ${pages} · 1:${d} · ${w} × ${h} mm`],
  [`Шукаю різи… Різів: ${NUMBER}`, (cuts) => `Searching for cuts… Cuts: ${cuts}`],
  [`Готую деталі: ${NUMBER} / ${NUMBER}`, (done, total) => `Preparing parts: ${done} / ${total}`],
  [`Розкладено деталей: ${NUMBER} / ${NUMBER} · стіл ${NUMBER}(?: · залишилось ≈ (\\d+:\\d\\d))?`, (placed, total, plate, left) => `Placed parts: ${placed} / ${total} · plate ${plate}${left ? ` · about ${left} left` : ''}`],
  [`Деталей: ${NUMBER} · вміщуються: ${NUMBER}`, (parts, fitting) => `Parts: ${parts} · fitting: ${fitting}`],
  [`Ліній: ${NUMBER} · вміститься деталей: ${NUMBER} з ${NUMBER}`, (lines, fitting, total) => `Lines: ${lines} · parts that will fit: ${fitting} of ${total}`],
  [`Збережено: деталей ${NUMBER}, столів ${NUMBER}, проміжок 3 мм\\.`, (parts, plates) => `Saved: ${counted(parts, ['part', 'parts'], 'en')}, ${counted(plates, ['plate', 'plates'], 'en')}, 3 mm gap.`],
].map(([pattern, english]) => [new RegExp(`^${pattern}$`, 's'), english]);

export const TRANSLATIONS = new Map(PAIRS);
const inlineKeys = [...TRANSLATIONS.keys()].filter((key) => key.length > 2 || key === 'мм' || key === 'см³').sort((a, b) => b.length - a.length);
const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const INLINE = new RegExp(inlineKeys.map(escape).join('|'), 'g');

export function translateText(text, language) {
  if (language !== 'en' || !text) return text;
  const trimmed = text.trim();
  if (TRANSLATIONS.has(trimmed)) return text.replace(trimmed, TRANSLATIONS.get(trimmed));
  for (const [pattern, english] of PATTERNS) {
    const match = trimmed.match(pattern);
    if (match) return text.replace(trimmed, english(...match.slice(1)));
  }
  return text.replace(INLINE, (key) => TRANSLATIONS.get(key));
}

const SKIPPED = new Set(['SCRIPT', 'STYLE', 'TEXTAREA', 'INPUT']);
const ATTRIBUTES = ['title', 'aria-label', 'placeholder', 'label'];
// The source text of each node and attribute, and the text last shown for it.
const textSources = new WeakMap();
const attributeSources = new WeakMap();

const skipped = (element) => !element || SKIPPED.has(element.tagName) || Boolean(element.closest('[data-no-translate]'));

function translateTextNode(node, language) {
  if (skipped(node.parentElement)) return;
  let record = textSources.get(node);
  if (!record || node.data !== record.shown) record = { source: node.data };
  record.shown = translateText(record.source, language);
  textSources.set(node, record);
  if (node.data !== record.shown) node.data = record.shown;
}

// An input's value is never translated, its placeholder and title are.
function translateAttributes(element, language) {
  if (!element || element.tagName === 'SCRIPT' || element.tagName === 'STYLE' || element.closest('[data-no-translate]')) return;
  let records = attributeSources.get(element);
  for (const name of ATTRIBUTES) {
    const value = element.getAttribute(name);
    if (value == null) continue;
    records ??= {};
    let record = records[name];
    if (!record || value !== record.shown) record = { source: value };
    record.shown = translateText(record.source, language);
    records[name] = record;
    if (value !== record.shown) element.setAttribute(name, record.shown);
  }
  if (records) attributeSources.set(element, records);
}

export function applyLanguage(root, language) {
  if (root.nodeType === Node.TEXT_NODE) return translateTextNode(root, language);
  if (root.nodeType !== Node.ELEMENT_NODE) return;
  translateAttributes(root, language);
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_ELEMENT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (node.nodeType === Node.TEXT_NODE) translateTextNode(node, language);
    else translateAttributes(node, language);
  }
}

// Translates what the page adds or changes later into the language `current()` answers.
export function observeLanguage(root, current) {
  const observer = new MutationObserver((records) => {
    const language = current();
    for (const record of records) {
      if (record.type === 'characterData') translateTextNode(record.target, language);
      else if (record.type === 'attributes') translateAttributes(record.target, language);
      else record.addedNodes.forEach((node) => applyLanguage(node, language));
    }
  });
  observer.observe(root, { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ATTRIBUTES });
  return observer;
}
