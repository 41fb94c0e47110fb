// What the search panel brings to every editor, fetched the first time a search command or key runs or
// text is selected (for the highlight of the selection's other occurrences): the panel's settings, that
// highlight, and the commands that look through the text, which run here in slices (`./search`) in
// place of the component's own, from the menus, the keys and the panel's buttons alike.
import { Prec } from '@codemirror/state';
import { EditorView, ViewPlugin, keymap } from '@codemirror/view';
import {
  closeSearchPanel,
  getSearchQuery,
  gotoLine,
  highlightSelectionMatches,
  openSearchPanel,
  search,
  searchPanelOpen,
} from '@codemirror/search';
import type { WindowContext } from '../../window';
import {
  find,
  findNext,
  findPrevious,
  replace,
  replaceAll,
  replaceNext,
  selectAllMatches,
  selectMatches,
  selectNextOccurrence,
  selectSelectionMatches,
  stopSearch,
  useWindow,
  warm,
} from './search';

/** The commands that the menus and the editor's own search keys run, by name. */
export const commands = {
  find,
  replace,
  findNext,
  findPrevious,
  selectAllMatches,
  gotoLine,
  openSearchPanel,
  closeSearchPanel,
  selectNextOccurrence,
  selectSelectionMatches,
};

export type SearchCommand = keyof typeof commands;

/** The panel's buttons, by name, and what they run here. */
const buttons: Record<string, (view: EditorView) => boolean> = {
  next: findNext,
  prev: findPrevious,
  select: selectMatches,
  replace: replaceNext,
  replaceAll,
};

/** The panel above the text, the selection's occurrences highlighted, and its commands in slices. */
export function searchExtension(ctx: WindowContext) {
  useWindow(ctx);
  return [
    search({ top: true }),
    highlightSelectionMatches(),
    Prec.highest(keymap.of([{ key: 'Mod-Alt-Enter', scope: 'editor search-panel', run: replaceAll }])),
    // The panel's buttons and its Enter keys reach the commands here before the component's own.
    ViewPlugin.define((view) => {
      const onClick = (e: MouseEvent) => {
        const button = e.target instanceof Element && e.target.closest<HTMLButtonElement>('.cm-search button[name]');
        const run = button && Object.hasOwn(buttons, button.name) ? buttons[button.name] : null;
        if (!run) return;
        e.preventDefault();
        e.stopPropagation();
        run(view);
      };
      // As the panel reads Enter: whatever the modifiers, but Ctrl+Alt+Entrée is "tout remplacer" (above).
      const onKey = (e: KeyboardEvent) => {
        if (e.key !== 'Enter' || (e.altKey && (e.ctrlKey || e.metaKey)) || !(e.target instanceof HTMLInputElement)) return;
        if (!e.target.closest('.cm-search')) return;
        const run =
          e.target.name === 'search'
            ? e.shiftKey
              ? findPrevious
              : findNext
            : e.target.name === 'replace' && !e.shiftKey
              ? replaceNext
              : null;
        if (!run) return;
        e.preventDefault();
        e.stopPropagation();
        run(view);
      };
      view.dom.addEventListener('click', onClick, true);
      view.dom.addEventListener('keydown', onKey, true);
      return {
        update(u) {
          // The panel opening is when a search is near: the work its first one would do starts then.
          if (searchPanelOpen(u.state) && !searchPanelOpen(u.startState)) warm();
          // A new query replaces a search still running.
          if (
            getSearchQuery(u.startState) !== getSearchQuery(u.state) &&
            !getSearchQuery(u.startState).eq(getSearchQuery(u.state))
          )
            stopSearch(view);
        },
        destroy() {
          view.dom.removeEventListener('click', onClick, true);
          view.dom.removeEventListener('keydown', onKey, true);
        },
      };
    }),
  ];
}
