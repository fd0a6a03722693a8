// Where each row of the virtual list starts. Most rows have the one standard
// height; a few (wrapped or multi-line texts) are taller. Only those few
// differences are kept, in a Fenwick tree, so a row's top, the row at a
// scroll position and a change of one row's height each cost log(rows), and
// a list of standard rows costs nothing at all.

export class RowOffsets {
  constructor(row_h) {
    this.row_h = row_h;
    this.reset(0);
  }

  // `n` rows, all of the standard height.
  reset(n) {
    this.n = n;
    this.extra = null; // per row: its height above the standard one
    this.tree = null;  // Fenwick tree over `extra`
    this.total_extra = 0;
  }

  // Sets row `i`'s height; returns how much it grew (negative: shrank).
  set_height(i, h) {
    if (i < 0 || i >= this.n) return 0;
    const delta = h - this.row_h - (this.extra ? this.extra[i] : 0);
    if (delta === 0) return 0;
    if (!this.extra) {
      this.extra = new Float64Array(this.n);
      this.tree = new Float64Array(this.n + 1);
    }
    this.extra[i] += delta;
    this.total_extra += delta;
    for (let j = i + 1; j <= this.n; j += j & -j) this.tree[j] += delta;
    return delta;
  }

  height(i) {
    return this.row_h + (this.extra ? this.extra[i] : 0);
  }

  // The top of row `i` (for i = n: the bottom of the last row).
  top(i) {
    let y = i * this.row_h;
    if (this.tree) for (let j = i; j > 0; j -= j & -j) y += this.tree[j];
    return y;
  }

  total() {
    return this.n * this.row_h + this.total_extra;
  }

  // The row at height `y` from the top, within 0 … n-1 (0 for no rows).
  index_at(y) {
    if (this.n === 0) return 0;
    if (!this.tree) return Math.max(0, Math.min(this.n - 1, Math.floor(y / this.row_h)));
    let pos = 0;
    let rest = y;
    let step = 1;
    while (step * 2 <= this.n) step *= 2;
    for (; step > 0; step >>= 1) {
      const next = pos + step;
      if (next > this.n) continue;
      const span = step * this.row_h + this.tree[next];
      if (span <= rest) {
        pos = next;
        rest -= span;
      }
    }
    return Math.max(0, Math.min(this.n - 1, pos));
  }
}
