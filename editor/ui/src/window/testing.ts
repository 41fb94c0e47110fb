// What the browser and window suites read of a page and how they act on it, in one stable shape, so
// that no test depends on the window's fields.
import type { EditorView } from '@codemirror/view';
import { answered, calls, delivered } from '../bridge';
import { REPEAT_WINDOW_MS } from '../menu';
import type { WindowCore } from './core';
import type { DialogSpec } from './dialogs';
import { editingCore } from './editor';
import type { Feature } from './feature';

export interface Snapshot {
  /** Whether start-up has finished: the menus are installed, a document is shown and the editing core has come. */
  ready: boolean;
  /** Each document's fields, and beside them the fields features give (the checker's `spell`). */
  docs: ({
    id: number;
    path: string | null;
    untitled: number;
    lang: string;
    modified: boolean;
    encoding: string;
    eol: string;
    banner: { kind: string; text: string } | null;
    text: string;
  } & Record<string, unknown>)[];
  active: number | null;
  status: string | null;
  dialog: { title: string; body: string } | null;
  /** How many times each backend command was called since the page started, and how many of those
   * calls have had their answer. */
  calls: Record<string, number>;
  answered: Record<string, number>;
  /** How many times each backend or shell event has reached the page, counted once it was handled: a
   * menu command has been run, or dropped, when its count has grown. */
  events: Record<string, number>;
}

export interface TestSurface {
  snapshot(): Snapshot;
  /** A command as a key or a menu sends it; resolves once it has finished. */
  run(id: string): Promise<unknown>;
  ask(spec: DialogSpec): Promise<string>;
  /** The active document's editor, for measuring the editor component alone on the same page. */
  editor(): EditorView | null;
  /** Moves the page's clock past the repeat window, as if it had passed: the next command is never
   * taken for a repeat of the last one. */
  passRepeatWindow(): void;
  /** Ends the pause the editors' checks wait after the last change: a check that is due runs now, and
   * its call has been made when this returns. */
  endCheckPause(): void;
  /** Ends the pauses features hold delayed work in (the preferences' save): the work that is due runs
   * now, and its calls have been made when this returns. */
  endPauses(): void;
  /** A feature by its name, for the benchmarks that measure the page with and without its work. */
  feature(name: string): Feature | undefined;
}

export function testSurface(win: WindowCore): TestSurface {
  return {
    snapshot: () => {
      const dialog = win.dialogs.current;
      return {
        ready: win.menuInstalled && win.docs.length > 0 && editingCore.value !== null,
        docs: win.docs.map((d) => ({
          ...Object.assign({}, ...win.features.map((f) => f.snapshot?.(d))),
          id: d.id,
          path: d.path,
          untitled: d.untitled,
          lang: d.lang,
          modified: d.modified,
          encoding: d.encoding,
          eol: d.eol,
          banner: d.banner && { kind: d.banner.kind, text: d.banner.text },
          text: d.view.state.doc.toString(),
        })),
        active: win.active()?.id ?? null,
        status: win.status,
        dialog: dialog && { title: dialog.title, body: String(dialog.body) },
        calls: Object.fromEntries(calls),
        answered: Object.fromEntries(answered),
        events: Object.fromEntries(delivered),
      };
    },
    run: (id) => win.run(id),
    ask: (spec) => win.ask(spec),
    editor: () => win.active()?.view ?? null,
    passRepeatWindow: () => win.clock.advance(REPEAT_WINDOW_MS),
    endCheckPause: () => win.features.forEach((f) => f.endCheckPause?.(win)),
    endPauses: () => win.features.forEach((f) => f.endPause?.()),
    feature: (name) => win.features.find((f) => f.name === name),
  };
}
