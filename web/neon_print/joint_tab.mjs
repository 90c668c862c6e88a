// The tongue of the tongue-and-groove joint: a fixed rounded dovetail in physical millimetres,
// never scaled. Its base lies on the seam (y = 0), it is symmetric about x = 0: 4.136 wide at
// the seam, narrowing to a 2.268 neck at y = 0.734, widening to its 4.2694… head at y = 2.201 and
// rounded to its top at 3.4688…. The 149 points are drawn once from these dimensions; the digest
// identifies the drawing in the joints that were made with it.

export const TAB_WIDTH = 4.269403773584905;
export const TAB_DEPTH = 3.4688905660377363;
const BASE_HALF = 2.068;
const NECK_HALF = 1.134;
const NECK_Y = 0.734;
const HEAD_Y = 2.201;
const STEPS = 24;

// SHA-256 of the JSON text of the points.
export const TAB_DIGEST = '68d237d5be340e68ff503ce3bb718235cfa0760a717265b74083515ff7f8c497';

function rightHalf() {
  const out = [];
  const ease = (u) => (1 - Math.cos(Math.PI * u)) / 2;
  // Base to neck, neck to head: smooth cosine flanks.
  for (let i = 0; i < STEPS; i++) {
    const u = i / STEPS;
    out.push([BASE_HALF + (NECK_HALF - BASE_HALF) * ease(u), NECK_Y * u]);
  }
  // The flank leaves the seam square, so that the socket's corners there stay within its head.
  out[1][0] = BASE_HALF;
  for (let i = 0; i < STEPS; i++) {
    const u = i / STEPS;
    out.push([NECK_HALF + (TAB_WIDTH / 2 - NECK_HALF) * ease(u), NECK_Y + (HEAD_Y - NECK_Y) * u]);
  }
  // Head to top: a quarter ellipse.
  for (let i = 0; i <= STEPS + 2; i++) {
    const a = ((Math.PI / 2) * i) / (STEPS + 2);
    out.push([(TAB_WIDTH / 2) * Math.cos(a), HEAD_Y + (TAB_DEPTH - HEAD_Y) * Math.sin(a)]);
  }
  out[out.length - 1] = [0, TAB_DEPTH];
  return out;
}

// Counter-clockwise: up the right flank to the top, down the left flank, closed along the seam.
export const TAB_OUTLINE = (() => {
  const right = rightHalf();
  const left = right.slice(0, -1).reverse().map(([x, y]) => [-x, y]);
  return Object.freeze([...right, ...left].map((p) => Object.freeze(p)));
})();

// The socket: the tab grown outward by the clearance along its edge normals (miter, limit 4).
export function socketOutline(S, clearance) {
  const { CrossSection } = S.wasm;
  const tab = S.own(new CrossSection([TAB_OUTLINE.map((p) => [p[0], p[1]])], 'Positive'));
  if (clearance === 0) return tab;
  return S.own(tab.offset(clearance, 'Miter', 4));
}
