// Changes made to open files by other programs: the poll, the banners, reloading and reopening.
import { invoke } from '../../bridge';
import type { Banner, Stat } from '../../doc';
import { encodings } from '../../encoding';
import { onActiveDoc, type Feature, type WindowContext } from '../../window';
import { changed, compareStat, deleted } from '../../disk';
import { reload } from './reload';

const POLL_MS = 2000;

export function external(): Feature {
  // One poll at a time: a slow backend never piles requests up.
  let polling = false;

  async function poll(ctx: WindowContext): Promise<void> {
    if (polling) return;
    const watched = ctx.docs.filter((d) => d.path && d.stat);
    if (watched.length === 0) return;
    const paths = watched.map((d) => d.path!);
    polling = true;
    let stats: Stat[];
    try {
      stats = await invoke<Stat[]>('stat_files', { paths });
    } catch {
      return;
    } finally {
      polling = false;
    }
    if (!Array.isArray(stats) || stats.length !== watched.length) return;
    watched.forEach((doc, i) => {
      // The answer is compared with what the document knows now: its own saves and reloads stored theirs.
      if (!ctx.docs.includes(doc) || doc.path !== paths[i] || !doc.stat) return;
      const now = stats[i];
      const change = compareStat(doc.stat, now);
      if (change === 'deleted') ctx.update(doc, { missing: true, stat: now, banner: deleted });
      else if (change === 'changed') ctx.update(doc, { missing: false, stat: now, banner: changed(doc.modified) });
    });
  }

  return {
    name: 'external',
    commands: [
      { id: 'reload', run: onActiveDoc((ctx, doc) => reload(ctx, doc, null, true)) },
      // One poll now, awaited: what the timer and the focus run, for measuring it.
      { id: 'external.poll', run: poll },
      // The "Recharger" of a "changed" banner: the banner was the question.
      { id: 'banner.reload', run: onActiveDoc((ctx, doc) => reload(ctx, doc, null, false)) },
      {
        prefix: 'reopen.',
        run: onActiveDoc((ctx, doc, n) => {
          const row = /^\d+$/.test(n) ? encodings[Number(n)] : undefined;
          if (!row) return;
          if (!doc.path) {
            ctx.showStatus("Le document n'est pas encore enregistré : choisissez l'encodage d'enregistrement.");
            return;
          }
          return reload(ctx, doc, row.encoding, true);
        }),
      },
    ],
    onReady: (ctx) => ctx.every(POLL_MS, () => void poll(ctx)),
    onFocus: (ctx) => void poll(ctx),
  };
}
