// The letters of a source as the mounting workspace and the centreline page take them: the
// source drawn alone (one copy, compound paths split), its closed contours sorted into a
// containment forest, every contour at an even depth a letter with its direct children as
// holes. Also the hand-over record of those letters and the geometry key of a source. The
// fixing holes that "Букви з отворами → нестінг" drilled into a source are marked there
// (`BH_MOUNT_DRILLED`) and are no part of its letters: the mounting tab on that source sees the
// letters it was designed on.

const BH_MOUNT_OPEN_CUT = 'Замкніть контури ПОРІЗКИ перед додаванням отворів.';
const BH_MOUNT_NO_LETTERS = 'Не знайдено замкненої геометрії букв.';
const BH_MOUNT_TOLERANCE_MM = 0.05;
const BH_MOUNT_DRILLED = 'data-mount-drilled';
const bhMountLettersText = (text) => window.BrennholtMountingI18n?.translateText?.(text, bhLanguage === 'en' ? 'en' : 'uk') ?? text;

// Changes whenever the prepared geometry of the source would change. The settings are written
// with their keys sorted: the saved session gives them back in sorted order, and a key that
// changed with the order would make every stored design stale after a restart.
function bhMountGeometryKey(source) {
  return JSON.stringify([bhPPSourceHash(source), Boolean(source?.grooveMode), Boolean(source?.respectGrouping), bhMountSortedKeys(source?.preprocess ?? null)]);
}

function bhMountSortedKeys(value) {
  if (Array.isArray(value)) return value.map(bhMountSortedKeys);
  if (!value || typeof value !== 'object') return value;
  return Object.fromEntries(Object.keys(value).sort().map((key) => [key, bhMountSortedKeys(value[key])]));
}

function bhMountRing(element) {
  let ring = null;
  try {
    ring = bhMountContour(element) ?? bhPartNodePolygon(element);
  } catch {
    ring = null;
  }
  return ring && ring.length >= 3 ? ring.map((p) => ({ x: p.x, y: p.y })) : null;
}

// [{owner, group, polys}] in the millimetres of the source's one-copy drawing.
function bhMountParts(source) {
  const build = window.bhPlotterBaseComposite ?? window.bhBuildComposite;
  const text = build([{ ...source, qty: 1, enabled: true }]);
  if (window.bhAuditCompositeOpenCurves?.(text)?.blocking) throw new Error(bhMountLettersText(BH_MOUNT_OPEN_CUT));
  const elements = bhParseDrawingShapes(text, BH_MOUNT_TOLERANCE_MM).filter((element) => !bhIsGeneratedNonMaterial(element) && !element.hasAttribute(BH_MOUNT_DRILLED));
  const forest = bhBuildGrooveContainmentForest(elements, 1);
  const parts = [];
  for (const root of forest) {
    bhTreeWalk(root, 0, (node, depth) => {
      if (depth % 2 !== 0) return;
      const outer = bhMountRing(elements[node.source]);
      const holes = node.children.map((child) => bhMountRing(elements[child.source]));
      if (!outer || holes.some((ring) => !ring)) throw new Error(bhMountLettersText(BH_MOUNT_NO_LETTERS));
      parts.push({ owner: node.source, group: elements[node.source].getAttribute('data-brennholt-placement-group') ?? '', polys: [outer, ...holes] });
    });
  }
  if (!parts.length) throw new Error(bhMountLettersText(BH_MOUNT_NO_LETTERS));
  return parts;
}

// The workspace input of letters: moved so that the drawing starts at the origin or later,
// with an SVG of one even-odd path per letter.
function bhMountInput(parts, name, key) {
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (const part of parts) {
    for (const ring of part.polys) {
      for (const p of ring) {
        x0 = Math.min(x0, p.x);
        y0 = Math.min(y0, p.y);
        x1 = Math.max(x1, p.x);
        y1 = Math.max(y1, p.y);
      }
    }
  }
  const origin = { x: Math.min(0, x0), y: Math.min(0, y0) };
  const width = Math.max(1, x1 - origin.x);
  const height = Math.max(1, y1 - origin.y);
  const moved = parts.map((part) => ({ ...part, polys: part.polys.map((ring) => ring.map((p) => ({ x: p.x - origin.x, y: p.y - origin.y }))) }));
  const d = (polys) => polys.map((ring) => `M${ring.map((p) => `${p.x} ${p.y}`).join('L')}Z`).join('');
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${width} ${height}" width="${width}mm" height="${height}mm">` +
    moved.map((part) => `<path fill="#000" fill-rule="evenodd" d="${d(part.polys)}"/>`).join('') +
    '</svg>';
  return { key, name: name || 'Brennholt', width, height, origin, parts: moved, svg };
}

window.BrennholtMountingLetters = Object.freeze({ parts: bhMountParts, input: bhMountInput, geometryKey: bhMountGeometryKey });
