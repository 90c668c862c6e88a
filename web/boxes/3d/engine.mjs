// The 3-D box inside the preview frame: panels extruded by the sheet thickness, folded from the
// flat sheet about their hinges phase by phase, the tube frame, screws, camera views and the
// player controls. Talks to the page only through `BH_PREVIEW.post` and `BH_PREVIEW.onCommand`.
import * as THREE from 'three';
import { OrbitControls } from 'three/addons/OrbitControls.js';

const host = window.BH_PREVIEW;
const COLOURS = { primer: 0xa9adb0, cut: 0x92979a, frame: 0x858b90, outline: 0x303740 };
const EASE = (x) => 3 * x * x - 2 * x * x * x;
const reducedMotion = window.matchMedia?.('(prefers-reduced-motion: reduce)').matches === true;

// `source` is the document as the page sent it; `doc` the second-fold mode shown from it.
let source = host.document;
let doc = source;
const saved = host.savedState ?? {};
const state = {
  faceColor: saved.faceColor ?? '#c9cccf',
  view: saved.view ?? 'corner',
  returnMode: source.mode,
  frameVisible: saved.frameVisible !== false,
  theme: host.theme ?? 'light',
  elapsed: Math.max(0, Number(saved.elapsed) || 0),
  playing: false,
};

let renderer;
try {
  renderer = new THREE.WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
} catch (error) {
  host.post('error', { reason: 'webgl', message: String(error?.message ?? error) });
  throw error;
}
renderer.setPixelRatio(Math.min(2, window.devicePixelRatio || 1));
document.getElementById('stage').append(renderer.domElement);
const scene = new THREE.Scene();
const camera = new THREE.PerspectiveCamera(36, 1, 1, 40000);
const controls = new OrbitControls(camera, renderer.domElement);
controls.enableDamping = false;
controls.mouseButtons = { LEFT: THREE.MOUSE.ROTATE, MIDDLE: THREE.MOUSE.PAN, RIGHT: THREE.MOUSE.PAN };
scene.add(new THREE.AmbientLight(0xffffff, 0.82));
const sun = new THREE.DirectionalLight(0xffffff, 0.72);
sun.position.set(-400, 900, 600);
scene.add(sun);
const fill = new THREE.DirectionalLight(0xffffff, 0.35);
fill.position.set(600, 400, -500);
scene.add(fill);

const coating = new THREE.MeshStandardMaterial({ color: state.faceColor, roughness: 0.55, metalness: 0.1, side: THREE.DoubleSide });
const primer = new THREE.MeshStandardMaterial({ color: COLOURS.primer, roughness: 0.8 });
const edges = new THREE.MeshStandardMaterial({ color: COLOURS.cut, roughness: 0.8 });
const bendMaterials = [coating, primer, edges].map((material) => Object.assign(material.clone(), { side: THREE.DoubleSide }));
const outlineMaterial = new THREE.LineBasicMaterial({ color: COLOURS.outline });
const frameMaterial = new THREE.MeshStandardMaterial({ color: COLOURS.frame, roughness: 0.6, metalness: 0.3 });
const screwMaterial = new THREE.MeshStandardMaterial({ color: 0x444a50, metalness: 0.6, roughness: 0.4 });

let model = null;

const modesOf = (document) => [document.mode, ...Object.keys(document.returnModels ?? {})];
const shownModel = () => (state.returnMode === source.mode ? source : { ...source.returnModels[state.returnMode], frameInput: source.frameInput });
if (modesOf(source).includes(saved.returnMode)) {
  state.returnMode = saved.returnMode;
  doc = shownModel();
}

function phaseOf(panel, joint) {
  if (panel.kind === 'return') return 'return';
  if (joint === 'folded' && panel.kind !== 'face') return 'fold';
  if (panel.kind === 'tab') return 'tab';
  if (panel.label === 'left' || panel.label === 'right') return 'side';
  if (panel.label === 'top' || panel.label === 'bottom') return 'top';
  return null;
}

function buildPlan() {
  const hasEar = doc.holes.some((hole) => hole.layer === 'butterfly');
  const maxEar = Math.max(-1, ...doc.holes.filter((hole) => hole.layer === 'butterfly').map((hole) => hole.index ?? 0));
  const phases = [['cut', 1.25], ['focus', 2.1]];
  if (doc.joint === 'folded') phases.push(['fold', 6]);
  else phases.push(['side', 2.1], ['top', 2.1], ['tab', 2.1]);
  if (doc.joint === 'folded' && hasEar) phases.push(['ear-screws', 2.2 * (maxEar + 1)]);
  if (doc.frameInput?.enabled && state.frameVisible) phases.push(['frame-view', 1.5], ['frame', 2.6]);
  if (doc.mode !== 'single') phases.push(['return-focus', 1.5], ['return', 2.1]);
  if (doc.holes.some((hole) => hole.layer !== 'butterfly')) phases.push(['screw', 2.8]);
  phases.push(['finish', 2]);
  let start = 0;
  return phases.map(([id, duration]) => {
    const phase = { id, start, duration };
    start += duration;
    return phase;
  });
}

function build() {
  if (model) {
    scene.remove(model.group);
    model.group.traverse((object) => object.geometry?.dispose());
  }
  const d = doc.dimensions;
  const group = new THREE.Group();
  const folding = window.BrennholtFoldModel.create(doc);
  // Corner tabs, ears and lips meet their base panel in a bend; walls stand on the face's edge.
  const bent = [...folding.hinges.values()].filter((hinge) => hinge.kind !== 'wall');
  const trimsOf = (label) => [
    ...bent.filter((hinge) => hinge.label === label).map((hinge) => ({ a: hinge.a, b: hinge.b, into: hinge.across, inward: hinge.inward })),
    ...bent.filter((hinge) => hinge.base === label).map((hinge) => ({ a: hinge.a, b: hinge.b, into: hinge.across.map((value) => -value), inward: hinge.inward })),
  ];
  const panels = new Map();
  for (const panel of doc.panels) {
    const geometry = window.BrennholtPanelSolid.geometry(THREE, panel, { thickness: d.thickness, holeDiameter: doc.holeDiameter, trims: trimsOf(panel.label) });
    const mesh = new THREE.Mesh(geometry, [coating, primer, edges]);
    mesh.matrixAutoUpdate = false;
    group.add(mesh);
    const outline = new THREE.LineSegments(new THREE.EdgesGeometry(geometry, 30), outlineMaterial);
    mesh.add(outline);
    panels.set(panel.label, { panel, mesh, phase: phaseOf(panel, doc.joint) });
  }
  const bendEnds = window.BrennholtFoldModel.bendEnds(folding, doc.mode, window.BrennholtPanelSolid.BEND_RADIUS);
  const bends = bent.map((hinge) => {
    const mesh = new THREE.Mesh(window.BrennholtPanelSolid.bend(THREE, hinge, { thickness: d.thickness, ...bendEnds.get(hinge.label) }), bendMaterials);
    mesh.matrixAutoUpdate = false;
    for (const rim of mesh.geometry.userData.rims) mesh.add(new THREE.LineLoop(new THREE.BufferGeometry().setFromPoints(rim.map((p) => new THREE.Vector3(...p))), outlineMaterial));
    group.add(mesh);
    return { hinge, mesh };
  });
  const frame = new THREE.Group();
  let layout = null;
  try {
    layout = window.BrennholtFrameLayout.fromPlan(doc.frameInput);
  } catch {
    layout = { enabled: false, members: [] };
  }
  for (const member of layout.members) {
    const [a, b] = [new THREE.Vector3(...member.start), new THREE.Vector3(...member.end)];
    const along = b.clone().sub(a);
    const alongX = Math.abs(along.x) > Math.abs(along.z);
    const geometry = new THREE.BoxGeometry(alongX ? member.length : member.profile.width, member.profile.depth, alongX ? member.profile.width : member.length);
    const mesh = new THREE.Mesh(geometry, frameMaterial);
    mesh.position.copy(a.clone().add(b).multiplyScalar(0.5));
    frame.add(mesh);
  }
  group.add(frame);
  const screw = new THREE.Mesh(new THREE.CylinderGeometry(doc.holeDiameter * 0.45, doc.holeDiameter * 0.45, 24, 12), screwMaterial);
  screw.visible = false;
  group.add(screw);
  scene.add(group);
  model = { group, panels, folding, bends, frame, layout, screw, plan: buildPlan() };
  const modes = document.getElementById('returnMode');
  modes.hidden = source.mode === 'single';
  for (const option of modes.options) option.hidden = !modesOf(source).includes(option.value);
  modes.value = state.returnMode;
  document.getElementById('frameToggle').disabled = !layout.enabled;
  document.getElementById('frameToggle').checked = state.frameVisible && layout.enabled;
  controls.maxDistance = Math.max(2600, 6 * d.width, 6 * d.height);
  controls.minDistance = 45;
}

const total = () => model.plan.reduce((sum, phase) => sum + phase.duration, 0);

function progressOf(id, time) {
  const phase = model.plan.find((item) => item.id === id);
  if (!phase) return time > 0 ? 1 : 0;
  return EASE(Math.min(1, Math.max(0, (time - phase.start) / phase.duration)));
}

function currentPhase(time) {
  return model.plan.find((phase) => time < phase.start + phase.duration) ?? model.plan[model.plan.length - 1];
}

function pose(time) {
  const progress = (label) => {
    const phase = model.panels.get(label).phase;
    return phase ? progressOf(phase, time) : 1;
  };
  const matrices = model.folding.pose(progress);
  for (const entry of model.panels.values()) {
    entry.mesh.matrix.fromArray(matrices.get(entry.panel.label));
    entry.mesh.matrixWorldNeedsUpdate = true;
  }
  // A bend is the shape of a finished fold; until then the 45° ends show the open groove.
  for (const { hinge, mesh } of model.bends) {
    mesh.visible = progress(hinge.label) >= 1;
    mesh.matrix.fromArray(matrices.get(hinge.base));
    mesh.matrixWorldNeedsUpdate = true;
  }
  const frameShown = model.layout.enabled && state.frameVisible;
  const hasFramePhase = model.plan.some((phase) => phase.id === 'frame');
  const drop = hasFramePhase ? 1 - progressOf('frame', time) : 0;
  model.frame.visible = frameShown && (!hasFramePhase || time >= model.plan.find((p) => p.id === 'frame').start);
  model.frame.position.y = drop * (doc.dimensions.side + 100);
  placeScrew(time);
}

function holeWorld(label, hole, lift) {
  const entry = model.panels.get(label);
  const p = new THREE.Vector3(hole.x, hole.y, 0).applyMatrix4(entry.mesh.matrix);
  const n = new THREE.Vector3(0, 0, 1).transformDirection(entry.mesh.matrix); // the coated, outer side
  return { position: p.add(n.clone().multiplyScalar(lift)), normal: n };
}

function placeScrew(time) {
  const phase = currentPhase(time);
  const screw = model.screw;
  screw.visible = false;
  let target = null;
  let local = 0;
  if (phase.id === 'ear-screws') {
    const index = Math.floor((time - phase.start) / 2.2);
    local = ((time - phase.start) % 2.2) / 2.2;
    const wing = [...model.panels.values()].find((entry) => entry.panel.kind === 'wing' && entry.panel.holes.some((hole) => (hole.index ?? 0) === index));
    if (wing) target = [wing.panel.label, wing.panel.holes.find((hole) => (hole.index ?? 0) === index)];
  } else if (phase.id === 'screw') {
    local = (time - phase.start) / phase.duration;
    const order = ['tl-return', 'left-return', ...[...model.panels.keys()].filter((k) => k.endsWith('-return')), 'left', ...model.panels.keys()];
    const label = order.find((key) => model.panels.get(key)?.panel.holes.length);
    if (label) target = [label, model.panels.get(label).panel.holes[0]];
  }
  if (!target) return;
  const travel = 26 * (1 - EASE(Math.min(1, local)));
  const { position, normal } = holeWorld(target[0], target[1], travel + 12);
  screw.visible = true;
  screw.position.copy(position);
  screw.quaternion.setFromUnitVectors(new THREE.Vector3(0, 1, 0), normal.clone().negate());
  screw.rotateY(EASE(Math.min(1, local)) * 6 * Math.PI * 2);
  state.currentFastener = target[0];
}

// The share of the field of view that a fitted view fills.
const FIT_MARGIN = 0.9;

// The panels' extent at the given moments of the assembly (0: the flat sheet, total(): the
// finished box); the pose of the current moment is restored.
function extentAt(times) {
  const box = new THREE.Box3();
  for (const time of times) {
    pose(time);
    model.group.updateMatrixWorld(true);
    for (const entry of model.panels.values()) box.expandByObject(entry.mesh);
  }
  pose(state.view === 'flat' && !state.playing ? 0 : state.elapsed);
  return box;
}

// The camera looking along `direction` (from the target towards the camera) at the centre of
// `box`, just far enough for every corner of the box to lie within the field of view.
function fitted(direction, box) {
  const target = box.getCenter(new THREE.Vector3());
  const back = new THREE.Vector3(...direction).normalize();
  const right = new THREE.Vector3().crossVectors(new THREE.Vector3(0, 1, 0), back);
  if (right.lengthSq() < 1e-12) right.set(1, 0, 0);
  right.normalize();
  const up = new THREE.Vector3().crossVectors(back, right).normalize();
  const stage = document.getElementById('stage');
  const aspect = (stage.clientWidth || 640) / (stage.clientHeight || 420);
  const tanV = Math.tan(THREE.MathUtils.degToRad(camera.fov / 2)) * FIT_MARGIN;
  const tanH = tanV * aspect;
  let distance = 1;
  for (const x of [box.min.x, box.max.x])
    for (const y of [box.min.y, box.max.y])
      for (const z of [box.min.z, box.max.z]) {
        const r = new THREE.Vector3(x, y, z).sub(target);
        const depth = r.dot(back);
        distance = Math.max(distance, depth + Math.abs(r.dot(right)) / tanH, depth + Math.abs(r.dot(up)) / tanV);
      }
  return { position: target.clone().addScaledVector(back, distance).toArray(), target: target.toArray() };
}

// The whole box fits its view both as the flat sheet and folded, so that the view holds while
// the assembly plays; the flat view fits the sheet seen from above.
const VIEWS = {
  whole: (d) => fitted([d.width * 0.9, d.side / 2 + Math.max(d.width, d.height) * 0.9, d.height * 1.2], extentAt([0, total()])),
  corner: (d) => ({ position: [-d.width / 2 - d.side * 3, d.side * 4, -d.height / 2 + d.side * 4], target: [-d.width / 2 + d.side, d.side / 2, -d.height / 2 + d.side] }),
  flat: () => fitted([0, 1, 0.001], extentAt([0])),
};

function setCamera(view) {
  const d = doc.dimensions;
  const spec = VIEWS[view](d);
  camera.position.set(...spec.position);
  controls.target.set(...spec.target);
  controls.update();
}

function render() {
  const stage = document.getElementById('stage');
  const width = stage.clientWidth || 640;
  const height = stage.clientHeight || 420;
  renderer.setSize(width, height, false);
  camera.aspect = width / height;
  camera.updateProjectionMatrix();
  scene.background = new THREE.Color(state.theme === 'dark' ? 0x14181e : 0xeef0f2);
  pose(state.view === 'flat' && !state.playing ? 0 : state.elapsed);
  renderer.render(scene, camera);
}

// --- Player ------------------------------------------------------------------------------------

const playButton = document.getElementById('play');
const slider = document.getElementById('seek');
const clock = document.getElementById('time');
let last = null;

function label() {
  const completed = state.elapsed >= total() - 1e-6;
  playButton.textContent = state.playing ? 'Ⅱ Пауза' : completed ? '▶ Повторити збирання' : state.elapsed > 0 ? '▶ Продовжити' : '▶ Збирання';
  slider.value = String(Math.round((state.elapsed / total()) * 1000));
  const minutes = Math.floor(state.elapsed / 60);
  clock.textContent = `${minutes}:${(state.elapsed - minutes * 60).toFixed(1).padStart(4, '0')} · ${currentPhase(state.elapsed).id}`;
}

function tick(now) {
  if (state.playing) {
    if (last !== null) state.elapsed = Math.min(total(), state.elapsed + (now - last) / 1000);
    last = now;
    if (state.elapsed >= total()) {
      state.playing = false;
      last = null;
      report();
    }
    if (reducedMotion) {
      const view = ['finish', 'frame-view', 'frame', 'cut'].includes(currentPhase(state.elapsed).id) ? 'whole' : 'corner';
      if (view !== state.cameraPhaseView) {
        state.cameraPhaseView = view;
        setCamera(view);
      }
    } else followPhaseCamera(now);
  }
  render();
  label();
  requestAnimationFrame(tick);
}

// While playing, the camera glides (0.8 s) to the view of the phase; at once under reduced motion.
let glide = null;
function followPhaseCamera(now) {
  const id = currentPhase(state.elapsed).id;
  const view = ['finish', 'frame-view', 'frame', 'cut'].includes(id) ? 'whole' : 'corner';
  if (view !== state.cameraPhaseView) {
    state.cameraPhaseView = view;
    const spec = VIEWS[view](doc.dimensions);
    glide = { start: now, from: [camera.position.clone(), controls.target.clone()], to: [new THREE.Vector3(...spec.position), new THREE.Vector3(...spec.target)] };
  }
  if (!glide) return;
  const s = EASE(Math.min(1, (now - glide.start) / 800));
  camera.position.lerpVectors(glide.from[0], glide.to[0], s);
  controls.target.lerpVectors(glide.from[1], glide.to[1], s);
  controls.update();
  if (s >= 1) glide = null;
}

function getState() {
  const phase = currentPhase(state.elapsed);
  return {
    faceColor: state.faceColor,
    view: state.view,
    returnMode: state.returnMode,
    frameVisible: state.frameVisible,
    joint: doc.joint,
    width: doc.dimensions.width,
    height: doc.dimensions.height,
    side: doc.dimensions.side,
    assembly: { active: state.elapsed > 0, playing: state.playing, completed: state.elapsed >= total() - 1e-6, elapsed: state.elapsed, total: total(), phase: phase.id, joint: doc.joint, mode: doc.mode, includeFrame: model.layout.enabled && state.frameVisible, currentFastener: state.currentFastener ?? null },
    camera: { position: camera.position.toArray(), target: controls.target.toArray() },
    elapsed: state.elapsed,
  };
}

const report = () => host.post('state', { state: getState() });

// Pixels that differ from the background in the last frame: proof that something was drawn.
function probe() {
  render();
  const gl = renderer.getContext();
  const w = gl.drawingBufferWidth;
  const h = gl.drawingBufferHeight;
  const pixels = new Uint8Array(w * h * 4);
  gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
  const bg = scene.background;
  const ref = [bg.r, bg.g, bg.b].map((c) => Math.round(new THREE.Color(c, c, c).convertLinearToSRGB().r * 255));
  let differing = 0;
  for (let i = 0; i < pixels.length; i += 4) if (Math.abs(pixels[i] - ref[0]) + Math.abs(pixels[i + 1] - ref[1]) + Math.abs(pixels[i + 2] - ref[2]) > 24) differing++;
  return { width: w, height: h, differing };
}

const COMMANDS = {
  update(value) {
    source = value;
    if (!modesOf(source).includes(state.returnMode)) state.returnMode = source.mode;
    doc = shownModel();
    build();
    state.elapsed = Math.min(state.elapsed, total());
  },
  setFaceColor(value) {
    if (!/^#[0-9a-f]{6}$/i.test(value)) throw new Error('Invalid colour');
    state.faceColor = value;
    coating.color.set(value);
    bendMaterials[0].color.set(value);
  },
  setFramePlan(value) {
    doc.frameInput = value;
    build();
  },
  setFrameMembers(value) {
    model.layout = window.BrennholtFrameLayout.fromMembers(value);
  },
  setView(value) {
    if (!VIEWS[value]) throw new Error('Invalid view');
    state.view = value;
    setCamera(value);
  },
  setReturnMode(value) {
    if (!modesOf(source).includes(value)) throw new Error('Mode not in the document');
    state.returnMode = value;
    doc = shownModel();
    build();
    state.elapsed = Math.min(state.elapsed, total());
  },
  setTheme(value) {
    state.theme = value === 'dark' ? 'dark' : 'light';
  },
  play() {
    if (state.elapsed >= total() - 1e-6) state.elapsed = 0;
    state.playing = true;
    last = null;
  },
  pause() {
    state.playing = false;
  },
  seek(value) {
    state.elapsed = Math.min(total(), Math.max(0, Number(value) || 0));
  },
  getState: () => getState(),
  getPlan: () => model.plan.map((phase) => ({ ...phase })),
  probe: () => probe(),
};

host.onCommand(async (name, value) => {
  const command = COMMANDS[name];
  if (!command) throw new Error(`Unknown preview command ${name}`);
  const result = await command(value);
  render();
  report();
  return result ?? getState();
});

playButton.addEventListener('click', () => {
  if (state.playing) COMMANDS.pause();
  else COMMANDS.play();
  report();
});
slider.addEventListener('input', () => {
  state.elapsed = (Number(slider.value) / 1000) * total();
  report();
});
for (const button of document.querySelectorAll('[data-view]')) button.addEventListener('click', () => { COMMANDS.setView(button.dataset.view); report(); });
for (const button of document.querySelectorAll('[data-turn]')) {
  button.addEventListener('click', () => {
    const angle = (Number(button.dataset.turn) * Math.PI) / 180;
    const offset = camera.position.clone().sub(controls.target).applyAxisAngle(new THREE.Vector3(0, 1, 0), angle);
    camera.position.copy(controls.target).add(offset);
    controls.update();
    report();
  });
}
document.getElementById('returnMode').addEventListener('change', (event) => {
  COMMANDS.setReturnMode(event.target.value);
  report();
});
document.getElementById('frameToggle').addEventListener('change', (event) => {
  state.frameVisible = event.target.checked;
  model.plan = buildPlan();
  report();
});
controls.addEventListener('end', report);

build();
if (saved.camera?.position && saved.camera?.target) {
  camera.position.set(...saved.camera.position);
  controls.target.set(...saved.camera.target);
  controls.update();
} else setCamera(state.view);
state.elapsed = Math.min(state.elapsed, total());
render();
host.post('ready', { state: getState() });
requestAnimationFrame(tick);
