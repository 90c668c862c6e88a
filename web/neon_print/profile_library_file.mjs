// The profile library as a file: exported as the library document, imported by storing every
// profile that the library does not already hold (the same name, rings and section settings).

import { inspectCustom } from './custom_outlines.mjs';

export const LIBRARY_FILE_NAME = 'Brennholt_neon_profiles.json';
export const LIBRARY_SCHEMA = 'brennholt-neon-profiles-1';
export const LIBRARY_TEXTS = {
  tooLarge: 'Бібліотека перевищує 8 МБ.',
  invalid: 'Некоректна бібліотека профілів.',
  imported: (count) => `Імпортовано профілів: ${count}`,
  exported: 'Бібліотеку профілів збережено.',
};
const MAX_LIBRARY_BYTES = 8_000_000;
const MAX_LIBRARY_PROFILES = 1000;

export const libraryDocument = (profiles) => JSON.stringify({ schema: LIBRARY_SCHEMA, profiles }, null, 2);

// JSON text with every object's keys sorted, so that equal values compare equal.
export function canonicalJson(value) {
  if (Array.isArray(value)) return `[${value.map(canonicalJson).join(',')}]`;
  if (value && typeof value === 'object')
    return `{${Object.keys(value).sort().map((key) => `${JSON.stringify(key)}:${canonicalJson(value[key])}`).join(',')}}`;
  return JSON.stringify(value ?? null);
}

const sameProfile = (a, b) =>
  String(a?.name ?? '').trim() === String(b?.name ?? '').trim() &&
  canonicalJson(a?.profile?.loops) === canonicalJson(b?.profile?.loops) &&
  canonicalJson(a?.profile?.sectionSettings ?? null) === canonicalJson(b?.profile?.sectionSettings ?? null);

// Stores the new profiles of a library file through `store(entry)` (the library's POST, which
// answers the whole list); answers how many were stored.
export async function importLibraryFile(wasm, file, library, store) {
  if (file.size > MAX_LIBRARY_BYTES) throw new Error(LIBRARY_TEXTS.tooLarge);
  let document;
  try {
    document = JSON.parse(await file.text());
  } catch {
    throw new Error(LIBRARY_TEXTS.invalid);
  }
  const profiles = document?.profiles;
  if (!Array.isArray(profiles) || profiles.length > MAX_LIBRARY_PROFILES) throw new Error(LIBRARY_TEXTS.invalid);
  let current = library;
  let count = 0;
  for (const entry of profiles) {
    if (current.some((known) => sameProfile(known, entry))) continue;
    inspectCustom(wasm, entry?.profile ?? {});
    current = await store({ name: entry.name, profile: entry.profile });
    count++;
  }
  return { count, library: current };
}
