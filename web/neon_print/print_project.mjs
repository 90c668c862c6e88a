// The project file of the 3-D print page ("neon-print-project.json"): everything that makes the
// housing and its print preparation, written indented by two spaces. Reading checks the whole
// file, part by part, before the page replaces anything.

import { checkBed, DEFAULT_BED } from './bed_fit.mjs';
import { checkCutSearch } from './auto_cut.mjs';
import { checkCutPlan } from './cut_plan.mjs';
import { checkJointSettings } from './joints.mjs';
import { checkQuality } from './trajectories.mjs';

export const PROJECT_TEXTS = {
  tooLarge: 'Проєкт перевищує 10 МБ.',
  unsupported: 'Непідтримуваний проєкт.',
  curvesMismatch: 'Вихідні криві проєкту не відповідають траєкторії.',
};

export const PROJECT_FILE = 'neon-print-project.json';
export const PROJECT_SCHEMA = 'brennholt-neon-print-lab-1';
export const PROJECT_MAX_BYTES = 10_000_000;
const MAX_PATHS = 500;
const PATH_TOLERANCE = 1e-7;
export const PROJECT_DEFAULT_QUALITY = 0.08;

const FIELDS = ['params', 'custom', 'customReference', 'housingTemplate', 'customName', 'customSize', 'paths', 'curveSource', 'holes', 'wiring', 'printJoints', 'cutSearch', 'cutPlan', 'printBed', 'appearance'];

// The project text of a page state (the fields above, in this order).
export function writeProject(state) {
  const project = { schema: PROJECT_SCHEMA, units: 'mm' };
  for (const field of FIELDS) project[field] = state[field] ?? null;
  const text = JSON.stringify(project, null, 2);
  if (new TextEncoder().encode(text).length > PROJECT_MAX_BYTES) throw new Error(PROJECT_TEXTS.tooLarge);
  return text;
}

const checkPaths = (paths) => {
  const ok = Array.isArray(paths) && paths.length <= MAX_PATHS && paths.every((p) => typeof p?.closed === 'boolean' && Array.isArray(p.points) && p.points.every((q) => Array.isArray(q) && q.length === 2 && q.every(Number.isFinite)));
  if (!ok) throw new Error(PROJECT_TEXTS.unsupported);
  return paths.map((p) => ({ closed: p.closed, points: p.points.map(([x, y]) => [x, y]) }));
};

function samePaths(a, b) {
  if (a.length !== b.length) return false;
  return a.every((p, i) => p.closed === b[i].closed && p.points.length === b[i].points.length && p.points.every((q, k) => Math.abs(q[0] - b[i].points[k][0]) <= PATH_TOLERANCE && Math.abs(q[1] - b[i].points[k][1]) <= PATH_TOLERANCE));
}

// Reads a project text. `readers`: {resample(curveSource, quality) → paths, section(params,
// outlines {custom, customReference, housingTemplate}) → checked section parts, wiring(value) →
// checked wiring, holes(value) → checked hole document}. Answers the checked state.
export function readProject(text, readers) {
  if (typeof text !== 'string' || new TextEncoder().encode(text).length > PROJECT_MAX_BYTES) throw new Error(PROJECT_TEXTS.tooLarge);
  let project;
  try {
    project = JSON.parse(text);
  } catch {
    throw new Error(PROJECT_TEXTS.unsupported);
  }
  if (project?.schema !== PROJECT_SCHEMA || project.units !== 'mm') throw new Error(PROJECT_TEXTS.unsupported);
  const paths = checkPaths(project.paths);
  const printBed = project.printBed == null ? [...DEFAULT_BED] : checkBed(project.printBed);
  const cutPlan = project.cutPlan == null ? null : checkCutPlan(project.cutPlan);
  const wiring = readers.wiring ? readers.wiring(project.wiring) : project.wiring ?? null;
  const cutSearch = project.cutSearch == null ? 'balanced' : checkCutSearch(project.cutSearch);
  const printJoints = checkJointSettings(project.printJoints ?? {});
  const params = project.params && typeof project.params === 'object' ? project.params : {};
  const quality = params.pathTolerance == null ? PROJECT_DEFAULT_QUALITY : checkQuality(params.pathTolerance);
  const curveSource = project.curveSource ?? null;
  if (curveSource) {
    const kinds = { svg: () => typeof curveSource.svg === 'string', curves: () => Array.isArray(curveSource.edges) };
    if (!kinds[curveSource.kind]?.()) throw new Error(PROJECT_TEXTS.unsupported);
    if (!samePaths(readers.resample(curveSource, quality), paths)) throw new Error(PROJECT_TEXTS.curvesMismatch);
  }
  const outlines = { custom: project.custom ?? null, customReference: project.customReference ?? null, housingTemplate: project.housingTemplate ?? null };
  const section = readers.section ? readers.section(params, outlines) : { params, ...outlines };
  const holes = readers.holes ? readers.holes(project.holes ?? null) : project.holes ?? null;
  return {
    customReference: outlines.customReference,
    housingTemplate: outlines.housingTemplate,
    ...section,
    quality,
    customName: typeof project.customName === 'string' ? project.customName : '',
    customSize: Array.isArray(project.customSize) ? project.customSize.map(String).slice(0, 2) : ['', ''],
    paths,
    curveSource,
    holes,
    wiring,
    printJoints,
    cutSearch,
    cutPlan,
    printBed,
    appearance: project.appearance ?? null,
  };
}
