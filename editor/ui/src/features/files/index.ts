// Documents in and out of the window: new, open, recent files, save, close, quit, the word processor.
import { invoke } from '../../bridge';
import { isDirty, type Doc } from '../../doc';
import { normalizeError, onActiveDoc, type Feature, type WindowContext } from '../../window';
import { Closer } from './close';
import { openLeftover, removeLeftover } from './leftover';
import { Opener } from './open';
import { Recent } from './recent';
import { Saver } from './save';

async function openInWriter(ctx: WindowContext, saver: Saver, doc: Doc): Promise<void> {
  if (!doc.path || isDirty(doc)) {
    const answer = await ctx.ask({
      title: 'Ouvrir dans UvakWriter',
      body: "Le document doit d'abord être enregistré. L'enregistrer maintenant ?",
      buttons: [
        { label: 'Enregistrer', value: 'save', kind: 'primary' },
        { label: 'Annuler', value: 'cancel' },
      ],
    });
    if (answer !== 'save' || !(await saver.save(ctx, doc))) return;
  }
  try {
    await invoke('open_in_writer', { path: doc.path });
  } catch (failure) {
    await ctx.inform('Ouvrir dans UvakWriter', normalizeError(failure).message);
  }
}

async function newWindow(ctx: WindowContext): Promise<void> {
  try {
    await invoke('new_window', { files: [] });
  } catch (failure) {
    await ctx.inform('Nouvelle fenêtre', normalizeError(failure).message);
  }
}

export function files(): Feature {
  const recent = new Recent();
  const opener = new Opener(recent);
  const saver = new Saver(recent);
  const closer = new Closer(saver);
  const openLaunches = (ctx: WindowContext) =>
    invoke<string[]>('take_launches')
      .catch(() => [])
      .then((paths) => (Array.isArray(paths) && paths.length > 0 ? opener.openPaths(ctx, paths) : undefined));

  return {
    name: 'files',
    commands: [
      { id: 'new', run: (ctx) => ctx.activate(ctx.createDoc('')) },
      { id: 'newWindow', run: newWindow },
      { id: 'open', run: (ctx) => opener.openDialog(ctx) },
      { prefix: 'recent:', run: (ctx, path) => opener.openPath(ctx, path, { recent: true }) },
      { id: 'clearRecent', run: (ctx) => recent.clear(ctx) },
      { id: 'save', run: onActiveDoc((ctx, doc) => saver.save(ctx, doc)) },
      { id: 'saveAs', run: onActiveDoc((ctx, doc) => saver.save(ctx, doc, true)) },
      { id: 'saveAll', run: (ctx) => saver.saveAll(ctx) },
      { id: 'openInWriter', run: onActiveDoc((ctx, doc) => openInWriter(ctx, saver, doc)) },
      { id: 'closeTab', run: onActiveDoc((ctx, doc) => closer.closeTab(ctx, doc)) },
      // The close button of a tab that may not be the active one.
      {
        prefix: 'close.',
        run: (ctx, id) => {
          const doc = ctx.docs.find((d) => String(d.id) === id);
          if (doc) return closer.closeTab(ctx, doc);
        },
      },
      { id: 'closeWindow', run: (ctx) => closer.closeWindow(ctx) },
      { id: 'leftover.open', run: onActiveDoc(openLeftover) },
      { id: 'leftover.remove', run: onActiveDoc(removeLeftover) },
      { id: 'quit', run: (ctx) => closer.quit(ctx) },
    ],
    onStart: (ctx) => recent.load(ctx),
    async onReady(ctx) {
      await openLaunches(ctx);
      ctx.listen('launch', () => void openLaunches(ctx));
      ctx.listen('recent', (payload) => Array.isArray(payload) && recent.set(ctx, payload));
      ctx.listen('shell.drop', (paths) => Array.isArray(paths) && paths.length > 0 && opener.openPaths(ctx, paths));
      ctx.listen('shell.close_requested', () => {
        if (!closer.closing) closer.closeWindow(ctx);
      });
    },
  };
}
