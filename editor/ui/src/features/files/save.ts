// Saving documents, asking for a path when needed, and the answers to a failed write.
import { invoke, shell } from '../../bridge';
import { directory, displayName, isDirty, joinPath, shownPath, sourceOf, type Doc, type Source, type Stat } from '../../doc';
import { defaultExtension, detectLanguage, fileName } from '../../lang';
import { normalizeError, type WindowContext } from '../../window';
import { isLeftoverBanner, showLeftover } from './leftover';
import type { Recent } from './recent';

/** A save's progress: bytes or characters done of the total. */
type Progress = (done: number, total: number) => void;

/**
 * Writes `text` to `path`: from the file it came from and the changes made since, when they were all
 * followed, else whole. Answers the new stat, and the source a later save may start from.
 */
async function send(
  doc: Doc,
  path: string,
  text: Doc['saved'],
  progress: Progress,
): Promise<{ stat: Stat; source: Source | null }> {
  const settings = { encoding: doc.encoding, bom: doc.bom, eol: doc.eol };
  const from = doc.source;
  const changes = from && doc.changes.since(from.text, text);
  if (from && changes) {
    try {
      const saved = await invoke<{ stat: Stat; digest: string | null }>(
        'write_changes',
        { path, base: from.path, digest: from.digest, changes: changes.toJSON(), ...settings },
        { progress },
      );
      return { stat: saved.stat, source: sourceOf(path, saved.digest, text) };
    } catch (failure) {
      // The file is no longer the one the changes were made to: the text goes whole instead.
      if (normalizeError(failure).code !== 'changed') throw failure;
    }
  }
  // The document's text goes as it is held, slice by slice: never joined into one string. The digest of
  // what it wrote lets the next save send only its changes.
  const { digest, ...stat } = await invoke<Stat & { digest: string | null }>(
    'write_text',
    { path, text, ...settings, digest: true },
    { progress },
  );
  return { stat, source: sourceOf(path, digest, text) };
}

export class Saver {
  constructor(private recent: Recent) {}

  /** Saves a document, asking for a path when it has none or when asked to; resolves whether it was saved. */
  async save(ctx: WindowContext, doc: Doc, as = false): Promise<boolean> {
    let path = doc.path;
    if (!path || as) {
      const proposed =
        doc.path ?? joinPath(await this.recent.startDirectory(ctx), `${displayName(doc)}.${defaultExtension(doc.lang)}`);
      let chosen: string | null;
      try {
        const dir = directory(proposed);
        chosen = await shell.saveDialog({
          title: as ? 'Enregistrer sous' : 'Enregistrer',
          ...(dir ? { directory: dir } : {}),
          name: fileName(proposed),
          filters: [],
        });
      } catch {
        return false;
      }
      if (!chosen) return false;
      path = chosen;
    }
    return this.write(ctx, doc, path);
  }

  async write(ctx: WindowContext, doc: Doc, path: string): Promise<boolean> {
    for (;;) {
      const text = doc.view.state.doc;
      // What is typed while the save runs is followed from the text it writes.
      ctx.followChanges(doc, text);
      let saved: { stat: Stat; source: Source | null };
      const name = shownPath(fileName(path));
      const work = ctx.beginWork();
      work.show(`Enregistrement de « ${name} »…`);
      try {
        saved = await send(doc, path, text, (done, total) =>
          work.show(
            done < total
              ? `Enregistrement de « ${name} » : ${Math.floor((done * 100) / total)} %`
              : `Enregistrement de « ${name} »…`,
          ),
        );
      } catch (failure) {
        work.end();
        const error = normalizeError(failure);
        if (error.code === 'unmappable') {
          const answer = await ctx.ask({
            title: 'Encodage',
            body: `${error.message} Enregistrer en UTF-8 (tous les caractères y existent) ?`,
            buttons: [
              { label: 'Enregistrer en UTF-8', value: 'utf8', kind: 'primary' },
              { label: 'Annuler', value: 'cancel' },
            ],
          });
          if (answer !== 'utf8') return false;
          ctx.update(doc, { encoding: 'UTF-8', bom: false });
          continue;
        }
        // Cut short after the file was touched: the banner offers the copy of the text.
        if (error.message.includes('.uvaktext-recovery')) await showLeftover(ctx, doc);
        const answer = await ctx.ask({
          title: 'Enregistrement impossible',
          body: error.message,
          buttons: [
            { label: 'Enregistrer sous…', value: 'as', kind: 'primary' },
            { label: 'Annuler', value: 'cancel' },
          ],
        });
        return answer === 'as' ? this.save(ctx, doc, true) : false;
      }
      work.end();
      if (!ctx.docs.includes(doc)) return true;
      const moved = path !== doc.path;
      ctx.update(doc, {
        path,
        untitled: 0,
        missing: false,
        stat: saved.stat,
        source: saved.source,
        readonly: false,
        // A save of the same file replaced the copy a save cut short left, then removed it.
        ...(doc.banner?.kind !== 'warn' || (!moved && isLeftoverBanner(doc)) ? { banner: null } : {}),
      });
      ctx.markSaved(doc, text, 'saved');
      if (moved && doc.langAuto) ctx.setLanguage(doc, detectLanguage(path, doc.view.state.doc.line(1).text), true);
      await this.recent.add(ctx, path);
      ctx.showStatus(`Enregistré : ${shownPath(path)}`);
      return true;
    }
  }

  async saveAll(ctx: WindowContext): Promise<void> {
    for (const doc of [...ctx.docs]) if (isDirty(doc) && !(await this.save(ctx, doc))) return;
  }
}
