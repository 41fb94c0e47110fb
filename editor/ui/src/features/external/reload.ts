// Reading an open document's file again, with its encoding detected anew, kept or chosen.
import type { Text } from '@codemirror/state';
import { cancelled } from '../../bridge';
import { displayName, sourceOf, type Doc } from '../../doc';
import { encodingLabel } from '../../encoding';
import { editingCore, normalizeError, type EditingCore, type WindowContext } from '../../window';
import { openedFields, readFile, type ReadFile } from '../../disk';

/** The whole text replaced in one undoable change, the cursor on the same line and column where they still exist. */
function replaceText(doc: Doc, text: string | Text, isolateHistory: EditingCore['isolateHistory']): void {
  const view = doc.view;
  const before = view.state;
  const head = before.selection.main.head;
  const line = before.doc.lineAt(head);
  const top = view.scrollDOM.scrollTop;
  const changes = { from: 0, to: before.doc.length, insert: text };
  const after = typeof text === 'string' ? before.update({ changes }).state.doc : text;
  const target = after.line(Math.min(line.number, after.lines));
  view.dispatch({
    changes,
    selection: { anchor: target.from + Math.min(head - line.from, target.length) },
    // One step of its own in the history, never merged with the typing before it.
    annotations: isolateHistory.of('full'),
  });
  view.scrollDOM.scrollTop = top;
  view.requestMeasure({ read: () => null, write: () => void (view.scrollDOM.scrollTop = top) });
}

/** Reloads a document; `encoding` is the caller's choice, `confirm` asks first when the document is modified. */
export async function reload(ctx: WindowContext, doc: Doc, encoding: string | null, confirm: boolean): Promise<void> {
  if (!doc.path) return;
  if (confirm && doc.modified) {
    const answer = await ctx.ask({
      title: 'Recharger',
      body: `Abandonner vos modifications de « ${displayName(doc)} » et relire le fichier sur le disque ?`,
      buttons: [
        { label: 'Recharger', value: 'reload', kind: 'danger' },
        { label: 'Annuler', value: 'cancel' },
      ],
    });
    if (answer !== 'reload') return;
  }
  const chosen = encoding ?? (doc.encodingForced ? doc.encoding : null);
  const path = doc.path;
  let read: ReadFile;
  try {
    read = await readFile(ctx, path, { encoding: chosen, force: true }, 'Relecture');
  } catch (failure) {
    const error = normalizeError(failure);
    if (error.code !== cancelled.code) await ctx.inform('Rechargement impossible', error.message);
    return;
  }
  const { opened } = read;
  const { isolateHistory } = editingCore.value ?? (await editingCore.load());
  // Closed or saved elsewhere meanwhile: the answer belongs to a document that no longer stands there.
  if (!ctx.docs.includes(doc) || doc.path !== path) return;
  replaceText(doc, read.text, isolateHistory);
  const text = doc.view.state.doc;
  ctx.update(doc, {
    ...openedFields(opened),
    encodingForced: chosen !== null,
    missing: false,
    source: sourceOf(path, opened.digest, text),
  });
  ctx.markSaved(doc, text, 'reloaded');
  ctx.showStatus(encoding !== null ? `Rouvert en ${encodingLabel(opened.encoding, opened.bom)}` : 'Fichier rechargé');
}
