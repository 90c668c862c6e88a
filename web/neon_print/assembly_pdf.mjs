// A small PDF 1.4 writer for the A4 assembly plan: one Helvetica font, text, stroked lines and
// rings, filled dots and rectangular clips. Scenes are in millimetres with y down; the writer
// turns them into points with y up.

export const PDF_TEXTS = { tooLarge: 'Файл перевищує 128 МБ.' };
const MAX_BYTES = 128_000_000;
const PT = 72 / 25.4;
const KAPPA = 0.55228475;

const num = (v) => {
  const text = (Math.round(v * 1e4) / 1e4).toFixed(4).replace(/\.?0+$/, '');
  return text === '-0' ? '0' : text;
};
const fraction = (v) => (Math.round((v / 255) * 1e5) / 1e5).toString();
const rgb = (hex) => {
  const h = hex.replace('#', '');
  return [0, 2, 4].map((i) => fraction(parseInt(h.slice(i, i + 2), 16))).join(' ');
};
const escapeText = (text) => text.replace(/[\\()]/g, (c) => `\\${c}`);

// The content stream of one page scene ({width, height, items}).
function contentOf(scene) {
  const y = (v) => (scene.height - v) * PT;
  const x = (v) => v * PT;
  const out = ['1 J 1 j'];
  const draw = (item) => {
    if (item.type === 'clip') {
      const [x0, y0, x1, y1] = item.box;
      out.push('q', `${num(x(x0))} ${num(y(y1))} ${num((x1 - x0) * PT)} ${num((y1 - y0) * PT)} re W n`);
      item.items.forEach(draw);
      out.push('Q');
    } else if (item.type === 'text') {
      out.push(`${rgb(item.color ?? '#000000')} rg`, `BT /F1 ${num(item.size)} Tf 1 0 0 1 ${num(x(item.x))} ${num(y(item.y))} Tm (${escapeText(item.text)}) Tj ET`);
    } else if (item.type === 'line') {
      const [first, ...rest] = item.points;
      out.push(`${rgb(item.color)} RG ${num(item.width * PT)} w`, `${num(x(first[0]))} ${num(y(first[1]))} m`, ...rest.map((p) => `${num(x(p[0]))} ${num(y(p[1]))} l`), item.closed ? 'h S' : 'S');
    } else if (item.type === 'dot') {
      const cx = x(item.x), cy = y(item.y), r = item.r * PT, k = KAPPA * r;
      out.push(
        `${rgb(item.color ?? '#000000')} rg`,
        `${num(cx + r)} ${num(cy)} m`,
        `${num(cx + r)} ${num(cy + k)} ${num(cx + k)} ${num(cy + r)} ${num(cx)} ${num(cy + r)} c`,
        `${num(cx - k)} ${num(cy + r)} ${num(cx - r)} ${num(cy + k)} ${num(cx - r)} ${num(cy)} c`,
        `${num(cx - r)} ${num(cy - k)} ${num(cx - k)} ${num(cy - r)} ${num(cx)} ${num(cy - r)} c`,
        `${num(cx + k)} ${num(cy - r)} ${num(cx + r)} ${num(cy - k)} ${num(cx + r)} ${num(cy)} c f`,
      );
    }
  };
  scene.items.forEach(draw);
  return out.join('\n');
}

// The PDF bytes of the page scenes.
export function assemblyPDF(scenes) {
  const objects = [];
  const pageIds = scenes.map((_, i) => 4 + 2 * i);
  objects[1] = '<< /Type /Catalog /Pages 2 0 R >>';
  objects[2] = `<< /Type /Pages /Kids [${pageIds.map((id) => `${id} 0 R`).join(' ')}] /Count ${scenes.length} >>`;
  objects[3] = '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>';
  scenes.forEach((scene, i) => {
    const content = contentOf(scene);
    objects[pageIds[i]] = `<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ${num(scene.width * PT)} ${num(scene.height * PT)}] /Resources << /Font << /F1 3 0 R >> >> /Contents ${pageIds[i] + 1} 0 R >>`;
    objects[pageIds[i] + 1] = `<< /Length ${content.length} >>\nstream\n${content}\nendstream`;
  });
  let text = '%PDF-1.4\n% Brennholt assembly\n';
  const offsets = [];
  for (let id = 1; id < objects.length; id++) {
    offsets[id] = text.length;
    text += `${id} 0 obj\n${objects[id]}\nendobj\n`;
    if (text.length > MAX_BYTES) throw new Error(PDF_TEXTS.tooLarge);
  }
  const xref = text.length;
  text += `xref\n0 ${objects.length}\n0000000000 65535 f \n`;
  for (let id = 1; id < objects.length; id++) text += `${String(offsets[id]).padStart(10, '0')} 00000 n \n`;
  text += `trailer\n<< /Size ${objects.length} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  if (text.length > MAX_BYTES) throw new Error(PDF_TEXTS.tooLarge);
  // Every character is ASCII: one byte each.
  return new TextEncoder().encode(text);
}
