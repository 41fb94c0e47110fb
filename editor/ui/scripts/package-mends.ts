// Mends made at build time in the editor component's own files, where a document of a gibibyte or a
// line of a hundred million characters meets a limit the packages did not expect. Each site is named by
// its exact text and counted, so that a new release of a package that moves or drops one stops the
// build instead of leaving a site unmended.
//
// Positions: the component and its parsers write "past every position" as the literal 1e9 (and, in two
// places, 1e8). A document of a gibibyte holds more characters than that: a range set then takes a real
// position for its own end and goes round in circles, and a change past 1e9 is cut short. Those
// sentinels move far past any text a window can hold.
//
// Brackets: the match of a bracket the syntax tree does not know is looked for a line at a time, and
// the scan's limit is only checked between lines, so a caret beside a bracket of a minified file walked
// the whole line, a hundred million characters, at every move. The scan stops at its limit instead.
import type { Plugin } from 'vite';

/** Past any position a document can reach, and still an exact integer in a double. */
const FAR = '1e15';

interface Site {
  text: string;
  becomes: string;
  count: number;
}

const site = (text: string, count = 1, sentinel = /\b1e[89]\b|1000000000/): Site => ({
  text,
  becomes: text.replace(sentinel, FAR),
  count,
});

const SITES: Record<string, Site[]> = {
  '@codemirror/state': [
    // Every occurrence, positive and negative: the range sets' end marker, also used as the
    // outermost side, which stays beyond every decoration's side.
    { text: '1000000000 /* C.Far */', becomes: `${FAR} /* C.Far */`, count: 13 },
    site('function appendText(text, target, from = 0, to = 1e9)'),
    site('let next = i == ranges.length ? 1e9 : ranges[i++];'),
  ],
  '@codemirror/view': [
    site('let nextD = dI < diff.length ? diff[dI].fromB : 1e9;'),
    site('let nextR = rI < ranges.length ? ranges[rI] : 1e9;'),
    site('if (fromB == 1e9)'),
    site('let changeFrom = 1e9, changeTo = -1;'),
  ],
  '@codemirror/lint': [site('next && next.from > from ? next.from : 1e8);'), site('diagnostics.between(after, 1e9,')],
  '@codemirror/autocomplete': [site('b.hasResult() ? Math.min(a, b.from) : a, 1e8)')],
  '@lezer/common': [
    site('let nextPos = nextC ? nextC.fromA : 1e9;'),
    site('let iA = 0, iB = 0, inA = false, inB = false, pos = -1e9;'),
    site('let nextA = iA == a.length ? 1e9 : inA ? a[iA].to : a[iA].from;'),
    site('let nextB = iB == b.length ? 1e9 : inB ? b[iB].to : b[iB].from;'),
    site('if (pos == 1e9)'),
  ],
  '@lezer/lr': [site('this.nextStart = 1e9;')],
  '@codemirror/language': [
    {
      text: 'let iter = state.doc.iterRange(pos, dir > 0 ? state.doc.length : 0), depth = 0;',
      becomes:
        'let scanEnd = dir > 0 ? Math.min(state.doc.length, pos + maxScanDistance + 1) : Math.max(0, pos - maxScanDistance - 1);' +
        ' let iter = state.doc.iterRange(pos, scanEnd), depth = 0;',
      count: 1,
    },
    {
      // Unmatched only when the scan reached the document's end, not the end of its range.
      text: 'return iter.done ? { start: startToken, matched: false } : null;',
      becomes: 'return iter.done && scanEnd == (dir > 0 ? state.doc.length : 0) ? { start: startToken, matched: false } : null;',
      count: 1,
    },
  ],
};

const ENTRY = /[\\/]node_modules[\\/](@(?:codemirror|lezer)[\\/][\w-]+)[\\/]dist[\\/]index\.js$/;

/** The package's code with its sites mended; throws when a site is not found as counted. */
export function mendPackage(pkg: string, code: string): string {
  for (const { text, becomes, count } of SITES[pkg] ?? []) {
    const found = code.split(text).length - 1;
    if (found !== count) throw new Error(`${pkg}: expected ${count} × "${text}" to mend, found ${found}`);
    code = code.replaceAll(text, becomes);
  }
  return code;
}

export function packageMends(): Plugin {
  return {
    name: 'uvak-package-mends',
    enforce: 'pre',
    transform(code, id) {
      const pkg = ENTRY.exec(id)?.[1].replace('\\', '/');
      if (!pkg || !(pkg in SITES)) return null;
      return { code: mendPackage(pkg, code), map: null };
    },
  };
}

/** Packages whose code the tests must take through the plugin, with every package that imports them. */
export const MENDED_PACKAGES = [/@codemirror\//, /@lezer\//];
