// What a document is saved with and indented by: the commands of the Tools menu and of the choosers.
import type { Doc } from '../../doc';
import { encodings, eols } from '../../encoding';
import { detectIndent } from '../../indent';
import type { Prefs } from '../../prefs';
import type { WindowContext } from '../../window';

/** "enc.{n}": the save encoding of row n; the text is not decoded again, a later reload decodes with it. */
export function chooseEncoding(ctx: WindowContext, doc: Doc, n: string): void {
  const row = /^\d+$/.test(n) ? encodings[Number(n)] : undefined;
  if (row) ctx.update(doc, { encoding: row.encoding, bom: row.bom, encodingForced: true });
}

/** "eol.{id}": the line endings of the next save; the text is not changed. */
export function chooseEol(ctx: WindowContext, doc: Doc, id: string): void {
  const row = eols.find((e) => e.id === id);
  if (row) ctx.update(doc, { eol: row.id });
}

/** "indent.tabs", "indent.spaces", "indent.w.{n}": neither the text nor the modified state change. */
export function chooseIndent(ctx: WindowContext, doc: Doc, what: string): void {
  const width = doc.indent.width || ctx.prefs.indentWidth;
  if (what === 'tabs' || what === 'spaces') ctx.setIndent(doc, { tabs: what === 'tabs', width });
  else if (/^w\.\d{1,2}$/.test(what) && Number(what.slice(2)) > 0)
    ctx.setIndent(doc, { tabs: doc.indent.tabs, width: Number(what.slice(2)) });
}

// Detection on a preferences change reads this much of each document.
const REDETECT_CHARS = 200_000;

/**
 * After the preferred indentation changed, every document takes it, except those whose own text
 * tells their indentation while detection is on.
 */
export function preferredIndentChanged(ctx: WindowContext, previous: Prefs): void {
  const p = ctx.prefs;
  if (p.indentWithTabs === previous.indentWithTabs && p.indentWidth === previous.indentWidth) return;
  for (const doc of ctx.docs) {
    if (p.detectIndent && detectIndent(doc.view.state.doc.sliceString(0, REDETECT_CHARS))) continue;
    ctx.setIndent(doc, { tabs: p.indentWithTabs, width: p.indentWidth });
  }
}
