// The export workspace's work on one model, run by the print worker: the parts, the cuts made so
// far, and the actions on them. Plain data in and out; the parts' meshes stay here.

import { autoCutParts, checkCutSearch, safeCut } from './auto_cut.mjs';
import { checkBed, convexHull, fitOnBed } from './bed_fit.mjs';
import { cutPart } from './bed_cutting.mjs';
import { checkCutPlan, PLAN_TEXTS } from './cut_plan.mjs';
import { checkJointSettings, jointMachining } from './joints.mjs';
import { exportPrintParts, printContext } from './print_export.mjs';
import { assemblyDrawing, assemblyPieces, seamMarkers } from './assembly_documents.mjs';
import { balancedCutParts } from './balanced_cut.mjs';
import { baseProjection } from './base_projection.mjs';
import { engraveJoints, numberJoints } from './joint_numbers.mjs';
import { clearOfHoles, draftTarget, partAt, placeManualCut } from './manual_cuts.mjs';
import { analyseParts, meshOfSolid, solidFrom } from './print_parts.mjs';
import { packPlates } from './plate_packing.mjs';
import { cutFromPaths, PATH_ENGINE, REBUILD_TEXTS } from './path_rebuild.mjs';

export const SESSION_TEXTS = {
  unknownAction: 'Невідома дія порізки.',
  savedCutMismatch: 'Збережений різ не відповідає деталі.',
  savedChildrenChanged: 'Змінилися частини збереженого різу.',
  incompletePlan: 'Неповний збережений план порізки.',
  noParts: 'Спочатку підготуй деталі.',
  unknownPart: 'Деталь не знайдено.',
};

// Runs `build(S)` (possibly async) with a scope that frees every kernel object it owns when the
// build has settled.
export async function withAsyncScope(wasm, build) {
  const owned = [];
  const own = (object) => (owned.push(object), object);
  try {
    return await build({ wasm, own });
  } finally {
    for (let i = owned.length - 1; i >= 0; i--) if (!owned[i].isDeleted?.()) owned[i].delete();
  }
}

// What the page sees of a part.
export function plainPart(part) {
  return {
    id: part.id,
    fit: part.fit,
    suggestion: part.suggestion,
    bounds: part.bounds,
    footprint: part.footprint,
    hull: part.hull,
    volume: part.mesh.volume,
    pendingCuts: part.pendingCuts,
    connections: part.connections.map(({ id, role, root, number }) => ({ id, role, root, ...(number ? { number } : {}) })),
  };
}

const summary = (session) => ({
  parts: session.parts.map(plainPart),
  cuts: session.cuts,
  ready: session.parts.every((p) => p.fit.fits && !p.pendingCuts.length),
});

function machiningOf(session) {
  return jointMachining(session.joints, session.context.floorTop);
}

function replacePart(session, id, result, { normal, offset, range }) {
  const at = session.parts.findIndex((p) => p.id === id);
  const replaced = result.pending ? [result.part] : result.children;
  session.parts = [...session.parts.slice(0, at), ...replaced, ...session.parts.slice(at + 1)];
  const cut = { part: id, normal, offset, ...(range ? { range } : {}), children: result.pending ? [] : result.children.map((c) => c.id) };
  session.cuts = [...session.cuts, result.engine ? { ...cut, engine: result.engine } : cut];
}

// A saved cut of the path reconstruction replayed the same way; its failure names its reason.
function replayFromPaths(S, part, cut, context, machineJoints) {
  try {
    return cutFromPaths(S, part, cut, context, machineJoints);
  } catch (error) {
    throw new Error(REBUILD_TEXTS.replayFailed(String(error?.message ?? error)));
  }
}

// One action of the workspace. `host.solve` runs a packing solve; `host.post` sends progress.
export async function runPrintAction(wasm, session, request, host) {
  const { action } = request;
  return withAsyncScope(wasm, async (S) => {
    if (action === 'analyse') {
      const bed = checkBed(request.bed);
      const joints = checkJointSettings(request.joints);
      const context = printContext(request.model, bed, joints);
      Object.assign(session, { bed, joints, context, cuts: [], parts: analyseParts(S, request.model, context) });
      return summary(session);
    }
    if (action === 'baseProjection') return baseProjection(S, request.model);
    if (!session.parts) throw new Error(SESSION_TEXTS.noParts);
    const partOf = (id) => session.parts.find((p) => p.id === id) ?? (() => { throw new Error(SESSION_TEXTS.unknownPart); })();
    switch (action) {
      case 'cut':
      case 'safeCut': {
        const part = partOf(request.part);
        const made = action === 'cut' ? { ...cutPart(S, part, request.cut, session.context, machiningOf(session)), cut: request.cut } : safeCut(S, part, request.cut, session.context, machiningOf(session));
        replacePart(session, part.id, made, made.cut);
        return { ...summary(session), cut: made.cut };
      }
      case 'autoCut': {
        const mode = checkCutSearch(request.mode ?? 'balanced');
        const post = (p) => host.post({ autoCutProgress: p });
        const search = mode === 'balanced' ? balancedCutParts : autoCutParts;
        const done = search(S, session.parts, session.context, { machineJoints: machiningOf(session), progress: post });
        session.parts = done.parts;
        session.cuts = [...session.cuts, ...done.cuts];
        return { ...summary(session), mode, fallback: Boolean(done.fallback), backtracks: done.backtracks };
      }
      case 'export': {
        const pieces = exportPrintParts(S, session.parts, session.bed);
        return { pieces: pieces.map(({ mesh, ...rest }) => rest) };
      }
      case 'exportCombined': {
        const progress = (p) => host.post({ packingProgress: p });
        const pieces = exportPrintParts(S, session.parts, session.bed, (p) => progress({ stage: 'prepare', ...p }));
        return packPlates(S, pieces, session.bed, { solve: host.solve, progress });
      }
      case 'manualPlace': {
        // A drafted cut: placed at a double-clicked point, or a dragged cut cleared of the holes.
        const part = request.point ? partAt(session.parts, request.point) : partOf(request.part);
        const options = { joints: session.joints.enabled };
        return { part: part.id, cut: request.point ? placeManualCut(part, request.point, options) : clearOfHoles(part, request.cut, options) };
      }
      case 'manualProjection':
        return projectDrafts(S, session, request.cuts ?? []);
      case 'manualApply': {
        // Drafted cuts applied in one step, each shifted clear of holes and joints when needed; a
        // refused draft leaves the parts as they were before the first.
        const made = [];
        const before = { parts: session.parts, cuts: session.cuts };
        try {
          for (const draft of request.cuts ?? []) {
            const part = draftTarget(session.parts, draft) ?? partOf(draft.part);
            const result = safeCut(S, part, draft.cut, session.context, machiningOf(session));
            replacePart(session, part.id, result, result.cut);
            made.push(result.cut);
            host.post({ manualCutProgress: { done: made.length, total: request.cuts.length } });
          }
        } catch (error) {
          Object.assign(session, before);
          throw error;
        }
        return { ...summary(session), made };
      }
      case 'restoreAssembly': {
        // A saved plan replayed cut by cut: the same children, then the same joint numbers.
        // A cut that leaves a closed loop pending carries the children of the later cut on the same
        // part that separates it, which checks them.
        const plan = checkCutPlan(request.plan);
        plan.cuts.forEach((cut, i) => {
          const part = session.parts.find((p) => p.id === cut.part);
          if (!part) throw new Error(SESSION_TEXTS.savedCutMismatch);
          const result = (cut.engine === PATH_ENGINE ? replayFromPaths : cutPart)(S, part, cut, session.context, machiningOf(session));
          if (result.pending && !plan.cuts.slice(i + 1).some((later) => later.part === cut.part)) throw new Error(SESSION_TEXTS.incompletePlan);
          if (!result.pending && JSON.stringify(result.children.map((c) => c.id)) !== JSON.stringify(cut.children)) throw new Error(SESSION_TEXTS.savedChildrenChanged);
          replacePart(session, part.id, result, cut);
        });
        const made = assemblyOf(S, session);
        if (JSON.stringify(made.cutPlan.numbers) !== JSON.stringify(plan.numbers)) throw new Error(PLAN_TEXTS.numbersChanged);
        return { ...summary(session), ...made };
      }
      case 'assembly':
        return assemblyOf(S, session);
      default:
        throw new Error(SESSION_TEXTS.unknownAction);
    }
  });
}

// The assembly documents of the finished parts: each part engraved in its place in the sign, its
// base outline and labels drawn, the seams marked with their pair numbers; and the cut plan record
// (without its signature, which the page adds).
function assemblyOf(S, session) {
  const numbers = numberJoints(session.parts);
  const engraved = session.parts.map((part) => {
    if (!part.connections.length) return part;
    const connections = part.connections.map((c) => ({ ...c }));
    const { solid } = engraveJoints(S, solidFrom(S, part.mesh), connections, numbers, part.cutObstacles, part.labelPaths);
    return { ...part, mesh: meshOfSolid(S, solid), connections };
  });
  const pieces = assemblyPieces(S, engraved);
  const drawing = assemblyDrawing(pieces, seamMarkers(engraved, pieces, session.cuts));
  const cuts = session.cuts
    .map((cut, i) => (cut.children.length ? cut : { ...cut, children: session.cuts.slice(i + 1).find((later) => later.part === cut.part && later.children.length)?.children ?? [] }))
    .filter((cut) => cut.children.length);
  // Cuts of the path reconstruction lead the plan, numbered in their order: they cut only parts
  // that no mesh cut made, so each still follows the cuts that made its part.
  const fromPaths = cuts.filter((cut) => cut.engine === PATH_ENGINE).map((cut, i) => ({ ...cut, sequence: i + 1 }));
  return {
    ...drawing,
    bed: session.bed,
    cutPlan: {
      schema: fromPaths.length ? 'brennholt-neon-cut-plan-2' : 'brennholt-neon-cut-plan-1',
      cuts: [...fromPaths, ...cuts.filter((cut) => cut.engine !== PATH_ENGINE)],
      numbers: [...numbers],
    },
  };
}

// The drafts' estimate shown while editing: each drafted part's footprint split by its drafted
// planes (a finite cut severing only its range), and how many of all pieces would fit the bed.
function projectDrafts(S, session, drafts) {
  const { CrossSection } = S.wasm;
  let total = 0, fitting = 0;
  for (const part of session.parts) {
    const own = drafts.filter((d) => d.part === part.id).map((d) => d.cut);
    let pieces = [part.footprint];
    if (own.length) {
      let section = S.own(new CrossSection(part.footprint, 'EvenOdd'));
      for (const cut of own) {
        // A slit 0.002 wide along the cut (within its range) separates the projection there.
        const t = [-cut.normal[1], cut.normal[0]];
        const [lo, hi] = cut.range ?? [-1e6, 1e6];
        const at = (s, d) => [cut.normal[0] * (cut.offset + d) + t[0] * s, cut.normal[1] * (cut.offset + d) + t[1] * s];
        const slit = S.own(new CrossSection([[at(lo, -0.001), at(hi, -0.001), at(hi, 0.001), at(lo, 0.001)]], 'NonZero'));
        section = S.own(CrossSection.difference(section, slit));
      }
      pieces = section.decompose().map(S.own).filter((p) => p.area() > 1e-6).map((p) => p.toPolygons());
    }
    for (const rings of pieces) {
      total++;
      if (fitOnBed(convexHull(rings.flat()), session.bed).fits) fitting++;
    }
  }
  return { lines: drafts.length, fitting, total };
}
