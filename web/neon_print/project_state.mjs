// The page's side of the project file: the state the page writes into it, and the readers that
// check every part of an opened project (section, outlines, curves, holes, wiring, appearance)
// before the page takes any of it.

import { inspectCustom } from './custom_outlines.mjs';
import { checkedDiffuserFit } from './diffuser_housing.mjs';
import { checkHoles, emptyHoleDocument, housingOfProfile, readHoleDocument } from './holes.mjs';
import { DEFAULT_ROUNDING, loadPreference } from './preferences.mjs';
import { PROJECT_TEXTS, readProject } from './print_project.mjs';
import { buildSection, defaultSection } from './section_editor.mjs';
import { checkRounding, prepareTrajectories } from './trajectories.mjs';
import { checkWiring } from './wiring.mjs';

export const PROJECT_PAGE_TEXTS = {
  save: 'Зберегти проєкт',
  open: 'Відкрити проєкт',
  saved: 'Проєкт збережено.',
  opened: 'Проєкт відкрито.',
};

const NEON_TYPES = ['rectangular', 'diffuser-gen2'];
const HOUSING_TYPES = ['u', 'foot', 'retainer', 'custom'];
const SECTION_NUMBERS = ['neonWidth', 'depth', 'base', 'wall', 'footWidth', 'clearance', 'endWall'];
const END_STYLES = ['straight', 'round', 'open'];

const unsupported = () => {
  throw new Error(PROJECT_TEXTS.unsupported);
};

// The original curves of a project's curve source, in the form the trajectory preparation reads.
const originalOfCurveSource = (source) =>
  source.kind === 'curves' ? { kind: 'document', document: { edges: source.edges } } : { kind: 'svg', text: source.svg, scale: source.scale ?? 1 };

// The project's curve source of the page's input.
export const curveSourceOf = (input) =>
  input.original?.kind === 'document'
    ? { kind: 'curves', edges: input.original.document.edges }
    : { kind: 'svg', svg: input.svg, scale: input.scale ?? 1, trajectoryOnly: true };

// An SVG drawing of paths as straight lines, one user unit a millimetre.
function polylineSvg(paths) {
  const points = paths.flatMap((p) => p.points);
  const low = [0, 1].map((k) => Math.floor(Math.min(0, ...points.map((q) => q[k]))) - 10);
  const size = [0, 1].map((k) => Math.ceil(Math.max(1, ...points.map((q) => q[k]))) + 10 - low[k]);
  const d = paths.map((p) => `<path d="M${p.points.map(([x, y]) => `${x} ${y}`).join(' L')}${p.closed ? ' Z' : ''}" fill="none" stroke="#000"/>`);
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${size[0]}mm" height="${size[1]}mm" viewBox="${low[0]} ${low[1]} ${size[0]} ${size[1]}">${d.join('')}</svg>`;
}

// The state written into a project. `page`: {section, quality, rounding, input, trajectories,
// holes, wiring, print {bed, joints, search, record}, appearance}.
export function projectStateOf(page) {
  const { section, print } = page;
  const params = { neonProfile: section.neonProfile, type: section.type, diffuser: section.diffuser, libraryId: section.libraryId ?? null, endStyle: section.endStyle ?? 'straight', rounding: page.rounding, pathTolerance: page.quality };
  for (const key of SECTION_NUMBERS) if (section[key] != null) params[key] = section[key];
  return {
    params,
    custom: section.custom ?? null,
    customReference: section.customReference ?? null,
    housingTemplate: null,
    customName: section.customName ?? '',
    customSize: section.custom ? [String(section.custom.width), String(section.custom.height)] : ['', ''],
    paths: page.trajectories.paths.map((p) => ({ closed: p.closed, points: p.points.map(([x, y]) => [x, y]) })),
    curveSource: curveSourceOf(page.input),
    holes: page.holes,
    wiring: page.wiring,
    printJoints: print.joints,
    cutSearch: print.search,
    cutPlan: print.record,
    printBed: print.bed,
    appearance: page.appearance,
  };
}

// The section of a project's parameters and outlines, built once to prove that it builds.
function readSection(wasm, params, outlines) {
  const neonProfile = params.neonProfile ?? 'rectangular';
  if (!NEON_TYPES.includes(neonProfile) || !HOUSING_TYPES.includes(params.type ?? 'u') || !END_STYLES.includes(params.endStyle ?? 'straight')) unsupported();
  const diffuser = checkedDiffuserFit(params.diffuser ?? defaultSection().diffuser);
  const rounding = checkRounding(params.rounding ?? DEFAULT_ROUNDING, true);
  const inspect = (outline) => (outline == null ? null : inspectCustom(wasm, outline));
  const [custom, customReference] = [inspect(outlines.custom), inspect(outlines.customReference)];
  inspect(outlines.housingTemplate);
  const section = { ...defaultSection(), neonProfile, type: params.type ?? 'u', diffuser, custom, customReference, libraryId: typeof params.libraryId === 'string' ? params.libraryId : null };
  if (params.endStyle) section.endStyle = params.endStyle;
  for (const key of SECTION_NUMBERS) {
    if (params[key] == null) continue;
    if (!Number.isFinite(params[key])) unsupported();
    section[key] = params[key];
  }
  buildSection(wasm, section);
  return { section, rounding };
}

// Reads a project text for the page: every reader passes, the trajectories are prepared at the
// project's quality and its holes fit them, or the page's text is thrown and nothing is taken.
// Answers the checked state with `section`, `rounding`, `trajectories`, `original` and `holes`.
export function readPageProject(wasm, text) {
  let prepared = null;
  const state = readProject(text, {
    resample(source, quality) {
      prepared = { original: originalOfCurveSource(source), quality };
      return prepareTrajectories(prepared.original, { quality }).paths;
    },
    section: (params, outlines) => readSection(wasm, params, outlines),
    wiring: (value) => checkWiring(value ?? {}),
    holes: (value) => (value == null ? emptyHoleDocument() : readHoleDocument(value)),
  });
  // Without its curves a project is built along its stored paths, drawn as lines in millimetres.
  prepared ??= { original: { kind: 'svg', text: polylineSvg(state.paths), scale: 1 } };
  // The appearance through the preference's own check, as if it had been stored.
  const appearance = loadPreference('appearance', { getItem: () => JSON.stringify(state.appearance ?? {}) });
  const trajectories = prepareTrajectories(prepared.original, { quality: state.quality, rounding: state.rounding });
  const fault = checkHoles(state.holes, trajectories.paths, housingOfProfile(buildSection(wasm, state.section).profile, state.section.type === 'custom'), trajectories.construction);
  if (fault) throw new Error(fault);
  return { ...state, section: { ...state.section, customName: state.customName }, appearance, trajectories, original: prepared.original };
}
