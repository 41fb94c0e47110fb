// The editor component's own editing commands, search and go-to-line, in French; the text
// transformations and the information dialogs. The search panel and the dialogs are parts fetched on
// first use or once the window has started; a command or key given before its part has come waits for
// it, so none is lost.
import { Compartment, EditorState, Prec } from '@codemirror/state';
import { EditorView, keymap, type KeyBinding } from '@codemirror/view';
import type { Doc } from '../../doc';
import {
  editingCore,
  later,
  onActiveDoc,
  type CommandRow,
  type EditingCore,
  type Feature,
  type WindowContext,
} from '../../window';
import type { SearchCommand } from './panel';
import { phrases } from './phrases';
import * as text from './transform';
import './editing.css';

type ViewCommand = (view: EditorView) => unknown;

/** A command of the editing core on a document: at once when the core is there, else when it comes. */
function withCore(ctx: WindowContext, doc: Doc, pick: (core: EditingCore) => ViewCommand): void | Promise<void> {
  return editingCore.use((core) => {
    if (ctx.docs.includes(doc)) pick(core)(doc.view);
  });
}

/** Undo, redo and select-all act on a page field that has the focus (search panel, dialog), else on the editor. */
function fieldOrEditor(fieldCommand: string, pick: (core: EditingCore) => ViewCommand) {
  return (ctx: WindowContext) => {
    const focused = document.activeElement;
    if (focused instanceof HTMLTextAreaElement || (focused instanceof HTMLInputElement && focused.type !== 'checkbox')) {
      document.execCommand(fieldCommand);
      return;
    }
    const doc = ctx.active();
    if (doc) return withCore(ctx, doc, pick);
  };
}

/** A command of the editing core, applied to the active document. */
const onView = (pick: (core: EditingCore) => ViewCommand) => onActiveDoc((ctx, doc) => withCore(ctx, doc, pick));

/** The document's indentation width, or the preferred one when the document has none. */
const widthOf = (ctx: WindowContext, doc: Doc) => doc.indent.width || ctx.prefs.indentWidth;

/**
 * A transformation of the "Transformer" submenu on a document. A span of millions of characters is
 * transformed a block at a time, the status bar telling how far it has come, and lands in one step.
 */
async function transformDoc(ctx: WindowContext, doc: Doc, scope: text.Scope, transform: (s: string) => string): Promise<void> {
  if (!text.largeSpan(doc.view.state, scope)) {
    text.transformCommand(scope, transform)(doc.view);
    return;
  }
  const work = ctx.beginWork();
  work.show('Transformation…');
  try {
    const pause: text.Pause = (done) => {
      work.show(`Transformation : ${Math.floor(done * 100)} %`);
      return new Promise((resolve) => setTimeout(resolve, 0));
    };
    if (!(await text.transformLargeSpan(doc.view, scope, transform, pause)))
      ctx.showStatus('Transformation abandonnée : le document a changé pendant le travail.');
  } finally {
    work.end();
  }
}

/** A leading-whitespace conversion, after which the document indents the new way. */
const reindent = (tabs: boolean, convert: (width: number) => (text: string) => string) =>
  onActiveDoc(async (ctx, doc) => {
    const width = widthOf(ctx, doc);
    await transformDoc(ctx, doc, 'lines', convert(width));
    if (ctx.docs.includes(doc)) ctx.setIndent(doc, { tabs, width });
  });

const transformRow = (id: string, scope: text.Scope, transform: (s: string) => string): CommandRow => ({
  id,
  run: onActiveDoc((ctx, doc) => transformDoc(ctx, doc, scope, transform)),
});

const information = later(() => import('./information'));

const panel = later(() => import('./panel'));

/** A dialog of `./information`, at once when its part is there. */
const dialog =
  <A extends unknown[]>(show: (m: NonNullable<typeof information.value>, ...args: A) => Promise<unknown>) =>
  (...args: A): Promise<unknown> =>
    information.use((m) => show(m, ...args));

export function editing(): Feature {
  const searchSlot = new Compartment();

  /** A search command of the menus on the active document, at once when the panel's part is there. */
  const searchCommand = (name: SearchCommand) =>
    onActiveDoc((ctx, doc) => {
      if (panel.value) return void panel.value.commands[name](doc.view);
      return panel.load().then((m) => {
        if (ctx.docs.includes(doc)) m.commands[name](doc.view);
      });
    });

  /**
   * The editor component's own search keys, ahead of its other keys as its search keymap is. Before the
   * panel's part has come, a key fetches it and its command runs on arrival; Escape then has no panel
   * to close and goes on to the next binding.
   */
  function searchKeys(ctx: WindowContext): KeyBinding[] {
    const run =
      (name: SearchCommand, fetches = true) =>
      (view: EditorView): boolean => {
        if (panel.value) return panel.value.commands[name](view) !== false;
        if (!fetches) return false;
        panel
          .load()
          .then((m) => ctx.docs.some((d) => d.view === view) && m.commands[name](view))
          .catch((error) => console.error('recherche', error));
        return true;
      };
    return [
      { key: 'Mod-f', run: run('openSearchPanel'), scope: 'editor search-panel' },
      { key: 'F3', run: run('findNext'), shift: run('findPrevious'), scope: 'editor search-panel', preventDefault: true },
      { key: 'Mod-g', run: run('findNext'), shift: run('findPrevious'), scope: 'editor search-panel', preventDefault: true },
      { key: 'Escape', run: run('closeSearchPanel', false), scope: 'editor search-panel' },
      { key: 'Mod-Shift-l', run: run('selectSelectionMatches') },
      { key: 'Mod-Alt-g', run: run('gotoLine') },
      { key: 'Mod-d', run: run('selectNextOccurrence'), preventDefault: true },
    ];
  }

  /** A selection made before the panel's part has come fetches it: it highlights the other occurrences. */
  const firstSelection = EditorView.updateListener.of((u) => {
    if (panel.value || !u.selectionSet || u.state.selection.ranges.every((r) => r.empty)) return;
    panel.load().catch((error) => console.error('recherche', error));
  });

  const commands: CommandRow[] = [
    { id: 'undo', run: fieldOrEditor('undo', (c) => c.undo), inDialog: true },
    { id: 'redo', run: fieldOrEditor('redo', (c) => c.redo), inDialog: true },
    { id: 'selectAll', run: fieldOrEditor('selectAll', (c) => c.selectAll), inDialog: true },
    { id: 'duplicateLine', run: onView((c) => c.copyLineDown) },
    { id: 'deleteLine', run: onView((c) => c.deleteLine) },
    { id: 'moveLineUp', run: onView((c) => c.moveLineUp) },
    { id: 'moveLineDown', run: onView((c) => c.moveLineDown) },
    { id: 'toggleComment', run: onView((c) => c.toggleComment) },
    transformRow('upper', 'word', text.upper),
    transformRow('lower', 'word', text.lower),
    transformRow('sortAsc', 'lines', text.sortAsc),
    transformRow('sortDesc', 'lines', text.sortDesc),
    transformRow('trimTrailing', 'lines', text.trimTrailing),
    { id: 'tabsToSpaces', run: reindent(false, text.tabsToSpaces) },
    { id: 'spacesToTabs', run: reindent(true, text.spacesToTabs) },
    { id: 'find', run: searchCommand('find') },
    { id: 'replace', run: searchCommand('replace') },
    { id: 'findNext', run: searchCommand('findNext') },
    { id: 'findPrev', run: searchCommand('findPrevious') },
    { id: 'selectAllMatches', run: searchCommand('selectAllMatches') },
    { id: 'gotoLine', run: searchCommand('gotoLine') },
    { id: 'stats', run: onActiveDoc(dialog((m, ctx, doc) => m.showStatistics(ctx, doc))) },
    { id: 'about', run: dialog((m, ctx) => m.showAbout(ctx)) },
    { id: 'licenses', run: dialog((m, ctx) => m.showLicenses(ctx)) },
  ];
  return {
    name: 'editing',
    commands,
    editorExtension: (ctx) => [
      EditorState.phrases.of(phrases),
      Prec.high(keymap.of(searchKeys(ctx))),
      searchSlot.of(panel.value ? panel.value.searchExtension(ctx) : []),
      firstSelection,
    ],
    onStart(ctx) {
      // Editors made before the panel's part came take what it brings when it comes.
      panel.whenLoaded((m) => {
        for (const doc of ctx.docs) doc.view.dispatch({ effects: searchSlot.reconfigure(m.searchExtension(ctx)) });
      });
    },
  };
}
