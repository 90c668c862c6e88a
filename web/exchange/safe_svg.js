// Safe SVG boundary: `BrennholtSvg`. Every SVG text that reaches the page (files, DXF previews,
// CorelDRAW captures, saved sessions, module pages) passes here before it is shown or parsed.
// The text is read as a static document: no document type is loaded and no entity expanded;
// only a fixed set of SVG elements and presentation properties stays, the drawing's own style
// sheets become inline styles, links become groups, and every attribute that could run code or
// fetch anything from outside the drawing goes. Loads before every other page module.
(function installBrennholtSvg(global) {
  'use strict';

  const SVG_NS = 'http://www.w3.org/2000/svg';
  const XLINK_NS = 'http://www.w3.org/1999/xlink';
  const UNSUPPORTED_DECLARATION = 'Unsupported SVG XML declaration';
  const INVALID_SVG = 'Invalid SVG';

  const ALLOWED_ELEMENTS = new Set([
    'svg', 'g', 'defs', 'symbol', 'use', 'path', 'rect', 'circle', 'ellipse', 'line', 'polygon', 'polyline',
    'text', 'tspan', 'textPath', 'title', 'desc', 'metadata', 'linearGradient', 'radialGradient', 'stop',
    'pattern', 'clipPath', 'mask', 'marker', 'filter',
    'feBlend', 'feColorMatrix', 'feComponentTransfer', 'feComposite', 'feConvolveMatrix', 'feDiffuseLighting',
    'feDisplacementMap', 'feDistantLight', 'feDropShadow', 'feFlood', 'feFuncA', 'feFuncB', 'feFuncG', 'feFuncR',
    'feGaussianBlur', 'feMerge', 'feMergeNode', 'feMorphology', 'feOffset', 'fePointLight', 'feSpecularLighting',
    'feSpotLight', 'feTile', 'feTurbulence',
  ]);

  const ALLOWED_PROPERTIES = new Set([
    'fill', 'fill-opacity', 'fill-rule', 'stroke', 'stroke-width', 'stroke-opacity', 'stroke-linecap',
    'stroke-linejoin', 'stroke-miterlimit', 'stroke-dasharray', 'stroke-dashoffset', 'opacity', 'color', 'display',
    'visibility', 'vector-effect', 'clip-rule', 'clip-path', 'mask', 'filter', 'marker', 'marker-start',
    'marker-mid', 'marker-end', 'stop-color', 'stop-opacity', 'flood-color', 'flood-opacity', 'lighting-color',
    'paint-order', 'transform', 'transform-origin', 'font-family', 'font-size', 'font-style', 'font-weight',
    'font-stretch', 'text-anchor', 'dominant-baseline', 'alignment-baseline', 'letter-spacing', 'word-spacing',
    'white-space',
  ]);

  // Attributes that load, navigate or point the user elsewhere, by lower-case local name.
  const REMOVED_ATTRIBUTES = new Set(['src', 'srcset', 'base', 'target', 'download', 'cursor']);

  // --- Values --------------------------------------------------------------------------------

  const FRAGMENT_REFERENCE = /^#[A-Za-z_][A-Za-z0-9_.:-]*$/;
  const isFragmentReference = (value) => FRAGMENT_REFERENCE.test(String(value).trim());

  const CSS_COMMENT = /\/\*[\s\S]*?(?:\*\/|$)/g;
  const CONTROL_CHARACTER = /[\u0000-\u0008\u000B\u000C\u000E-\u001F]/;
  const EXPRESSION = /expression\s*\(/i;
  const SCHEME = /(?:https?|file|data|javascript|vbscript):/i;
  const URL_FUNCTION = /url\(\s*(?:"([^"]*)"|'([^']*)'|([^)'"]*))\s*\)/gi;

  // A value that can neither run code nor fetch: its only references are to fragments of the
  // drawing itself.
  function isSafeValue(raw) {
    const value = String(raw).replace(CSS_COMMENT, '');
    if (value.includes('\\') || CONTROL_CHARACTER.test(value) || EXPRESSION.test(value)) return false;
    if (value.includes('@') || SCHEME.test(value)) return false;
    let referencesOk = true;
    const rest = value.replace(URL_FUNCTION, (_, double, single, bare) => {
      if (!isFragmentReference(double ?? single ?? bare ?? '')) referencesOk = false;
      return '';
    });
    return referencesOk && !/url\(/i.test(rest);
  }

  // --- Style sheets ----------------------------------------------------------------------------

  // Splits at `separator` outside quotes and parentheses.
  function splitTopLevel(text, separator) {
    const parts = [];
    let depth = 0;
    let quote = '';
    let start = 0;
    for (let i = 0; i < text.length; i++) {
      const c = text[i];
      if (quote) {
        if (c === quote) quote = '';
      } else if (c === '"' || c === "'") quote = c;
      else if (c === '(') depth++;
      else if (c === ')') depth = Math.max(0, depth - 1);
      else if (c === separator && depth === 0) {
        parts.push(text.slice(start, i));
        start = i + 1;
      }
    }
    parts.push(text.slice(start));
    return parts;
  }

  // Declarations in order: {name (lower case), value, important}; pieces without a name and a
  // colon are skipped.
  function readDeclarations(text) {
    const declarations = [];
    for (const piece of splitTopLevel(String(text ?? '').replace(CSS_COMMENT, ''), ';')) {
      const colon = piece.indexOf(':');
      if (colon <= 0) continue;
      const name = piece.slice(0, colon).trim().toLowerCase();
      let value = piece.slice(colon + 1).trim();
      const important = /!\s*important\s*$/i.test(value);
      if (important) value = value.replace(/!\s*important\s*$/i, '').trim();
      if (name !== '') declarations.push({ name, value, important });
    }
    return declarations;
  }

  // The end of a block that opens at `open`, or the text's end for an unclosed one.
  function blockEnd(text, open) {
    let depth = 0;
    let quote = '';
    for (let i = open; i < text.length; i++) {
      const c = text[i];
      if (quote) {
        if (c === quote) quote = '';
      } else if (c === '"' || c === "'") quote = c;
      else if (c === '{') depth++;
      else if (c === '}' && --depth === 0) return i;
    }
    return text.length;
  }

  // Top-level style rules {selectorText, declarations}; at-rules and their blocks contribute
  // nothing, and what cannot be read is skipped.
  function readStyleSheet(text) {
    const sheet = String(text ?? '').replace(CSS_COMMENT, '');
    const rules = [];
    let at = 0;
    while (at < sheet.length) {
      const open = sheet.indexOf('{', at);
      const semicolon = sheet.indexOf(';', at);
      const prelude = sheet.slice(at, open < 0 ? sheet.length : open).trim();
      if (prelude.startsWith('@') && semicolon >= 0 && (open < 0 || semicolon < open)) {
        at = semicolon + 1; // a statement at-rule such as @import
        continue;
      }
      if (open < 0) break;
      const close = blockEnd(sheet, open);
      if (!prelude.startsWith('@') && prelude !== '') {
        rules.push({ selectorText: prelude.replace(/^(?:<!--|-->|\s)+/, ''), declarations: readDeclarations(sheet.slice(open + 1, close)) });
      }
      at = close + 1;
    }
    return rules;
  }

  // Plain selectors only: type, class and id selectors with combinators; no pseudo-classes,
  // escapes or attribute selectors.
  const PLAIN_SELECTOR = /^[\w\s.*#>+~-]+$/;

  function selectorWeight(selector) {
    let weight = 0;
    for (const [, prefix] of selector.matchAll(/([.#]?)[\w-]+/g)) {
      weight += prefix === '#' ? 1000000 : prefix === '.' ? 1000 : 1;
    }
    return weight;
  }

  // Each element's matching rules, as [weight, order, declarations].
  function matchRules(root, rules) {
    const matches = new Map();
    let order = 0;
    for (const rule of rules) {
      if (rule.declarations.length === 0) continue;
      for (const part of rule.selectorText.split(',')) {
        const selector = part.trim();
        if (selector === '' || !PLAIN_SELECTOR.test(selector)) continue;
        let elements;
        try {
          elements = [...root.querySelectorAll(selector)];
          if (root.matches(selector)) elements.push(root);
        } catch {
          continue; // a selector the engine cannot read matches nothing
        }
        const entry = [selectorWeight(selector), order++, rule.declarations];
        for (const element of elements) {
          if (!matches.has(element)) matches.set(element, []);
          matches.get(element).push(entry);
        }
      }
    }
    return matches;
  }

  // Allowed properties with safe values; an important value is not replaced by one that is not.
  function mergeDeclarations(into, declarations) {
    for (const { name, value, important } of declarations) {
      if (!ALLOWED_PROPERTIES.has(name) || !isSafeValue(value)) continue;
      if (into.get(name)?.important && !important) continue;
      into.set(name, { value, important });
    }
  }

  const styleText = (properties) => [...properties].map(([name, { value }]) => `${name}:${value}`).join(';');

  // --- Sanitising ----------------------------------------------------------------------------

  const PROLOG = /^\uFEFF?\s*(?:<\?xml\s[^?]*\?>)?\s*(?:<!--[\s\S]*?-->\s*)*/;
  const QUOTED_ID = `(?:"[^"<>\\[\\]]*"|'[^'<>\\[\\]]*')`;
  const STATIC_DOCTYPE = new RegExp(
    `^<!DOCTYPE\\s+svg(?:\\s+PUBLIC\\s+${QUOTED_ID}\\s+${QUOTED_ID}|\\s+SYSTEM\\s+${QUOTED_ID})?\\s*>`,
    'i',
  );
  const DECLARATION = /<!DOCTYPE|<!ENTITY|<\?(?!xml\s)/i;

  // The static document type that drawing programs write is dropped; any other declaration,
  // an internal subset included, and any processing instruction but the XML declaration fail.
  function stripDeclarations(text) {
    const prologEnd = PROLOG.exec(text)[0].length;
    const doctype = STATIC_DOCTYPE.exec(text.slice(prologEnd));
    const stripped = doctype ? text.slice(0, prologEnd) + text.slice(prologEnd + doctype[0].length) : text;
    if (DECLARATION.test(stripped)) throw new Error(UNSUPPORTED_DECLARATION);
    return { text: stripped, changed: doctype !== null };
  }

  function parseDocument(text) {
    let document;
    try {
      document = new global.DOMParser().parseFromString(text, 'image/svg+xml');
    } catch {
      throw new Error(INVALID_SVG);
    }
    const root = document?.documentElement;
    if (!root || document.getElementsByTagNameNS('*', 'parsererror').length > 0) throw new Error(INVALID_SVG);
    if (root.namespaceURI !== SVG_NS || root.localName !== 'svg') throw new Error(INVALID_SVG);
    return document;
  }

  // Link targets may hold production curves: the link's content stays, as a group.
  function linksToGroups(document) {
    const links = [...document.getElementsByTagNameNS(SVG_NS, 'a')];
    for (const link of links) {
      const group = document.createElementNS(SVG_NS, 'g');
      for (const attribute of link.attributes) {
        if (attribute.localName.toLowerCase() !== 'href') group.setAttributeNS(attribute.namespaceURI, attribute.name, attribute.value);
      }
      while (link.firstChild) group.appendChild(link.firstChild);
      link.replaceWith(group);
    }
    return links.length > 0;
  }

  function takeStyleSheets(document) {
    const sheets = [...document.getElementsByTagNameNS(SVG_NS, 'style')];
    const rules = [];
    for (const sheet of sheets) {
      try {
        rules.push(...readStyleSheet(sheet.textContent));
      } catch {
        // A sheet that cannot be read contributes nothing.
      }
      sheet.remove();
    }
    return { rules, changed: sheets.length > 0 };
  }

  // Returns whether anything changed. Reads names and values as strings: a drawing has tens of
  // thousands of elements, and attribute nodes would be created for each of their attributes.
  // `styleBuilt`: the style attribute was just written from allowed, safe declarations.
  function cleanAttributes(element, styleBuilt) {
    let changed = false;
    for (const qualified of element.getAttributeNames()) {
      const value = element.getAttribute(qualified);
      const colon = qualified.indexOf(':');
      const name = (colon < 0 ? qualified : qualified.slice(colon + 1)).toLowerCase();
      let keep = true;
      if (name.startsWith('on') || REMOVED_ATTRIBUTES.has(name)) keep = false;
      else if (name === 'href') keep = isFragmentReference(value);
      else if (name === 'style') {
        if (styleBuilt && colon < 0) continue;
        const properties = new Map();
        mergeDeclarations(properties, readDeclarations(value));
        // Untouched when every piece of it is a kept declaration.
        const pieces = splitTopLevel(value.replace(CSS_COMMENT, ''), ';').filter((piece) => piece.trim() !== '');
        if (properties.size > 0 && properties.size === pieces.length) continue;
        if (properties.size === 0) keep = false;
        else {
          element.setAttribute(qualified, styleText(properties));
          changed = true;
          continue;
        }
      } else if ((value.includes('\\') || (value.includes('(') && /url\(/i.test(value))) && !isSafeValue(value)) {
        keep = false;
      }
      if (!keep) {
        element.removeAttribute(qualified);
        changed = true;
      }
    }
    return changed;
  }

  function sanitize(input) {
    const declarations = stripDeclarations(input === undefined || input === null ? '' : String(input));
    const document = parseDocument(declarations.text);
    const root = document.documentElement;
    let changed = declarations.changed;
    if (linksToGroups(document)) changed = true;
    const sheets = takeStyleSheets(document);
    if (sheets.changed) changed = true;

    const elements = [root, ...root.getElementsByTagName('*')];
    // Disallowed subtrees go first; a selector only looks at ancestors and earlier siblings,
    // so matching the rules afterwards sees the tree that an element-by-element walk would.
    for (const element of elements) {
      if (element === root || !element.isConnected) continue;
      if (element.namespaceURI !== SVG_NS || !ALLOWED_ELEMENTS.has(element.localName)) {
        element.remove();
        changed = true;
      }
    }
    const matches = sheets.rules.length > 0 ? matchRules(root, sheets.rules) : null;
    // Drawings style thousands of elements by the same few classes: the style built from one
    // set of rules and one own style serves every element that has them.
    const builtStyles = new Map();
    for (const element of elements) {
      if (!element.isConnected) continue;
      const entries = matches?.get(element);
      let styleBuilt = false;
      if (entries) {
        entries.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
        const own = element.getAttribute('style');
        const key = `${entries.map((entry) => entry[1]).join(',')}|${own ?? ''}`;
        let style = builtStyles.get(key);
        if (style === undefined) {
          const properties = new Map();
          for (const [, , ruleDeclarations] of entries) mergeDeclarations(properties, ruleDeclarations);
          mergeDeclarations(properties, readDeclarations(own));
          style = styleText(properties);
          builtStyles.set(key, style);
        }
        if (style !== '') {
          element.setAttribute('style', style);
          styleBuilt = true;
        }
      }
      if (cleanAttributes(element, styleBuilt)) changed = true;
    }
    return { document, changed };
  }

  // --- Operations ----------------------------------------------------------------------------

  function parse(text) {
    return sanitize(text).document;
  }

  function text(input) {
    const { document, changed } = sanitize(input);
    if (!changed) return String(input);
    return new global.XMLSerializer().serializeToString(document.documentElement);
  }

  function render(host, input) {
    const root = host.ownerDocument.importNode(parse(input).documentElement, true);
    host.replaceChildren(root);
    return root;
  }

  function children(host, fragment) {
    const wrapped = `<svg xmlns="${SVG_NS}" xmlns:xlink="${XLINK_NS}">${fragment ?? ''}</svg>`;
    const wrapper = parse(wrapped).documentElement;
    host.replaceChildren(...[...wrapper.childNodes].map((node) => host.ownerDocument.importNode(node, true)));
  }

  global.BrennholtSvg = Object.freeze({ parse, text, render, children });
})(typeof window !== 'undefined' ? window : globalThis);
