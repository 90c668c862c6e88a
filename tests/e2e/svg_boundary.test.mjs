// The SVG foundation of the workbench in Chromium against the real program: the safe SVG
// boundary on the browser's own documents, hostile drawings that must run nothing and fetch
// nothing, curve flattening checked against the browser's own path geometry, and the length
// fields.
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, describe, test } from 'node:test';

import { launchBrowser, openWorkbench, startDesktop } from './desktop.mjs';

// A server outside the program: any request that reaches it is a leak.
function startOutsideServer() {
  const hits = [];
  const server = createServer((request, response) => {
    hits.push(request.url);
    response.writeHead(200, { 'Content-Type': 'text/plain' });
    response.end('');
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({ hits, base: `http://127.0.0.1:${server.address().port}`, close: () => server.close() }));
  });
}

function hostileDrawings(outside) {
  const pwn = (label) => `window.__pwned=(window.__pwned||[]).concat('${label}')`;
  const svg = (body, attributes = '') =>
    `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 100 100"${attributes}>${body}</svg>`;
  const nested = (depth, inner) => '<g transform="translate(1 1)">'.repeat(depth) + inner + '</g>'.repeat(depth);
  return {
    scripts: svg(
      `<script>${pwn('script')}</script>
       <script xmlns="http://www.w3.org/1999/xhtml">${pwn('xhtml script')}</script>
       <script href="${outside}/script.js"/>
       <rect width="10" height="10" onclick="${pwn('onclick')}" onmouseover="${pwn('onmouseover')}" onfocus="${pwn('onfocus')}"/>
       <g onload="${pwn('g onload')}"><circle r="3" onclick="${pwn('circle onclick')}"/></g>
       <set attributeName="onclick" to="${pwn('set')}" begin="0s"/>
       <animate attributeName="href" to="javascript:${pwn('animate')}" begin="0s"/>
       <handler type="text/javascript">${pwn('handler')}</handler>
       <foreignObject width="100" height="100"><body xmlns="http://www.w3.org/1999/xhtml">
         <img src="${outside}/img.png" onerror="${pwn('img onerror')}"/>
         <iframe src="javascript:parent.${pwn('iframe')}"></iframe></body></foreignObject>`,
      ` onload="${pwn('svg onload')}"`,
    ),
    links: svg(
      `<a href="javascript:${pwn('a href')}"><rect id="link1" width="50" height="50"/></a>
       <a xlink:href="javascript:${pwn('a xlink')}" target="_top"><text id="link2" x="10" y="80">click</text></a>
       <a href="${outside}/page.html"><rect id="link3" x="60" width="30" height="30"/></a>`,
    ),
    references: svg(
      `<image href="${outside}/image.png" width="10" height="10"/>
       <image xlink:href="${outside}/image2.png" width="10" height="10"/>
       <use href="${outside}/sprite.svg#shape"/>
       <use xlink:href="data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciIGlkPSJ4Ii8+#x"/>
       <linearGradient id="g" href="${outside}/gradient.svg#g"/>
       <pattern id="p" xlink:href="${outside}/pattern.svg#p"/>
       <filter id="f"><feImage href="${outside}/fe.png"/></filter>
       <text><textPath href="${outside}/path.svg#p">t</textPath></text>
       <rect width="10" height="10" fill="url(${outside}/fill.svg#g)" filter="url('${outside}/filter.svg#f')"
             mask="url(&quot;${outside}/mask.svg#m&quot;)" clip-path="url(${outside}/clip.svg#c)" cursor="url(${outside}/c.cur), auto"
             style="fill:url(${outside}/style.svg#g);background-image:url(${outside}/bg.png);stroke:u\\rl(${outside}/esc.svg#e)"/>`,
      ` xml:base="${outside}/"`,
    ),
    styleSheets: svg(
      `<style>@import url(${outside}/import.css);
        @font-face { font-family: x; src: url(${outside}/font.woff); }
        .a { fill: url(${outside}/sheet.svg#g); stroke: red }
        .a:hover { fill: url(${outside}/hover.svg#g) }
        rect { filter: url(#own) }</style>
       <rect class="a" width="10" height="10" style="font-family:x"/>`,
    ),
    hugeNumbers: svg(
      `<circle cx="1e308" cy="-1e308" r="1e308"/>
       <path d="M1e308 1e308 L-1e308 0 C 1e308 1e308 -1e308 -1e308 1e307 5 Z"/>
       <path d="M0 0 L1e999 0 L5 5 Z"/>
       <rect width="1e308" height="1e308" transform="scale(1e308) rotate(1e308)"/>
       <ellipse rx="1e300" ry="1e-300"/>
       <polygon points="${'1e308,1e308 '.repeat(1000)}"/>`,
    ),
    // Deeply nested groups (the workbench's loading cost grows with depth × elements, so
    // the test keeps to 600 levels; the parsers' own walks do not recurse).
    deepNesting: svg(nested(600, '<path d="M0 0 L10 0 L10 10 Z"/>')),
    // Refused before anything is parsed.
    entities: `<!DOCTYPE svg [<!ENTITY run "<script>${pwn('entity')}</script>"><!ENTITY far SYSTEM "${outside}/entity.xml">]>${svg('&run;&far;')}`,
    styleSheetInstruction: `<?xml-stylesheet type="text/css" href="${outside}/sheet.css"?>${svg('<rect width="10" height="10"/>')}`,
  };
}

describe('SVG foundation in the browser', () => {
  let desktop;
  let browser;
  let page;
  let outside;
  const pageErrors = [];

  before(async () => {
    outside = await startOutsideServer();
    desktop = await startDesktop();
    browser = await launchBrowser();
    page = await openWorkbench(browser, desktop, { viewport: { width: 1500, height: 950 } });
    page.on('pageerror', (error) => pageErrors.push(error.message));
    await page.waitForFunction(() => window.BrennholtUnits && document.getElementById('sheetWDisplay'));
  });
  after(async () => {
    await browser?.close();
    outside?.close();
    const ended = await desktop?.stop();
    assert.equal(ended?.code, 0, desktop?.stderr());
  });

  test('the boundary on the browser documents', async () => {
    const result = await page.evaluate(() => {
      const wrap = (body) => `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">${body}</svg>`;
      const clean = wrap('<g id="a" style="fill:red"><path d="M0 0 L10 0 L10 10 Z" fill="url(#g)" data-brennholt-source-order="1"/></g>');
      const error = (text) => {
        try {
          BrennholtSvg.text(text);
          return null;
        } catch (e) {
          return e.message;
        }
      };
      const cleaned = BrennholtSvg.text(
        wrap(`<style>.st0{fill:red}</style><script>window.__hit = 1</script><image href="x.png"/>
          <foreignObject><div xmlns="http://www.w3.org/1999/xhtml">x</div></foreignObject>
          <a xlink:href="https://x/"><path class="st0" onclick="window.__hit = 2" d="M0 0"/><path d="M1 1"/></a>`),
      );
      return {
        unchanged: BrennholtSvg.text(clean) === clean,
        cleaned: cleaned.replace(/^<svg[^>]*>|<\/svg>$/g, '').replace(/>\s+</g, '><').trim(),
        doctype: error(`<!DOCTYPE svg [<!ENTITY a "b">]>${wrap('')}`),
        publicDoctype: error(`<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">${wrap('')}`),
        broken: error('<svg xmlns="http://www.w3.org/2000/svg"><g></svg>'),
      };
    });
    assert.deepEqual(result, {
      unchanged: true,
      cleaned: '<g><path class="st0" d="M0 0" style="fill:red"/><path d="M1 1"/></g>',
      doctype: 'Unsupported SVG XML declaration',
      publicDoctype: null,
      broken: 'Invalid SVG',
    });
  });

  test('hostile drawings run no script and fetch nothing outside the program', async () => {
    const requests = [];
    const dialogs = [];
    const record = (request) => requests.push(request.url());
    const dismiss = (dialog) => {
      dialogs.push(dialog.message());
      dialog.dismiss();
    };
    page.on('request', record);
    page.on('dialog', dismiss);
    try {
      const drawings = hostileDrawings(outside.base);
      const outcomes = {};
      for (const [name, text] of Object.entries(drawings)) {
        // The road a user takes: the drawing chosen in the workbench's own file input.
        await page.setInputFiles('#file', { name: `${name}.svg`, mimeType: 'image/svg+xml', buffer: Buffer.from(text) });
        await page.waitForTimeout(200);
        outcomes[name] = await page.evaluate(async (drawing) => {
          const outcome = {};
          // Whatever the page shows, a user may click, hover and focus. Every element gets its
          // own events, so they need not bubble (bubbling through thousands of nested groups
          // costs minutes and reaches no handler that is not poked directly).
          const poke = (root) => {
            for (const element of root.querySelectorAll('*')) {
              for (const type of ['click', 'mouseover', 'focus', 'load']) element.dispatchEvent(new MouseEvent(type));
            }
          };
          poke(document.getElementById('inputViewer'));
          const attempt = (label, action) => {
            try {
              outcome[label] = action();
            } catch (error) {
              outcome[label] = `error: ${error.message}`;
            }
          };
          const viewer = document.getElementById('inputViewer');
          attempt('render', () => BrennholtSvg.render(viewer, drawing).childElementCount > 0);
          attempt('children', () => {
            const group = document.createElementNS('http://www.w3.org/2000/svg', 'g');
            viewer.firstElementChild?.append(group);
            BrennholtSvg.children(group, drawing.replace(/^<svg[^>]*>|<\/svg>$/g, ''));
            return group.childElementCount >= 0;
          });
          attempt('parts', () => {
            SvgNest.config({ curveTolerance: 0.05 });
            SvgNest.parsesvg(drawing);
            return SvgNest.getParts().length;
          });
          attempt('objects', () => bhSourceObjectCount(drawing, true));
          poke(viewer);
          document.querySelector('#inputViewer [id^=link]')?.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
          await new Promise((resolve) => setTimeout(resolve, 300));
          outcome.pwned = window.__pwned ?? [];
          outcome.location = location.pathname;
          return outcome;
        }, text);
      }
      await page.waitForTimeout(500);
      const foreign = requests.filter((url) => !url.startsWith(desktop.origin));
      assert.deepEqual(foreign, []);
      assert.deepEqual(outside.hits, []);
      assert.deepEqual(dialogs, []);
      const refused = new Set(['entities', 'styleSheetInstruction']);
      for (const [name, outcome] of Object.entries(outcomes)) {
        assert.deepEqual(outcome.pwned, [], name);
        assert.equal(outcome.render, refused.has(name) ? 'error: Unsupported SVG XML declaration' : true, `${name} renders`);
        assert.match(outcome.location, /index\.html$|^\/$/, name);
      }
      // Numbers beyond the polygon grid are refused in words, not by a browser alert.
      assert.equal(outcomes.hugeNumbers.parts, 'error: Coordinate outside allowed range');
      assert.equal(outcomes.deepNesting.parts, 1);
      assert.deepEqual(pageErrors, []);
    } finally {
      page.off('request', record);
      page.off('dialog', dismiss);
    }
  });

  // Chromium draws Béziers exactly but an arc as cubic pieces that stray from the true arc by
  // up to 2.7e-4 of its radius; arcs are therefore held to the browser only at a coarse
  // tolerance (the node tests check them against the exact arc at every tolerance).
  test('flattened curves stay within the tolerance of the browser geometry', async () => {
    const worst = await page.evaluate(() => {
      const beziers = [
        'M 0 0 C 0 400 400 400 400 0',
        'M 0 0 C 1200 0 -800 0 400 0 L 400 300 Z',
        'M 10 10 c 40 160 200 160 240 0 s 200 -160 240 0',
        'M 0 0 Q 200 400 400 0 T 800 0',
        'M 0 0 q 100 200 200 0 t 200 0 t 200 0',
        'M 0 0 L 100 0 Q 0 300 -40 100 C -80 50 -20 -20 0 0 Z',
      ];
      const arcs = [
        'M 0 0 A 200 200 0 0 1 400 0',
        'M 0 0 A 300 100 30 1 0 200 150',
        'M 50 50 a 120 40 -60 1 1 100 80 a 60 60 0 0 0 -40 -40 z',
        'M 0 0 A 10 10 0 0 1 600 0',
        'M 0 0 L 100 0 A 50 80 10 0 1 150 200 Z',
      ];
      const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
      document.body.append(svg);
      const distanceToPolyline = (p, line) => {
        let best = Infinity;
        for (let i = 1; i < line.length; i++) {
          const a = line[i - 1];
          const b = line[i];
          const dx = b.x - a.x;
          const dy = b.y - a.y;
          const t = Math.max(0, Math.min(1, ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy || 1)));
          best = Math.min(best, Math.hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
        }
        return best;
      };
      const worstRatio = (paths, tolerance) => {
        let ratio = 0;
        for (const d of paths) {
          const path = document.createElementNS('http://www.w3.org/2000/svg', 'path');
          path.setAttribute('d', d);
          svg.append(path);
          SvgParser.config({ tolerance });
          const points = SvgParser.polygonify(path);
          const line = [...points, points[0]];
          const total = path.getTotalLength();
          for (let i = 0; i <= 4000; i++) {
            const exact = path.getPointAtLength((total * i) / 4000);
            ratio = Math.max(ratio, distanceToPolyline(exact, line) / tolerance);
          }
        }
        return ratio;
      };
      const results = [2, 0.25, 0.05].map((tolerance) => worstRatio(beziers, tolerance));
      results.push(worstRatio(arcs, 2));
      svg.remove();
      return results;
    });
    // The browser's points carry its single-precision rounding.
    for (const ratio of worst) assert.ok(ratio <= 1.002, `worst deviation ${ratio} × tolerance`);
  });

  test('lengths typed in feet and inches reach the fields in millimetres', async () => {
    await page.goto(`${desktop.origin}/index.html`);
    await page.waitForFunction(() => window.BrennholtUnits && document.getElementById('sheetWDisplay'));
    await page.fill('#sheetWDisplay', "3'-6″");
    await page.locator('#sheetWDisplay').blur();
    assert.equal(await page.inputValue('#sheetW'), '1066.8');
    await page.selectOption('#bhNestingUnits', 'in');
    const shown = await page.evaluate(() => ({
      width: document.getElementById('sheetWDisplay').value,
      caption: document.getElementById('sheetW').closest('label').firstChild.data.trim(),
      unit: BrennholtUnits.get(),
    }));
    assert.deepEqual(shown, { width: '42', caption: 'Ширина, дюйми', unit: 'in' });
    await page.fill('#gapDisplay', '1,234.5');
    const blocked = await page.evaluate(() => {
      const trigger = document.getElementById('runPrimarySolver');
      trigger.disabled = false;
      let heard = 0;
      trigger.addEventListener('click', () => heard++);
      trigger.click();
      trigger.disabled = true;
      return { heard, focused: document.activeElement?.id, invalid: document.getElementById('gapDisplay').matches(':invalid') };
    });
    assert.deepEqual(blocked, { heard: 0, focused: 'gapDisplay', invalid: true });
    assert.deepEqual(pageErrors, []);
  });
});
