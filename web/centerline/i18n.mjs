// Texts of the centreline page: the page speaks Ukrainian and says the English text of the same
// entry when the workbench language is English. Texts with numbers are built from whole
// phrases of one language, never from translated fragments; a counted word takes the form its
// number asks for in that language.

import { counted } from '../shared/counts.mjs';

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
    'Витягни напрямну з лінійки: зверху — горизонтальну, зліва — вертикальну. Напрямні прилипають до вузлів і кривих, вузли — до напрямних. Alt — без прилипання. Вибери напрямну й натисни Delete або поверни її на лінійку, щоб видалити. Esc — скасувати рух. Напрямні не експортуються.':
      'Drag a guide from a ruler: horizontal from the top, vertical from the left. Guides snap to nodes and curves; nodes snap to guides. Hold Alt to disable snapping. Select a guide and press Delete, or drag it back onto a ruler, to remove it. Esc cancels a drag. Guides are not exported.',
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

// "N ліній · L мм · K замкнених" in the page language, each count with its word's form.
export function report(paths, length, loops) {
  if (language === 'en') return `${counted(paths, ['path', 'paths'], 'en')} · ${mm(length)} mm · ${counted(loops, ['loop', 'loops'], 'en')}`;
  return `${counted(paths, ['лінія', 'лінії', 'ліній'], 'uk')} · ${mm(length)} мм · ${counted(loops, ['замкнена', 'замкнені', 'замкнених'], 'uk')}`;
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
    text += en ? ` · Reduced for ${reduced} of ${counted(letters, ['element', 'elements'], 'en')} (${range} mm)` : ` · Зменшено для ${reduced} із ${letters} елементів (${range} мм)`;
  }
  return text;
}
