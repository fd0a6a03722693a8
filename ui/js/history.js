// Undo and redo over whole tree values. The tree is immutable and shares
// untouched branches, so keeping a step costs only what the edit copied.

export class History {
  constructor(limit = 1000) {
    this.limit = limit;
    this.undo_stack = [];
    this.redo_stack = [];
    this.merge_tag = null;
  }

  // Records `before`, the state an edit is about to replace. Edits with the
  // same non-null `merge_tag` in a row (typing in one task) make one step.
  record(before, merge_tag = null) {
    this.redo_stack.length = 0;
    if (merge_tag !== null && merge_tag === this.merge_tag) return;
    this.merge_tag = merge_tag;
    this.undo_stack.push(before);
    if (this.undo_stack.length > this.limit) this.undo_stack.shift();
  }

  // Ends the current run of merged edits, so the next edit is a step of its own.
  seal() {
    this.merge_tag = null;
  }

  // Returns the state to go back to, given the `current` one, or null.
  undo(current) {
    this.merge_tag = null;
    if (!this.undo_stack.length) return null;
    this.redo_stack.push(current);
    return this.undo_stack.pop();
  }

  redo(current) {
    this.merge_tag = null;
    if (!this.redo_stack.length) return null;
    this.undo_stack.push(current);
    return this.redo_stack.pop();
  }

  clear() {
    this.undo_stack.length = 0;
    this.redo_stack.length = 0;
    this.merge_tag = null;
  }
}
