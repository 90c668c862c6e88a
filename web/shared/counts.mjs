// Counted words of the module pages: the form a word takes after a whole number, by each
// language's plural rules (Ukrainian one / few / many, English one / other), the rules the
// workbench's own counted texts follow.

const RULES = { uk: new Intl.PluralRules('uk'), en: new Intl.PluralRules('en') };

// `forms`: the Ukrainian [one, few, many] ("лінія", "лінії", "ліній") or the English
// [one, other] ("path", "paths"), in the language given.
export function countForm(count, forms, language) {
  const [one, few] = forms;
  return { one, few }[RULES[language === 'en' ? 'en' : 'uk'].select(Number(count))] ?? forms.at(-1);
}

// "1 лінія", "2 лінії", "5 ліній"; "1 path", "2 paths".
export const counted = (count, forms, language) => `${count} ${countForm(count, forms, language)}`;
