// The user's preferences record, shared by all windows through the backend.

export type Theme = 'system' | 'light' | 'dark';

export interface Prefs {
  theme: Theme;
  fontFamily: string;
  fontSize: number;
  zoom: number;
  wrap: boolean;
  lineNumbers: boolean;
  highlightLine: boolean;
  showWhitespace: boolean;
  indentWithTabs: boolean;
  indentWidth: number;
  detectIndent: boolean;
  spelling: boolean;
  spellInternational: boolean;
}

export const defaultPrefs: Readonly<Prefs> = Object.freeze({
  theme: 'system',
  fontFamily: '',
  fontSize: 14,
  zoom: 1,
  wrap: true,
  lineNumbers: true,
  highlightLine: true,
  showWhitespace: false,
  indentWithTabs: false,
  indentWidth: 4,
  detectIndent: true,
  spelling: true,
  spellInternational: false,
});

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
const oneDecimal = (v: number) => Math.round(v * 10) / 10;
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);

/** Any stored or received value made into a valid record; what is missing or wrong takes the default. */
export function normalizePrefs(input: unknown): Prefs {
  const out: Prefs = { ...defaultPrefs };
  if (typeof input !== 'object' || input === null || Array.isArray(input)) return out;
  const v = input as Record<string, unknown>;
  if (v.theme === 'system' || v.theme === 'light' || v.theme === 'dark') out.theme = v.theme;
  if (typeof v.fontFamily === 'string')
    out.fontFamily = v.fontFamily
      .replace(/[;{}<>]/g, '')
      .trim()
      .slice(0, 200);
  if (finite(v.fontSize)) out.fontSize = clamp(Math.round(v.fontSize), 6, 72);
  if (finite(v.zoom)) out.zoom = oneDecimal(clamp(v.zoom, 0.5, 4));
  if (Number.isInteger(v.indentWidth)) out.indentWidth = clamp(v.indentWidth as number, 1, 16);
  for (const key of [
    'wrap',
    'lineNumbers',
    'highlightLine',
    'showWhitespace',
    'indentWithTabs',
    'detectIndent',
    'spelling',
    'spellInternational',
  ] as const) {
    if (typeof v[key] === 'boolean') out[key] = v[key] as boolean;
  }
  return out;
}

const monospaceStack =
  'ui-monospace, "Hack", "Noto Sans Mono", "DejaVu Sans Mono", "Liberation Mono", "Cascadia Mono", Menlo, Consolas, monospace';

export function editorFontFamily(family: string): string {
  if (!family) return monospaceStack;
  if (/[\s"']/.test(family) && !family.includes(',')) return `"${family.replace(/"/g, '')}", ${monospaceStack}`;
  return `${family}, ${monospaceStack}`;
}

/** The zoom after a number of 0.1 steps; zero steps is the reset to 1. Each result is rounded, so steps never drift. */
export function zoomBy(zoom: number, steps: number): number {
  if (steps === 0) return 1;
  return oneDecimal(clamp(zoom + steps * 0.1, 0.5, 4));
}

export function editorFontSize(p: Prefs): number {
  return oneDecimal(p.fontSize * p.zoom);
}

export function isDark(p: Prefs, systemDark: boolean): boolean {
  return p.theme === 'dark' || (p.theme === 'system' && systemDark);
}
