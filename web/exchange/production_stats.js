// Production statistics of the loaded input: physical parts and holes, CUT and GROOVE lengths,
// material area, and volume and mass for a sheet thickness and material or for a 3-D printed
// letter. Measured on the same physical topology as the solver (outer contours with their holes,
// groove contours belonging to the part that owns them), so the numbers match what will be cut.
// Replaces the core's measurement and card writer (source_area.js), keeping them as fallbacks.

const BH0316_TOLERANCE_MM = 0.25;
const BH0316_TEXTS = {
  en: {
    preview: 'Preview', thickness: 'Thickness, mm', material: 'Material', density: 'Density, g/cm³',
    count: 'Total elements / holes', sheets: 'Sheets', utilization: 'Utilization', elapsed: 'Elapsed time',
    size: 'Size, mm', sizeInches: 'Size, in', curves: 'Curve length', cut: 'CUT', groove: 'GROOVE', total: 'TOTAL',
    area: 'Material area', volume: 'Volume', mass: 'Mass', totalMass: 'Total mass',
    wallHeight: 'Wall height, mm', wallThickness: 'Wall thickness, mm', faceThickness: 'Face thickness, mm',
    backThickness: 'Back thickness, mm', printMaterial: 'Print material', faceMass: 'Face mass', backMass: 'Back mass',
    wallMass: 'Wall mass', printHint: 'Wall: CUT perimeter, including holes, excluding GROOVE lines.', custom: 'Custom',
    customPrint: 'Custom', steel: 'Steel · 7.85 g/cm³', stainless: 'Stainless steel (304) · 7.90 g/cm³', print3d: '3D printing',
    mm: 'mm', m: 'm', m2: 'm²', cm3: 'cm³', litre: 'L', kg: 'kg',
  },
  uk: {
    preview: 'Прев’ю', thickness: 'Товщина, мм', material: 'Матеріал', density: 'Густина, г/см³',
    count: 'Елементів всього / отворів', sheets: 'листів', utilization: 'використання', elapsed: 'Час розрахунку',
    size: 'Розмір, мм', sizeInches: 'Розмір, дюйми', curves: 'Довжина кривих', cut: 'Порізка', groove: 'Вибірка', total: 'Разом',
    area: 'Площа матеріалу', volume: 'Об’єм', mass: 'Маса', totalMass: 'Загальна маса',
    wallHeight: 'Висота борта, мм', wallThickness: 'Товщина борта, мм', faceThickness: 'Товщина лиця, мм',
    backThickness: 'Товщина задника, мм', printMaterial: 'Матеріал друку', faceMass: 'Маса лиця', backMass: 'Маса задника',
    wallMass: 'Маса борта', printHint: 'Борт: периметр порізки, включно з отворами, без ліній вибірки.', custom: 'Власна',
    customPrint: 'Власний', steel: 'Сталь · 7,85 г/см³', stainless: 'Нержавійка (304) · 7,90 г/см³', print3d: '3D друк',
    mm: 'мм', m: 'м.п.', m2: 'м²', cm3: 'см³', litre: 'л', kg: 'кг',
  },
};
// Value and label key (or literal label) of each sheet material, in list order.
const BH0316_MATERIALS = [
  ['1.18', 'Acrylic (PMMA) · 1.18 g/cm³'],
  ['0.55', 'PVC Foamed · 0.55 g/cm³'],
  ['7.85', { key: 'steel' }],
  ['7.90', { key: 'stainless' }],
  ['print3d', { key: 'print3d' }],
  ['1.42', 'ACP 3 mm · Al 0.21 mm · 1.42 g/cm³'],
  ['custom', { key: 'custom' }],
];
const BH0316_PRINT_MATERIALS = [
  ['1.27', 'PETG · 1.27 g/cm³'],
  ['1.24', 'PLA · 1.24 g/cm³'],
  ['1.04', 'ABS · 1.04 g/cm³'],
  ['custom', { key: 'customPrint' }],
];

var bh0316StatMode = 'source';
var bh0316LastMeasuredText = null;

function bh0316Text(key) {
  const table = BH0316_TEXTS[bhLanguage === 'en' ? 'en' : 'uk'];
  return table[key] ?? BH0316_TEXTS.uk[key] ?? key;
}

const bh0316Inches = () => window.BrennholtUnits?.get?.() === 'in';

function bh0316SizeCaption() {
  return bh0316Text(bh0316Inches() ? 'sizeInches' : 'size');
}

const bh0316Finite = (value) => typeof value === 'number' && Number.isFinite(value);

function bh0316FormatArea(mm2) {
  if (!bh0316Finite(mm2)) return '—';
  if (bh0316Inches()) return `${(mm2 / 92903.04).toFixed(4)} ft²`;
  const m2 = mm2 / 1e6;
  const digits = m2 < 0.01 ? 6 : m2 < 0.1 ? 5 : 4;
  const text = m2.toFixed(digits).replace(/(\.\d*?)0+$/, '$1').replace(/\.$/, '');
  return `${text} ${bh0316Text('m2')}`;
}

function bh0316FormatLength(mm) {
  if (!bh0316Finite(mm)) return '—';
  const length = Math.max(0, mm);
  if (bh0316Inches()) return `${window.BrennholtUnits.format(length)} (${(length / 304.8).toFixed(2)} ft)`;
  return `${Math.round(length)} ${bh0316Text('mm')} (${(length / 1000).toFixed(2)} ${bh0316Text('m')})`;
}

function bh0316FormatVolume(mm3) {
  if (!bh0316Finite(mm3)) return '—';
  if (bh0316Inches()) return `${(mm3 / 16387.064).toFixed(3)} in³`;
  return `${Math.round(mm3 / 1000)} ${bh0316Text('cm3')} (${(mm3 / 1e6).toFixed(3)} ${bh0316Text('litre')})`;
}

function bh0316FormatMassKg(grams) {
  if (!bh0316Finite(grams)) return '—';
  if (bh0316Inches()) return `${(grams / 453.59237).toFixed(3)} lb`;
  return `${(grams / 1000).toFixed(3)} ${bh0316Text('kg')}`;
}

// Bucket key "source::{id}::{copy}" of a parser contour, taken from the archived leaf of its
// source order when the contour lost its labels.
function bh0316BucketKey(node) {
  let key = bhCompositeBucketKey(node);
  if (!key) {
    const order = bhArchiveIndexForParserNode(node);
    const leaf = order !== null ? sourceArchive?.items?.[order]?.node : null;
    key = leaf ? bhCompositeBucketKey(leaf) : null;
  }
  return key ? `source::${key}` : null;
}

function bh0316ComputeCompositeStats(text) {
  if (!window.SvgParser || !window.SvgNest || !meta?.upm) return null;
  let root;
  try {
    root = window.BrennholtSvg.parse(text).documentElement;
  } catch {
    return null;
  }
  if (!root.hasAttribute('data-brennholt-composite')) return null;
  const upm = meta.upm;
  const nodes = bhParseDrawingShapes(text, BH0316_TOLERANCE_MM * upm).filter((node) => node.getAttribute('data-brennholt-plotter-frame') !== '1');
  if (nodes.length === 0) return null;
  const buckets = new Map();
  for (const node of nodes) {
    const key = bh0316BucketKey(node);
    if (!key) return null;
    if (!buckets.has(key)) buckets.set(key, []);
    buckets.get(key).push(node);
  }
  const record = {
    totalMm2: 0, totalLengthMm: 0, cutLengthMm: 0, grooveLengthMm: 0, partAreas: [], partLengths: [],
    parts: 0, holes: 0, loops: 0, processContours: 0, toleranceMm: BH0316_TOLERANCE_MM, brennholtProductionStats: true,
    bySource: {},
  };
  for (const [key, bucket] of buckets) {
    const partsBefore = record.parts;
    const holesBefore = record.holes;
    const groove = bucket.some((node) => node.getAttribute('data-brennholt-groove-mode') === '1');
    const roots = groove ? bhBuildGrooveContainmentForest(bucket, upm) : bhPartTreeAsForest(window.SvgNest.getParts(bucket));
    // One leaf split by the parser into several roots (the dot and stem of an "i") is one part.
    const union = bhUnionFind(roots.length);
    const firstRootOf = new Map();
    roots.forEach((root, r) => {
      bhTreeWalk(root, 0, (treeNode) => {
        const order = bucket[treeNode.source].getAttribute('data-brennholt-source-order');
        if (order === null) return;
        if (firstRootOf.has(order)) union.union(firstRootOf.get(order), r);
        else firstRootOf.set(order, r);
      });
    });
    record.parts += new Set(roots.map((_, r) => union.find(r))).size;
    let area = 0;
    let cut = 0;
    let grooveLength = 0;
    for (const root of roots) {
      bhTreeWalk(root, 0, (treeNode, depth) => {
        try {
          const polygon = bhPartNodePolygon(bucket[treeNode.source]);
          if (!polygon || polygon.length < 3) return;
          const a = Math.abs(window.GeometryUtil.polygonArea(polygon)) / (upm * upm);
          const l = __velmoraVectorPolygonPerimeter(polygon) / upm;
          record.loops++;
          const cycle = depth % 4;
          if (groove && (cycle === 1 || cycle === 2)) {
            grooveLength += l;
            record.processContours++;
          } else if (groove ? cycle === 3 : depth % 2 === 1) {
            cut += l;
            area -= a;
            record.holes++;
          } else {
            cut += l;
            area += a;
          }
        } catch (error) {
          window.__bhDebugLog?.('warn', '0.3.0.17 production stat polygon failed', String(error?.message ?? error));
        }
      });
    }
    if (groove && roots.length > 0) {
      const rootPolygons = roots.map((root) => [bhPartNodePolygon(bucket[root.source])]);
      for (const index of bhClassifyOpenGrooveOwners(bucket, rootPolygons, upm).keys()) {
        const length = bhOpenDrawableWorldLengthMm(bucket[index], upm);
        if (!(length > 0)) continue;
        grooveLength += length;
        record.processContours++;
        record.loops++;
      }
    }
    // Per source, its first copy's parts and holes: every copy of a source is the same drawing.
    const [, sourceId, copy] = key.split('::');
    if (copy === '0') record.bySource[sourceId] = { parts: record.parts - partsBefore, holes: record.holes - holesBefore };
    area = Math.max(0, area);
    record.totalMm2 += area;
    record.cutLengthMm += cut;
    record.grooveLengthMm += grooveLength;
    record.partAreas.push(area);
    record.partLengths.push(cut + grooveLength);
  }
  record.totalLengthMm = record.cutLengthMm + record.grooveLengthMm;
  return record;
}

const bh0316Field = (id) => Math.max(0, Number(document.getElementById(id)?.value) || 0);

// A printed letter: face and back over the area, the wall along the CUT perimeter.
function bhCalculatePrint3dMass(areaMm2, perimeterMm) {
  const area = Math.max(0, Number(areaMm2) || 0);
  const perimeter = Math.max(0, Number(perimeterMm) || 0);
  const density = bh0316Field('printDensity');
  const faceVolume = area * bh0316Field('printFaceThickness');
  const backVolume = area * bh0316Field('printBackThickness');
  const wallVolume = perimeter * bh0316Field('printWallHeight') * bh0316Field('printWallThickness');
  const volume = faceVolume + backVolume + wallVolume;
  return {
    faceMass: (faceVolume * density) / 1000,
    backMass: (backVolume * density) / 1000,
    wallMass: (wallVolume * density) / 1000,
    volume,
    mass: (volume * density) / 1000,
  };
}

function bh0316SetValue(id, text) {
  const element = document.getElementById(id);
  if (element) element.textContent = text;
}

function bh0316RenderProductionStats(record) {
  if (!record) {
    for (const id of ['printFaceMass', 'printBackMass', 'printWallMass']) bh0316SetValue(id, '—');
    return;
  }
  const thickness = bh0316Field('areaThickness');
  const density = bh0316Field('areaDensity');
  const area = record.totalMm2;
  const cut = bh0316Finite(record.cutLengthMm) ? record.cutLengthMm : record.totalLengthMm;
  const groove = bh0316Finite(record.grooveLengthMm) ? record.grooveLengthMm : 0;
  const total = Math.max(0, cut + groove);
  let volume;
  let mass;
  if (document.getElementById('areaMaterial')?.value === 'print3d') {
    const printed = bhCalculatePrint3dMass(area, cut);
    ({ volume, mass } = printed);
    bh0316SetValue('printFaceMass', bh0316FormatMassKg(printed.faceMass));
    bh0316SetValue('printBackMass', bh0316FormatMassKg(printed.backMass));
    bh0316SetValue('printWallMass', bh0316FormatMassKg(printed.wallMass));
  } else {
    volume = area * thickness;
    mass = (volume / 1000) * density;
  }
  if (bh0316StatMode !== 'result') {
    bh0316SetValue('objects', `${record.parts} / ${record.holes}`);
    bh0316SetStatMode(bh0316StatMode);
  }
  const lengths = document.getElementById('curveLength');
  if (lengths) {
    const line = (key, value, color) => {
      const row = document.createElement('div');
      row.textContent = `${bh0316Text(key)}: ${bh0316FormatLength(value)}`;
      if (color) row.style.color = color;
      return row;
    };
    lengths.replaceChildren(line('cut', cut), line('groove', groove, '#a53cff'), line('total', total));
  }
  bh0316SetValue('netArea', bh0316FormatArea(area));
  bh0316SetValue('solidVolume', bh0316FormatVolume(volume));
  bh0316SetValue('solidMass', bh0316FormatMassKg(mass));
  bh0316SyncLabels();
}

const bh0316StatRow = (id) => document.getElementById(id)?.closest('.stat');

function bh0316SetStatMode(mode = 'source') {
  bh0316StatMode = mode;
  const result = mode === 'result';
  for (const id of ['compound', 'holesOut']) {
    const row = bh0316StatRow(id);
    if (row) row.hidden = !result;
  }
  const time = bh0316StatRow('time');
  if (time) time.hidden = true;
  const context = document.getElementById('bhSourceContext');
  if (context && !result) context.hidden = true;
}

function bh0316Caption(id, key) {
  const caption = document.getElementById(id)?.previousElementSibling;
  if (caption) caption.textContent = key.startsWith('=') ? key.slice(1) : bh0316Text(key);
}

function bh0316SyncLabels() {
  const heading = document.querySelector('.workspace > .ws-title');
  if (heading) heading.textContent = bh0316Text('preview');
  const labelOf = (id) => document.getElementById(id)?.closest('label');
  bhSetLabelText(labelOf('areaMaterial'), bh0316Text('material'));
  bhSetLabelText(labelOf('areaDensity'), bh0316Text('density'));
  for (const [id, key] of [['objects', 'count'], ['compound', 'sheets'], ['holesOut', 'utilization'], ['time', 'elapsed'], ['curveLength', 'curves'], ['netArea', 'area'], ['solidVolume', 'volume']]) bh0316Caption(id, key);
  bh0316Caption('size', `=${bh0316SizeCaption()}`);
  bh0316Caption('solidMass', document.getElementById('areaMaterial')?.value === 'print3d' ? 'totalMass' : 'mass');
  const size = document.getElementById('size');
  if (size && / (mm|мм)$/.test(size.textContent)) size.textContent = size.textContent.replace(/ (mm|мм)$/, ` ${bh0316Text('mm')}`);
  bhSyncPrint3dControls();
  window.BrennholtUnits?.refreshControls?.();
  // In result mode the figures of the result own these captions: painted again over the
  // source's in the new language or units.
  if (bhResultMode) window.bhPaintNestResult?.();
}

function bh0316RefreshStatsLanguage() {
  if (sourceAreaInfo) bh0316RenderProductionStats(sourceAreaInfo);
  else bh0316SyncLabels();
}

function bh0316LabelOptions(select, entries) {
  if (!select) return;
  for (const option of select.options) {
    const entry = entries.find(([value]) => value === option.value);
    if (entry) option.textContent = typeof entry[1] === 'string' ? entry[1] : bh0316Text(entry[1].key);
  }
}

function bhSyncPrint3dControls() {
  const print3d = document.getElementById('areaMaterial')?.value === 'print3d';
  const labelOf = (id) => document.getElementById(id)?.closest('label');
  for (const id of ['areaThickness', 'areaDensity']) {
    const label = labelOf(id);
    if (label) label.hidden = print3d;
  }
  labelOf('areaMaterial')?.classList.toggle('bh0316-span', print3d);
  const controls = document.getElementById('print3dControls');
  if (controls) controls.hidden = !print3d;
  for (const row of document.querySelectorAll('.print3d-stat')) row.hidden = !print3d;
  for (const [id, key] of [['printFaceMass', 'faceMass'], ['printBackMass', 'backMass'], ['printWallMass', 'wallMass']]) bh0316Caption(id, key);
  bhSetLabelText(labelOf('printMaterial'), bh0316Text('printMaterial'));
  bhSetLabelText(labelOf('printDensity'), bh0316Text('density'));
  const hint = document.getElementById('print3dHint');
  if (hint) hint.textContent = bh0316Text('printHint');
  bh0316LabelOptions(document.getElementById('areaMaterial'), BH0316_MATERIALS);
  bh0316LabelOptions(document.getElementById('printMaterial'), BH0316_PRINT_MATERIALS);
}

function bh0316RewriteCard() {
  try {
    window.__velmoraUpdateAreaDerived();
  } catch (error) {
    console.warn('0.3.0.17 render stats', error);
  }
}

function bh0316InstallProductionStats() {
  if (window.__bh0316StatsInstalled) return;
  window.__bh0316StatsInstalled = true;
  const previousCompute = window.__velmoraComputeSourceNetArea;
  window.__velmoraComputeSourceNetArea = function __velmoraComputeSourceNetArea(text) {
    bh0316LastMeasuredText = text;
    try {
      const record = bh0316ComputeCompositeStats(text);
      if (record) {
        window.bhRememberSourcePartCounts?.(record.bySource);
        return record;
      }
    } catch (error) {
      window.__bhDebugLog?.('warn', '0.3.0.17 production stats fallback', String(error?.message ?? error));
    }
    const older = previousCompute(text);
    return { ...older, cutLengthMm: bh0316Finite(older?.totalLengthMm) ? older.totalLengthMm : 0, grooveLengthMm: 0 };
  };
  const previousUpdate = window.__velmoraUpdateAreaDerived;
  window.__velmoraUpdateAreaDerived = function __velmoraUpdateAreaDerived() {
    try {
      previousUpdate();
    } catch {
      // The summary line is the older card's; the statistics below stand on their own.
    }
    bhSyncPrint3dControls();
    try {
      bh0316RenderProductionStats(sourceAreaInfo);
    } catch (error) {
      window.__bhDebugLog?.('warn', '0.3.0.17 render stats', String(error?.message ?? error));
    }
  };
  // The core measures a new input on its next turn; a ready event for that same text needs no
  // second measurement.
  window.addEventListener('brennholt:source-ready', () => {
    setTimeout(() => {
      if (sourceText && (bh0316LastMeasuredText !== sourceText || !sourceAreaInfo)) window.__velmoraRefreshSourceArea?.();
    }, 0);
  });
  // Lengths, areas, volumes and masses follow the display unit as soon as it changes.
  window.addEventListener('brennholt:units-change', () => bh0316RefreshStatsLanguage());
  window.__brennholtInputStats0316 = () => {
    const record = sourceAreaInfo;
    if (!record) return null;
    return { parts: record.parts, holes: record.holes, cutLengthMm: record.cutLengthMm, grooveLengthMm: record.grooveLengthMm, totalMm2: record.totalMm2 };
  };
}

const BH0316_LAYOUT_STYLE = `
.overview.bh0316-overview { grid-template-columns: minmax(330px, 39%) minmax(460px, 1fr); align-items: start; }
.overview.bh0316-overview.bh-overview-wide { grid-template-columns: 1fr; }
.overview.bh0316-overview.bh-overview-wide > .stat-grid { order: 2; }
.overview.bh0316-overview .input-viewer { height: clamp(240px, 380px, 72vh); resize: both; overflow: hidden; min-height: 160px; }
.overview.bh0316-overview .stat-grid { grid-template-columns: 1fr; }
.overview.bh0316-overview .stat { display: flex; justify-content: space-between; gap: 12px; }
.overview.bh0316-overview .area-controls { display: grid; grid-template-columns: repeat(3, minmax(0, 1fr)); }
.overview.bh0316-overview .area-controls .bh0316-span { grid-column: 1 / -1; }
@media (min-width: 761px) and (max-width: 1250px) {
  .overview.bh0316-overview { grid-template-columns: minmax(280px, 1fr) minmax(330px, 1fr); }
  .overview.bh0316-overview .input-viewer { height: 330px; }
}
@media (max-width: 760px) {
  .overview.bh0316-overview { grid-template-columns: 1fr; }
  .overview.bh0316-overview .input-viewer { height: 320px; }
}
@media (max-width: 650px) { .overview.bh0316-overview .area-controls { grid-template-columns: 1fr; } }
`;

function bh0316FillOptions(select, entries) {
  if (!select) return;
  select.replaceChildren(
    ...entries.map(([value]) => {
      const option = document.createElement('option');
      option.value = value;
      return option;
    }),
  );
}

function bh0316InstallOverviewLayout() {
  if (window.__bh0316LayoutInstalled) {
    bh0316SyncLabels();
    return;
  }
  window.__bh0316LayoutInstalled = true;
  const style = document.createElement('style');
  style.id = 'bh0316LayoutStyle';
  style.textContent = BH0316_LAYOUT_STYLE;
  document.head.append(style);
  const overview = document.querySelector('.workspace .overview');
  const stats = overview?.querySelector('.stat-grid');
  const controls = document.querySelector('.workspace .area-controls');
  if (overview && stats) {
    overview.classList.add('bh0316-overview');
    if (controls) stats.prepend(controls);
    const print = document.getElementById('print3dControls');
    if (print && controls) controls.after(print);
    overview.prepend(stats);
  }
  const material = document.getElementById('areaMaterial');
  const density = document.getElementById('areaDensity');
  bh0316FillOptions(material, BH0316_MATERIALS);
  if (material) material.value = '1.18';
  if (density) density.value = '1.18';
  const thickness = document.getElementById('areaThickness');
  if (thickness) thickness.value = '3';
  bh0316FillOptions(document.getElementById('printMaterial'), BH0316_PRINT_MATERIALS);
  const printMaterial = document.getElementById('printMaterial');
  if (printMaterial) printMaterial.value = '1.27';
  for (const id of ['printWallHeight', 'printWallThickness', 'printFaceThickness', 'printBackThickness']) {
    document.getElementById(id)?.addEventListener('input', bh0316RewriteCard);
  }
  printMaterial?.addEventListener('change', () => {
    const printDensity = document.getElementById('printDensity');
    if (printMaterial.value !== 'custom' && printDensity) printDensity.value = Number(printMaterial.value).toFixed(2);
    bh0316RewriteCard();
  });
  document.getElementById('printDensity')?.addEventListener('input', () => {
    if (printMaterial && !window.bhUiSettingsRestoring) printMaterial.value = 'custom';
    bh0316RewriteCard();
  });
  material?.addEventListener('change', bh0316RewriteCard);
  document.getElementById('uiLanguage')?.addEventListener('change', () => setTimeout(bh0316RefreshStatsLanguage, 10));
  bh0316SyncLabels();
  bh0316SetStatMode(bhResultMode ? 'result' : 'source');
}
