// The profile library controls of the section card: "Зберегти як" and "Видалити" for the
// section in use, the SVG sections read into the library, and the library file's export and
// import. Each runs while the page is not busy; the library lives in the desktop program.

import { profilesFromPaths } from './custom_outlines.mjs';
import { LIBRARY_FILE_NAME, LIBRARY_TEXTS, canonicalJson, importLibraryFile, libraryDocument } from './profile_library_file.mjs';
import { libraryEntryOf, sectionFromLibrary } from './section_editor.mjs';
import { sectionPathsOfSvg } from './svg_sections.mjs';

export const PROFILE_TEXTS = {
  nameMissing: 'Введи назву профілю.',
  nameTaken: 'Зміни назву на нову.',
  saved: 'Профіль збережено в бібліотеці.',
  deleted: 'Профіль видалено з бібліотеки.',
  sectionsFound: (count) => `Знайдено перерізів: ${count}`,
};
export const HOUSING_NAMES = { u: 'U-профіль', foot: 'U з підошвою', retainer: 'U з фіксаторами' };

const nameKey = (name) => String(name ?? '').trim().normalize('NFKC').toLocaleLowerCase();
const $ = (id) => document.getElementById(id);

// `page`: {wasm, desktop, whileBusy(work), libraryCall(method, id, entry), change(make, options),
// status(text, kind), library() → the entries, section() → the section in use, adopt(section)}.
export function installProfileControls(page) {
  const { wasm, desktop, whileBusy, libraryCall, change, status } = page;
  $('saveProfile').addEventListener('click', () =>
    whileBusy(async () => {
      const name = $('profileName').value.trim();
      if (!name) throw new Error(PROFILE_TEXTS.nameMissing);
      const taken = [page.section().customName, ...Object.values(HOUSING_NAMES), ...page.library().map((e) => e.name)].map(nameKey);
      if (taken.includes(nameKey(name))) throw new Error(PROFILE_TEXTS.nameTaken);
      await libraryCall('POST', null, libraryEntryOf(wasm, page.section(), name));
      const entry = page.library().at(-1);
      page.adopt({ ...page.section(), customName: entry.name, libraryId: entry.id });
      $('profileName').value = '';
      status(PROFILE_TEXTS.saved, 'good');
    }),
  );
  $('deleteProfile').addEventListener('click', () =>
    whileBusy(async () => {
      await libraryCall('DELETE', page.section().libraryId, null);
      page.adopt({ ...page.section(), type: 'u', custom: null, customReference: null, customName: '', libraryId: null });
      status(PROFILE_TEXTS.deleted, 'good');
    }),
  );
  $('sectionSvg').addEventListener('change', (event) =>
    whileBusy(async () => {
      const file = event.target.files?.[0];
      event.target.value = '';
      if (!file) return;
      const found = profilesFromPaths(wasm, sectionPathsOfSvg(await file.text()));
      const base = file.name.replace(/\.svg$/i, '') || 'SVG';
      let first = null;
      for (const [i, profile] of found.entries()) {
        const name = found.length > 1 ? `${base} ${i + 1}` : base;
        const stored = { width: profile.width, height: profile.height, loops: profile.loops, scaleWithWidth: true };
        const same = page.library().find((e) => e.name === name && canonicalJson(e.profile?.loops) === canonicalJson(stored.loops));
        if (!same) await libraryCall('POST', null, { name, profile: stored });
        first ??= same ?? page.library().at(-1);
      }
      if (first) change((s) => sectionFromLibrary(wasm, s, first), { restart: true });
      status(PROFILE_TEXTS.sectionsFound(found.length), 'good');
    }),
  );
  $('exportLibrary').addEventListener('click', () =>
    whileBusy(async () => {
      await desktop.save(libraryDocument(page.library()), LIBRARY_FILE_NAME, 'application/json');
      status(LIBRARY_TEXTS.exported, 'good');
    }),
  );
  $('importLibrary').addEventListener('change', (event) =>
    whileBusy(async () => {
      const file = event.target.files?.[0];
      event.target.value = '';
      if (!file) return;
      const { count } = await importLibraryFile(wasm, file, page.library(), (entry) => libraryCall('POST', null, entry));
      status(LIBRARY_TEXTS.imported(count), 'good');
    }),
  );
}
