// The print area filled with a plain listing of a document's text, then the shell's print.
import { invoke } from '../../bridge';
import { displayName, shownPath, type Doc } from '../../doc';
import { normalizeError, type WindowContext } from '../../window';

/** Fills the print area with the header and the whole text; false when the page has no print area. */
export function fillPrintArea(doc: Doc): boolean {
  const area = document.getElementById('print-area');
  if (!area) return false;
  const title = document.createElement('div');
  title.className = 'print-title';
  title.textContent = doc.path ? shownPath(doc.path) : displayName(doc);
  const text = document.createElement('pre');
  text.textContent = doc.view.state.doc.toString();
  text.style.tabSize = String(doc.indent.width || 4);
  area.replaceChildren(title, text);
  return true;
}

export async function print(ctx: WindowContext, doc: Doc): Promise<void> {
  if (!fillPrintArea(doc)) return;
  try {
    await invoke('print_page');
  } catch (failure) {
    await ctx.inform('Impression impossible', normalizeError(failure).message);
  }
}
