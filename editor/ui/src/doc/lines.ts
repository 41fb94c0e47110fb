// A document's text built from the slices it arrives in, line by line: a large file never exists as one
// string in the page, and each slice is split as soon as it comes.
import { Text } from '@codemirror/state';

export class LineCollector {
  private readonly lines: string[] = [];
  private carry = '';
  /** The length of the longest line seen so far, the line still open included. */
  longest = 0;

  /** Takes the next slice of the text; its line feeds end lines (the backend gives LF only). */
  add(slice: string): void {
    let start = 0;
    for (let end = slice.indexOf('\n'); end >= 0; end = slice.indexOf('\n', start)) {
      const line = start === 0 ? this.carry + slice.slice(0, end) : slice.slice(start, end);
      if (start === 0) this.carry = '';
      if (line.length > this.longest) this.longest = line.length;
      this.lines.push(line);
      start = end + 1;
    }
    this.carry = start === 0 ? this.carry + slice : slice.slice(start);
    if (this.carry.length > this.longest) this.longest = this.carry.length;
  }

  /** The whole text; the collector is spent. */
  finish(): Text {
    this.lines.push(this.carry);
    this.carry = '';
    return Text.of(this.lines);
  }
}
