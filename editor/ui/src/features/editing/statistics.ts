// Counting a document's words and characters, piece by piece so that a large text never blocks the
// window; and how the statistics show sizes.

const LETTER_OR_DIGIT = 1;
const MARK = 2;
const SPACE = 4;
const KNOWN = 8;

// Classes of the code points met so far, found once by the Unicode properties of the regular expressions.
const bmp = new Uint8Array(0x10000);
const astral = new Map<number, number>();

function classify(cp: number): number {
  const ch = String.fromCodePoint(cp);
  return KNOWN | (/[\p{L}\p{N}]/u.test(ch) ? LETTER_OR_DIGIT : 0) | (/\p{M}/u.test(ch) ? MARK : 0) | (/\s/u.test(ch) ? SPACE : 0);
}

function classOf(cp: number): number {
  if (cp < 0x10000) {
    let c = bmp[cp];
    if (c === 0) bmp[cp] = c = classify(cp);
    return c;
  }
  let c = astral.get(cp);
  if (c === undefined) astral.set(cp, (c = classify(cp)));
  return c;
}

/** Straight and typographic apostrophes, underscore, hyphen-minus, hyphen and non-breaking hyphen. */
const joiners = new Set([0x27, 0x2019, 0x5f, 0x2d, 0x2010, 0x2011]);

/**
 * A word starts with a letter or a digit of any script and goes on with letters, digits, apostrophes,
 * underscores and hyphens; combining marks go on with it too, so that a decomposed "é" stays one word.
 */
export class Tally {
  words = 0;
  codePoints = 0;
  nonBlank = 0;
  private inWord = false;

  /** Adds the next piece of the text; a piece never splits a surrogate pair. */
  add(text: string): void {
    const n = text.length;
    let { words, codePoints, nonBlank, inWord } = this;
    for (let i = 0; i < n; i++) {
      let cp = text.charCodeAt(i);
      if (cp >= 0xd800 && cp <= 0xdbff && i + 1 < n) {
        const low = text.charCodeAt(i + 1);
        if (low >= 0xdc00 && low <= 0xdfff) {
          cp = 0x10000 + ((cp - 0xd800) << 10) + (low - 0xdc00);
          i++;
        }
      }
      codePoints++;
      let c: number;
      if (cp < 0x80) {
        // The common case without a table look-up.
        const letter = (cp >= 0x61 && cp <= 0x7a) || (cp >= 0x41 && cp <= 0x5a) || (cp >= 0x30 && cp <= 0x39);
        c = letter ? LETTER_OR_DIGIT : cp === 0x20 || (cp >= 0x09 && cp <= 0x0d) ? SPACE : 0;
      } else c = classOf(cp);
      if (!(c & SPACE)) nonBlank++;
      if (c & LETTER_OR_DIGIT) {
        if (!inWord) {
          words++;
          inWord = true;
        }
      } else if (!(inWord && (c & MARK || joiners.has(cp)))) inWord = false;
    }
    Object.assign(this, { words, codePoints, nonBlank, inWord });
  }
}

/**
 * Counts a text given as pieces, yielding to the window between batches of about `batch` characters;
 * `counted` hears how many characters are done after each batch.
 */
export async function tallyPieces(pieces: Iterable<string>, batch = 1 << 20, counted?: (units: number) => void): Promise<Tally> {
  const tally = new Tally();
  let since = 0;
  let done = 0;
  for (const piece of pieces) {
    tally.add(piece);
    since += piece.length;
    if (since >= batch) {
      done += since;
      since = 0;
      counted?.(done);
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
  }
  return tally;
}

const sizeFormat = new Intl.NumberFormat('fr-CA', { maximumFractionDigits: 1 });
const units = ['Ko', 'Mo', 'Go'];

/** "512 octets", "1,5 Ko", "3 Mo": divided by 1024 at most three times. */
export function formatSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} octets`;
  let value = bytes;
  let unit = -1;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit++;
  }
  return `${sizeFormat.format(value)} ${units[unit]}`;
}
