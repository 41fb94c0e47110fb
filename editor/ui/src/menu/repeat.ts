// The same key can reach the page twice, through the native accelerator and the editor's binding:
// a command repeated within this window is dropped, except those meant to repeat while a key is held.
export const REPEAT_WINDOW_MS = 300;

const repeatable = [
  'undo',
  'redo',
  'zoom',
  'findNext',
  'findPrev',
  'moveLine',
  'deleteLine',
  'duplicateLine',
  'nextTab',
  'prevTab',
];

export interface LastCommand {
  id: string;
  time: number;
}

export class RepeatFilter {
  last: LastCommand | null = null;

  /** Whether the command may run now; a command that runs becomes the last one. */
  admit(id: string, now: number): boolean {
    const exempt = repeatable.some((prefix) => id.startsWith(prefix));
    if (!exempt && this.last && this.last.id === id && now - this.last.time < REPEAT_WINDOW_MS) return false;
    this.last = { id, time: now };
    return true;
  }
}
