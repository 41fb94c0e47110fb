// The recent files of every window, kept by the backend; this window's copy and its menu.
import { invoke, shell } from '../../bridge';
import { directory } from '../../doc';
import type { WindowContext } from '../../window';

export class Recent {
  list: string[] = [];

  set(ctx: WindowContext, list: string[]): void {
    this.list = list;
    ctx.setRecentMenu(list);
  }

  private call(ctx: WindowContext, args: { add?: string; remove?: string; clear?: boolean }): Promise<void> {
    return invoke<string[]>('recent_files', { add: args.add ?? null, remove: args.remove ?? null, clear: args.clear ?? null })
      .then((list) => {
        if (Array.isArray(list)) this.set(ctx, list);
      })
      .catch(() => {});
  }

  load(ctx: WindowContext): Promise<void> {
    return this.call(ctx, {});
  }
  add(ctx: WindowContext, path: string): Promise<void> {
    return this.call(ctx, { add: path });
  }
  remove(ctx: WindowContext, path: string): Promise<void> {
    return this.call(ctx, { remove: path });
  }
  clear(ctx: WindowContext): Promise<void> {
    return this.call(ctx, { clear: true });
  }

  /**
   * Where open and save dialogs start: the last open file's folder, then the last recent file's, then
   * the user's documents folder or home.
   */
  async startDirectory(ctx: WindowContext): Promise<string> {
    for (let i = ctx.docs.length - 1; i >= 0; i--) {
      const path = ctx.docs[i].path;
      if (path) return directory(path);
    }
    if (this.list.length > 0) return directory(this.list[0]);
    const dirs = await shell.dirs().catch(() => null);
    return dirs?.documents || dirs?.home || '';
  }
}
