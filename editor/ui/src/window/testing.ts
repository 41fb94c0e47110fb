// What the browser and window suites read of a page and how they act on it, in one stable shape, so
// that no test depends on the window's fields.
import type { EditorView } from '@codemirror/view';
import { calls } from '../bridge';
import type { WindowCore } from './core';
import type { DialogSpec } from './dialogs';

export interface Snapshot {
  /** Whether start-up has finished: the menus are installed and a document is shown. */
  ready: boolean;
  docs: {
    id: number;
    path: string | null;
    untitled: number;
    lang: string;
    modified: boolean;
    encoding: string;
    eol: string;
    banner: { kind: string; text: string } | null;
    spell: string;
    text: string;
  }[];
  active: number | null;
  status: string | null;
  dialog: { title: string; body: string } | null;
  /** How many times each backend command was called since the page started. */
  calls: Record<string, number>;
}

export interface TestSurface {
  snapshot(): Snapshot;
  /** A command as a key or a menu sends it; resolves once it has finished. */
  run(id: string): Promise<unknown>;
  ask(spec: DialogSpec): Promise<string>;
  /** The active document's editor, for measuring the editor component alone on the same page. */
  editor(): EditorView | null;
}

export function testSurface(win: WindowCore): TestSurface {
  return {
    snapshot: () => {
      const dialog = win.dialogs.current;
      return {
        ready: win.menuInstalled && win.docs.length > 0,
        docs: win.docs.map((d) => ({
          id: d.id,
          path: d.path,
          untitled: d.untitled,
          lang: d.lang,
          modified: d.modified,
          encoding: d.encoding,
          eol: d.eol,
          banner: d.banner && { kind: d.banner.kind, text: d.banner.text },
          spell: d.spell,
          text: d.view.state.doc.toString(),
        })),
        active: win.active()?.id ?? null,
        status: win.status,
        dialog: dialog && { title: dialog.title, body: String(dialog.body) },
        calls: Object.fromEntries(calls),
      };
    },
    run: (id) => win.run(id),
    ask: (spec) => win.ask(spec),
    editor: () => win.active()?.view ?? null,
  };
}
