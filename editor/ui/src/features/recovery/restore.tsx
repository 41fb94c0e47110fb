// The dialog that offers the entries left by an editor that no longer runs, and reopening them.
import { Text } from '@codemirror/state';
import { invoke } from '../../bridge';
import { directory, LineCollector, shownPath, type Doc, type Stat } from '../../doc';
import type { Eol } from '../../encoding';
import { isPristine, normalizeError, type WindowContext } from '../../window';
import { changed, compareStat, deleted, readFile } from '../../disk';
import { rebuild, type EntryMeta } from './journal';

export interface Listed {
  id: string;
  meta: Partial<EntryMeta> | null;
  time: number;
  size: number;
  damage: string;
}

interface Taken {
  meta: Partial<EntryMeta> | null;
  changes: unknown[];
  damage: string;
  continued: boolean;
  bytes: number;
  text: string;
}

export interface Restorer {
  newKey(): string;
  adopt(doc: Doc, key: string, continued: boolean, bytes: number): void;
}

const count = new Intl.NumberFormat('fr-CA');
const when = new Intl.DateTimeFormat('fr-CA', { dateStyle: 'medium', timeStyle: 'short' });

export const offerTitle = 'Récupérer les documents non enregistrés ?';

function entryRows(entries: Listed[]) {
  return (
    <div class="recovery">
      <p>UvakText s'est arrêté sans que ces documents soient enregistrés. Les récupérer ?</p>
      <table>
        <tbody>
          {entries.map((e) => {
            const path = typeof e.meta?.path === 'string' ? e.meta.path : null;
            return (
              <tr key={e.id}>
                <th>{e.meta?.title ?? 'Document sans nom'}</th>
                <td class="folder" title={path ? shownPath(directory(path)) : undefined}>
                  {path ? shownPath(directory(path)) : 'non enregistré'}
                </td>
                <td>{e.time ? when.format(new Date(e.time)) : ''}</td>
                <td>{count.format(e.size)} caractères</td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}

/** Offers entries that nobody alive holds (listed by `recovery_list`, at least one). */
export async function offer(ctx: WindowContext, entries: Listed[], restorer: Restorer): Promise<void> {
  const answer = await ctx.ask({
    title: offerTitle,
    body: entryRows(entries),
    wide: true,
    cancel: 'later',
    buttons: [
      { label: 'Récupérer', value: 'recover', kind: 'primary' },
      { label: 'Plus tard', value: 'later' },
      { label: 'Supprimer', value: 'delete', kind: 'danger' },
    ],
  });
  if (answer === 'delete') {
    const sure = await ctx.ask({
      title: 'Supprimer les copies de récupération ?',
      body: `${entries.length > 1 ? `Les ${entries.length} documents` : 'Le document'} non enregistré${entries.length > 1 ? 's' : ''} seront perdus définitivement.`,
      buttons: [
        { label: 'Supprimer', value: 'delete', kind: 'danger' },
        { label: 'Annuler', value: 'cancel' },
      ],
    });
    if (sure === 'delete') for (const e of entries) await invoke('recovery_discard', { id: e.id }).catch(() => {});
    return;
  }
  if (answer !== 'recover') return;
  // A new document nobody touched gives its place (and its number) to the documents given back.
  const active = ctx.active();
  let pristine = isPristine(active) ? active : null;
  const makeRoom = () => {
    if (pristine && ctx.docs.includes(pristine) && isPristine(pristine)) ctx.removeDoc(pristine, false);
    pristine = null;
  };
  const problems: string[] = [];
  let last: Doc | null = null;
  for (const entry of entries) {
    try {
      const { doc, problem } = await restore(ctx, entry, restorer, makeRoom);
      last = doc;
      if (problem) problems.push(problem);
    } catch (failure) {
      problems.push(`« ${entry.meta?.title ?? entry.id} » : ${normalizeError(failure).message}`);
    }
  }
  if (last) ctx.activate(last);
  else if (ctx.docs.length === 0) ctx.activate(ctx.createDoc(''));
  if (problems.length > 0) await ctx.inform('Documents récupérés', problems.join('\n'));
}

async function restore(
  ctx: WindowContext,
  entry: Listed,
  restorer: Restorer,
  makeRoom: () => void,
): Promise<{ doc: Doc; problem?: string }> {
  const key = restorer.newKey();
  const lines = new LineCollector();
  let sliced = false;
  const taken = await invoke<Taken>(
    'recovery_take',
    { id: entry.id, key },
    {
      onSlice: (slice) => {
        sliced = true;
        lines.add(slice);
      },
    },
  );
  const meta = taken.meta ?? {};
  const base = sliced ? lines.finish() : Text.of(taken.text.split('\n'));
  const rebuilt = rebuild(base, Array.isArray(taken.changes) ? taken.changes : []);
  const title = meta.title ?? 'Document';
  const path = typeof meta.path === 'string' ? meta.path : null;
  const encoding = typeof meta.encoding === 'string' ? meta.encoding : 'UTF-8';

  // The text on disk is what the document is modified against; nothing on disk is touched.
  let saved = Text.empty;
  let stat: Stat | null = (meta.stat as Stat | null) ?? null;
  let missing = false;
  let banner = null;
  if (path) {
    try {
      const read = await readFile(ctx, path, { encoding, force: true }, 'Lecture');
      saved = typeof read.text === 'string' ? Text.of(read.text.split('\n')) : read.text;
      if (stat && compareStat(stat, read.opened.stat) === 'changed') banner = changed(true);
      stat = read.opened.stat;
    } catch (failure) {
      if (normalizeError(failure).code !== 'notfound') throw failure;
      missing = true;
      banner = deleted;
      stat = { exists: false, mtime: 0, size: 0 };
    }
  }
  makeRoom();
  const doc = ctx.createDoc(rebuilt.text, {
    path,
    encoding,
    bom: !!meta.bom,
    eol: (['lf', 'crlf', 'cr'].includes(String(meta.eol)) ? meta.eol : 'lf') as Eol,
    stat,
    banner,
  });
  ctx.markSaved(doc, saved, 'reloaded');
  if (missing) ctx.update(doc, { missing: true });
  if (typeof meta.lang === 'string') ctx.setLanguage(doc, meta.lang, meta.langAuto !== false);
  restorer.adopt(doc, key, taken.continued, taken.bytes);
  const damaged = taken.damage !== 'none' || rebuilt.broken;
  return {
    doc,
    problem: damaged
      ? `« ${title} » : la copie de récupération était incomplète ; le texte est récupéré jusqu'à sa dernière modification entière.`
      : undefined,
  };
}
