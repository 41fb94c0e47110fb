// The editor component and its parsers write "past every position" as the literal 1e9 (and, in two
// places, 1e8). A document of a gibibyte holds more characters than that: a range set then takes a
// real position for its own end and goes round in circles, and a change past 1e9 is cut short. This
// plugin moves those sentinels far past any text a window can hold, at build time, in the packages'
// own files. Each site is named by its exact text and counted, so that a new release of a package
// that moves or drops one stops the build instead of leaving a site unmended.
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
};

const ENTRY = /[\\/]node_modules[\\/](@(?:codemirror|lezer)[\\/][\w-]+)[\\/]dist[\\/]index\.js$/;

/** The package's code with its position sentinels moved; throws when a site is not found as counted. */
export function widenPositions(pkg: string, code: string): string {
  for (const { text, becomes, count } of SITES[pkg] ?? []) {
    const found = code.split(text).length - 1;
    if (found !== count) throw new Error(`${pkg}: expected ${count} × "${text}" to move the position limit, found ${found}`);
    code = code.replaceAll(text, becomes);
  }
  return code;
}

export function positionLimit(): Plugin {
  return {
    name: 'uvak-position-limit',
    enforce: 'pre',
    transform(code, id) {
      const pkg = ENTRY.exec(id)?.[1].replace('\\', '/');
      if (!pkg || !(pkg in SITES)) return null;
      return { code: widenPositions(pkg, code), map: null };
    },
  };
}

/** Packages whose code the tests must take through the plugin, with every package that imports them. */
export const WIDENED_PACKAGES = [/@codemirror\//, /@lezer\//];
