// SVG nesting utilities: the affine matrix of SVG transforms, {a, b, c, d, e, f} with
// x' = a·x + c·y + e and y' = b·x + d·y + f. Operations are appended in transform-list order,
// so `new Matrix().translate(10, 20).scale(2)` maps like transform="translate(10 20) scale(2)".
class Matrix {
  constructor(a = 1, b = 0, c = 0, d = 1, e = 0, f = 0) {
    Object.assign(this, { a, b, c, d, e, f });
  }

  // this · m: m is applied to a point first.
  multiply(m) {
    return new Matrix(
      this.a * m.a + this.c * m.b,
      this.b * m.a + this.d * m.b,
      this.a * m.c + this.c * m.d,
      this.b * m.c + this.d * m.d,
      this.a * m.e + this.c * m.f + this.e,
      this.b * m.e + this.d * m.f + this.f,
    );
  }

  translate(tx, ty = 0) {
    return this.multiply(new Matrix(1, 0, 0, 1, tx, ty));
  }

  scale(sx, sy = sx) {
    return this.multiply(new Matrix(sx, 0, 0, sy, 0, 0));
  }

  // Degrees, about the origin or about (cx, cy).
  rotate(degrees, cx = 0, cy = 0) {
    const r = (degrees * Math.PI) / 180;
    const cos = Math.cos(r);
    const sin = Math.sin(r);
    return this.translate(cx, cy).multiply(new Matrix(cos, sin, -sin, cos, 0, 0)).translate(-cx, -cy);
  }

  skewX(degrees) {
    return this.multiply(new Matrix(1, 0, Math.tan((degrees * Math.PI) / 180), 1, 0, 0));
  }

  skewY(degrees) {
    return this.multiply(new Matrix(1, Math.tan((degrees * Math.PI) / 180), 0, 1, 0, 0));
  }

  apply(x, y) {
    return { x: this.a * x + this.c * y + this.e, y: this.b * x + this.d * y + this.f };
  }

  isIdentity() {
    return this.a === 1 && this.b === 0 && this.c === 0 && this.d === 1 && this.e === 0 && this.f === 0;
  }

  toArray() {
    return [this.a, this.b, this.c, this.d, this.e, this.f];
  }

  // The matrix of an SVG transform list. A number that does not read counts as 0, and an
  // operation with the wrong count of numbers is left out, so a damaged list still gives the
  // matrix of the operations that do read.
  static fromTransformText(text) {
    let m = new Matrix();
    const operation = /(matrix|translate|scale|rotate|skewX|skewY)\s*\(([^)]*)\)/g;
    for (const [, name, body] of String(text ?? '').matchAll(operation)) {
      const n = body.split(/[\s,]+/).filter((part) => part !== '').map((part) => {
        const value = Number.parseFloat(part);
        return Number.isNaN(value) ? 0 : value;
      });
      if (name === 'matrix' && n.length === 6) m = m.multiply(new Matrix(...n));
      else if (name === 'translate' && (n.length === 1 || n.length === 2)) m = m.translate(n[0], n[1] ?? 0);
      else if (name === 'scale' && (n.length === 1 || n.length === 2)) m = m.scale(n[0], n[1] ?? n[0]);
      else if (name === 'rotate' && (n.length === 1 || n.length === 3)) m = m.rotate(n[0], n[1] ?? 0, n[2] ?? 0);
      else if (name === 'skewX' && n.length === 1) m = m.skewX(n[0]);
      else if (name === 'skewY' && n.length === 1) m = m.skewY(n[0]);
    }
    return m;
  }
}

if (typeof window !== 'undefined') window.Matrix = Matrix;
