// The command dispatch: every command identifier reaches the one feature row that serves it.
import type { Doc } from '../doc';
import { RepeatFilter } from '../menu';
import type { CommandRow, CommandRun, Feature, WindowContext } from './feature';

export type Outcome = 'ran' | 'repeated' | 'modal' | 'unknown';

export class CommandTable {
  private exact = new Map<string, CommandRow & { id: string }>();
  private prefixes: (CommandRow & { prefix: string })[] = [];
  private repeat = new RepeatFilter();

  constructor(
    rows: Iterable<CommandRow>,
    private clock: () => number = () => (typeof performance !== 'undefined' ? performance.now() : Date.now()),
  ) {
    for (const row of rows) {
      if ('id' in row) {
        if (this.exact.has(row.id)) throw new Error(`command ${row.id} served twice`);
        this.exact.set(row.id, row);
      } else this.prefixes.push(row);
    }
    // "indent.w." before "indent.": the longest prefix that matches wins.
    this.prefixes.sort((a, b) => b.prefix.length - a.prefix.length);
  }

  /** The row serving an identifier and the argument it receives, or null when no feature serves it. */
  find(id: string): { row: CommandRow; arg: string } | null {
    const row = this.exact.get(id);
    if (row) return { row, arg: '' };
    const p = this.prefixes.find((r) => id.startsWith(r.prefix));
    return p ? { row: p, arg: id.slice(p.prefix.length) } : null;
  }

  /**
   * Runs a command unless it repeats the last one within the repeat window or a dialog is shown;
   * `running` receives the promise of a command that goes on after it returns. A press on the page's
   * own buttons (`pressed`) never arrives twice: only keys and menus go through the repeat filter.
   */
  dispatch(ctx: WindowContext, id: string, running?: (p: Promise<unknown>) => void, pressed = false): Outcome {
    if (!pressed && !this.repeat.admit(id, this.clock())) return 'repeated';
    const found = this.find(id);
    if (ctx.modal() && !found?.row.inDialog) return 'modal';
    if (!found) {
      console.error('commande inconnue', id);
      return 'unknown';
    }
    try {
      const result = found.row.run(ctx, found.arg);
      if (result) {
        const guarded = result.catch((error) => console.error('commande', id, error));
        running?.(guarded);
      }
    } catch (error) {
      console.error('commande', id, error);
    }
    return 'ran';
  }
}

/** A command on the active document; without one it does nothing. */
export const onActiveDoc =
  (fn: (ctx: WindowContext, doc: Doc, arg: string) => void | Promise<unknown>): CommandRun =>
  (ctx, arg) => {
    const doc = ctx.active();
    if (doc) return fn(ctx, doc, arg);
  };

/** The window's own commands: moving between tabs, hiding a banner, stopping long work. */
const ownRows: CommandRow[] = [
  { id: 'work.cancel', run: (ctx) => void ctx.cancelWork() },
  { id: 'nextTab', run: (ctx) => cycle(ctx, 1) },
  { id: 'prevTab', run: (ctx) => cycle(ctx, -1) },
  {
    prefix: 'tab.',
    run: (ctx, id) => {
      const doc = ctx.docs.find((d) => String(d.id) === id);
      if (doc) ctx.activate(doc);
    },
  },
  {
    id: 'banner.hide',
    run: (ctx) => {
      const doc = ctx.active();
      if (doc) ctx.update(doc, { banner: null });
    },
  },
];

/** Activates the next (1) or previous (-1) document, wrapping around. */
function cycle(ctx: WindowContext, step: number): void {
  const docs = ctx.docs;
  if (docs.length < 2) return;
  const index = docs.findIndex((d) => d === ctx.active());
  ctx.activate(docs[(index + step + docs.length) % docs.length]);
}

/** The commands of a window: its own and every feature's. */
export function windowCommands(features: readonly Feature[], clock?: () => number): CommandTable {
  return new CommandTable([...ownRows, ...features.flatMap((f) => f.commands ?? [])], clock);
}
