// The tube cutting list of the chosen boxes (`BrennholtBoxCutting`): pieces grouped by tube
// profile, each group cut through the window's one tube-cutting adapter, read back into bars.
(function installBoxCutting(global) {
  'use strict';

  const { clean } = global.BrennholtBoxPattern;
  const Frame = global.BrennholtBoxFrame;

  const TUBE_DEFAULTS = Object.freeze({ tubeStockLength: 6000, tubeKerf: 3.2, tubeEndTrim: 0, tubeMinRemnant: 0, tubeRemnantsText: '' });
  const MULTI_PROFILE_WARNING = 'Для кількох профілів задайте залишки як 20x20: 2400, 1800; 20x30: 1500.';
  const CHANGED = 'Налаштування змінилися — повторіть дію.';
  const ANSWERS_KEPT = 32;

  const profileKey = (tubeW, tubeH) => `${clean(tubeW)}x${clean(tubeH)}`;

  // "3x1200, 900" → [1200, 1200, 1200, 900]; other tokens as plain numbers; only positive ones count.
  function readList(text) {
    const values = [];
    for (const token of String(text).split(/[\s,]+/).filter(Boolean)) {
      const repeat = token.match(/^(\d+)[xX×](\d+(?:\.\d+)?)$/);
      if (repeat) {
        const length = Number(repeat[2]);
        if (Number.isFinite(length) && length > 0) for (let i = 0; i < Number(repeat[1]); i++) values.push(length);
        continue;
      }
      const value = Number(token);
      if (Number.isFinite(value) && value > 0) values.push(value);
    }
    return values;
  }

  function parseTubeRemnants(text, groups) {
    const byKey = {};
    let warning = '';
    const source = String(text ?? '').trim();
    if (!source) return { byKey, warning };
    if (source.includes(':')) {
      for (const part of source.split(/[;\n\r]+/)) {
        const colon = part.indexOf(':');
        if (colon < 0) continue;
        const numbers = part.slice(0, colon).match(/\d+(?:\.\d+)?/g) ?? [];
        if (numbers.length < 2) continue;
        const key = profileKey(Number(numbers[0]), Number(numbers[1]));
        byKey[key] = [...(byKey[key] ?? []), ...readList(part.slice(colon + 1))];
      }
    } else if (groups.length === 1) byKey[groups[0].key] = readList(source);
    else if (groups.length > 1) warning = MULTI_PROFILE_WARNING;
    return { byKey, warning };
  }

  // The tube settings as the cutting reads them (each falls back to its default when unusable).
  function readTubeSettings(raw = {}) {
    const num = (key, min) => {
      const value = Number(raw[key]);
      return Number.isFinite(value) && value >= min ? value : TUBE_DEFAULTS[key];
    };
    return {
      tubeStockLength: num('tubeStockLength', 100),
      tubeKerf: num('tubeKerf', 0),
      tubeEndTrim: num('tubeEndTrim', 0),
      tubeMinRemnant: num('tubeMinRemnant', 0),
      tubeRemnantsText: typeof raw.tubeRemnantsText === 'string' ? raw.tubeRemnantsText : '',
    };
  }

  // The pieces of the boxes (`{id, number, fields}` in list order) grouped by profile.
  function pieceGroups(entries) {
    const groups = [];
    const leftOut = [];
    for (const entry of entries) {
      const box = entry.fields;
      if (!Frame.hasFrame(box)) continue;
      const plan = Frame.framePlanOf(box);
      if (!plan.valid) {
        leftOut.push(entry);
        continue;
      }
      const key = profileKey(box.tubeW, box.tubeH);
      let group = groups.find((item) => item.key === key);
      if (!group) {
        group = { key, profile: `${clean(box.tubeW)} × ${clean(box.tubeH)} мм`, tubeW: box.tubeW, tubeH: box.tubeH, pieces: [] };
        groups.push(group);
      }
      const members = Frame.memberPieces(plan);
      const perimeter = members.filter((piece) => piece.side !== 'brace');
      const braces = members.filter((piece) => piece.side === 'brace');
      for (const piece of [...perimeter.flatMap((p) => Array(box.quantity).fill(p)), ...braces.flatMap((p) => Array(box.quantity).fill(p))]) {
        group.pieces.push({
          length: piece.length,
          boxId: entry.id,
          boxNumber: entry.number,
          boxName: box.boxName,
          side: piece.side,
          mark: `К${entry.number}.${piece.member}`,
          ...(piece.label ? { label: piece.label } : {}),
        });
      }
    }
    return { groups, leftOut };
  }

  // One bar of the adapter's plan as the page shows it.
  function cutBar(bar, pieces, settings) {
    const trim = settings.tubeEndTrim;
    const { cuts, used, free, remnant, keep } = global.BrennholtBarCuts.cut(bar, pieces, { kerf: settings.tubeKerf, trim, minimum: settings.tubeMinRemnant });
    return { stockLength: bar.stockLength, isRemnant: bar.isRemnant === true, trim, usable: Math.max(0, bar.stockLength - 2 * trim), pieces: cuts, used, free, remnant, keep };
  }

  function createCutter({ entries, settings, stamp }) {
    const answers = new Map();
    async function optimize(request) {
      const key = JSON.stringify(request);
      if (answers.has(key)) return answers.get(key);
      const packing = global.BrennholtNativePacking;
      if (!packing) throw new Error('Нативний модуль порізки доступний у програмі Brennholt.');
      const answer = await packing.optimize(request[0], request[1], request[2], request[3], request[4], request[5]);
      if (answers.size >= ANSWERS_KEPT) answers.delete(answers.keys().next().value);
      answers.set(key, answer);
      return answer;
    }
    // `entries()` gives the scope's boxes now, `settings()` the tube settings now; the stamp of
    // both before and after the calls must agree.
    async function tubeCutPlan() {
      const before = stamp();
      const tube = readTubeSettings(settings());
      const { groups, leftOut } = pieceGroups(entries());
      const remnants = parseTubeRemnants(tube.tubeRemnantsText, groups);
      let unplaced = 0;
      for (const group of groups) {
        const lengths = group.pieces.map((piece) => piece.length);
        const request = [lengths, tube.tubeStockLength, tube.tubeKerf, tube.tubeEndTrim, remnants.byKey[group.key] ?? [], tube.tubeMinRemnant];
        const answer = await optimize(request);
        for (const index of answer.unplaced) group.pieces[index].unplaced = true;
        unplaced += answer.unplaced.length;
        group.bars = answer.bars.map((bar) => cutBar(bar, group.pieces, tube));
      }
      if (stamp() !== before) throw new Error(CHANGED);
      return { groups, stock: tube.tubeStockLength, kerf: tube.tubeKerf, trim: tube.tubeEndTrim, leftOut, unplaced, warning: remnants.warning, settings: tube };
    }
    return { tubeCutPlan };
  }

  function cutSummaryText(plan, unit) {
    const issues = [];
    if (plan.leftOut.length) issues.push(`некоректних коробів: ${plan.leftOut.length}`);
    if (plan.unplaced) issues.push(`не помістилось відрізків: ${plan.unplaced}`);
    if (plan.warning) issues.push(plan.warning);
    const tail = issues.length ? ` · ${issues.join(' · ')}` : '';
    if (!plan.groups.length) return `Короби без труби не входять у розкрій.${tail}`;
    const bars = plan.groups.flatMap((group) => group.bars);
    const pieces = bars.flatMap((bar) => bar.pieces);
    const total = pieces.reduce((sum, piece) => sum + piece.length, 0);
    return `Нових хлистів: ${bars.filter((bar) => !bar.isRemnant).length} · використано залишків: ${bars.filter((bar) => bar.isRemnant).length} · відрізків: ${pieces.length} · разом ${unit(clean(total))}${tail}`;
  }

  global.BrennholtBoxCutting = Object.freeze({ TUBE_DEFAULTS, CHANGED, profileKey, parseTubeRemnants, readTubeSettings, pieceGroups, cutBar, createCutter, cutSummaryText });
})(typeof window !== 'undefined' ? window : globalThis);
