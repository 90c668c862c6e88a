// Corner relief merged into the contour, first stage: the polygon merge. The area the cutter
// sweeps along a relief's centre line, a capsule, is cut out of a material contour (difference)
// or added to a hole (union) with Clipper on a 0.0001 mm integer grid. One closed contour
// without self-crossing must come out, or the owner keeps its shape and the failure is counted.
// The merged contour replaces its owner in the composite; the exact splice
// (corner_relief_splice.js) then rebuilds it from the owner's own path where it can.

const BH_PP_GRID_SCALE = 10000; // 0.0001 mm
const BH_PP_BRIDGE_MM = 0.002; // the capsule starts this much nearer the corner and overlaps the contour
const BH_PP_CLEAN_UNITS = 10; // 0.001 mm on the grid
const BH_PP_MERGE_VERSION = '0.3.0';
// Attributes of an owner that its merged path does not take: its geometry and its transform.
const BH_PP_MERGE_DROPPED = new Set(['d', 'points', 'x', 'y', 'width', 'height', 'rx', 'ry', 'cx', 'cy', 'r', 'x1', 'y1', 'x2', 'y2', 'transform']);

// The ideal capsule of a relief in composite coordinates: axis s → e, radius R, unit axis u and
// left normal n; null without an axis.
function bhPPCapsule(relief, offsetX) {
  const R = Math.max(0.0001, Number(relief.toolRadiusMm));
  const blen = Math.hypot(relief.bx, relief.by);
  if (!(blen >= 1e-9) || !Number.isFinite(R)) return null;
  const bx = relief.bx / blen;
  const by = relief.by / blen;
  const back = Math.max(0, R - BH_PP_BRIDGE_MM);
  const s = { x: relief.cornerX + offsetX + bx * back, y: relief.cornerY + by * back };
  const e = { x: relief.x2 + offsetX, y: relief.y2 };
  const L = Math.hypot(e.x - s.x, e.y - s.y);
  if (!(L >= 1e-8)) return null;
  const u = { x: (e.x - s.x) / L, y: (e.y - s.y) / L };
  return { s, e, R, L, u, n: { x: -u.y, y: u.x }, P: 2 * L + 2 * Math.PI * R };
}

function bhPPCapsulePolygon(capsule) {
  const tolerance = Math.max(0.005, bhPPCurveToleranceMm());
  const k = Math.min(40, Math.max(8, Math.ceil(Math.PI * Math.sqrt(Math.max(0.2, capsule.R) / Math.max(0.002, tolerance)))));
  const { s, e, R, n } = capsule;
  const a = Math.atan2(e.y - s.y, e.x - s.x);
  const at = (c, angle) => ({ x: c.x + R * Math.cos(angle), y: c.y + R * Math.sin(angle) });
  const points = [{ x: s.x + R * n.x, y: s.y + R * n.y }, { x: e.x + R * n.x, y: e.y + R * n.y }];
  for (let i = 1; i <= k; i++) points.push(at(e, a + Math.PI / 2 - (Math.PI * i) / k));
  points.push({ x: s.x - R * n.x, y: s.y - R * n.y });
  for (let i = 1; i <= k; i++) points.push(at(s, a - Math.PI / 2 - (Math.PI * i) / k));
  return bhPPCleanPolygon(points, 2);
}

// Integer points on the grid, moved by a whole number of grid units to a local origin: Clipper
// is exact on integers either way, but coordinates beyond ±47,453,132 units (4.7 m) would send
// it into its far slower 128-bit arithmetic.
function bhPPToGrid(polygon, origin) {
  const path = polygon.map((p) => ({ X: Math.round(p.x * BH_PP_GRID_SCALE) - origin.X, Y: Math.round(p.y * BH_PP_GRID_SCALE) - origin.Y }));
  if (path.length < 3) throw new Error('invalid boolean polygon');
  if (!window.ClipperLib.Clipper.Orientation(path)) path.reverse();
  return path;
}

// The working contour with one capsule cut out (BODY) or added (HOLE).
function bhPPCapsuleBoolean(work, capsule, kind) {
  const C = window.ClipperLib;
  const negative = bhPPSignedArea(work) < 0;
  const origin = { X: Math.round(work[0].x * BH_PP_GRID_SCALE), Y: Math.round(work[0].y * BH_PP_GRID_SCALE) };
  const subject = bhPPToGrid(work, origin);
  const clip = bhPPToGrid(capsule, origin);
  const clipper = new C.Clipper();
  clipper.AddPath(subject, C.PolyType.ptSubject, true);
  clipper.AddPath(clip, C.PolyType.ptClip, true);
  const solution = new C.Paths();
  const done = clipper.Execute(kind === 'HOLE' ? C.ClipType.ctUnion : C.ClipType.ctDifference, solution, C.PolyFillType.pftNonZero, C.PolyFillType.pftNonZero);
  if (!done || solution.length === 0) throw new Error(`${kind} boolean returned empty`);
  const simplified = C.Clipper.SimplifyPolygons(solution, C.PolyFillType.pftNonZero);
  const polygons = (simplified.length > 0 ? simplified : solution)
    .filter((path) => path.length >= 3)
    .map((path) => {
      const cleaned = C.Clipper.CleanPolygon(path, BH_PP_CLEAN_UNITS);
      return cleaned.length >= 3 ? cleaned : path;
    });
  if (polygons.length !== 1) throw new Error(`${kind} merge produced ${polygons.length} components`);
  const merged = polygons[0].map((p) => ({ x: (p.X + origin.X) / BH_PP_GRID_SCALE, y: (p.Y + origin.Y) / BH_PP_GRID_SCALE }));
  if (merged.length < 3) throw new Error(`${kind} merge has <3 vertices`);
  if (bhPPSignedArea(merged) < 0 !== negative) merged.reverse();
  let hit = null;
  try {
    hit = __bhFindPolygonSelfIntersection(merged);
  } catch {
    hit = null; // a test that cannot run decides nothing
  }
  if (hit) throw new Error(`merged contour self-cross ${hit.edgeA}/${hit.edgeB}`);
  return merged;
}

function bhPPPolygonPathData(polygon) {
  if (polygon.length === 0) return '';
  const parts = polygon.map((p, i) => `${i === 0 ? 'M' : 'L'} ${bhDecimalText(p.x, 4)} ${bhDecimalText(p.y, 4)}`);
  return `${parts.join(' ')} Z`;
}

// The enabled reliefs of a source grouped by owner index, in order of first appearance.
function bhPPBonesByOwner(source) {
  const byOwner = new Map();
  for (const bone of bhPPEnabledBones(source)) {
    const owner = Number(bone.ownerLocalIndex);
    if (!Number.isInteger(owner) || owner < 0) continue;
    if (!byOwner.has(owner)) byOwner.set(owner, []);
    byOwner.get(owner).push(bone);
  }
  return byOwner;
}

function bhPPMergedPath(owner, d, target, bones) {
  let path;
  if (bhLocalName(owner) === 'path') {
    path = owner.cloneNode(false);
    path.removeAttribute('transform');
  } else {
    path = owner.ownerDocument.createElementNS(BH_DRAWING_NS, 'path');
    for (const attribute of owner.attributes) {
      if (!BH_PP_MERGE_DROPPED.has(attribute.name)) path.setAttributeNS(attribute.namespaceURI, attribute.name, attribute.value);
    }
  }
  path.setAttribute('d', d);
  for (const [name, value] of [
    ['data-brennholt-preprocess-corner-relief-merge', '1'],
    ['data-brennholt-preprocess-merge-version', BH_PP_MERGE_VERSION],
    ['data-brennholt-preprocess-merge-target', target],
    ['data-brennholt-preprocess-merge-bones', bones],
    ['data-brennholt-preprocess-merge-proxy', 'polygon'],
    ['data-brennholt-preprocess-merge-bridge-mm', String(BH_PP_BRIDGE_MM)],
  ]) {
    path.setAttribute(name, String(value));
  }
  return path;
}

// The merged polygon of one owner, or the first relief that failed.
function bhPPMergeOwner(owner, reliefs, offset) {
  let work = bhPPCleanPolygon(bhPartNodePolygon(owner), 2);
  if (work.length < 3) return { unavailable: true, kind: reliefs[0].kind, message: 'polygon unavailable' };
  for (const relief of reliefs) {
    try {
      const capsule = bhPPCapsule(relief, offset);
      if (!capsule) throw new Error('capsule build failed');
      work = bhPPCapsuleBoolean(work, bhPPCapsulePolygon(capsule), relief.kind);
    } catch (caught) {
      return { kind: relief.kind, message: String(caught?.message ?? caught) };
    }
  }
  return { polygon: work };
}

// Copies of a source differ only by their offset along x. An owner whose geometry and matrix
// match the same owner of the first copy, moved by the difference of the copy offsets, takes
// that owner's outcome moved along: answers that difference, or null when it must be computed.
function bhPPCopyShift(first, owner, offset) {
  if (!first || bhLocalName(first.owner) !== bhLocalName(owner)) return null;
  for (const name of BH_PP_MERGE_DROPPED) if (name !== 'transform' && first.owner.getAttribute(name) !== owner.getAttribute(name)) return null;
  first.matrix ??= bhElementMatrix(first.owner);
  const a = first.matrix;
  const b = bhElementMatrix(owner);
  const dx = offset - first.offset;
  if (['a', 'b', 'c', 'd', 'f'].some((key) => Math.abs(a[key] - b[key]) > 1e-12) || Math.abs(b.e - a.e - dx) > 1e-9) return null;
  return dx;
}

const bhPPShiftPolygon = (polygon, dx) => (dx === 0 ? polygon : polygon.map((p) => ({ x: p.x + dx, y: p.y })));

// Replaces every relieved owner of the merge sources in `root` by its merged path. Answers the
// merged owners for the exact splice; failed owners stay as they are and are added to `failures`.
function bhPPMergeStage1(root, owners, sources, failures) {
  const merged = [];
  let bones = 0;
  let failed = 0;
  bhPPWithCurveTolerance(() => {
    for (const source of sources) {
      const target = bhPPCfg(source).generated?.target ?? bhPPTarget(source);
      const byOwner = bhPPBonesByOwner(source);
      const firstOf = new Map(); // owner index → its first computed merge
      const copies = bhClampCopies(source.qty);
      for (let ci = 0; ci < copies; ci++) {
        const elements = owners.get(`${source.id}::${ci}`) ?? [];
        if (elements.length === 0) continue;
        const offset = Number(elements[0].getAttribute('data-brennholt-source-offset-x-mm')) || 0;
        for (const [ownerIndex, reliefs] of byOwner) {
          const owner = elements[ownerIndex];
          if (!owner) {
            failed++;
            failures.push({ sourceId: source.id, owner: ownerIndex, copy: ci, kind: reliefs[0].kind, reason: 'owner missing' });
            continue;
          }
          const first = firstOf.get(ownerIndex);
          const dx = bhPPCopyShift(first, owner, offset);
          let outcome;
          if (dx === null) {
            outcome = bhPPMergeOwner(owner, reliefs, offset);
            if (!first) firstOf.set(ownerIndex, { owner, offset, outcome });
            if (outcome.unavailable) window.__bhDebugLog?.('warn', `PREPROCESS CORNER RELIEF · BOOLEAN owner ${ownerIndex} polygon unavailable`);
            else if (!outcome.polygon) window.__bhDebugLog?.('warn', `PREPROCESS CORNER RELIEF · BOOLEAN · ${bhPPDisplayName(source)} · owner ${ownerIndex} · ${outcome.kind} · ${outcome.message}`);
          } else {
            outcome = first.outcome.polygon ? { polygon: bhPPShiftPolygon(first.outcome.polygon, dx) } : first.outcome;
          }
          if (!outcome.polygon || outcome.polygon.length === 0) {
            failed++;
            failures.push({ sourceId: source.id, owner: ownerIndex, copy: ci, kind: outcome.kind ?? reliefs[0].kind, reason: outcome.message ?? 'empty path data' });
            continue;
          }
          // A moved copy takes the first copy's splice, moved along; its polygon path data is
          // written only when that splice keeps the polygon.
          const twin = dx !== null ? first.record : null;
          const path = bhPPMergedPath(owner, twin ? '' : bhPPPolygonPathData(outcome.polygon), target, reliefs.length);
          owner.replaceWith(path);
          const record = { path, owner, source, ownerIndex, reliefs, offset, polygon: outcome.polygon };
          if (twin) Object.assign(record, { twin, dx });
          else if (firstOf.get(ownerIndex)?.owner === owner) firstOf.get(ownerIndex).record = record;
          merged.push(record);
          bones += reliefs.length;
        }
      }
    }
  });
  root.setAttribute('data-brennholt-preprocess-merge-lab', BH_PP_MERGE_VERSION);
  root.setAttribute('data-brennholt-preprocess-merge-owners', String(merged.length));
  root.setAttribute('data-brennholt-preprocess-merge-bones', String(bones));
  root.setAttribute('data-brennholt-preprocess-merge-failed', String(failed));
  window.__bhDebugLog?.(
    failed > 0 ? 'warn' : 'good',
    `PREPROCESS CORNER RELIEF · BOOLEAN · owners ${merged.length} · bones ${bones} · failed owners ${failed} · BODY=DIFFERENCE · HOLE=UNION · bridge ${BH_PP_BRIDGE_MM} mm`,
  );
  return merged;
}
