// The curve-quality choice of the generation card and the corner panel: the presets (a value
// that is not a preset shows as the saved quality), and the advisory sharp-corner diagnostics of
// the trajectories, which open when a build fails.

import { QUALITY_PRESETS, qualityLabel, saveQuality, sharpCorners } from './trajectories.mjs';

export const CORNER_TEXTS = {
  none: 'Гострих кутів немає.',
  count: (n) => `Кутів із зауваженнями: ${n}`,
  acute: 'Гострий кут: корпус може не вміститися',
  collision: 'Гострий кут: корпус перетинає сусідню лінію',
  neon: 'Неон торкається іншого контуру',
  reduced: (requested, actual) => `Радіус скруглення зменшено: ${requested} → ${actual} мм`,
  skipped: 'Кут не скруглено',
};

const decimal = (v) => String(Math.round(v * 100) / 100).replace('.', ',');

// The line of one diagnostic: its text, colour and where it lies.
export function cornerLine(d) {
  const where = ` · ${decimal(d.point[0])}; ${decimal(d.point[1])} мм`;
  if (d.kind === 'acute') return { colour: d.colour, text: (d.colour === 'red' ? CORNER_TEXTS.collision : CORNER_TEXTS.acute) + where };
  if (d.kind === 'neon') return { colour: d.colour, text: CORNER_TEXTS.neon + where };
  if (d.kind === 'reduced') return { colour: d.colour, text: CORNER_TEXTS.reduced(decimal(d.requested), decimal(d.actual)) + where };
  return { colour: d.colour, text: CORNER_TEXTS.skipped + where };
}

// The diagnostics of prepared trajectories for a built section ({profile, reference}): the
// housing half width is the profile's, the neon's the diffuser's reference or else the groove.
export function cornersOf(trajectories, built, { diffuser, radius }) {
  if (!trajectories?.paths.length) return [];
  const xs = (built.reference ?? []).map((p) => p[0]);
  const neonWidth = diffuser && xs.length ? Math.max(...xs) - Math.min(...xs) : built.profile.slot?.width ?? built.profile.channel;
  return sharpCorners(trajectories.construction ?? trajectories.paths, {
    housingWidth: built.profile.width,
    neonWidth,
    rounding: trajectories.rounding,
    radius: trajectories.rounding ? radius : null,
  });
}

// The quality select: `set(value)` shows a value; a chosen preset is saved and handed to
// `onChange`.
export function qualityControl(select, onChange) {
  const show = (value) => {
    const options = QUALITY_PRESETS.map((p) => [String(p.value), p.label]);
    if (!QUALITY_PRESETS.some((p) => p.value === value)) options.push([String(value), qualityLabel(value)]);
    select.replaceChildren(
      ...options.map(([v, label]) => {
        const option = document.createElement('option');
        option.value = v;
        option.textContent = label;
        return option;
      }),
    );
    select.value = String(value);
  };
  select.addEventListener('change', () => {
    const value = Number(select.value);
    saveQuality(value);
    show(value);
    onChange(value);
  });
  return { set: show };
}

// The corner panel (a <details> element): a summary line and the list of diagnostics.
export function cornerPanel(details) {
  const summary = details.querySelector('[data-corner-summary]');
  const list = details.querySelector('ul');
  return {
    show(diagnostics) {
      summary.textContent = diagnostics.length ? CORNER_TEXTS.count(diagnostics.length) : CORNER_TEXTS.none;
      list.replaceChildren(
        ...diagnostics.map((d) => {
          const { colour, text } = cornerLine(d);
          const item = document.createElement('li');
          item.dataset.colour = colour;
          item.textContent = text;
          return item;
        }),
      );
    },
    open() {
      details.open = true;
    },
  };
}
