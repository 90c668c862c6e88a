// Desktop layer: translates the result progress label phrase by phrase. Published on the window
// as `__bhTranslateResultProgressLabel`, through which the progress display translates each
// label it shows.

// [Ukrainian, English], tried in this order: longer phrases before the phrases they contain.
const BH_PROGRESS_PHRASES = [
  ['Патерн · розкладка на листи', 'Pattern · fitting to sheets'],
  ['Патерн · підготовка', 'Pattern · preparing'],
  ['Швидка оцінка · лист', 'Fast estimate · sheet'],
  ['очікує запуску', 'waiting to run'],
  ['орієнтовний час', 'estimated time'],
  ['завершення обчислення', 'finishing computation'],
  ['спільна вісь', 'common axis'],
  ['пакування вліво', 'packing left'],
  ['пакування вниз', 'packing down'],
  ['підготовка контейнерів', 'preparing containers'],
  ['підготовка', 'preparing'],
  ['розкладка на листи', 'fitting to sheets'],
  ['Контейнери', 'Containers'],
  ['нерозміщено', 'unplaced'],
  ['розміщено', 'placed'],
  ['проходи', 'passes'],
  ['лист', 'sheet'],
  ['Максимальне стиснення', 'Maximum compression'],
  ['Швидка оцінка', 'Fast estimate'],
  ['Патерн', 'Pattern'],
  ['не помістилось', 'unplaced'],
  ['не вмістилось', 'unplaced'],
  ['зупинено', 'stopped'],
  ['запуск', 'starting'],
  ['помилка', 'error'],
  ['готово', 'ready'],
];

function bhEscapeRegExp(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

// A phrase counts only as a whole label part: at the start or after " · " or ": ", and
// followed by the end, " · ", "…", a blank or ":". So "3 Контейнери" stays as it is.
function bhPhrasePattern(phrase) {
  return new RegExp(`(^| · |: )${bhEscapeRegExp(phrase)}(?=$| · |…| |:)`, 'g');
}

const BH_PROGRESS_PATTERNS = BH_PROGRESS_PHRASES.map(([uk, en]) => ({
  toEnglish: { pattern: bhPhrasePattern(uk), replacement: en },
  toUkrainian: { pattern: bhPhrasePattern(en), replacement: uk },
}));

function bhTranslateResultProgressLabel(label, english = bhLanguage === 'en') {
  let text = label === null || label === undefined ? '' : String(label);
  for (const pair of BH_PROGRESS_PATTERNS) {
    const { pattern, replacement } = english ? pair.toEnglish : pair.toUkrainian;
    pattern.lastIndex = 0;
    text = text.replace(pattern, (_, before) => before + replacement);
  }
  return text;
}

window.__bhTranslateResultProgressLabel = bhTranslateResultProgressLabel;
