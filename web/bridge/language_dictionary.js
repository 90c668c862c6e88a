// Desktop layer: the dictionary `BH_I18N` of the texts the desktop layer adds to the page,
// its lookup `bhT` in the current language `bhLanguage`, and `bhSetLabelText`, which changes
// the caption of a label that also holds a control without touching the control.
var bhLanguage = 'uk';

var BH_I18N = {
  uk: {
    language: 'Мова',
    sources: 'ДЖЕРЕЛА',
    addSvg: 'ДОДАТИ SVG / DXF',
    allSelected: 'ВСІ ВИБРАНІ',
    emptySources: 'Додай SVG / DXF або відправ selection з Corel.',
    enabled: 'У нест',
    delete: 'Видалити',
    qty: 'Копій',
    groove: 'ВИБІРКА',
    splitOps: 'ПОРІЗКА + ВИБІРКА ОКРЕМО · поруч в одному файлі',
    respectGrouping: 'Враховувати вхідне групування',
    groupingHint: 'Група рухається разом. Для розкладки резервується її прямокутна область; криві експортуються без змін.',
    asContainer: 'Обрати як контейнер',
    containerSource: 'КОНТЕЙНЕР',
    containerClosed: 'Контейнер має містити лише замкнені контури.',
    containerBusy: 'Дочекайтеся завершення розкладки або завантаження контейнера.',
    nestResult: 'РЕЗУЛЬТАТ РОЗКЛАДКИ',
    reset: 'СКИНУТИ',
    live: 'ЖИВЕ ПРЕВʼЮ',
    fast: 'ШВИДКО · ФІНАЛ',
    clearLink: 'ВІДʼЄДНАТИ COREL',
    sendActiveCorel: 'НАДІСЛАТИ В АКТИВНИЙ COREL',
    sendNewCorel: 'НОВИЙ COREL',
    corelTransferHint: 'Готовий результат імпортується в поточний активний або новий Corel документ. Джерела можуть бути SVG або з кількох Corel-файлів.',
    transferQueued: 'Передачу в Corel поставлено в чергу',
    transferDone: 'Передано в Corel',
    curveTol: 'Точність кривих, мм',
    sourceParts: 'деталей',
    selectedSources: 'джерел увімкнено',
    partsForNest: 'деталей у нестінг',
    noSources: 'Немає увімкнених джерел.',
    corelAdded: 'Виділення Corel додано в ДЖЕРЕЛА',
    svgAdded: 'SVG додано в ДЖЕРЕЛА',
    stopped: 'Brennholt: усі активні запуски Tivver зупинено.',
    resetting: 'ПОВНЕ СКИДАННЯ · зупиняю модулі й перезавантажую інтерфейс…',
    sourceModeLabel: 'Показ джерел',
    compoundLabel: '',
    sizeLabel: 'розмір',
    holesLabel: '',
    areaLabel: 'площа',
    volumeLabel: 'обʼєм',
    massLabel: 'маса',
    elapsedLabel: '',
    placed: 'розміщено',
    sheets: 'листів',
    used: 'зайнято',
    utilization: 'заповнення',
    corelReturnHint: 'Надішліть результат в активний або новий документ CorelDRAW.',
    resetHint: 'Ctrl+R або F5 · force-kill Native Tivver + reload UI',
    corelConnector: 'COREL BRIDGE',
  },
  en: {
    language: 'Language',
    sources: 'SOURCES',
    addSvg: 'ADD SVG / DXF',
    allSelected: 'ALL SELECTED',
    emptySources: 'Add an SVG / DXF or send a selection from Corel.',
    enabled: 'Nest',
    delete: 'Delete',
    qty: 'Copies',
    groove: 'GROOVE',
    splitOps: 'CUT + GROOVE SEPARATE · side by side in one file',
    respectGrouping: 'Respect source grouping',
    groupingHint: 'Move each group together. Nesting reserves its bounding rectangle; exported curves stay unchanged.',
    asContainer: 'Use as container',
    containerSource: 'CONTAINER',
    containerClosed: 'The container must contain only closed contours.',
    containerBusy: 'Wait for nesting or container loading to finish.',
    nestResult: 'NEST RESULT',
    reset: 'RESET',
    live: 'LIVE PREVIEW',
    fast: 'FAST FINAL',
    clearLink: 'CLEAR COREL LINK',
    sendActiveCorel: 'SEND TO ACTIVE COREL',
    sendNewCorel: 'SEND TO NEW COREL',
    corelTransferHint: 'Choose the target explicitly: ACTIVE imports into the current document; NEW creates a new Corel document and imports the finished layout there.',
    transferQueued: 'Corel transfer queued',
    transferDone: 'Sent to Corel',
    curveTol: 'Curve tolerance, mm',
    sourceParts: 'parts',
    selectedSources: 'sources enabled',
    partsForNest: 'parts for nesting',
    noSources: 'No enabled sources.',
    corelAdded: 'Corel selection added to SOURCES',
    svgAdded: 'SVG added to SOURCES',
    stopped: 'Brennholt: all active Tivver runs stopped.',
    resetting: 'HARD RESET · stopping engines and reloading UI…',
    sourceModeLabel: 'Source view',
    compoundLabel: '',
    sizeLabel: 'size',
    holesLabel: '',
    areaLabel: 'area',
    volumeLabel: 'volume',
    massLabel: 'mass',
    elapsedLabel: '',
    placed: 'placed',
    sheets: 'sheets',
    used: 'used',
    utilization: 'utilization',
    corelReturnHint: 'Send the result to the active or a new CorelDRAW document.',
    resetHint: 'Ctrl+R or F5 · force-kill Native Tivver + reload UI',
    corelConnector: 'COREL CONNECTOR',
  },
};

// The current language's text, else the Ukrainian one, else the key itself.
function bhT(key) {
  const own = BH_I18N[bhLanguage === 'en' ? 'en' : 'uk'];
  const current = Object.hasOwn(own, key) ? own[key] : undefined;
  if (typeof current === 'string' && current !== '') return current;
  const fallback = Object.hasOwn(BH_I18N.uk, key) ? BH_I18N.uk[key] : undefined;
  if (typeof fallback === 'string' && fallback !== '') return fallback;
  return key;
}

// Counted words, by the plural category of the number in each language (Intl.PluralRules:
// Ukrainian one / few / many, English one / other).
var BH_PLURALS = {
  parts: { uk: { one: 'деталь', few: 'деталі', many: 'деталей', other: 'деталі' }, en: { one: 'part', other: 'parts' } },
  holes: { uk: { one: 'отвір', few: 'отвори', many: 'отворів', other: 'отвору' }, en: { one: 'hole', other: 'holes' } },
  contours: { uk: { one: 'контур', few: 'контури', many: 'контурів', other: 'контуру' }, en: { one: 'contour', other: 'contours' } },
  objects: { uk: { one: 'обʼєкт', few: 'обʼєкти', many: 'обʼєктів', other: 'обʼєкта' }, en: { one: 'object', other: 'objects' } },
  physicalObjects: {
    uk: { one: "фіз. об'єкт", few: "фіз. об'єкти", many: "фіз. об'єктів", other: "фіз. об'єкта" },
    en: { one: 'part', other: 'parts' },
  },
  partsForNest: {
    uk: { one: 'деталь у нестінг', few: 'деталі у нестінг', many: 'деталей у нестінг', other: 'деталі у нестінг' },
    en: { one: 'part for nesting', other: 'parts for nesting' },
  },
};
const BH_PLURAL_RULES = { uk: new Intl.PluralRules('uk'), en: new Intl.PluralRules('en') };

// "1 part", "2 parts"; "1 деталь", "3 деталі", "5 деталей"; in the current language unless
// another is given.
function bhCount(count, key, language = bhLanguage === 'en' ? 'en' : 'uk') {
  const forms = BH_PLURALS[key]?.[language];
  if (!forms) return `${count} ${bhT(key)}`;
  return `${count} ${forms[BH_PLURAL_RULES[language].select(Number(count))] ?? forms.other}`;
}

// The caption is the first text node with more than white space; the control beside it stays.
function bhSetLabelText(label, text) {
  if (!label) return;
  const caption = [...label.childNodes].find((node) => node.nodeType === Node.TEXT_NODE && node.data.trim() !== '');
  if (caption) caption.data = `${text} `;
  else label.insertBefore(document.createTextNode(`${text} `), label.firstChild);
}
