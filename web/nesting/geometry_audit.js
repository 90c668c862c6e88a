// Workbench page code: the source geometry audit. Before any nesting, every source is checked
// for open CUT contours: an open contour cannot bound material, so such a source blocks nesting
// until the curves are closed or the operator overrides the warning. Open curves are allowed
// where they are GROOVE (process) geometry of a part.
//
// Counts are numbers (`openContours`, `blockedOpenContours`, `allowedGrooveOpen`); the open
// segments themselves stand in `openSegments`, `blockedSegments` and `allowedSegments`.

const BH_AUDIT_TAGS = new Set(['path', 'polygon', 'polyline', 'rect', 'circle', 'ellipse', 'line']);

function bhEmptyGeometryAudit() {
  return {
    blocking: false,
    openContours: 0,
    blockedOpenContours: 0,
    allowedGrooveOpen: 0,
    openSegments: [],
    blockedSegments: [],
    allowedSegments: [],
    endpoints: [],
    blockedGapsMm: [],
    allowedGapsMm: [],
    coincidentBlockedPairs: 0,
    bySource: {},
  };
}

// Each element's operation in a groove-mode source: the containment depth (modulo 4: outer
// CUT, GROOVE, GROOVE, hole CUT) or ownership of an open curve by a part makes it "groove".
function bhGrooveOperations(elements) {
  const operations = new Array(elements.length).fill('cut');
  try {
    const forest = bhBuildGrooveContainmentForest(elements);
    for (const root of forest) {
      bhTreeWalk(root, 0, (node, depth) => {
        if (depth % 4 === 1 || depth % 4 === 2) operations[node.source] = 'groove';
      });
    }
    const rootPolygons = forest.map((root) => [bhPartNodePolygon(elements[root.source])]);
    for (const index of bhClassifyOpenGrooveOwners(elements, rootPolygons).keys()) operations[index] = 'groove';
  } catch (error) {
    console.warn('SOURCE GEOMETRY AUDIT groove topology classification failed', error);
  }
  return operations;
}

function bhAuditSourceGroup(sourceId, elements) {
  const audit = { ...bhEmptyGeometryAudit(), sourceId, grooveMode: elements.some((e) => e.getAttribute('data-brennholt-groove-mode') === '1') };
  delete audit.bySource;
  const operations = audit.grooveMode ? bhGrooveOperations(elements) : null;
  elements.forEach((element, index) => {
    const compositeBox = element.getAttribute('data-brennholt-source-type') === 'composite-box';
    if (compositeBox && element.getAttribute('data-brennholt-operation') === 'groove') return; // archived V-cut curves
    const operation = operations ? operations[index] : 'cut';
    for (const segment of bhDrawableOpenSegments(element)) {
      const blocked = operation === 'cut';
      audit.openSegments.push(segment);
      (blocked ? audit.blockedSegments : audit.allowedSegments).push(segment);
      for (const point of [segment.start, segment.end]) {
        if (Number.isFinite(point.x) && Number.isFinite(point.y)) audit.endpoints.push({ x: point.x, y: point.y, blocked, operation, sourceId });
      }
    }
  });
  const pairGaps = (blocked) => bhPairEndpointGaps(audit.endpoints.filter((e) => e.blocked === blocked)).map((pair) => pair.gap);
  audit.blockedGapsMm = pairGaps(true);
  audit.allowedGapsMm = pairGaps(false);
  audit.coincidentBlockedPairs = audit.blockedGapsMm.filter((gap) => gap <= 1e-6).length;
  audit.openContours = audit.openSegments.length;
  audit.blockedOpenContours = audit.blockedSegments.length;
  audit.allowedGrooveOpen = audit.allowedSegments.length;
  audit.blocking = audit.blockedOpenContours > 0;
  return audit;
}

// The audit of a composite drawing; only the first copy of every source is audited.
function bhAuditCompositeOpenCurves(text) {
  let root;
  try {
    root = window.BrennholtSvg.parse(text).documentElement;
  } catch (error) {
    return { ...bhEmptyGeometryAudit(), blocking: true, parseError: String(error?.message ?? error) };
  }
  try {
    const groups = new Map();
    for (const element of root.getElementsByTagName('*')) {
      if (!BH_AUDIT_TAGS.has(bhLocalName(element)) || bhIsInsideDefinitions(element)) continue;
      if ((element.getAttribute('data-brennholt-copy-index') ?? '0') !== '0') continue;
      const id = element.getAttribute('data-brennholt-source-id') || 'source';
      if (!groups.has(id)) groups.set(id, []);
      groups.get(id).push(element);
    }
    const total = bhEmptyGeometryAudit();
    for (const [id, elements] of groups) {
      const audit = bhAuditSourceGroup(id, elements);
      total.bySource[id] = audit;
      for (const key of ['openSegments', 'blockedSegments', 'allowedSegments', 'endpoints', 'blockedGapsMm', 'allowedGapsMm']) total[key].push(...audit[key]);
      total.coincidentBlockedPairs += audit.coincidentBlockedPairs;
    }
    total.openContours = total.openSegments.length;
    total.blockedOpenContours = total.blockedSegments.length;
    total.allowedGrooveOpen = total.allowedSegments.length;
    total.blocking = total.blockedOpenContours > 0;
    return total;
  } catch (error) {
    console.warn('SOURCE GEOMETRY AUDIT failed', error);
    return { ...bhEmptyGeometryAudit(), blocking: true, auditError: String(error?.message ?? error) };
  }
}

// The run button asks for the audits of the enabled sources on every heartbeat: each source
// keeps the hash of its text until the text changes.
const bhSourceTextHashes = new WeakMap(); // source → {svg, hash}

function bhSourceAuditCacheKey(source) {
  const svg = String(source?.svg ?? '');
  let known = source && typeof source === 'object' ? bhSourceTextHashes.get(source) : null;
  if (!known || known.svg !== svg) {
    known = { svg, hash: __velmoraHashString(svg) };
    if (source && typeof source === 'object') bhSourceTextHashes.set(source, known);
  }
  return `${source?.id}|${source?.grooveMode ? 1 : 0}|${svg.length}|${known.hash}`;
}

// The audit of one source, from a one-copy composite of it; cached by its text.
function bhGetSourceGeometryAudit(source) {
  const key = bhSourceAuditCacheKey(source);
  if (bhSourceGeometryAuditCache.has(key)) return bhSourceGeometryAuditCache.get(key);
  let audit;
  try {
    const composite = window.bhBuildComposite([{ ...source, qty: 1, enabled: true }]);
    const whole = window.bhAuditCompositeOpenCurves(composite);
    audit = whole.parseError || whole.auditError ? whole : (whole.bySource[source.id] ?? { ...bhEmptyGeometryAudit(), sourceId: source.id });
  } catch (error) {
    audit = { ...bhEmptyGeometryAudit(), blocking: true, auditError: String(error?.message ?? error) };
  }
  bhSourceGeometryAuditCache.set(key, audit);
  return audit;
}

const bhGapText = (gap) => gap.toFixed(gap < 0.1 ? 3 : 2);

// The operator's text of an audit, compact or full; empty when nothing is open.
function bhGeometryAuditMessage(audit, compact = false) {
  if (!audit) return '';
  const en = bhLanguage === 'en';
  if (audit.parseError || audit.auditError) {
    if (compact) return en ? 'GEOMETRY AUDIT ERROR' : 'ПОМИЛКА ПЕРЕВІРКИ';
    return en
      ? 'SOURCE GEOMETRY AUDIT ERROR · geometry could not be verified. Nesting is blocked.'
      : 'ПОМИЛКА ПЕРЕВІРКИ ГЕОМЕТРІЇ · джерело не вдалося безпечно перевірити. Розкладку заблоковано.';
  }
  const blocked = Number(audit.blockedOpenContours) || 0;
  const open = Number(audit.openContours) || 0;
  if (open === 0 && blocked === 0) return '';
  if (!audit.blocking) return en ? (compact ? `OPEN GROOVE: ${open}` : `Open technological GROOVE curves: ${open} · allowed in GROOVE mode.`) : compact ? `ВІДКРИТА ВИБІРКА: ${open}` : `Відкриті технологічні криві ВИБІРКИ: ${open} · дозволено в режимі ВИБІРКА.`;
  const count = blocked || open;
  const gaps = [...(audit.blockedGapsMm ?? [])].filter(Number.isFinite).sort((a, b) => a - b);
  if (compact) {
    const gapShort = gaps.length > 0 ? ` · ${bhGapText(gaps[0])} ${en ? 'mm' : 'мм'}` : '';
    return `${en ? 'OPEN CUT: ' : 'НЕЗАМКНУТО: '}${count}${gapShort}`;
  }
  let detail = '';
  if (gaps.length > 0) {
    const shown = gaps.slice(0, 4).map(bhGapText).join(', ');
    const more = gaps.length > 4 ? ' …' : '';
    detail = en ? ` Estimated closure gap(s): ${shown}${more} mm.` : ` Орієнтовні розриви між найближчими кінцями: ${shown}${more} мм.`;
  }
  if (audit.coincidentBlockedPairs > 0) {
    detail += en
      ? ` ${audit.coincidentBlockedPairs} endpoint pair(s) coincide geometrically but the curve is still topologically OPEN.`
      : ` ${audit.coincidentBlockedPairs} пар(и) кінцевих точок геометрично збігаються, але крива топологічно лишається ВІДКРИТОЮ.`;
  }
  return en
    ? `OPEN CUT GEOMETRY · ${count} open contour(s) · ${2 * count} endpoint(s).${detail} Close the curves in the source file. Nesting is blocked.`
    : `НЕЗАМКНУТА ГЕОМЕТРІЯ · ${count} відкритих CUT-контур(ів) · ${2 * count} кінцевих точок.${detail} Замкніть криві у вихідному файлі. Розкладку заблоковано.`;
}
