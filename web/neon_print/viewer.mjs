// The 3-D view of the page: three.js with orbit controls over a grid of the print bed. Left drag
// on the model moves the preview placement only (never the exported mesh); left drag on empty
// space or right drag rotates, middle drag pans, the wheel zooms; "Вписати" frames what is shown.
// The housing is drawn in the base colour with edges that follow its brightness; the display
// neon in the neon colour, glowing when switched on (a half-resolution render of the neon,
// blurred by a separable 9-tap Gaussian and added on top). It draws a frame only when something
// changed (the camera, the model, its look or the view's size) and only while the page is shown:
// a view redrawn every frame kept a software renderer busy on both cores of a small machine
// while the plates were being packed.

import * as THREE from 'three';
import { OrbitControls } from '../vendor/three/OrbitControls.js';

export function createViewer(container) {
  const renderer = new THREE.WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
  renderer.setPixelRatio(Math.min(2, window.devicePixelRatio || 1));
  container.prepend(renderer.domElement);
  const scene = new THREE.Scene();
  scene.background = new THREE.Color('#101318');
  const camera = new THREE.PerspectiveCamera(40, 1, 0.1, 20000);
  camera.up.set(0, 0, 1);
  camera.position.set(160, -220, 180);
  const controls = new OrbitControls(camera, renderer.domElement);
  controls.mouseButtons = { LEFT: THREE.MOUSE.ROTATE, MIDDLE: THREE.MOUSE.PAN, RIGHT: THREE.MOUSE.ROTATE };
  const grid = new THREE.GridHelper(400, 40, 0x3a4a5c, 0x243040);
  grid.rotation.x = Math.PI / 2;
  scene.add(grid, new THREE.HemisphereLight(0xffffff, 0x223344, 1.2));
  const light = new THREE.DirectionalLight(0xffffff, 1.4);
  light.position.set(200, -300, 400);
  scene.add(light);
  const model = new THREE.Group();
  scene.add(model);
  let housing = null, edges = null, neon = null;
  // Sharp-corner markers: rings above the model at the corners of the drawing.
  const markers = new THREE.Group();
  model.add(markers);
  let appearance = { baseColor: '#bfc7d1', neonColor: '#47dbe9', showNeon: true, neonOn: false };
  const glow = createGlow(renderer);

  let running = false;
  let pending = false;
  const draw = () => {
    if (appearance.neonOn && neon?.visible) glow.render(scene, camera, model, neon, housing, edges, grid);
    else renderer.render(scene, camera);
  };
  // One frame on the next animation frame, however many changes ask for it meanwhile.
  const redraw = () => {
    if (pending || !running) return;
    pending = true;
    requestAnimationFrame(() => {
      pending = false;
      if (running) draw();
    });
  };
  const resize = () => {
    const { clientWidth: w, clientHeight: h } = container;
    if (!w || !h) return;
    renderer.setSize(w, h, false);
    camera.aspect = w / h;
    camera.updateProjectionMatrix();
    redraw();
  };
  new ResizeObserver(resize).observe(container);
  controls.addEventListener('change', redraw);

  // Left drag that starts on the model moves its preview placement in the bed plane.
  const pointer = new THREE.Vector2();
  const raycaster = new THREE.Raycaster();
  const bed = new THREE.Plane(new THREE.Vector3(0, 0, 1), 0);
  let dragFrom = null;
  const bedPoint = (event) => {
    const rect = renderer.domElement.getBoundingClientRect();
    pointer.set(((event.clientX - rect.left) / rect.width) * 2 - 1, -((event.clientY - rect.top) / rect.height) * 2 + 1);
    raycaster.setFromCamera(pointer, camera);
    return { hit: housing ? raycaster.intersectObject(housing, false).length > 0 : false, at: raycaster.ray.intersectPlane(bed, new THREE.Vector3()) };
  };
  renderer.domElement.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    const { hit, at } = bedPoint(event);
    if (!hit || !at) return;
    dragFrom = { at, position: model.position.clone() };
    controls.enabled = false;
    renderer.domElement.setPointerCapture(event.pointerId);
  });
  renderer.domElement.addEventListener('pointermove', (event) => {
    if (!dragFrom) return;
    const { at } = bedPoint(event);
    if (at) model.position.set(dragFrom.position.x + at.x - dragFrom.at.x, dragFrom.position.y + at.y - dragFrom.at.y, 0);
    redraw();
  });
  const endDrag = () => {
    dragFrom = null;
    controls.enabled = true;
  };
  renderer.domElement.addEventListener('pointerup', endDrag);
  renderer.domElement.addEventListener('pointercancel', endDrag);

  const dispose = (object) => {
    if (!object) return;
    model.remove(object);
    object.geometry?.dispose();
    object.material?.dispose();
  };
  const applyAppearance = () => {
    const on = appearance.neonOn;
    scene.background = new THREE.Color(on ? '#07090f' : '#101318');
    for (const m of [grid.material].flat()) {
      m.transparent = true;
      m.opacity = on ? 0.18 : 1;
    }
    if (housing) {
      const base = new THREE.Color(appearance.baseColor);
      if (on) base.multiplyScalar(0.16);
      housing.material.color.copy(base);
      // Light edges on a dark base, dark edges on a light one.
      edges.material.color.set(luminance(appearance.baseColor) < 0.18 ? '#dfe6ee' : '#1b222b');
    }
    if (neon) {
      neon.visible = appearance.showNeon;
      neon.material.color.set(appearance.neonColor);
      neon.material.emissive.set(appearance.neonColor);
      neon.material.emissiveIntensity = on ? 1.2 : 0.15;
    }
    redraw();
  };

  return {
    model,
    // Frames the model, or the bed when nothing is shown.
    fit() {
      const box = new THREE.Box3().setFromObject(model);
      if (box.isEmpty()) box.set(new THREE.Vector3(-100, -100, 0), new THREE.Vector3(100, 100, 20));
      const centre = box.getCenter(new THREE.Vector3());
      const radius = Math.max(1, box.getSize(new THREE.Vector3()).length() / 2);
      const distance = radius / Math.sin(THREE.MathUtils.degToRad(camera.fov / 2));
      const direction = camera.position.clone().sub(controls.target).normalize();
      controls.target.copy(centre);
      camera.position.copy(centre).addScaledVector(direction, distance);
      camera.far = Math.max(2000, distance * 10);
      camera.updateProjectionMatrix();
      controls.update();
      redraw();
    },
    // Shows a model of the worker ({vertices, indices, neonPreview?}); null clears the view.
    show(result) {
      dispose(housing);
      dispose(edges);
      dispose(neon);
      housing = edges = neon = null;
      model.position.set(0, 0, 0);
      if (result) {
        housing = new THREE.Mesh(geometryOf(result.vertices, result.indices), new THREE.MeshStandardMaterial({ roughness: 0.55, metalness: 0.05 }));
        edges = new THREE.LineSegments(new THREE.EdgesGeometry(housing.geometry, 30), new THREE.LineBasicMaterial({ transparent: true, opacity: 0.55 }));
        model.add(housing, edges);
        if (result.neonPreview) {
          neon = new THREE.Mesh(geometryOf(result.neonPreview.vertices, result.neonPreview.indices), new THREE.MeshStandardMaterial({ roughness: 0.35 }));
          model.add(neon);
        }
      }
      applyAppearance();
    },
    setAppearance(next) {
      appearance = { ...appearance, ...next };
      applyAppearance();
    },
    // Marks the corner diagnostics ({point (drawing mm, y down), colour}) on a model whose 0, 0
    // stands for the drawing point `origin`, just above its top `z`.
    setCorners(corners, origin, z) {
      for (const marker of [...markers.children]) dispose(marker);
      markers.clear();
      if (!origin) return;
      for (const { point, colour } of corners) {
        const ring = new THREE.Mesh(new THREE.TorusGeometry(2.2, 0.45, 8, 24), new THREE.MeshBasicMaterial({ color: CORNER_COLOURS[colour] ?? CORNER_COLOURS.amber }));
        ring.position.set(point[0] - origin[0], -(point[1] - origin[1]), z + 1);
        markers.add(ring);
      }
      redraw();
    },
    get placement() {
      return [model.position.x, model.position.y];
    },
    render: draw,
    // The view as a PNG of its own size: without the bed grid, on a dark gradient.
    screenshot() {
      const hidden = grid.visible;
      const background = scene.background;
      grid.visible = false;
      scene.background = gradientTexture();
      try {
        draw();
        return new Promise((resolve, reject) => renderer.domElement.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('empty picture'))), 'image/png'));
      } finally {
        scene.background.dispose?.();
        scene.background = background;
        grid.visible = hidden;
        redraw();
      }
    },
    get size() {
      return [renderer.domElement.width, renderer.domElement.height];
    },
    resume() {
      if (running) return;
      running = true;
      resize();
      redraw();
    },
    suspend() {
      running = false;
    },
  };
}

const CORNER_COLOURS = { red: '#e53935', amber: '#ffb300', blue: '#42a5f5' };

// The screenshot's background: #1d2936 at the top to #0e151e at the bottom.
function gradientTexture() {
  const canvas = document.createElement('canvas');
  canvas.width = 2;
  canvas.height = 256;
  const context = canvas.getContext('2d');
  const fill = context.createLinearGradient(0, 0, 0, canvas.height);
  fill.addColorStop(0, '#1d2936');
  fill.addColorStop(1, '#0e151e');
  context.fillStyle = fill;
  context.fillRect(0, 0, canvas.width, canvas.height);
  const texture = new THREE.CanvasTexture(canvas);
  texture.colorSpace = THREE.SRGBColorSpace;
  return texture;
}

function geometryOf(vertices, indices) {
  const geometry = new THREE.BufferGeometry();
  geometry.setAttribute('position', new THREE.BufferAttribute(Float32Array.from(vertices), 3));
  geometry.setIndex(new THREE.BufferAttribute(Uint32Array.from(indices), 1));
  geometry.computeVertexNormals();
  return geometry;
}

function luminance(hex) {
  const c = new THREE.Color(hex);
  return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}

// The glow of the switched-on neon: the neon alone rendered at half resolution (at most 1024
// pixels a side), blurred horizontally then vertically by a 9-tap Gaussian, and added on top of
// the normal render.
const GLOW_WEIGHTS = [0.227027, 0.1945946, 0.1216216, 0.054054, 0.016216];
function createGlow(renderer) {
  const targets = [new THREE.WebGLRenderTarget(1, 1), new THREE.WebGLRenderTarget(1, 1)];
  const quadCamera = new THREE.OrthographicCamera(-1, 1, 1, -1, 0, 1);
  const blur = new THREE.ShaderMaterial({
    uniforms: { source: { value: null }, step: { value: new THREE.Vector2() }, weights: { value: GLOW_WEIGHTS } },
    vertexShader: 'varying vec2 uv0; void main() { uv0 = uv; gl_Position = vec4(position.xy, 0.0, 1.0); }',
    fragmentShader: `uniform sampler2D source; uniform vec2 step; uniform float weights[5]; varying vec2 uv0;
      void main() {
        vec4 sum = texture2D(source, uv0) * weights[0];
        for (int i = 1; i < 5; i++) {
          sum += texture2D(source, uv0 + step * float(i)) * weights[i];
          sum += texture2D(source, uv0 - step * float(i)) * weights[i];
        }
        gl_FragColor = sum;
      }`,
    depthTest: false,
    depthWrite: false,
  });
  const add = new THREE.MeshBasicMaterial({ transparent: true, blending: THREE.AdditiveBlending, depthTest: false, depthWrite: false });
  const quad = new THREE.Mesh(new THREE.PlaneGeometry(2, 2), blur);
  const quadScene = new THREE.Scene();
  quadScene.add(quad);
  const size = new THREE.Vector2();
  return {
    render(scene, camera, model, neon, housing, edges, grid) {
      renderer.getDrawingBufferSize(size);
      const scale = Math.min(0.5, 1024 / Math.max(size.x, size.y, 1));
      const w = Math.max(1, Math.floor(size.x * scale)), h = Math.max(1, Math.floor(size.y * scale));
      for (const t of targets) if (t.width !== w || t.height !== h) t.setSize(w, h);
      // The neon alone (the housing still hides what lies behind it, drawn black).
      const background = scene.background;
      const hidden = [housing?.material.colorWrite, edges?.visible, grid.visible];
      scene.background = new THREE.Color('#000000');
      if (housing) housing.material.colorWrite = false;
      if (edges) edges.visible = false;
      grid.visible = false;
      renderer.setRenderTarget(targets[0]);
      renderer.clear();
      renderer.render(scene, camera);
      if (housing) housing.material.colorWrite = hidden[0];
      if (edges) edges.visible = hidden[1];
      grid.visible = hidden[2];
      scene.background = background;
      quad.material = blur;
      blur.uniforms.source.value = targets[0].texture;
      blur.uniforms.step.value.set(1 / w, 0);
      renderer.setRenderTarget(targets[1]);
      renderer.render(quadScene, quadCamera);
      blur.uniforms.source.value = targets[1].texture;
      blur.uniforms.step.value.set(0, 1 / h);
      renderer.setRenderTarget(targets[0]);
      renderer.render(quadScene, quadCamera);
      renderer.setRenderTarget(null);
      renderer.render(scene, camera);
      add.map = targets[0].texture;
      quad.material = add;
      const autoClear = renderer.autoClear;
      renderer.autoClear = false;
      renderer.render(quadScene, quadCamera);
      renderer.autoClear = autoClear;
    },
  };
}
