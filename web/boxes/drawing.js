// The boxes page's 2-D previews (`BrennholtCompositeDrawing`): the flat pattern with its grid,
// face, frame, CUT, V-CUT, hole layers and dimensions, and the tube cutting view. Both answer SVG
// text whose clickable parts carry `data-action`.
(function installCompositeDrawing(global) {
  'use strict';

  const P = global.BrennholtBoxPattern;
  const Holes = global.BrennholtBoxHoles;
  const Frame = global.BrennholtBoxFrame;
  const Sheets = global.BrennholtBoxSheets;
  const { escapeXml } = global.BrennholtBoxProduction;
  const n = P.clean;
  const SVG_NS = 'http://www.w3.org/2000/svg';

  function viewBox(x, y, width, height, view) {
    const margin = Math.max(width, height) * 0.08 + 20;
    const w = (width + 2 * margin) / view.zoom;
    const h = (height + 2 * margin) / view.zoom;
    const cx = x + width / 2 - view.panX;
    const cy = y + height / 2 - view.panY;
    return `${n(cx - w / 2)} ${n(cy - h / 2)} ${n(w)} ${n(h)}`;
  }

  function grid(x, y, width, height, scale) {
    const lines = [];
    for (const [step, colour, widthPx] of [[10, '#e2e5e8', 0.15], [50, '#c9ced3', 0.3]]) {
      if ((width / step) * (height / step) > 40000) continue;
      for (let gx = Math.floor(x / step) * step; gx <= x + width; gx += step) lines.push(`<line x1="${gx}" y1="${n(y)}" x2="${gx}" y2="${n(y + height)}" stroke="${colour}" stroke-width="${widthPx * scale}"/>`);
      for (let gy = Math.floor(y / step) * step; gy <= y + height; gy += step) lines.push(`<line x1="${n(x)}" y1="${gy}" x2="${n(x + width)}" y2="${gy}" stroke="${colour}" stroke-width="${widthPx * scale}"/>`);
    }
    return `<g id="grid">${lines.join('')}</g>`;
  }

  function framePicture(box) {
    if (!Frame.hasFrame(box)) return '';
    const plan = Frame.framePlanOf(box);
    if (!plan.valid) return '';
    const b = box.side;
    const m = box.material;
    const t = box.tubeH;
    const x0 = b + m;
    const y0 = b + m;
    const parts = [`<path d="M ${n(x0)} ${n(y0)} h ${n(plan.outerWidth)} v ${n(plan.outerHeight)} h ${n(-plan.outerWidth)} Z M ${n(x0 + t)} ${n(y0 + t)} v ${n(plan.outerHeight - 2 * t)} h ${n(plan.outerWidth - 2 * t)} v ${n(-(plan.outerHeight - 2 * t))} Z" fill="#858b90" fill-opacity="0.35" fill-rule="evenodd"/>`];
    plan.braces.forEach((brace) => {
      const cx = x0 + brace.ratio * plan.outerWidth;
      parts.push(`<rect data-action="brace" data-index="${brace.index}" x="${n(cx - t / 2)}" y="${n(y0 + t)}" width="${n(t)}" height="${n(plan.braceLength)}" fill="${brace.active ? '#858b90' : '#ffffff'}" fill-opacity="${brace.active ? 0.55 : 0.8}" stroke="#858b90" stroke-dasharray="${brace.active ? '' : '4 3'}"/>`);
    });
    const corners = { tl: [x0, y0], tr: [x0 + plan.outerWidth, y0], br: [x0 + plan.outerWidth, y0 + plan.outerHeight], bl: [x0, y0 + plan.outerHeight] };
    for (const [corner, [x, y]] of Object.entries(corners)) {
      parts.push(`<g data-action="frame-corner" data-corner="${corner}"><circle cx="${n(x)}" cy="${n(y)}" r="${n(Math.max(8, t * 0.6))}" fill="#ffffff" stroke="#858b90"/><text x="${n(x)}" y="${n(y + 4)}" font-size="${n(Math.max(10, t * 0.7))}" text-anchor="middle">${plan.orientations[corner] === 'h' ? '↔' : '↕'}</text></g>`);
    }
    return `<g id="framePicture">${parts.join('')}</g>`;
  }

  // `texts` gives the drawing's labels in the page's language and unit: {pitch(actual, wished),
  // length(mm)}.
  function patternSvg(box, status, { view, showGrid, showDims, texts }) {
    const bounds = P.returnBounds(box);
    const { w, h, b } = P.sizes(box);
    const x = -bounds.left;
    const y = -bounds.top;
    const scale = Math.max(bounds.width, bounds.height) / 800 / view.zoom;
    const invalid = !status.valid;
    const layers = Holes.holeCoordinateLayers(box);
    const r = box.holeDiameter / 2;
    const holeGroup = (name, holes, active) =>
      `<g class="hole-layer" data-action="layer" data-layer="${name}">${holes.map((hole) => `<circle cx="${hole.x}" cy="${hole.y}" r="${n(r)}" fill="${active ? '#F6A800' : '#bbbbbb'}" fill-opacity="0.6" stroke="${active ? '#b07800' : '#888'}" stroke-width="${n(0.6 * scale)}"/>`).join('')}</g>`;
    const parts = [`<svg xmlns="${SVG_NS}" viewBox="${viewBox(x, y, bounds.width, bounds.height, view)}" preserveAspectRatio="xMidYMid meet" data-no-translate>`];
    if (showGrid) parts.push(grid(x - 200, y - 200, bounds.width + 400, bounds.height + 400, scale));
    parts.push(`<rect x="${n(b)}" y="${n(b)}" width="${n(w)}" height="${n(h)}" fill="#dfe4e8"/>`);
    parts.push(framePicture(box));
    parts.push(`<path id="cutOutline" d="${P.cutPath(box)}" fill="#ffffff" fill-opacity="0.35" stroke="${invalid ? '#ff5f5f' : '#1b1f24'}" stroke-width="${n(1.2 * scale)}"/>`);
    parts.push(`<g id="firstGrooves" stroke="#2f7fd6" stroke-width="${n(1 * scale)}">${P.grooveLines(box).map(([x1, y1, x2, y2]) => `<line x1="${x1}" y1="${y1}" x2="${x2}" y2="${y2}"/>`).join('')}</g>`);
    parts.push(`<g id="returnGrooves" stroke="#00bcd4" stroke-dasharray="${n(6 * scale)} ${n(4 * scale)}" stroke-width="${n(1 * scale)}">${P.returnGrooveLines(box).map(([x1, y1, x2, y2]) => `<line x1="${x1}" y1="${y1}" x2="${x2}" y2="${y2}"/>`).join('')}</g>`);
    const butterflyOn = layers.butterflyActive;
    parts.push(holeGroup('first', layers.first, box.holesFirst));
    if (box.cornerJoint === 'folded') parts.push(holeGroup('butterfly', layers.butterfly, butterflyOn));
    if (box.folds === 2) parts.push(holeGroup('return', layers.return, box.holesReturn));
    if (showDims) {
      const plans = Holes.mountHolePlans(box);
      const font = n(13 * scale);
      const label = (dim, lx, ly, body, rotate = false) =>
        `<text class="dim-label" data-action="dim" data-dim="${dim}" x="${n(lx)}" y="${n(ly)}" font-size="${font}" text-anchor="middle" fill="#1a4f8a"${rotate ? ` transform="rotate(-90 ${n(lx)} ${n(ly)})"` : ''}>${escapeXml(body)}</text>`;
      // Beside the rows they describe: the top row's pitch, the left row's pitch, edge and axes.
      const inset = 22 * scale;
      parts.push(label('pitchH', b + w / 2, b + inset, texts.pitch(plans.top.pitch, box.holeTargetH)));
      parts.push(label('pitchV', b + inset, b + h / 2, texts.pitch(plans.left.pitch, box.holeTargetV), true));
      parts.push(label('edge', b + w * 0.2, b + inset, texts.edge(box.holeEdge)));
      parts.push(label('axisFirst', b + w * 0.8, b + inset, texts.axis(Holes.firstAxis(box))));
      if (box.folds === 2) parts.push(label('axisReturn', b + w * 0.8, b + 2 * inset, texts.axisReturn(Holes.returnAxis(box))));
      parts.push(label('none', b + w / 2, y - 14 * scale, texts.length(bounds.width)));
      parts.push(`<text x="${n(x - 14 * scale)}" y="${n(b + h / 2)}" font-size="${font}" text-anchor="middle" fill="#1a4f8a" transform="rotate(-90 ${n(x - 14 * scale)} ${n(b + h / 2)})">${escapeXml(texts.length(bounds.height))}</text>`);
    }
    if (box.cornerLayout === 'manual') {
      for (const corner of P.CORNERS) {
        const [, C] = P.cornerTriple(box, corner);
        parts.push(`<g data-action="corner" data-corner="${corner}"><circle cx="${n(C[0])}" cy="${n(C[1])}" r="${n(10 * scale)}" fill="#3aa0ff"/><text x="${n(C[0])}" y="${n(C[1] + 4 * scale)}" font-size="${n(11 * scale)}" text-anchor="middle" fill="#fff">${box.corners[corner]}</text></g>`);
      }
    }
    parts.push('</svg>');
    return parts.join('');
  }

  // The cutting view: per profile its bars drawn to scale, pieces in their boxes' colours, each
  // labelled inside when its label fits there, else under its bar (`barLabels`).
  const PIECE_LABEL = 11;

  function tubeSvg(plan, texts) {
    const rows = [];
    let y = 20;
    const width = 1000;
    for (const group of plan?.groups ?? []) {
      rows.push(`<text x="10" y="${y}" font-size="16" font-weight="bold">${escapeXml(texts.profile(group.tubeW, group.tubeH))}</text>`);
      y += 14;
      const counters = { stock: 0, remnant: 0 };
      for (const bar of group.bars) {
        const scale = width / bar.stockLength;
        const label = bar.isRemnant ? texts.remnant(++counters.remnant) : texts.bar(++counters.stock);
        rows.push(`<text x="10" y="${y + 12}" font-size="12">${escapeXml(`${label} · ${texts.length(bar.stockLength)} · ${texts.free(bar.remnant, bar.keep)}`)}</text>`);
        y += 18;
        rows.push(`<rect x="${n(10 + bar.trim * scale)}" y="${y}" width="${n(bar.usable * scale)}" height="26" fill="none" stroke="${bar.isRemnant ? '#347cac' : '#2d8f62'}" stroke-width="2" ${bar.isRemnant ? 'stroke-dasharray="6 4"' : ''}/>`);
        const labelOf = (piece) => `${texts.mark(piece.mark)} · ${texts.length(piece.length)}`;
        const labels = Sheets.barLabels(bar, labelOf, { width, left: 10, size: PIECE_LABEL, inside: (text, w) => text <= w - 4, drop: 5 });
        bar.pieces.forEach((piece, k) => {
          const px = 10 + piece.start * scale;
          const pw = piece.length * scale;
          rows.push(`<rect x="${n(px)}" y="${y + 3}" width="${n(pw)}" height="20" fill="${Sheets.screenColour(piece.boxNumber)}"/>`);
          const spot = labels.labels[k];
          const text = spot.text;
          if (spot.inside) rows.push(`<text x="${n(spot.center)}" y="${y + 17}" font-size="${PIECE_LABEL}" text-anchor="middle" fill="#fff">${escapeXml(text)}</text>`);
          else {
            const top = y + 26 + spot.top;
            rows.push(`<line x1="${n(spot.center)}" y1="${y + 23}" x2="${n((spot.x0 + spot.x1) / 2)}" y2="${n(top - 1)}" stroke="#9ca9b9" stroke-width="1"/>`);
            rows.push(`<text x="${n(spot.x)}" y="${n(top)}" font-size="${PIECE_LABEL}" text-anchor="end" transform="rotate(-90 ${n(spot.x)} ${n(top)})" fill="#dfe5ec">${escapeXml(text)}</text>`);
          }
        });
        y += 40 + labels.depth;
      }
    }
    if (!rows.length) rows.push(`<text x="20" y="40" font-size="16">${escapeXml(texts.empty)}</text>`);
    return `<svg xmlns="${SVG_NS}" viewBox="0 0 1020 ${Math.max(120, y + 10)}" preserveAspectRatio="xMidYMin meet" data-no-translate>${rows.join('')}</svg>`;
  }

  global.BrennholtCompositeDrawing = Object.freeze({ patternSvg, tubeSvg });
})(typeof window !== 'undefined' ? window : globalThis);
