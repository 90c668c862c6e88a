// The safe SVG boundary on its own: what it refuses, what it removes or rewrites, and that a
// clean drawing passes untouched.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { scriptWindow } from './page_harness.mjs';

const window = scriptWindow(['exchange/safe_svg.js']);
const { BrennholtSvg } = window;
const svg = (body, attributes = '') =>
  `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"${attributes}>${body}</svg>`;
const errorOf = (text) => {
  try {
    BrennholtSvg.text(text);
    return null;
  } catch (error) {
    return error.message;
  }
};
// The sanitised root's markup, without the namespace declarations of the wrapper.
const cleaned = (text) => BrennholtSvg.text(text).replace(/^<svg[^>]*>|<\/svg>$/g, '');

describe('safe SVG boundary', () => {
  test('a clean drawing passes character for character', () => {
    const text = `<?xml version="1.0" encoding="UTF-8"?>
<!-- made by hand -->
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 100 50" width="100mm" height="50mm">
  <defs><linearGradient id="g"><stop offset="0" stop-color="#fff"/></linearGradient><path id="p" d="M0 0L1 1"/></defs>
  <g id="layer" style="fill:#292827;stroke:none" data-brennholt-source-id="src_1">
    <path d="M10 10 C 20 0 30 0 40 10 Z" fill="url(#g)" data-velmora-corel-id="17"/>
    <use xlink:href="#p" transform="translate(5 5)"/>
    <text x="1" y="2">Вивіска &amp; Co</text>
  </g>
</svg>`;
    assert.equal(BrennholtSvg.text(text), text);
  });

  test('document types and processing instructions', () => {
    const body = '<path d="M0 0L1 1"/>';
    const cases = [
      ['<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">', null],
      ["<!doctype svg SYSTEM 'svg11.dtd'  >", null],
      ['<!DOCTYPE svg>', null],
      ['<!DOCTYPE svg [<!ENTITY lol "lol">]>', 'Unsupported SVG XML declaration'],
      ['<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://x/svg11.dtd" [<!ENTITY a SYSTEM "file:///etc/passwd">]>', 'Unsupported SVG XML declaration'],
      ['<!DOCTYPE html>', 'Unsupported SVG XML declaration'],
      ['<?xml-stylesheet type="text/css" href="http://x/a.css"?>', 'Unsupported SVG XML declaration'],
    ];
    for (const [declaration, expected] of cases) {
      const text = `<?xml version="1.0"?>\n${declaration}\n${svg(body)}`;
      assert.equal(errorOf(text), expected, declaration);
      if (expected === null) assert.equal(cleaned(text), body, declaration);
    }
    assert.equal(errorOf(svg('<?php echo 1; ?>')), 'Unsupported SVG XML declaration');
    assert.equal(errorOf(svg('<!ENTITY x "y">')), 'Unsupported SVG XML declaration');
  });

  test('text that is not an SVG drawing', () => {
    for (const text of ['', undefined, 'not xml', '<svg xmlns="http://www.w3.org/2000/svg"><g></svg>', '<svg/>', '<html xmlns="http://www.w3.org/1999/xhtml"/>']) {
      assert.equal(errorOf(text), 'Invalid SVG', String(text));
    }
  });

  test('elements that run code or embed content disappear with their content', () => {
    const text = svg(`
      <script>window.hit = 1</script>
      <script xmlns="http://www.w3.org/1999/xhtml">window.hit = 2</script>
      <image href="http://x/i.png" width="10" height="10"/>
      <foreignObject><div xmlns="http://www.w3.org/1999/xhtml"><img src="x" onerror="window.hit = 3"/></div></foreignObject>
      <set attributeName="href" to="javascript:alert(1)"/>
      <animate attributeName="fill" values="red"/>
      <iframe xmlns="http://www.w3.org/1999/xhtml" src="javascript:alert(1)"/>
      <g><feImage href="http://x/f.png"/><path d="M0 0L1 1"/></g>`);
    assert.equal(cleaned(text).replace(/\s+/g, ''), '<g><pathd="M00L11"/></g>');
  });

  test('attributes that run code, navigate or fetch are removed', () => {
    const text = svg(`
      <path id="a" onclick="x()" ONMOUSEOVER="x()" cursor="url(http://x/c.cur)" d="M0 0"/>
      <path id="b" fill="url(#grad)" stroke="url('https://x/s.svg#p')" filter="url(#f)" mask="url(data:image/svg+xml,1)" d="M0 0"/>
      <use id="c" xlink:href="#a"/>
      <use id="d" href="http://x/sprite.svg#a"/>
      <use id="e" xlink:href="javascript:alert(1)"/>
      <path id="f" data-note="c:\\path" xml:base="http://x/" d="M0 0"/>`);
    assert.equal(
      cleaned(text).replace(/\s+</g, '<').trim(),
      '<path id="a" d="M0 0"/>' +
        '<path id="b" fill="url(#grad)" filter="url(#f)" d="M0 0"/>' +
        '<use id="c" xlink:href="#a"/><use id="d"/><use id="e"/>' +
        '<path id="f" d="M0 0"/>',
    );
  });

  test('style attributes keep only allowed properties with safe values', () => {
    const cases = [
      ['fill:red;behavior:url(http://x/a.htc)', 'fill:red'],
      ['fill:red;stroke:url(#g) ;opacity:.5', null], // untouched
      ['fill:url(http://x/a#b);stroke:blue', 'stroke:blue'],
      ['fill:expression (alert(1))', ''],
      ['fill:red/* c */;stroke:\\75rl(x)', 'fill:red'],
      ['background-image:url(#g);-moz-binding:url(x)', ''],
      ['fill:red;font-family:"@font"', 'fill:red'],
      ['fill:RED;Stroke:JAVASCRIPT:x', 'fill:RED'],
    ];
    for (const [style, expected] of cases) {
      const path = BrennholtSvg.parse(svg(`<path style='${style}' d="M0 0"/>`)).querySelector('path');
      assert.equal(path.getAttribute('style') ?? '', expected === null ? style : expected, style);
    }
  });

  test('style sheets become inline styles by weight and order; the sheet goes', () => {
    const text = svg(`
      <style><![CDATA[
        /* drawing program classes */
        .st0{fill:red}
        .st1:hover{fill:blue}
        path{stroke:black;fill:gray}
        #win{stroke:green !important}
        g > .st0 { fill: orange }
        @import url(http://x/a.css);
        @media print { .st0 { fill: pink } }
        .st2, .st0.st2 {fill:url(#g); stroke:url(http://x/y)}
        [id=a]{fill:purple}
      ]]></style>
      <path id="plain" class="st0" d="M0 0"/>
      <path id="own" class="st0" style="fill:yellow" d="M0 0"/>
      <path id="win" class="st0" style="stroke:blue" d="M0 0"/>
      <g><path id="nested" class="st0 st2" d="M0 0"/></g>
      <path id="hover" class="st1" d="M0 0"/>`);
    const document = BrennholtSvg.parse(text);
    const style = (id) => document.getElementById(id).getAttribute('style');
    assert.equal(document.getElementsByTagName('style').length, 0);
    assert.equal(style('plain'), 'stroke:black;fill:red');
    assert.equal(style('own'), 'stroke:black;fill:yellow', 'the inline fill wins over the rule');
    assert.equal(style('win'), 'stroke:green;fill:red', 'an important rule wins over the inline stroke');
    assert.equal(style('nested'), 'stroke:black;fill:url(#g)');
    assert.equal(style('hover'), 'stroke:black;fill:gray', 'the hover rule is ignored');
  });

  test('links become groups around the same content', () => {
    const text = svg('<a xlink:href="https://x/" target="_blank" id="l" class="k"><path d="M0 0L1 1"/><path d="M2 2L3 3"/></a>');
    assert.equal(cleaned(text), '<g id="l" class="k"><path d="M0 0L1 1"/><path d="M2 2L3 3"/></g>');
  });

  test('render and children attach sanitised copies to the page', () => {
    const host = window.document.body;
    const root = BrennholtSvg.render(host, svg('<path onclick="x()" d="M0 0"/>', ' onload="x()"'));
    assert.equal(host.firstChild, root);
    assert.equal(root.ownerDocument, window.document);
    assert.equal(root.namespaceURI, 'http://www.w3.org/2000/svg');
    assert.equal(root.outerHTML.includes('onclick') || root.outerHTML.includes('onload'), false);

    const group = window.document.createElementNS('http://www.w3.org/2000/svg', 'g');
    BrennholtSvg.children(group, '<circle r="2" onload="x()"/><script>x()</script><use xlink:href="#c"/>');
    const summary = (node) => [node.localName, [...node.attributes].map((a) => `${a.localName}=${a.value}`).join(' ')];
    assert.deepEqual([...group.childNodes].map(summary), [['circle', 'r=2'], ['use', 'href=#c']]);
    assert.throws(() => BrennholtSvg.children(group, '<!DOCTYPE x>'), /Unsupported SVG XML declaration/);
    assert.equal(group.childNodes.length, 2, 'a refused fragment leaves the host as it was');
  });
});
