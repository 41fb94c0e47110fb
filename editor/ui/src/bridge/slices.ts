// Where a large text is cut into the slices that cross the bridge.
import type { TextSource } from './types';

// Above this many UTF-16 units a document's text travels in raw slices of this size, never in JSON (the
// shell slices what it sends at the same number of UTF-8 bytes).
export const SLICE_UNITS = 4 * 1024 * 1024;

/** Where the slices of a text of about `size` characters end, never splitting a surrogate pair. */
export function sliceEnds(text: string | TextSource, size: number): number[] {
  const piece = (from: number, to: number) => (typeof text === 'string' ? text.slice(from, to) : text.sliceString(from, to));
  const ends: number[] = [];
  let start = 0;
  while (start < text.length) {
    let end = Math.min(start + size, text.length);
    const last = piece(end - 1, end).charCodeAt(0);
    if (end < text.length && last >= 0xd800 && last <= 0xdbff) end += end - 1 > start ? -1 : 1;
    ends.push(end);
    start = end;
  }
  return ends;
}

/** Slices of a string of about `size` characters, never splitting a surrogate pair. */
export function slices(text: string, size = SLICE_UNITS): string[] {
  let start = 0;
  return sliceEnds(text, size).map((end) => text.slice(start, (start = end)));
}

const lone = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;
export const wellFormed = (text: string) => (text as string & { isWellFormed?(): boolean }).isWellFormed?.() ?? !lone.test(text);
