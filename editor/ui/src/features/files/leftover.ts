// The copy of its text a save cut short left beside a file: opened as a new document or removed; the
// next save of the file replaces it.
import { Text } from '@codemirror/state';
import { invoke } from '../../bridge';
import { displayName, shownPath, type Doc } from '../../doc';
import { normalizeError, type WindowContext } from '../../window';
import { leftoverBanner, readFile } from '../../disk';

export const isLeftoverBanner = (doc: Doc) => doc.banner?.buttons?.some((b) => b.command === 'leftover.open') ?? false;

async function copyOf(doc: Doc, remove: boolean): Promise<string | null> {
  if (!doc.path) return null;
  return invoke<string | null>('leftover_copy', { path: doc.path, remove });
}

/** After a save cut short once the file was touched: the document's banner offers the copy. */
export async function showLeftover(ctx: WindowContext, doc: Doc): Promise<void> {
  const copy = await copyOf(doc, false).catch(() => null);
  if (copy && ctx.docs.includes(doc)) ctx.update(doc, { banner: leftoverBanner(copy) });
}

/** "Ouvrir la copie": its text becomes a new unsaved document, and the copy goes. */
export async function openLeftover(ctx: WindowContext, doc: Doc): Promise<void> {
  try {
    const copy = await copyOf(doc, false);
    if (copy) {
      const read = await readFile(ctx, copy, { encoding: doc.encoding, force: true });
      const opened = ctx.createDoc(read.text, {
        wide: read.wide,
        encoding: read.opened.encoding,
        bom: read.opened.bom,
        eol: read.opened.eol,
      });
      // Unsaved: its only other copy is about to go.
      ctx.markSaved(opened, Text.empty, 'reloaded');
      ctx.activate(opened);
      await copyOf(doc, true);
    }
    if (ctx.docs.includes(doc) && isLeftoverBanner(doc)) ctx.update(doc, { banner: null });
  } catch (failure) {
    await ctx.inform('Copie de secours', normalizeError(failure).message);
  }
}

/** "Supprimer la copie", after asking. */
export async function removeLeftover(ctx: WindowContext, doc: Doc): Promise<void> {
  const answer = await ctx.ask({
    title: 'Supprimer la copie de secours ?',
    body: `La copie du texte de « ${shownPath(displayName(doc))} » laissée par un enregistrement interrompu sera supprimée définitivement.`,
    buttons: [
      { label: 'Supprimer la copie', value: 'remove', kind: 'danger' },
      { label: 'Annuler', value: 'cancel' },
    ],
  });
  if (answer !== 'remove') return;
  try {
    await copyOf(doc, true);
    if (ctx.docs.includes(doc) && isLeftoverBanner(doc)) ctx.update(doc, { banner: null });
  } catch (failure) {
    await ctx.inform('Copie de secours', normalizeError(failure).message);
  }
}
