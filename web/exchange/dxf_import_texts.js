// Workbench page code: the refusals of the native DXF import in the page language. The native
// side answers each refusal as one English text; the Ukrainian page shows its Ukrainian
// counterpart, with the parts that come from the file (names, values, line numbers) kept as
// they are. A text this table does not know is shown unchanged.

const BH_DXF_IMPORT_TEXTS_UK = new Map([
  ['DXF input exceeds 16 MB', 'Вхідні дані DXF перевищують 16 МБ'],
  ['Invalid DXF bytes', 'Недійсні байти DXF'],
  ['DXF has zero drawing width or height', 'Креслення DXF має нульову ширину або висоту'],
  ['DXF contour membership mismatch', 'Невідповідність складу контурів DXF'],
  ['Empty DXF path', 'Порожній контур DXF'],
  ['DXF path continuity mismatch', 'Порушено неперервність контуру DXF'],
  ['Binary DXF is not supported; export ASCII DXF', 'Двійковий DXF не підтримується; експортуйте DXF у форматі ASCII'],
  ['DXF file limit: 16 MB', 'Обмеження файлу DXF: 16 МБ'],
  ['Incomplete DXF code pair', 'Неповна пара кодів DXF'],
  ['Invalid ASCII DXF group code', 'Недійсний груповий код ASCII DXF'],
  ['DXF is incomplete: EOF marker is missing', 'DXF неповний: немає маркера EOF'],
  ['Unsupported unit choice', 'Непідтримуваний вибір одиниць'],
  ['Expanded entity limit: 12000', 'Обмеження розгорнутих об’єктів: 12000'],
  ['Expanded point limit: 4000000', 'Обмеження точок розгорнутих об’єктів: 4000000'],
  ['Non-finite or 3D coordinates are not supported', 'Нескінченні або тривимірні координати не підтримуються'],
  ['Tilted/reflected OCS is not supported in this 2D lab', 'Нахилена або віддзеркалена OCS у цьому 2D-імпорті не підтримується'],
  ['Recursive/deep INSERT', 'Рекурсивний або надто глибокий INSERT'],
  ['Nonuniform/array/attributed INSERT is not supported', 'INSERT з нерівномірним масштабом, масивом або атрибутами не підтримується'],
  ['INSERT block not found', 'Блок для INSERT не знайдено'],
  ['External blocks are not supported', 'Зовнішні блоки не підтримуються'],
  ['Paper space/elevated geometry is not supported', 'Геометрія в просторі аркуша або з підйомом не підтримується'],
  ['3D thickness', 'Тривимірна товщина'],
  ['Invalid circle or 3D thickness', 'Недійсне коло або тривимірна товщина'],
  ['Invalid arc or 3D thickness', 'Недійсна дуга або тривимірна товщина'],
  ['Invalid ellipse ratio', 'Недійсне співвідношення осей еліпса'],
  ['Polyline width/thickness is not supported', 'Ширина або товщина полілінії не підтримується'],
  ['Polyline width is not supported', 'Ширина полілінії не підтримується'],
  ['3D/fitted/wide POLYLINE is not supported', 'Тривимірна, згладжена або широка POLYLINE не підтримується'],
  ['Unsupported DXF entity (no geometry was silently discarded)', 'Непідтримуваний об’єкт DXF (жодну геометрію не відкинуто мовчки)'],
  ['Unsupported entity', 'Непідтримуваний об’єкт'],
  ['Invalid arc', 'Недійсна дуга'],
  ['Invalid bulge', 'Недійсна опуклість (bulge)'],
  ['Polyline has fewer than two vertices', 'Полілінія має менше двох вершин'],
  ['Unsupported/invalid SPLINE: control points, degree or knot vector', 'Непідтримуваний або недійсний SPLINE: контрольні точки, степінь або вузловий вектор'],
  ['Unsupported/invalid SPLINE: fit points', 'Непідтримуваний або недійсний SPLINE: точки інтерполяції (fit points)'],
  ['Invalid SPLINE knots', 'Недійсні вузли SPLINE'],
  ['Invalid rational SPLINE weights', 'Недійсні ваги раціонального SPLINE'],
  ['Curve sampling point limit', 'Перевищено ліміт точок дискретизації кривої'],
  ['Curve sampling tolerance could not be reached', 'Не вдалося досягти точності дискретизації кривої'],
  ['Invalid/out-of-range geometry', 'Недійсна геометрія або координати поза допустимим діапазоном'],
  ['Entity declares closed but endpoints differ; no automatic repair', 'Об’єкт позначено замкненим, але його кінці не збігаються; автоматичного виправлення немає'],
  ['DXF endpoint-joining work limit; simplify or combine source curves', 'Вичерпано ліміт роботи зі з’єднання кінців кривих DXF; спростіть або об’єднайте вихідні криві'],
  ['Degenerate closed contour', 'Вироджений замкнений контур'],
  ['Topology audit limit: 12000 analysis segments', 'Ліміт перевірки топології: 12000 сегментів аналізу'],
  ['Topology audit work limit; simplify analysis input explicitly', 'Вичерпано ліміт роботи перевірки топології; явно спростіть вхідну геометрію'],
  ['Intersecting/touching CUT contours; resolve topology in the source drawing', 'Контури CUT перетинаються або торкаються; виправте топологію у вихідному кресленні'],
  ['No supported geometry in model space', 'У просторі моделі немає підтримуваної геометрії'],
  ['Unsupported DXF geometry', 'Непідтримувана геометрія DXF'],
  ['DXF SPLINE: only polynomial degree 1–3 can be transferred exactly to the production SVG bridge', 'DXF SPLINE: точно передати у виробничий SVG можна лише поліноміальні сплайни степеня 1–3'],
  ['Rational DXF SPLINE cannot be transferred exactly to SVG; export polynomial splines or polylines', 'Раціональний DXF SPLINE неможливо точно передати в SVG; експортуйте поліноміальні сплайни або полілінії'],
  ['Discontinuous DXF spline; no automatic bridging', 'Розривний сплайн DXF; автоматичного з’єднання немає'],
]);

// The reader's own texts after "DXF parser: ", with the file's values in the groups.
const BH_DXF_PARSER_TEXTS_UK = [
  [/^invalid number "(.*)" \(group code (\d+), line (\d+)\)$/s, (value, code, line) => `недійсне число "${value}" (груповий код ${code}, рядок ${line})`],
  [/^invalid integer "(.*)" \(group code (\d+), line (\d+)\)$/s, (value, code, line) => `недійсне ціле число "${value}" (груповий код ${code}, рядок ${line})`],
  [/^LWPOLYLINE vertex field before its x \(group code (\d+), line (\d+)\)$/, (code, line) => `поле вершини LWPOLYLINE перед її x (груповий код ${code}, рядок ${line})`],
  [/^SPLINE point field before its x \(group code (\d+), line (\d+)\)$/, (code, line) => `поле точки SPLINE перед її x (груповий код ${code}, рядок ${line})`],
  [/^expected BLOCK \(group code (\d+), line (\d+)\)$/, (code, line) => `очікувався BLOCK (груповий код ${code}, рядок ${line})`],
  [/^expected SECTION \(group code (\d+), line (\d+)\)$/, (code, line) => `очікувалася SECTION (груповий код ${code}, рядок ${line})`],
  [/^block (.*) has no ENDBLK$/s, (name) => `блок ${name} не має ENDBLK`],
  [/^section (.*) has no ENDSEC$/s, (name) => `секція ${name} не має ENDSEC`],
  [/^unexpected end of file$/, () => 'несподіваний кінець файлу'],
  [/^EOF marker is missing$/, () => 'немає маркера EOF'],
];

const BH_DXF_TYPES_PREFIX = 'Unsupported entity types: ';
const BH_DXF_TYPES_SUFFIX = '. Convert text to curves / remove annotations explicitly.';
const BH_DXF_PARSER_PREFIX = 'DXF parser: ';

function bhDxfParserTextUk(detail) {
  const known = BH_DXF_IMPORT_TEXTS_UK.get(detail);
  if (known) return known;
  for (const [pattern, text] of BH_DXF_PARSER_TEXTS_UK) {
    const match = detail.match(pattern);
    if (match) return text(...match.slice(1));
  }
  return detail;
}

// The refusal `message` of `dxf_import` as the page in `language` shows it.
function bhDxfImportErrorText(message, language) {
  const text = String(message ?? '');
  if (language === 'en') return text;
  const known = BH_DXF_IMPORT_TEXTS_UK.get(text);
  if (known) return known;
  if (text.startsWith(BH_DXF_TYPES_PREFIX) && text.endsWith(BH_DXF_TYPES_SUFFIX)) {
    const names = text.slice(BH_DXF_TYPES_PREFIX.length, -BH_DXF_TYPES_SUFFIX.length);
    return `Непідтримувані типи об’єктів: ${names}. Перетворіть текст на криві або явно видаліть анотації.`;
  }
  if (text.startsWith(BH_DXF_PARSER_PREFIX)) return `Помилка читання DXF: ${bhDxfParserTextUk(text.slice(BH_DXF_PARSER_PREFIX.length))}`;
  return text;
}
