// What each command identifier does on the window and its active document.
import type { EditorView } from '@codemirror/view';
import {
  copyLineDown, deleteLine, moveLineDown, moveLineUp, redo, selectAll, toggleComment, undo,
} from '@codemirror/commands';
import {
  closeSearchPanel, findNext, findPrevious, gotoLine, openSearchPanel, searchPanelOpen, selectMatches,
  selectSelectionMatches,
} from '@codemirror/search';
import { invoke } from '../bridge';
import { isDirty } from '../doc';
import { lookup } from '../lang';
import { normalizeError } from './errors';
import { later } from './later';
import type { Win } from './window';

type Run = (win: Win) => void | Promise<unknown>;

/** Undo, redo and select-all act on a page field that has the focus (search panel, dialog), else on the editor. */
function fieldOrEditor(fieldCommand: string, editorCommand: (view: EditorView) => boolean): Run {
  return (win) => {
    const focused = document.activeElement;
    if (focused instanceof HTMLTextAreaElement || (focused instanceof HTMLInputElement && focused.type !== 'checkbox')) {
      document.execCommand(fieldCommand);
      return;
    }
    const doc = win.active();
    if (doc) editorCommand(doc.view);
  };
}

/** A standard operation of the editor component, applied to the active document. */
const onView = (command: (view: EditorView) => boolean): Run => (win) => {
  const doc = win.active();
  if (doc) command(doc.view);
};

const openInWriter: Run = async (win) => {
  const doc = win.active();
  if (!doc) return;
  if (!doc.path || isDirty(doc)) {
    const answer = await win.ask({
      title: 'Ouvrir dans UvakWriter',
      body: "Le document doit d'abord être enregistré. L'enregistrer maintenant ?",
      buttons: [
        { label: 'Enregistrer', value: 'save', kind: 'primary' },
        { label: 'Annuler', value: 'cancel' },
      ],
    });
    if (answer !== 'save' || !(await win.save(doc))) return;
  }
  try {
    await invoke('open_in_writer', { path: doc.path });
  } catch (failure) {
    await win.dialogs.inform('Ouvrir dans UvakWriter', normalizeError(failure).message);
  }
};

const onDoc = (fn: (win: Win, doc: NonNullable<ReturnType<Win['active']>>) => void | Promise<unknown>): Run => (win) => {
  const doc = win.active();
  if (doc) return fn(win, doc);
};

const table: Record<string, Run> = {
  new: (win) => void win.newDoc(),
  newWindow: async (win) => {
    try {
      await invoke('new_window', { files: [] });
    } catch (failure) {
      await win.dialogs.inform('Nouvelle fenêtre', normalizeError(failure).message);
    }
  },
  open: (win) => win.openDialog(),
  clearRecent: (win) => win.clearRecent(),
  save: onDoc((win, doc) => win.save(doc)),
  saveAs: onDoc((win, doc) => win.save(doc, true)),
  saveAll: (win) => win.saveAll(),
  openInWriter,
  closeTab: onDoc((win, doc) => win.closeTab(doc)),
  closeWindow: (win) => win.closeWindow(),
  quit: (win) => win.quit(),
  nextTab: (win) => win.cycle(1),
  prevTab: (win) => win.cycle(-1),

  // The editor component's own operations.
  undo: fieldOrEditor('undo', undo),
  redo: fieldOrEditor('redo', redo),
  selectAll: fieldOrEditor('selectAll', selectAll),
  duplicateLine: onView(copyLineDown),
  deleteLine: onView(deleteLine),
  moveLineUp: onView(moveLineUp),
  moveLineDown: onView(moveLineDown),
  toggleComment: onView(toggleComment),
  find: onView(openSearchPanel),
  replace: onView(openSearchPanel),
  findNext: onView(findNext),
  findPrev: onView(findPrevious),
  selectAllMatches: onView((view) => {
    if (searchPanelOpen(view.state)) {
      selectMatches(view);
      closeSearchPanel(view);
      view.focus();
      return true;
    }
    return selectSelectionMatches(view);
  }),
  gotoLine: onView(gotoLine),

  // Filled by the later parts.
  reload: onDoc((win, doc) => later.reload(win, doc)),
  print: onDoc((win, doc) => later.print(win, doc)),
  spelling: (win) => later.grammar(win, 'spelling'),
  spellInternational: (win) => later.grammar(win, 'spellInternational'),
  uvakcorrectApp: (win) => later.grammar(win, 'uvakcorrectApp'),
};

for (const id of ['wrap', 'lineNumbers', 'highlightLine', 'showWhitespace', 'zoomIn', 'zoomOut', 'zoomReset', 'preferences'])
  table[id] = (win) => later.prefs(win, id);
for (const id of ['upper', 'lower', 'sortAsc', 'sortDesc', 'trimTrailing', 'tabsToSpaces', 'spacesToTabs', 'stats', 'about',
  'licenses'])
  table[id] = (win) => later.editing(win, win.active(), id);

/** Runs a command; identifiers with an argument ("lang.{id}", "recent:{path}"...) are matched by prefix. */
export function runCommand(win: Win, id: string): void | Promise<unknown> {
  const direct = table[id];
  if (direct) return direct(win);
  if (id.startsWith('recent:')) return win.openPath(id.slice('recent:'.length), { recent: true });
  const doc = win.active();
  const [kind, arg] = [id.slice(0, id.indexOf('.')), id.slice(id.indexOf('.') + 1)];
  if (kind === 'theme') return later.prefs(win, id);
  if (!doc) return;
  switch (kind) {
    case 'lang':
      if (lookup(arg).id === arg) win.chooseLanguage(doc, arg);
      return;
    case 'enc':
      return later.encoding(win, doc, Number(arg));
    case 'reopen':
      return later.reopen(win, doc, Number(arg));
    case 'eol':
      return later.eol(win, doc, arg);
    case 'indent':
      return later.indent(win, doc, id);
  }
}
