// Recovery copies of unsaved documents: every change is sent to the document's journal in the backend
// within a second, and at once before a window closes; the entry goes when the document is saved, closed
// without saving or back to its saved text. At start-up the first window offers the entries that a
// process that no longer runs left behind.
import { EditorView } from '@codemirror/view';
import type { Text } from '@codemirror/state';
import { invoke, shell } from '../../bridge';
import type { Doc } from '../../doc';
import { later, normalizeError, type Feature, type WindowContext } from '../../window';
import { compactAt, entryMeta, jsonLengthAtLeast, LARGE_BATCH, metaKey, Pending } from './journal';
import type { Listed } from './restore';
import './recovery.css';

const restore = later(() => import('./restore'));

/** A send waits this long for a pause in typing, */
const PAUSE_MS = 300;
/** but never longer than this after the first change it carries. */
const LATEST_MS = 1000;
/** Above this length a file's journal starts from the file as it was opened rather than from its text. */
const FILE_BASE = 1024 * 1024;

export interface Track {
  key: string;
  /** The backend holds an entry for the document. */
  started: boolean;
  /** The saved text the pending changes start from, when they hold every change since it. */
  savedBase: Text | null;
  pending: Pending;
  meta: string;
  /** The journal's size, and its size when its base was written. */
  bytes: number;
  base: number;
  timer: ReturnType<typeof setTimeout> | null;
  chain: Promise<void>;
  /** Sends queued on the chain and not finished yet. */
  sending: number;
  /** Recording stopped for this document (the disk is full, or it is being closed). */
  stopped: boolean;
  /** Sends that failed in a row. */
  failures: number;
}

export const fullDisk = 'Le disque est plein : la copie de récupération de ce document n’est plus tenue à jour.';

/** After this many failed sends in a row a document is no longer recorded: each retry writes its whole text. */
const GIVE_UP_AFTER = 3;

export function recovery(): Feature & { recording: { on: boolean } } {
  const tracks = new WeakMap<Doc, Track>();
  // Off only for the benchmark that measures typing without the recording: what is typed meanwhile is
  // not followed, so a document changed while it is off is no longer given back whole.
  const recording = { on: true };
  let label = 'main';
  let serial = 0;
  const newKey = () => `${label}-${++serial}`;

  const track = (doc: Doc): Track => {
    let t = tracks.get(doc);
    if (!t) {
      t = {
        key: newKey(),
        started: false,
        savedBase: doc.saved,
        pending: new Pending(),
        meta: '',
        bytes: 0,
        base: 0,
        timer: null,
        chain: Promise.resolve(),
        sending: 0,
        stopped: false,
        failures: 0,
      };
      tracks.set(doc, t);
    }
    return t;
  };

  function schedule(ctx: WindowContext, doc: Doc, t: Track): void {
    const now = Date.now();
    const delay = Math.max(0, Math.min(PAUSE_MS, t.pending.since + LATEST_MS - now));
    if (t.timer) clearTimeout(t.timer);
    t.timer = setTimeout(() => void flush(ctx, doc), delay);
  }

  function flush(ctx: WindowContext, doc: Doc): Promise<void> {
    const t = track(doc);
    if (t.timer) clearTimeout(t.timer);
    t.timer = null;
    t.sending++;
    t.chain = t.chain
      .then(() => send(ctx, doc, t))
      .catch((error) => console.error('récupération', error))
      .finally(() => t.sending--);
    return t.chain;
  }

  async function remove(t: Track): Promise<void> {
    if (!t.started) return;
    t.started = false;
    await invoke('recovery_remove', { key: t.key }).catch(() => {});
  }

  async function send(ctx: WindowContext, doc: Doc, t: Track): Promise<void> {
    if (t.stopped || !ctx.docs.includes(doc)) return;
    if (!doc.modified) {
      t.pending.clear();
      t.savedBase = doc.saved;
      return remove(t);
    }
    if (t.savedBase !== doc.saved) t.savedBase = null;
    const meta = entryMeta(doc);
    const key = metaKey(meta);
    const text = doc.view.state.doc;
    const changes = t.pending.take();
    const json = changes && jsonLengthAtLeast(changes) <= LARGE_BATCH ? JSON.stringify(changes.toJSON()) : null;
    const small = !changes || (json !== null && json.length <= LARGE_BATCH);
    try {
      let reply: { bytes: number };
      if (t.started && small && t.bytes - t.base <= compactAt(text.length)) {
        reply = await invoke('recovery_append', {
          key: t.key,
          meta: key !== t.meta ? meta : null,
          changes: json ? [JSON.parse(json)] : null,
          length: text.length,
        });
      } else if (!t.started && small && t.savedBase && doc.path && doc.stat?.exists && doc.saved.length > FILE_BASE) {
        // The file as it was opened is the base: the text is never written out while the file stays as it was.
        const file = { path: doc.path, encoding: doc.savedMeta.split('\u0000')[0], stat: doc.stat };
        reply = await invoke('recovery_start', { key: t.key, meta, text: null, file });
        t.base = reply.bytes;
        t.started = true;
        if (json)
          reply = await invoke('recovery_append', { key: t.key, meta: null, changes: [JSON.parse(json)], length: text.length });
      } else {
        reply = await invoke('recovery_start', { key: t.key, meta, text, file: null });
        t.base = reply.bytes;
        t.started = true;
      }
      t.bytes = reply.bytes;
      t.meta = key;
      t.failures = 0;
    } catch (failure) {
      const error = normalizeError(failure);
      // What was taken is not in the journal: the next send writes the whole text again.
      t.started = false;
      t.savedBase = null;
      t.failures++;
      if (error.code === 'full' || t.failures >= GIVE_UP_AFTER) {
        t.stopped = true;
        const text =
          error.code === 'full' ? fullDisk : `La copie de récupération de ce document ne peut pas être écrite : ${error.message}`;
        if (ctx.docs.includes(doc)) ctx.update(doc, { banner: { kind: 'warn', text } });
        return;
      }
      console.error('récupération', error.message);
      if (!t.timer) t.timer = setTimeout(() => void flush(ctx, doc), LATEST_MS * t.failures);
    }
  }

  const flushAll = (ctx: WindowContext) =>
    Promise.all(
      ctx.docs.filter((d) => tracks.has(d) && (!tracks.get(d)!.pending.empty || tracks.get(d)!.timer)).map((d) => flush(ctx, d)),
    );

  return {
    name: 'recovery',
    recording,
    // For the tests: whether changes typed into the document are still on their way to its journal.
    snapshot: (doc) => {
      const t = tracks.get(doc);
      return { recoveryUnsent: !!t && (!t.pending.empty || !!t.timer || t.sending > 0) };
    },
    commands: [{ id: 'recovery.open', run: (ctx) => offer(ctx, true) }],
    editorExtension: (ctx, doc) =>
      EditorView.updateListener.of((u) => {
        if (!u.docChanged || !recording.on) return;
        const t = track(doc);
        if (t.stopped) return;
        t.pending.add(u.changes, Date.now());
        schedule(ctx, doc, t);
      }),
    // Before a window closes or the editor quits: what is pending goes now.
    onClosing: (ctx) => void flushAll(ctx),
    onDiscarded(_ctx, doc) {
      const t = tracks.get(doc);
      if (!t) return;
      t.stopped = true;
      t.pending.clear();
      if (t.timer) clearTimeout(t.timer);
      t.chain = t.chain.then(() => remove(t));
    },
    onSaved(ctx, doc) {
      const t = track(doc);
      t.pending.clear();
      t.savedBase = doc.saved;
      t.chain = t.chain.then(() => remove(t));
      // Changes typed while the save ran are not in the saved text.
      if (doc.modified) {
        t.savedBase = null;
        void flush(ctx, doc);
      }
    },
    async onStart() {
      label = await shell.label().catch(() => 'main');
      if (typeof label !== 'string' || !/^[A-Za-z0-9_-]{1,40}$/.test(label)) label = 'main';
    },
    onReady(ctx) {
      ctx.every(LATEST_MS, () => {
        // Changes of the record alone (encoding, line endings, language) have no change set to follow.
        for (const doc of ctx.docs) {
          const t = tracks.get(doc);
          if (recording.on && doc.modified && !t?.timer && (!t || metaKey(entryMeta(doc)) !== t.meta)) void flush(ctx, doc);
        }
      });
      ctx.listen('shell.close_requested', () => void flushAll(ctx));
      // Not awaited: the window finishes starting (its first document included) under the dialog.
      if (label === 'main') void offer(ctx, false);
    },
  };

  /**
   * Offers the entries nobody alive holds; `asked` when the user chose the menu item. The dialog and the
   * reopening are fetched only when there is something to offer.
   */
  async function offer(ctx: WindowContext, asked: boolean): Promise<void> {
    let entries: Listed[];
    try {
      entries = await invoke<Listed[]>('recovery_list');
    } catch (failure) {
      if (asked) await ctx.inform('Documents récupérés', normalizeError(failure).message);
      return;
    }
    if (!Array.isArray(entries) || entries.length === 0) {
      if (asked) await ctx.inform('Documents récupérés', 'Aucun document à récupérer.');
      return;
    }
    await (restore.value ?? (await restore.load())).offer(ctx, entries, { newKey, adopt });
  }

  /** A restored document continues the journal it came from. */
  function adopt(doc: Doc, key: string, continued: boolean, bytes: number): void {
    tracks.set(doc, {
      key,
      started: continued,
      savedBase: null,
      pending: new Pending(),
      meta: '',
      bytes,
      base: 0,
      timer: null,
      chain: Promise.resolve(),
      sending: 0,
      stopped: false,
      failures: 0,
    });
  }
}
