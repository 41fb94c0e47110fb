// A document's text built from the slices it arrives in: a large file never exists as one string in the
// page, and each slice becomes a piece of the editor's text as soon as it comes, so that no single step
// walks all the lines at once.
import { Text } from '@codemirror/state';

export class LineCollector {
  private text: Text | null = null;
  private carry = '';
  /** The length of the longest line seen so far, the line still open included. */
  longest = 0;

  /** Takes the next slice of the text; its line feeds end lines (the backend gives LF only). */
  add(slice: string): void {
    const lines: string[] = this.text ? [''] : [];
    let start = 0;
    for (let end = slice.indexOf('\n'); end >= 0; end = slice.indexOf('\n', start)) {
      const line = start === 0 ? this.carry + slice.slice(0, end) : slice.slice(start, end);
      if (line.length > this.longest) this.longest = line.length;
      lines.push(line);
      start = end + 1;
    }
    this.carry = start === 0 ? this.carry + slice : slice.slice(start);
    if (this.carry.length > this.longest) this.longest = this.carry.length;
    // A piece after the first starts with an empty line: appended, it ends the line before it.
    if (start > 0) this.text = this.text ? this.text.append(Text.of(lines)) : Text.of(lines);
  }

  /** The whole text; the collector is spent. */
  finish(): Text {
    const last = Text.of(this.text ? ['', this.carry] : [this.carry]);
    const text = this.text ? this.text.append(last) : last;
    this.text = null;
    this.carry = '';
    return text;
  }
}

interface Leaf {
  text: string[];
}

/** Walks a text's stored line strings forward from the line holding a position. */
export class StoredLines {
  lines: string[] = [];
  index = 0;
  /** Where `line` starts in the document. */
  start = 0;
  private stack: { node: Text; i: number }[] = [];

  constructor(doc: Text, pos: number) {
    let node = doc;
    let at = 0;
    for (let children = node.children; children; children = node.children) {
      let i = 0;
      for (; i < children.length - 1; i++) {
        const end = at + children[i].length;
        if (pos <= end) break;
        at = end + 1;
      }
      this.stack.push({ node, i });
      node = children[i];
    }
    this.take(node);
    let i = 0;
    for (; i < this.lines.length - 1; i++) {
      const end = at + this.lines[i].length;
      if (pos <= end) break;
      at = end + 1;
    }
    this.index = i;
    this.start = at;
  }

  private take(leaf: Text): void {
    const lines = (leaf as unknown as Leaf).text;
    if (!Array.isArray(lines)) throw new Error('the editor text no longer keeps its lines in its leaves');
    this.lines = lines;
  }

  get line(): string {
    return this.lines[this.index];
  }

  get end(): number {
    return this.start + this.lines[this.index].length;
  }

  /** The leaf's own array of lines: unchanged leaves keep it from one text to the next. */
  get leaf(): string[] {
    return this.lines;
  }

  /** Moves to the next line; false at the end of the document. */
  next(): boolean {
    const start = this.end + 1;
    if (this.index + 1 < this.lines.length) {
      this.index++;
      this.start = start;
      return true;
    }
    for (let depth = this.stack.length - 1; depth >= 0; depth--) {
      const frame = this.stack[depth];
      const children = frame.node.children!;
      if (frame.i + 1 >= children.length) continue;
      frame.i++;
      this.stack.length = depth + 1;
      let node = children[frame.i];
      for (let inner = node.children; inner; inner = node.children) {
        this.stack.push({ node, i: 0 });
        node = inner[0];
      }
      this.take(node);
      this.index = 0;
      this.start = start;
      return true;
    }
    return false;
  }

  /** The first character of the next line, or -1 at the end of the document. */
  nextLineFirst(doc: Text): number {
    if (this.index + 1 < this.lines.length) {
      const next = this.lines[this.index + 1];
      return next.length ? next.charCodeAt(0) : -1;
    }
    const start = this.end + 1;
    if (start > doc.length) return -1;
    const next = doc.lineAt(start);
    return next.length ? next.text.charCodeAt(0) : -1;
  }
}
