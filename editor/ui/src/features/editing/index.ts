// The editor component's own editing commands, search and go-to-line, in French; the text
// transformations and the information dialogs.
import { EditorState } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { copyLineDown, deleteLine, moveLineDown, moveLineUp, redo, selectAll, toggleComment, undo } from '@codemirror/commands';
import {
  closeSearchPanel,
  findNext,
  findPrevious,
  gotoLine,
  openSearchPanel,
  search,
  searchPanelOpen,
  selectMatches,
  selectSelectionMatches,
} from '@codemirror/search';
import type { CommandRow, Feature, WindowContext } from '../../window';
import { phrases } from './phrases';

/** Undo, redo and select-all act on a page field that has the focus (search panel, dialog), else on the editor. */
function fieldOrEditor(fieldCommand: string, editorCommand: (view: EditorView) => boolean) {
  return (ctx: WindowContext) => {
    const focused = document.activeElement;
    if (focused instanceof HTMLTextAreaElement || (focused instanceof HTMLInputElement && focused.type !== 'checkbox')) {
      document.execCommand(fieldCommand);
      return;
    }
    const doc = ctx.active();
    if (doc) editorCommand(doc.view);
  };
}

/** A standard operation of the editor component, applied to the active document. */
const onView = (command: (view: EditorView) => boolean) => (ctx: WindowContext) => {
  const doc = ctx.active();
  if (doc) command(doc.view);
};

function selectAllMatches(view: EditorView): boolean {
  if (searchPanelOpen(view.state)) {
    selectMatches(view);
    closeSearchPanel(view);
    view.focus();
    return true;
  }
  return selectSelectionMatches(view);
}

// The text transformations, statistics, About and Licences arrive with their own work; until then
// their menu items do nothing, as before.
const later = [
  'upper',
  'lower',
  'sortAsc',
  'sortDesc',
  'trimTrailing',
  'tabsToSpaces',
  'spacesToTabs',
  'stats',
  'about',
  'licenses',
];

export function editing(): Feature {
  const commands: CommandRow[] = [
    { id: 'undo', run: fieldOrEditor('undo', undo) },
    { id: 'redo', run: fieldOrEditor('redo', redo) },
    { id: 'selectAll', run: fieldOrEditor('selectAll', selectAll) },
    { id: 'duplicateLine', run: onView(copyLineDown) },
    { id: 'deleteLine', run: onView(deleteLine) },
    { id: 'moveLineUp', run: onView(moveLineUp) },
    { id: 'moveLineDown', run: onView(moveLineDown) },
    { id: 'toggleComment', run: onView(toggleComment) },
    { id: 'find', run: onView(openSearchPanel) },
    { id: 'replace', run: onView(openSearchPanel) },
    { id: 'findNext', run: onView(findNext) },
    { id: 'findPrev', run: onView(findPrevious) },
    { id: 'selectAllMatches', run: onView(selectAllMatches) },
    { id: 'gotoLine', run: onView(gotoLine) },
    ...later.map((id): CommandRow => ({ id, run: () => {} })),
  ];
  return {
    name: 'editing',
    commands,
    editorExtension: () => [EditorState.phrases.of(phrases), search({ top: true })],
  };
}
