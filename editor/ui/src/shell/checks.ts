// The check marks the native menus should show for the page's current state.
import { encodings, eols, sameEncoding } from '../encoding';
import { languages } from '../lang';
import type { Win } from './window';

export function checkStates(win: Win): Map<string, boolean> {
  const p = win.prefs;
  const doc = win.active();
  const out = new Map<string, boolean>();
  for (const key of ['wrap', 'lineNumbers', 'highlightLine', 'showWhitespace', 'spellInternational'] as const) out.set(key, p[key]);
  for (const theme of ['system', 'light', 'dark']) out.set(`theme.${theme}`, p.theme === theme);
  out.set('spelling', p.spelling && !!win.checker?.enabled);
  for (const l of languages) out.set(`lang.${l.id}`, doc?.lang === l.id);
  encodings.forEach((e, n) => out.set(`enc.${n}`, !!doc && sameEncoding(doc.encoding, doc.bom, e.encoding, e.bom)));
  for (const e of eols) out.set(`eol.${e.id}`, doc?.eol === e.id);
  out.set('indent.tabs', !!doc?.indent.tabs);
  out.set('indent.spaces', !!doc && !doc.indent.tabs);
  for (const n of [2, 3, 4, 8]) out.set(`indent.w.${n}`, doc?.indent.width === n);
  return out;
}
