// The page's preferences in the web storage of its origin. Every read is checked and falls back
// to its default on any error; writes that fail are dropped (the page goes on).

import { checkedDiffuserFit, DEFAULT_DIFFUSER_FIT } from './diffuser_housing.mjs';

export const PREFERENCE_KEYS = {
  neonProfile: 'neon-print-neon-profile',
  diffuserFit: 'neon-print-diffuser-fit',
  envelopes: 'neon-print-housing-envelopes',
  rounding: 'neon-print-rounding',
  appearance: 'neon-print-appearance',
};

export const DEFAULT_APPEARANCE = Object.freeze({ baseColor: '#bfc7d1', neonColor: '#47dbe9', showNeon: true, neonOn: false });
export const DEFAULT_ROUNDING = Object.freeze({ enabled: false, radius: 10 });
export const MAX_REMEMBERED = 64;
export const MAX_HOUSING_KEY = 240;

const COLOUR = /^#[0-9a-f]{6}$/i;

function read(storage, key, check, fallback) {
  try {
    const text = storage.getItem(key);
    if (text == null) return fallback;
    return check(JSON.parse(text)) ?? fallback;
  } catch {
    return fallback;
  }
}

function write(storage, key, value) {
  try {
    storage.setItem(key, JSON.stringify(value));
  } catch {
    // Storage full or refused: the preference lives for this page only.
  }
}

const checks = {
  neonProfile: (v) => (v === 'rectangular' || v === 'diffuser-gen2' ? v : null),
  diffuserFit: (v) => checkedDiffuserFit(v),
  envelopes: (v) => {
    if (!Array.isArray(v) || v.length > MAX_REMEMBERED) return null;
    return v.map(([key, fit]) => {
      if (typeof key !== 'string' || key.length > MAX_HOUSING_KEY) throw new Error('key');
      return [key, checkedDiffuserFit(fit)];
    });
  },
  rounding: (v) => (typeof v?.enabled === 'boolean' && Number.isFinite(v.radius) && v.radius >= 5 && v.radius <= 1000 ? { enabled: v.enabled, radius: v.radius } : null),
  appearance: (v) => ({
    baseColor: COLOUR.test(v?.baseColor) ? v.baseColor : DEFAULT_APPEARANCE.baseColor,
    neonColor: COLOUR.test(v?.neonColor) ? v.neonColor : DEFAULT_APPEARANCE.neonColor,
    showNeon: typeof v?.showNeon === 'boolean' ? v.showNeon : DEFAULT_APPEARANCE.showNeon,
    neonOn: typeof v?.neonOn === 'boolean' ? v.neonOn : DEFAULT_APPEARANCE.neonOn,
  }),
};

const defaults = {
  neonProfile: 'rectangular',
  diffuserFit: { ...DEFAULT_DIFFUSER_FIT },
  envelopes: [],
  rounding: { ...DEFAULT_ROUNDING },
  appearance: { ...DEFAULT_APPEARANCE },
};

export function loadPreference(name, storage = globalThis.localStorage) {
  if (!storage) return structuredClone(defaults[name]);
  return read(storage, PREFERENCE_KEYS[name], checks[name], structuredClone(defaults[name]));
}

export function savePreference(name, value, storage = globalThis.localStorage) {
  if (storage) write(storage, PREFERENCE_KEYS[name], value);
}

// Up to 64 values by key, the oldest dropped first; a value set again becomes the newest.
export class RecentByKey {
  constructor(entries = [], limit = MAX_REMEMBERED) {
    this.map = new Map(entries);
    this.limit = limit;
  }
  get(key) {
    return this.map.get(key);
  }
  set(key, value) {
    this.map.delete(key);
    this.map.set(key, value);
    while (this.map.size > this.limit) this.map.delete(this.map.keys().next().value);
  }
  entries() {
    return [...this.map.entries()];
  }
}

// The key under which a housing's edited section and diffuser envelope are remembered.
export function housingKey(section) {
  const outline = section.type === 'custom' ? section.libraryId ?? section.customName ?? '' : '';
  return JSON.stringify([section.neonProfile, section.type, outline, section.neonWidth, section.diffuser?.size ?? null]).slice(0, MAX_HOUSING_KEY);
}
