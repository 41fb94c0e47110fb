// The window's long work (opening, saving, searching a large text): what the status bar shows of it once
// it has run for a while, and Escape, which stops the latest work that can be stopped.
import type { Work } from './feature';

/** Long work the status bar shows once it has run for this long. */
const WORK_SHOWN_AFTER = 500;

interface Running {
  text: string;
  shown: boolean;
  cancel?: () => void;
}

export class WorkList {
  private readonly works: Running[] = [];

  /** `render` shows a change of the work shown; while `dialogShown`, Escape belongs to the dialog. */
  constructor(
    private readonly render: () => void,
    private readonly dialogShown: () => boolean,
  ) {}

  begin(cancel?: () => void): Work {
    const work: Running = { text: '', shown: false, cancel };
    this.works.push(work);
    const timer = setTimeout(() => {
      work.shown = true;
      this.render();
    }, WORK_SHOWN_AFTER);
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape' || this.dialogShown() || this.latest((w) => !!w.cancel) !== work) return;
      e.preventDefault();
      e.stopPropagation();
      this.cancel();
    };
    if (cancel && typeof document !== 'undefined') document.addEventListener('keydown', onKey, true);
    return {
      show: (text) => {
        if (work.text === text) return;
        work.text = text;
        if (work.shown) this.render();
      },
      end: () => {
        clearTimeout(timer);
        if (cancel && typeof document !== 'undefined') document.removeEventListener('keydown', onKey, true);
        const index = this.works.indexOf(work);
        if (index >= 0) this.works.splice(index, 1);
        if (work.shown) this.render();
      },
    };
  }

  /** Stops the latest work that can be stopped; false when there is none. */
  cancel(): boolean {
    const work = this.latest((w) => !!w.cancel);
    if (!work) return false;
    const cancel = work.cancel!;
    work.cancel = undefined;
    cancel();
    this.render();
    return true;
  }

  /** The latest work with a text, once it has run long enough to be shown; null when there is none. */
  shown(): { text: string; cancellable: boolean } | null {
    const work = this.latest((w) => w.shown && !!w.text);
    return work ? { text: work.text, cancellable: !!work.cancel } : null;
  }

  private latest(test: (w: Running) => boolean): Running | undefined {
    for (let i = this.works.length - 1; i >= 0; i--) if (test(this.works[i])) return this.works[i];
    return undefined;
  }
}
