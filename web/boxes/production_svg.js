// One box's production drawing (`BrennholtBoxProduction`): the box status that decides whether it
// may be output, the production SVG (CUT, MOUNT_HOLES, V-CUT and, for an imported face, SOURCE)
// and the lengths the summary under the drawing shows.
(function installBoxProduction(global) {
  'use strict';

  const P = global.BrennholtBoxPattern;
  const J = global.BrennholtBoxJoints;
  const Holes = global.BrennholtBoxHoles;
  const { clean } = P;

  const SVG_NS = 'http://www.w3.org/2000/svg';
  const XLINK_NS = 'http://www.w3.org/1999/xlink';
  const ODM_NS = 'http://www.corel.com/coreldraw/odm/2003';

  // Text for XML content and attribute values (box names and other user text).
  const escapeXml = (text) =>
    String(text ?? '').replace(/[<>&"']/g, (c) => ({ '<': '&lt;', '>': '&gt;', '&': '&amp;', '"': '&quot;', "'": '&apos;' })[c]);

  function boxGeometryStatus(box) {
    const holes = Holes.holeValidity(box);
    const second = P.returnPlan(box);
    const jointValid = J.jointValid(box);
    const layers = Holes.holeCoordinateLayers(box);
    const bounds = P.returnBounds(box);
    return {
      valid: holes.valid && second.valid && jointValid,
      holesValid: holes.valid,
      returnValid: second.valid,
      jointValid,
      holeCount: layers.holes.length,
      blankWidth: clean(bounds.width),
      blankHeight: clean(bounds.height),
      reason: !jointValid ? 'joint' : !second.valid ? second.reason : holes.reason,
    };
  }

  function lineLength([x1, y1, x2, y2]) {
    return Math.hypot(x2 - x1, y2 - y1);
  }

  function productionLengths(box) {
    const points = P.pathPoints(P.cutPath(box));
    let outline = 0;
    for (let i = 0; i < points.length; i++) {
      const [a, b] = [points[i], points[(i + 1) % points.length]];
      outline += Math.hypot(b[0] - a[0], b[1] - a[1]);
    }
    const holes = Holes.holeCoordinateLayers(box).holes.length;
    const grooves = [...P.grooveLines(box), ...P.returnGrooveLines(box)].reduce((sum, line) => sum + lineLength(line), 0);
    return { cut: outline + holes * Math.PI * box.holeDiameter, groove: grooves, holes };
  }

  // The imported face, moved so that its face rectangle lies on the face, through the safe SVG
  // boundary; its face rectangle is hidden and its curves drawn in the source colour.
  function sourceGroup(box) {
    const imported = box.imported;
    if (box.mode !== 'svg' || !imported || !(imported.mmPerUnit > 0)) return '';
    const k = imported.mmPerUnit;
    const dx = clean(box.side - imported.bbox.x * k);
    const dy = clean(box.side - imported.bbox.y * k);
    const inner = `${imported.defs ?? ''}${imported.content ?? ''}`;
    let safe = '';
    if (global.BrennholtSvg && global.DOMParser) {
      const wrapper = global.BrennholtSvg.parse(`<svg xmlns="${SVG_NS}" xmlns:xlink="${XLINK_NS}">${inner}</svg>`).documentElement;
      for (const face of wrapper.querySelectorAll('[data-bh-face-source]')) face.setAttribute('display', 'none');
      safe = [...wrapper.childNodes].map((node) => new global.XMLSerializer().serializeToString(node)).join('');
    }
    return `<g id="SOURCE" data-operation="source" transform="translate(${dx} ${dy}) scale(${clean(k)})" fill="none" stroke="#ce68ff">${safe}</g>`;
  }

  function productionSvg(box) {
    const bounds = P.returnBounds(box);
    const width = clean(bounds.width);
    const height = clean(bounds.height);
    const shift = `translate(${clean(bounds.left)} ${clean(bounds.top)})`;
    const group = (id, operation, stroke, body) =>
      `<g id="${id}" data-operation="${operation}" transform="${shift}" fill="none" stroke="${stroke}" stroke-width="0.2">${body}</g>`;
    const r = clean(box.holeDiameter / 2);
    const holes = Holes.holeCoordinateLayers(box).holes.map((hole) => `<circle cx="${hole.x}" cy="${hole.y}" r="${r}"/>`).join('');
    const line = ([x1, y1, x2, y2], extra = '') => `<line x1="${x1}" y1="${y1}" x2="${x2}" y2="${y2}"${extra}/>`;
    const grooves = [...P.grooveLines(box).map((l) => line(l)), ...P.returnGrooveLines(box).map((l) => line(l, ' data-fold="return"'))].join('');
    return [
      '<?xml version="1.0" encoding="UTF-8"?>',
      `<svg xmlns="${SVG_NS}" xmlns:xlink="${XLINK_NS}" xmlns:xodm="${ODM_NS}" width="${width}mm" height="${height}mm" viewBox="0 0 ${width} ${height}" fill-rule="evenodd">`,
      group('CUT', 'cut', '#000000', `<path d="${P.cutPath(box)}"/>`),
      group('MOUNT_HOLES', 'drill', '#F6A800', holes),
      group('V-CUT', 'groove', '#00A0E3', grooves),
      sourceGroup(box),
      '</svg>',
    ].join('\n');
  }

  global.BrennholtBoxProduction = Object.freeze({ escapeXml, boxGeometryStatus, productionLengths, productionSvg });
})(typeof window !== 'undefined' ? window : globalThis);
