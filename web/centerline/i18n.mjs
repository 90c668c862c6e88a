// Texts of the centreline page: the page speaks Ukrainian and says the English text of the same
// entry when the workbench language is English. Texts with numbers are built from whole
// phrases of one language, never from translated fragments.

const EN = new Map(
  Object.entries({
    // Status texts.
    'Готово до роботи.': 'Ready.',
    'Вибери ввід у головному списку джерел.': 'Select an input in the main source list.',
    'Джерело змінилося. Завантаж його повторно.': 'The source changed. Load it again.',
    'Будую центральні лінії…': 'Building centrelines…',
    'Зупинено.': 'Stopped.',
    'Траєкторія готова.': 'Paths ready.',
    'Збережену траєкторію відновлено.': 'Saved paths restored.',
    'Силует підготовлено. Натисни «Побудувати траєкторію».': 'Silhouette ready. Click Build paths.',
    'Зміщення силуету: від 0,1 до 1000 мм.': 'Silhouette offset: 0.1 to 1000 mm.',
    'Редагую криву…': 'Editing curve…',
    'Зберігаю правки…': 'Saving edits…',
    'Правки збережено.': 'Edits saved.',
    'Редагування скасовано.': 'Edit cancelled.',
    'Скруглення застосовано. Скасувати: Ctrl+Z.': 'Corners rounded. Undo: Ctrl+Z.',
    'Радіус скруглення: від 0,1 до 1000 мм.': 'Corner radius: 0.1 to 1000 mm.',
    'Збереження скасовано.': 'Save cancelled.',
    'Вивід виконано.': 'Output completed.',
    'Вибраний ввід або траєкторія неону змінилися.': 'The selected input or neon paths changed.',
    'Дочекайся завершення поточної операції.': 'Wait for the current operation.',
    'Джерело більше не доступне.': 'The source is no longer available.',
    'Джерело недоступне.': 'The source is unavailable.',
    'Траєкторії ще завантажуються.': 'The paths are still loading.',
    // The centreline analysis.
    'Не вдалося відобразити SVG для аналізу.': 'Could not render the SVG for analysis.',
    'Завеликий растр центральної лінії.': 'The centerline raster is too large.',
    'Не вдалося зіставити центральну лінію з буквою.': 'Could not match a centerline to its letter.',
    'Центральна лінія букви розпалася на окремі компоненти.': "A letter's centerline fell apart into separate pieces.",
    'Не всі букви отримали центральну лінію.': 'Not every letter got a centerline.',
    'Немає коректної центральної лінії для букви.': 'No valid centerline for a letter.',
    'Спочатку підготуйте оригінальний SVG.': 'Prepare the original SVG first.',
    // Controls.
    'Центральна лінія': 'Centerline',
    'Ввід': 'Input',
    'Режим': 'Mode',
    'Силует → центральні лінії': 'Silhouette → centrelines',
    'Готова центральна лінія': 'Ready centreline',
    'Звузити силует перед побудовою': 'Narrow the silhouette first',
    'Зміщення всередину, мм': 'Inward offset, mm',
    'Побудувати траєкторію': 'Build paths',
    'Зупинити': 'Stop',
    'Силует + центральна лінія ▾': 'Silhouette + centreline ▾',
    'У поточний Corel': 'To the current Corel',
    'У новий Corel': 'To a new Corel',
    'Експорт SVG · мм': 'Export SVG · mm',
    'Експорт DXF · мм': 'Export DXF · mm',
    'Додати лінію до джерел': 'Add the line to sources',
    'Вписати': 'Fit',
    'Редагувати вузли': 'Edit nodes',
    'Скасувати': 'Undo',
    'Повторити': 'Redo',
    'Разом однакові': 'Link repeated letters',
    'Показати точки': 'Show nodes',
    'Зв’язувати ручки': 'Link handles',
    'Вузли': 'Nodes',
    'Нова лінія': 'New line',
    'Скруглювати кути': 'Round corners',
    'Макс. радіус, мм': 'Max radius, mm',
    'Розділити': 'Split',
    'Видалити вузол · Delete': 'Delete node · Delete',
    'Видалити вибрані вузли · Delete': 'Delete selected nodes · Delete',
    'Сірий — початковий силует': 'Grey — original silhouette',
    'Блакитний — звужений силует': 'Cyan — narrowed silhouette',
    'Помаранчевий — центральна лінія': 'Orange — centreline',
    'мм': 'mm',
    'Довідка': 'Help',
    'Закрити': 'Close',
    'Витягни напрямну з лінійки: зверху — горизонтальну, зліва — вертикальну. Напрямні прилипають до вузлів і кривих, вузли — до напрямних. Alt — без прилипання. Вибери напрямну й натисни Delete або поверни її на лінійку, щоб видалити. Esc — скасувати рух. Напрямні не експортуються.':
      'Drag a guide from a ruler: horizontal from the top, vertical from the left. Guides snap to nodes and curves; nodes snap to guides. Hold Alt to disable snapping. Select a guide and press Delete, or drag it back onto a ruler, to remove it. Esc cancels a drag. Guides are not exported.',
    // Help topics.
    'Ввід — джерело, вибране в головному списку джерел. Сторінка стежить за ним сама.': 'Input — the source selected in the main source list. The page follows it by itself.',
    'Силует будує лінії посередині штрихів букв; готова центральна лінія читає вже намальовані лінії.': 'Silhouette builds lines along the middle of the letter strokes; a ready centreline reads lines already drawn.',
    'Побудова аналізує букви й зберігає траєкторію як документ цього джерела. Звуження силуету спершу зменшує товсті букви.': 'Building analyses the letters and keeps the paths as a document of this source. Narrowing first slims thick letters.',
    'Вивід надсилає силует і центральну лінію в CorelDRAW або зберігає їх як SVG чи DXF у міліметрах.': 'Output sends the silhouette and the centreline to CorelDRAW or saves them as SVG or DXF in millimetres.',
    'Нове джерело містить лише центральну лінію: з нього 3D-друк будує корпус неону.': 'The new source holds only the centreline: the 3-D print builds the neon housing from it.',
    'Тягни вузли й ручки; подвійний клік на кривій додає вузол, на вузлі — видаляє. Shift — лише по одній осі, Alt — без прилипання.': 'Drag nodes and handles; a double click on a curve adds a node, on a node deletes it. Shift keeps one axis, Alt switches snapping off.',
    'Однакові букви редагуються разом: зміна однієї переноситься на всі копії.': 'Repeated letters are edited together: a change of one goes to every copy.',
    'Вузли можна виділяти рамкою й рухати разом. Delete видаляє вибрані.': 'Select nodes with a box and move them together. Delete removes them.',
    'Правий клік на вузлі: «Розділити» роз’єднує криві в цьому вузлі.': 'Right click on a node: Split separates the curves there.',
    'Інструмент «Нова лінія»: два кліки ставлять пряму лінію.': 'The New line tool: two clicks draw a straight line.',
    'Скруглення ставить дуги на гострих кутах; криві редагуються без скруглення.': 'Rounding puts arcs on sharp corners; the curves are edited unrounded.',
  }),
);

let language = 'uk';

export const setLanguage = (value) => {
  language = value === 'en' ? 'en' : 'uk';
};
export const currentLanguage = () => language;

// The text in the page language (the Ukrainian text when no English one is known).
export function t(text) {
  return language === 'en' && EN.has(text) ? EN.get(text) : text;
}

// A length in millimetres with at most two decimals, with the language's decimal sign.
export function mm(value) {
  const text = String(Math.round(value * 100) / 100);
  return language === 'en' ? text : text.replace('.', ',');
}

// "N ліній · L мм · K замкнених" in the page language.
export function report(paths, length, loops) {
  return language === 'en' ? `${paths} paths · ${mm(length)} mm · ${loops} loops` : `${paths} ліній · ${mm(length)} мм · ${loops} замкнених`;
}

// "Траєкторія готова." and, when round dots (an i's, an umlaut's) got no line, how many.
export function readyText(dots) {
  if (!dots) return t('Траєкторія готова.');
  return language === 'en' ? `Paths ready. Dots left without a line: ${dots}.` : `Траєкторія готова. Без лінії лишилося крапок: ${dots}.`;
}

// The narrowing summary of the legend: the requested distance and, when letters took less, how
// many and the range they took.
export function insetSummary(requested, reduced, letters, least, most) {
  const en = language === 'en';
  let text = en ? `Requested offset: ${mm(requested)} mm` : `Задане зміщення: ${mm(requested)} мм`;
  if (reduced > 0) {
    const range = least === most ? mm(least) : `${mm(least)}–${mm(most)}`;
    text += en ? ` · Reduced for ${reduced} of ${letters} elements (${range} mm)` : ` · Зменшено для ${reduced} із ${letters} елементів (${range} мм)`;
  }
  return text;
}

export const HELP = {
  input: 'Ввід — джерело, вибране в головному списку джерел. Сторінка стежить за ним сама.',
  mode: 'Силует будує лінії посередині штрихів букв; готова центральна лінія читає вже намальовані лінії.',
  generate: 'Побудова аналізує букви й зберігає траєкторію як документ цього джерела. Звуження силуету спершу зменшує товсті букви.',
  output: 'Вивід надсилає силует і центральну лінію в CorelDRAW або зберігає їх як SVG чи DXF у міліметрах.',
  source: 'Нове джерело містить лише центральну лінію: з нього 3D-друк будує корпус неону.',
  edit: 'Тягни вузли й ручки; подвійний клік на кривій додає вузол, на вузлі — видаляє. Shift — лише по одній осі, Alt — без прилипання.',
  repeats: 'Однакові букви редагуються разом: зміна однієї переноситься на всі копії.',
  nodes: 'Вузли можна виділяти рамкою й рухати разом. Delete видаляє вибрані.',
  split: 'Правий клік на вузлі: «Розділити» роз’єднує криві в цьому вузлі.',
  line: 'Інструмент «Нова лінія»: два кліки ставлять пряму лінію.',
  rounding: 'Скруглення ставить дуги на гострих кутах; криві редагуються без скруглення.',
};
