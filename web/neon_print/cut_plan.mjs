// The confirmed cut plan kept with a model and saved in projects: the cuts with their children,
// the final joint numbers and the signature of the context it was made in (generation key, bed,
// joints), so that a plan reopened for a changed model is recognised as stale.

export const PLAN_TEXTS = {
  bad: 'Некоректний збережений план порізки.',
  stale: 'План порізки застарів. Перевір порізку повторно.',
  numbersChanged: 'Номери стиків змінилися. Перевір порізку повторно.',
};

const PART_ID = /^\d+(\.\d+)*$/;
const CONNECTION_ID = /^\d+(\.\d+)*(:\d+)+$/;
const PATH_CONNECTION_ID = /^cut-\d+:0$/;

const fail = () => {
  throw new Error(PLAN_TEXTS.bad);
};

// A cut plan record checked and copied.
export function checkCutPlan(plan) {
  if (!plan || typeof plan !== 'object') fail();
  const schema2 = plan.schema === 'brennholt-neon-cut-plan-2';
  if (!schema2 && plan.schema !== 'brennholt-neon-cut-plan-1') fail();
  if (typeof plan.signature !== 'string' || !/^[0-9a-f]{64}$/.test(plan.signature)) fail();
  if (!Array.isArray(plan.cuts) || plan.cuts.length < 1 || plan.cuts.length > 1000) fail();
  let leading = true;
  const cuts = plan.cuts.map((cut, i) => {
    const n = cut?.normal;
    const ok =
      typeof cut?.part === 'string' && cut.part.length < 100 && PART_ID.test(cut.part) &&
      Array.isArray(n) && n.length === 2 && n.every(Number.isFinite) && Math.abs(Math.hypot(n[0], n[1]) - 1) <= 1e-6 &&
      Number.isFinite(cut.offset) && Math.abs(cut.offset) < 1e6 &&
      (cut.range == null || (Array.isArray(cut.range) && cut.range.length === 2 && cut.range.every(Number.isFinite) && cut.range[1] - cut.range[0] >= 0.01)) &&
      Array.isArray(cut.children) && cut.children.length >= 1 && cut.children.length <= 1000 && cut.children.every((c) => typeof c === 'string' && PART_ID.test(c));
    if (!ok) fail();
    // Cuts of the path reconstruction form a leading run numbered 1, 2, … .
    const fromPaths = cut.engine === 'path-v1';
    if (fromPaths && (!schema2 || !leading || cut.sequence !== i + 1)) fail();
    if (!fromPaths) leading = false;
    return { part: cut.part, normal: [n[0], n[1]], offset: cut.offset, ...(cut.range ? { range: [...cut.range] } : {}), children: [...cut.children], ...(fromPaths ? { engine: 'path-v1', sequence: cut.sequence } : {}) };
  });
  const numbers = plan.numbers ?? [];
  if (!Array.isArray(numbers) || numbers.length > 1000) fail();
  const ids = new Set();
  for (const pair of numbers) {
    const ok = Array.isArray(pair) && pair.length === 2 && typeof pair[0] === 'string' && (CONNECTION_ID.test(pair[0]) || (schema2 && PATH_CONNECTION_ID.test(pair[0]))) && Number.isInteger(pair[1]) && pair[1] >= 1 && pair[1] <= 9999;
    if (!ok || ids.has(pair[0])) fail();
    ids.add(pair[0]);
  }
  return { schema: plan.schema, signature: plan.signature, cuts, numbers: numbers.map(([id, number]) => [id, number]) };
}

// JSON with every object's keys sorted.
export function canonicalJSON(value) {
  if (Array.isArray(value)) return `[${value.map(canonicalJSON).join(',')}]`;
  if (value && typeof value === 'object') return `{${Object.keys(value).sort().map((k) => `${JSON.stringify(k)}:${canonicalJSON(value[k])}`).join(',')}}`;
  return JSON.stringify(value);
}

// The SHA-256 (lower-case hex) of [generation key, bed, joints].
export async function contextSignature(generationKey, bed, joints) {
  const bytes = new TextEncoder().encode(canonicalJSON([generationKey, bed, joints]));
  const digest = await crypto.subtle.digest('SHA-256', bytes);
  return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
}

// Throws the stale message when a restored plan no longer matches its context.
export async function checkPlanCurrent(plan, generationKey, bed, joints) {
  if ((await contextSignature(generationKey, bed, joints)) !== plan.signature) throw new Error(PLAN_TEXTS.stale);
}
