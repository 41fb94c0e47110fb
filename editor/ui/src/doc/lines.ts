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
