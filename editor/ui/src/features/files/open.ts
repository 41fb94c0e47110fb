// Opening documents: by path (command line, drop, recent files, other instances) and through the dialog.
import { cancelled, shell, type TextError } from '../../bridge';
import { directory, shownPath, type Doc } from '../../doc';
import { fileName } from '../../lang';
import { openedFields, readFile, type ReadFile } from '../../disk';
import { isPristine, normalizeError, type WindowContext } from '../../window';
import type { Recent } from './recent';

const textFilters = [
  { name: 'Tous les fichiers', extensions: ['*'] },
  {
    name: 'Fichiers texte',
    extensions: [
      'txt',
      'md',
      'log',
      'json',
      'xml',
      'yaml',
      'yml',
      'ini',
      'conf',
      'cfg',
      'toml',
      'csv',
      'sh',
      'py',
      'js',
      'ts',
      'html',
      'css',
      'c',
      'h',
      'cpp',
      'rs',
    ],
  },
];

interface OpenOptions {
  force?: boolean;
  recent?: boolean;
}

export class Opener {
  constructor(private recent: Recent) {}

  /** Shows a freshly opened document, closing a pristine untitled document that was active. */
  private show(ctx: WindowContext, doc: Doc, previous: Doc | null): void {
    ctx.activate(doc);
    if (isPristine(previous) && previous !== doc) ctx.removeDoc(previous, false);
  }

  async openPath(ctx: WindowContext, path: string, o: OpenOptions = {}): Promise<void> {
    const open = ctx.docs.find((d) => d.path === path);
    if (open) {
      ctx.activate(open);
      return;
    }
    let read: ReadFile;
    try {
      read = await readFile(ctx, path, { encoding: null, force: !!o.force });
    } catch (failure) {
      return this.failed(ctx, path, normalizeError(failure), o);
    }
    // Opened meanwhile by another road (a second launch, a drop): one tab per file.
    const other = ctx.docs.find((d) => d.path === path);
    if (other) {
      ctx.activate(other);
      return;
    }
    const previous = ctx.active();
    const doc = ctx.createDoc(read.text, {
      wide: read.wide,
      path,
      digest: read.opened.digest,
      ...openedFields(read.opened),
    });
    this.show(ctx, doc, previous);
    await this.recent.add(ctx, path);
  }

  private async failed(ctx: WindowContext, path: string, error: TextError, o: OpenOptions): Promise<void> {
    if (error.code === cancelled.code) {
      ctx.showStatus(`Ouverture de « ${shownPath(fileName(path))} » annulée`);
      return;
    }
    if (error.code === 'large') {
      const answer = await ctx.ask({
        title: 'Fichier volumineux',
        body: `${error.message} Ouvrir quand même ?`,
        buttons: [
          { label: 'Ouvrir quand même', value: 'open', kind: 'primary' },
          { label: 'Annuler', value: 'cancel' },
        ],
      });
      if (answer === 'open') await this.openPath(ctx, path, { ...o, force: true });
      return;
    }
    if (error.code === 'notfound' && o.recent) {
      await this.recent.remove(ctx, path);
      await ctx.inform('Fichier introuvable', `« ${shownPath(path)} » n'existe plus : il est retiré des fichiers récents.`);
      return;
    }
    if (error.code === 'notfound') {
      const previous = ctx.active();
      const doc = ctx.createDoc('', {
        path,
        stat: { exists: false, mtime: 0, size: 0 },
        banner: { kind: 'info', text: "Nouveau fichier : il sera créé à l'enregistrement." },
      });
      this.show(ctx, doc, previous);
      return;
    }
    if (error.code === 'binary') {
      await ctx.inform(
        'Ouverture impossible',
        `« ${shownPath(fileName(path))} » n'est pas un fichier texte (fichier binaire) : UvakText ne peut pas l'ouvrir.`,
      );
      return;
    }
    await ctx.inform('Ouverture impossible', error.message);
  }

  /** Opens paths strictly one after the other, each with its dialogs; a window never stays empty. */
  async openPaths(ctx: WindowContext, paths: readonly string[]): Promise<void> {
    for (const path of paths) await this.openPath(ctx, path);
    if (ctx.docs.length === 0) ctx.activate(ctx.createDoc(''));
  }

  async openDialog(ctx: WindowContext): Promise<void> {
    const doc = ctx.active();
    const dir = doc?.path ? directory(doc.path) : await this.recent.startDirectory(ctx);
    let paths: string[];
    try {
      paths = await shell.openDialog({
        title: 'Ouvrir',
        ...(dir ? { directory: dir } : {}),
        multiple: true,
        filters: textFilters,
      });
    } catch {
      return;
    }
    if (Array.isArray(paths) && paths.length > 0) await this.openPaths(ctx, paths);
  }
}
