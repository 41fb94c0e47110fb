// Closing a tab, a window or every window, asking first about unsaved changes.
import { shell } from '../../bridge';
import { displayName, isDirty, type Doc } from '../../doc';
import type { WindowContext } from '../../window';
import type { Saver } from './save';

export class Closer {
  /** A window that destroys itself no longer asks; one Close window runs at a time. */
  closing = false;
  private running = false;

  constructor(private saver: Saver) {}

  async confirm(ctx: WindowContext, doc: Doc): Promise<boolean> {
    if (!isDirty(doc)) return true;
    ctx.activate(doc);
    const name = displayName(doc);
    const answer = await ctx.ask({
      title: 'Enregistrer les modifications ?',
      body:
        doc.missing && !doc.modified
          ? `« ${name} » a été supprimé ou déplacé sur le disque. L'enregistrer de nouveau avant de fermer ?`
          : `Enregistrer les modifications apportées à « ${name} » avant de fermer ? Sinon, elles seront perdues.`,
      buttons: [
        { label: 'Enregistrer', value: 'save', kind: 'primary' },
        { label: 'Ne pas enregistrer', value: 'discard', kind: 'danger' },
        { label: 'Annuler', value: 'cancel' },
      ],
    });
    if (answer === 'save') return this.saver.save(ctx, doc);
    if (answer !== 'discard') return false;
    ctx.discarded(doc);
    return true;
  }

  async closeTab(ctx: WindowContext, doc: Doc): Promise<void> {
    if (!(await this.confirm(ctx, doc))) return;
    ctx.removeDoc(doc);
  }

  async closeWindow(ctx: WindowContext): Promise<void> {
    if (this.running || this.closing) return;
    this.running = true;
    ctx.closing();
    try {
      for (const doc of [...ctx.docs]) if (ctx.docs.includes(doc) && !(await this.confirm(ctx, doc))) return;
      this.closing = true;
      await shell.destroy().catch(() => {});
    } finally {
      this.running = false;
    }
  }

  /** Every window, this one included, receives a close request and runs its own Close window. */
  async quit(ctx: WindowContext): Promise<void> {
    try {
      await shell.closeAll();
    } catch {
      await this.closeWindow(ctx);
    }
  }
}
