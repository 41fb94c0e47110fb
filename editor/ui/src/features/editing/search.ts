// The editor component's search panel as the menus drive it.
import { EditorSelection } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import {
  closeSearchPanel,
  getSearchQuery,
  openSearchPanel,
  searchPanelOpen,
  SearchCursor,
  selectMatches,
} from '@codemirror/search';

const MAX_MATCHES = 1000;

const nextFrame = (fn: () => void) => requestAnimationFrame(() => fn());

function field(view: EditorView, name: 'search' | 'replace'): HTMLInputElement | null {
  return view.dom.querySelector<HTMLInputElement>(`.cm-search input[name=${name}]`);
}

function focusField(input: HTMLInputElement | null): void {
  input?.focus();
  input?.select();
}

/** Opens the panel, or focuses it; the search field's content is selected once the panel is drawn. */
export function find(view: EditorView): void {
  openSearchPanel(view);
  nextFrame(() => focusField(field(view, 'search')));
}

/** As find, but an already filled query leaves the replace field selected. */
export function replace(view: EditorView): void {
  openSearchPanel(view);
  nextFrame(() => {
    const search = field(view, 'search');
    focusField(search && search.value === '' ? search : field(view, 'replace'));
  });
}

/**
 * With the panel open on a valid query: every match (none above the limit), then back to the editor.
 * Otherwise every occurrence of the single selected text, nothing above the limit.
 */
export function selectAllMatches(view: EditorView): boolean {
  const state = view.state;
  if (searchPanelOpen(state) && getSearchQuery(state).valid) {
    selectMatches(view);
    closeSearchPanel(view);
    view.focus();
    return true;
  }
  const { ranges, main } = state.selection;
  if (ranges.length > 1 || main.empty) return false;
  const found = [];
  let mainIndex = 0;
  for (const cursor = new SearchCursor(state.doc, state.sliceDoc(main.from, main.to)); !cursor.next().done;) {
    if (found.length === MAX_MATCHES) return false;
    if (cursor.value.from === main.from) mainIndex = found.length;
    found.push(EditorSelection.range(cursor.value.from, cursor.value.to));
  }
  view.dispatch({
    selection: EditorSelection.create(found, mainIndex),
    userEvent: 'select.search.matches',
    scrollIntoView: true,
  });
  return true;
}
