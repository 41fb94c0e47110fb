// The editor component's search panel as the menus drive it, and replacing every match of a large
// document between turns of the window.
import { EditorSelection, type EditorState, type Text } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import {
  closeSearchPanel,
  getSearchQuery,
  openSearchPanel,
  searchPanelOpen,
  SearchCursor,
  selectMatches,
  type SearchQuery,
} from '@codemirror/search';
import { LineCollector } from '../../doc/lines';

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

/** Gives the window a turn; told how far the work has come, from 0 to 1; false when the work is to stop. */
export type Turn = (done: number) => Promise<boolean>;

// Matches are looked for a window of whole lines at a time, so that a search that finds nothing in a
// large text never holds the window for long in one step.
const WINDOW = 1 << 16;
const COPIED = 1 << 20;
const STEP_MS = 40;

/** The search text with `\n`, `\r`, `\t` and `\\` read as the panel reads them, unless it is literal. */
function unquote(query: SearchQuery, text: string): string {
  if (query.literal) return text;
  return text.replace(/\\([nrt\\])/g, (_, ch: string) => (ch === 'n' ? '\n' : ch === 'r' ? '\r' : ch === 't' ? '\t' : '\\'));
}

/** What replaces one match: the replace text, with `$&`, `$$` and `$1`… of a regular expression's groups. */
export function replacementOf(query: SearchQuery, match: RegExpExecArray | null | undefined): string {
  const text = unquote(query, query.replace);
  if (!query.regexp || !match) return text;
  return text.replace(/\$([$&]|\d+)/g, (whole, group: string) => {
    if (group === '&') return match[0];
    if (group === '$') return '$';
    for (let l = group.length; l > 0; l--) {
      const n = +group.slice(0, l);
      if (n > 0 && n < match.length) return (match[n] ?? '') + group.slice(l);
    }
    return whole;
  });
}

/** Whether a match of the query may hold a line break, so that it cannot be looked for line by line. */
function spansLines(query: SearchQuery): boolean {
  return query.regexp ? /\\[sWDnr]|\n|\r|\[\^/.test(query.search) : /[\n\r]/.test(unquote(query, query.search));
}

/** The ranges of whole lines in which matches are looked for, about `WINDOW` characters each. */
function* windows(doc: Text, whole: boolean): Generator<{ from: number; to: number }> {
  if (whole) {
    yield { from: 0, to: doc.length };
    return;
  }
  for (let from = 0; from <= doc.length;) {
    const to = doc.lineAt(Math.min(doc.length, from + WINDOW)).to;
    yield { from, to };
    from = to + 1;
  }
}

/**
 * The text of `state` with every match of its query replaced, as the panel's "tout remplacer" does, built
 * a window of lines at a time without joining the text into one string; with the count of matches and
 * where the main cursor goes, and the length of its longest line. Null when told to stop.
 */
export async function replaceEveryMatch(
  state: EditorState,
  query: SearchQuery,
  turn: Turn,
): Promise<{ text: Text; count: number; head: number; longest: number } | null> {
  const doc = state.doc;
  const out = new LineCollector();
  const head = state.selection.main.head;
  let newHead = head;
  let copied = 0;
  let count = 0;
  let started = performance.now();
  // The pieces between matches go to the new text a megabyte at a time: a piece of a line each would
  // make the text's tree grow by a node for every match.
  const pieces: string[] = [];
  let piecesLength = 0;
  const flush = () => {
    if (pieces.length) out.add(pieces.join(''));
    pieces.length = 0;
    piecesLength = 0;
  };
  const put = (piece: string) => {
    pieces.push(piece);
    piecesLength += piece.length;
    if (piecesLength >= COPIED) flush();
  };
  const copy = (to: number) => {
    for (; copied < to; copied = Math.min(to, copied + COPIED)) put(doc.sliceString(copied, Math.min(to, copied + COPIED)));
  };
  for (const range of windows(doc, spansLines(query))) {
    const cursor = query.getCursor(state, range.from, range.to) as Iterator<{
      from: number;
      to: number;
      match?: RegExpExecArray;
    }>;
    for (let next = cursor.next(); !next.done; next = cursor.next()) {
      const { from, to, match } = next.value;
      const insert = replacementOf(query, match);
      copy(from);
      put(insert);
      copied = to;
      count++;
      if (to <= head) newHead += insert.length - (to - from);
      else if (from < head) newHead = head + (newHead - head) - (head - from);
      if (performance.now() - started > STEP_MS) {
        if (!(await turn(from / Math.max(1, doc.length)))) return null;
        started = performance.now();
      }
    }
    if (performance.now() - started > STEP_MS) {
      if (!(await turn(range.to / Math.max(1, doc.length)))) return null;
      started = performance.now();
    }
  }
  copy(doc.length);
  flush();
  const longest = out.longest;
  return { text: out.finish(), count, head: newHead, longest };
}
