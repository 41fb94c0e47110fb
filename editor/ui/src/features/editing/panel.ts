// What the search panel brings to every editor, fetched the first time a search command or key runs or
// text is selected (for the highlight of the selection's other occurrences): the panel's settings, that
// highlight, and "tout remplacer" on a large document between turns of the window.
import { Prec } from '@codemirror/state';
import { EditorView, ViewPlugin, keymap } from '@codemirror/view';
import {
  closeSearchPanel,
  findNext,
  findPrevious,
  getSearchQuery,
  gotoLine,
  highlightSelectionMatches,
  openSearchPanel,
  search,
  selectNextOccurrence,
  selectSelectionMatches,
} from '@codemirror/search';
import { WRAP_FORCED, wideKnown, type WindowContext } from '../../window';
import { find, replace, replaceEveryMatch, selectAllMatches, type Turn } from './search';
import { LARGE_SPAN } from './transform';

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

const replacing = new WeakSet<EditorView>();

/**
 * "Tout remplacer" on a document of millions of characters: the matches are replaced a window of lines
 * at a time, the status bar telling how far it has come, and the new text lands in one step. Escape or
 * "Annuler" stops it with nothing changed. False, for the panel's own command, on a smaller document.
 */
function replaceAllLarge(ctx: WindowContext, view: EditorView): boolean {
  const state = view.state;
  const query = getSearchQuery(state);
  if (state.doc.length <= LARGE_SPAN || !query.valid || state.readOnly) return false;
  if (replacing.has(view)) return true;
  replacing.add(view);
  let stopped = false;
  const work = ctx.beginWork(() => (stopped = true));
  work.show('Remplacement…');
  const turn: Turn = async (done) => {
    work.show(`Remplacement : ${Math.floor(done * 100)} %`);
    await new Promise((resolve) => setTimeout(resolve, 0));
    return !stopped;
  };
  void replaceEveryMatch(state, query, turn)
    .then((result) => {
      if (!result) ctx.showStatus('Remplacement annulé');
      if (!result || !result.count) return;
      if (view.state.doc !== state.doc) {
        ctx.showStatus('Remplacement abandonné : le document a changé pendant le travail.');
        return;
      }
      view.dispatch({
        changes: { from: 0, to: state.doc.length, insert: result.text },
        selection: { anchor: result.head },
        scrollIntoView: true,
        userEvent: 'input.replace.all',
        effects: [
          EditorView.announce.of(view.state.phrase('replaced $ matches', result.count) + '.'),
          wideKnown.of(result.longest > WRAP_FORCED),
        ],
      });
    })
    .finally(() => {
      replacing.delete(view);
      work.end();
    });
  return true;
}

/** The panel above the text, the selection's occurrences highlighted, and the large "tout remplacer". */
export function searchExtension(ctx: WindowContext) {
  return [
    search({ top: true }),
    highlightSelectionMatches(),
    // The panel's "tout remplacer" button and Ctrl+Alt+Entrée go to `replaceAllLarge` first.
    Prec.highest(keymap.of([{ key: 'Mod-Alt-Enter', scope: 'editor search-panel', run: (view) => replaceAllLarge(ctx, view) }])),
    ViewPlugin.define((view) => {
      const onClick = (e: MouseEvent) => {
        if (!(e.target instanceof Element) || !e.target.closest('.cm-search button[name=replaceAll]')) return;
        if (!replaceAllLarge(ctx, view)) return;
        e.preventDefault();
        e.stopPropagation();
      };
      view.dom.addEventListener('click', onClick, true);
      return { destroy: () => view.dom.removeEventListener('click', onClick, true) };
    }),
  ];
}
