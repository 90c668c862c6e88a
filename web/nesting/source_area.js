// Workbench core: the net area and curve length of the loaded input from the parser's part
// tree (odd depths are holes), and the solid volume and mass estimate for a sheet thickness and
// density. The production statistics (exchange/production_stats.js) replace the measurement
// and the card writer for composite inputs and keep these as their fallbacks.

const BH_AREA_TOLERANCE_MM = 0.25;

// The part tree of a drawing, measured: every contour at depth d adds its area for even d and
// subtracts it for odd d; each root's net area is clamped at 0.
function __velmoraComputeSourceNetArea(text) {
  if (!window.SvgParser || !window.SvgNest) throw new Error('SVG parser not ready');
  const upm = meta?.upm || 1;
  const shapes = bhParseDrawingShapes(text, BH_AREA_TOLERANCE_MM * upm);
  if (shapes.length === 0) throw new Error('no drawable vector objects');
  const roots = window.SvgNest.getParts(shapes);
  const info = { totalMm2: 0, totalLengthMm: 0, partAreas: [], partLengths: [], parts: roots.length, holes: 0, loops: 0, toleranceMm: BH_AREA_TOLERANCE_MM };
  for (const root of roots) {
    let area = 0;
    let length = 0;
    const stack = [[root, 0]];
    while (stack.length > 0) {
      const [polygon, depth] = stack.pop();
      try {
        const a = Math.abs(__velmoraVectorPolygonArea(polygon)) / (upm * upm);
        area += depth % 2 === 0 ? a : -a;
        length += __velmoraVectorPolygonPerimeter(polygon) / upm;
        info.loops++;
        if (depth % 2 === 1) info.holes++;
      } catch (error) {
        window.__bhDebugLog?.('warn', 'NET AREA polygonify failed', String(error?.message ?? error));
      }
      for (const child of polygon.children ?? []) stack.push([child, depth + 1]);
    }
    area = Math.max(0, area);
    info.partAreas.push(area);
    info.partLengths.push(length);
    info.totalMm2 += area;
    info.totalLengthMm += length;
  }
  return info;
}

function __velmoraVectorPolygonArea(polygon) {
  return window.GeometryUtil.polygonArea(polygon);
}

function __velmoraVectorPolygonPerimeter(polygon) {
  let length = 0;
  for (let i = 0, j = polygon.length - 1; i < polygon.length; j = i++) length += Math.hypot(polygon[i].x - polygon[j].x, polygon[i].y - polygon[j].y);
  return length;
}

const bhFinite = (value) => typeof value === 'number' && Number.isFinite(value);

function __velmoraFormatArea(mm2) {
  if (!bhFinite(mm2)) return '—';
  if (mm2 >= 100000) return `${(mm2 / 1e6).toFixed(3)} m²`;
  if (mm2 >= 100) return `${(mm2 / 100).toFixed(1)} cm²`;
  return `${mm2.toFixed(1)} mm²`;
}

function __velmoraFormatVolume(mm3) {
  if (!bhFinite(mm3)) return '—';
  const cm3 = mm3 / 1000;
  return cm3 >= 1000 ? `${(cm3 / 1000).toFixed(3)} L` : `${cm3.toFixed(1)} cm³`;
}

function __velmoraFormatMass(grams) {
  if (!bhFinite(grams)) return '—';
  return grams >= 1000 ? `${(grams / 1000).toFixed(3)} kg` : `${grams.toFixed(1)} g`;
}

function __velmoraFormatLength(mm) {
  if (!bhFinite(mm)) return '—';
  return mm >= 1000 ? `${(mm / 1000).toFixed(2)} m` : `${mm.toFixed(1)} mm`;
}

function __velmoraUpdateAreaDerived() {
  const line = document.getElementById('areaInfo');
  if (!line) return;
  const info = sourceAreaInfo;
  const thickness = Math.max(0, n('areaThickness') || 0);
  const density = Math.max(0, n('areaDensity') || 0);
  if (!info || !bhFinite(info.totalMm2)) {
    line.textContent = 'NET AREA — · holes subtracted · volume/mass = solid extrusion';
    return;
  }
  const mass = ((info.totalMm2 * thickness) / 1000) * density;
  line.textContent =
    `NET ${__velmoraFormatArea(info.totalMm2)} · LENGTH ${__velmoraFormatLength(info.totalLengthMm)} · ${bhCount(info.parts, 'parts', 'en')} · ` +
    `${bhCount(info.holes, 'holes', 'en')} · vector tol ${info.toleranceMm} mm · SOLID ${thickness.toFixed(2)} mm @ ${density.toFixed(2)} g/cm³ = ${__velmoraFormatMass(mass)}`;
}

function __velmoraRefreshSourceArea() {
  const line = document.getElementById('areaInfo');
  try {
    if (!sourceText) throw new Error('no source loaded');
    sourceAreaInfo = window.__velmoraComputeSourceNetArea(sourceText);
    if (line) line.textContent = `${sourceName} · NET ${__velmoraFormatArea(sourceAreaInfo.totalMm2)} · LENGTH ${__velmoraFormatLength(sourceAreaInfo.totalLengthMm)}`;
    window.__velmoraUpdateAreaDerived();
  } catch (error) {
    sourceAreaInfo = null;
    if (line) line.textContent = `NET AREA unavailable: ${error?.message ?? error}`;
  }
}

// A chosen sheet material sets the density; a typed density makes the material "custom".
function bhInstallAreaMaterialSync() {
  const material = document.getElementById('areaMaterial');
  const density = document.getElementById('areaDensity');
  if (!material || !density || material.dataset.bhDensitySync === '1') return;
  material.dataset.bhDensitySync = '1';
  material.addEventListener('change', () => {
    if (material.value !== 'custom' && material.value !== 'print3d' && Number.isFinite(Number(material.value))) {
      density.value = Number(material.value).toFixed(2);
    }
    window.__velmoraUpdateAreaDerived();
  });
  density.addEventListener('input', () => {
    if (material.value !== 'print3d' && !window.bhUiSettingsRestoring) material.value = 'custom';
    window.__velmoraUpdateAreaDerived();
  });
  document.getElementById('areaThickness')?.addEventListener('input', () => window.__velmoraUpdateAreaDerived());
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', bhInstallAreaMaterialSync, { once: true });
else bhInstallAreaMaterialSync();
