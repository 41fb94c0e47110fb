// The editor component's search panel as the menus and keys drive it. Every command that looks through
// the text (next and previous match, every match, replacing, the occurrences of the selected text) finds
// its matches with `./matches`, exactly as the component would, in slices that give the window its
// frames back: past half a second the status bar tells how far it has come, and Escape stops it with the
// selection and the text as they were.
import { EditorSelection, Text, type EditorState, type SelectionRange } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { closeSearchPanel, getSearchQuery, openSearchPanel, searchPanelOpen, type SearchQuery } from '@codemirror/search';
import { StoredLines as Lines } from '../../doc';
import { WRAP_FORCED, wideKnown, type WindowContext } from '../../window';
import {
  cursorSteps,
  isFound,
  matchAll,
  nextMatch,
  prevMatch,
  textSteps,
  unquoted,
  searchReady,
  type Found,
  type Reached,
} from './matches';
import { LARGE_SPAN } from './transform';

const MAX_MATCHES = 1000;

const onNextFrame = (fn: () => void) => requestAnimationFrame(() => fn());

/**
 * Waits for the window's next frame, and goes on before it is drawn: the slice that follows delays that
 * one frame, never lets frames go by undrawn (as a chain of time-outs can). A window that draws no frames
 * (hidden) goes on after a short wait.
 */
function nextFrame(): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, 50);
    requestAnimationFrame(() => {
      clearTimeout(timer);
      resolve();
    });
  });
}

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
  onNextFrame(() => focusField(field(view, 'search')));
}

/** As find, but an already filled query leaves the replace field selected. */
export function replace(view: EditorView): void {
  openSearchPanel(view);
  onNextFrame(() => {
    const search = field(view, 'search');
    focusField(search && search.value === '' ? search : field(view, 'replace'));
  });
}

// ---------------------------------------------------------------------------------------------------
// Searches that run in slices.

/** Gives the window a turn; told how far the work has come, from 0 to 1; false when the work is to stop. */
export type Turn = (done: number) => Promise<boolean>;

/** How long a slice of search holds the window. */
const SLICE_MS = 30;

/** Steps run to their end, a slice at a time, `turn` called between slices; null when told to stop. */
export async function runSliced<T>(steps: Generator<Reached, T>, turn: Turn, sliceMs = SLICE_MS): Promise<T | null> {
  let started = performance.now();
  for (let next = steps.next(); ; next = steps.next()) {
    if (next.done) return next.value;
    if (performance.now() - started < sliceMs) continue;
    if (!(await turn(next.value.reached))) return null;
    started = performance.now();
  }
}

interface Job {
  key: string;
  doc: Text;
  stop(): void;
}

const jobs = new WeakMap<EditorView, Job>();
let windowContext: WindowContext | null = null;

/** Does, in short slices while the window is idle, the work the first search would do on its way. */
export function warm(): void {
  const steps = searchReady();
  const slice = () => {
    const started = performance.now();
    for (let next = steps.next(); !next.done; next = steps.next()) {
      if (performance.now() - started > 8) {
        setTimeout(slice, 0);
        return;
      }
    }
  };
  setTimeout(slice, 0);
}

/** Stops the search running in a view, if any. */
export function stopSearch(view: EditorView): void {
  jobs.get(view)?.stop();
}

/**
 * Runs a search on a view: at once when it ends within a slice (as on any ordinary document), else in
 * slices with its progress in the status bar. `done` is called with the answer only while the document
 * is still the one searched. The same search asked again while it runs goes on; any other replaces it.
 */
function runSearch<T>(
  view: EditorView,
  key: string,
  label: string,
  steps: Generator<Reached, T>,
  done: (result: T) => void,
  texts: { cancelled: string; changed?: string } = { cancelled: `${label} annulée` },
): void {
  const running = jobs.get(view);
  const doc = view.state.doc;
  if (running && running.key === key && running.doc === doc) return;
  running?.stop();
  const started = performance.now();
  let next = steps.next();
  while (!next.done && performance.now() - started < SLICE_MS) next = steps.next();
  if (next.done) {
    done(next.value);
    return;
  }
  let stopped = false;
  const ctx = windowContext;
  const work = ctx?.beginWork(() => {
    stopped = true;
    ctx.showStatus(texts.cancelled);
  });
  const job: Job = {
    key,
    doc,
    stop: () => {
      stopped = true;
    },
  };
  jobs.set(view, job);
  let shown = -1;
  const turn: Turn = async (reached) => {
    const percent = Math.min(99, Math.floor(reached * 100));
    if (percent !== shown) work?.show(`${label} : ${(shown = percent)} %`);
    await nextFrame();
    return !stopped && view.state.doc === doc;
  };
  void runSliced(steps, turn)
    .then((result) => {
      if (view.state.doc !== doc) {
        if (texts.changed) ctx?.showStatus(texts.changed);
      } else if (result !== null && !stopped) done(result);
    })
    .catch((error) => console.error('recherche', error))
    .finally(() => {
      if (jobs.get(view) === job) jobs.delete(view);
      work?.end();
    });
}

const queryKey = (query: SearchQuery) =>
  JSON.stringify([query.search, query.caseSensitive, query.regexp, query.wholeWord, query.literal, query.replace]);

/** A command that needs a valid query; without one it opens the panel, as the component's commands do. */
function withQuery(run: (view: EditorView, query: SearchQuery) => boolean) {
  return (view: EditorView): boolean => {
    const query = getSearchQuery(view.state);
    return query.valid ? run(view, query) : openSearchPanel(view);
  };
}

// ---------------------------------------------------------------------------------------------------
// The component's commands, with the matches found here.

const ANNOUNCE_MARGIN = 30;
const BREAK = /[\s.,:;?!]/;

/** The component's spoken word on a match: the current match, the text around it, its line. */
function announceMatch(view: EditorView, { from, to }: { from: number; to: number }) {
  const line = view.state.doc.lineAt(from);
  const lineEnd = view.state.doc.lineAt(to).to;
  const start = Math.max(line.from, from - ANNOUNCE_MARGIN);
  const end = Math.min(lineEnd, to + ANNOUNCE_MARGIN);
  let text = view.state.sliceDoc(start, end);
  if (start != line.from) {
    for (let i = 0; i < ANNOUNCE_MARGIN; i++)
      if (!BREAK.test(text[i + 1]) && BREAK.test(text[i])) {
        text = text.slice(i);
        break;
      }
  }
  if (end != lineEnd) {
    for (let i = text.length - 1; i > text.length - ANNOUNCE_MARGIN; i--)
      if (!BREAK.test(text[i - 1]) && BREAK.test(text[i])) {
        text = text.slice(0, i);
        break;
      }
  }
  const phrase = (s: string) => view.state.phrase(s);
  return EditorView.announce.of(`${phrase('current match')}. ${text} ${phrase('on line')} ${line.number}.`);
}

/** With the focus in the search field, its text is selected again after a match is found. */
function selectSearchInput(view: EditorView): void {
  const input = field(view, 'search');
  if (input && input === view.root.activeElement) input.select();
}

function selectMatch(view: EditorView, match: Found): void {
  const selection = EditorSelection.single(match.from, match.to);
  view.dispatch({
    selection,
    effects: [announceMatch(view, match), EditorView.scrollIntoView(selection.main)],
    userEvent: 'select.search',
  });
  selectSearchInput(view);
}

/** The next match after the main selection, wrapping at the end of the document. */
export const findNext = withQuery((view, query) => {
  const { to } = view.state.selection.main;
  runSearch(view, `next ${to} ${queryKey(query)}`, 'Recherche', nextMatch(view.state, query, to, to), (found) => {
    if (found) selectMatch(view, found);
  });
  return true;
});

/** The previous match before the main selection, wrapping at the start of the document. */
export const findPrevious = withQuery((view, query) => {
  const { from } = view.state.selection.main;
  runSearch(view, `prev ${from} ${queryKey(query)}`, 'Recherche', prevMatch(view.state, query, from, from), (found) => {
    if (found) selectMatch(view, found);
  });
  return true;
});

/** Every match selected; past the limit nothing is, and the status bar says why. */
function selectEveryMatch(view: EditorView, query: SearchQuery, then?: () => void): void {
  runSearch(view, `all ${queryKey(query)}`, 'Recherche', matchAll(view.state, query, MAX_MATCHES), (ranges) => {
    if (!ranges) windowContext?.showStatus(`Plus de ${MAX_MATCHES} occurrences : aucune n'est sélectionnée.`);
    else if (ranges.length)
      view.dispatch({
        selection: EditorSelection.create(ranges.map((r) => EditorSelection.range(r.from, r.to))),
        userEvent: 'select.search.matches',
      });
    then?.();
  });
}

/** The panel's "tout". */
export const selectMatches = withQuery((view, query) => {
  selectEveryMatch(view, query);
  return true;
});

/** The ranges of every occurrence of a text, none above the limit, with the index of the one at `main`. */
function* occurrences(
  doc: Text,
  text: string,
  main: number,
): Generator<Reached, { ranges: SelectionRange[]; mainIndex: number } | null> {
  const ranges: SelectionRange[] = [];
  let mainIndex = 0;
  for (const step of textSteps(doc, text)) {
    if (!isFound(step)) {
      yield step;
      continue;
    }
    if (ranges.length === MAX_MATCHES) return null;
    if (step.from === main) mainIndex = ranges.length;
    ranges.push(EditorSelection.range(step.from, step.to));
  }
  return { ranges, mainIndex };
}

/** Every occurrence of the single selected text, nothing above the limit. */
export function selectSelectionMatches(view: EditorView): boolean {
  const { ranges, main } = view.state.selection;
  if (ranges.length > 1 || main.empty) return false;
  const text = view.state.sliceDoc(main.from, main.to);
  runSearch(view, `occurrences ${main.from} ${main.to}`, 'Recherche', occurrences(view.state.doc, text, main.from), (found) => {
    if (!found) {
      windowContext?.showStatus(`Plus de ${MAX_MATCHES} occurrences : aucune n'est sélectionnée.`);
      return;
    }
    view.dispatch({
      selection: EditorSelection.create(found.ranges, found.mainIndex),
      userEvent: 'select.search.matches',
      scrollIntoView: true,
    });
  });
  return true;
}

/**
 * With the panel open on a valid query: every match (none above the limit), then back to the editor.
 * Otherwise every occurrence of the single selected text, nothing above the limit.
 */
export function selectAllMatches(view: EditorView): boolean {
  const state = view.state;
  const query = getSearchQuery(state);
  if (searchPanelOpen(state) && query.valid) {
    selectEveryMatch(view, query, () => {
      closeSearchPanel(view);
      view.focus();
    });
    return true;
  }
  return selectSelectionMatches(view);
}

/** The component's next occurrence of the selected text after the last range, wrapping once. */
function* nextOccurrence(state: EditorState, text: string): Generator<Reached, Found | null> {
  const { main, ranges } = state.selection;
  const word = state.wordAt(main.head);
  const fullWord = word && word.from == main.from && word.to == main.to;
  const last = ranges[ranges.length - 1];
  const passes = [
    { from: last.to, to: state.doc.length, cycled: false },
    { from: 0, to: Math.max(0, last.from - 1), cycled: true },
  ];
  for (const pass of passes) {
    for (const step of textSteps(state.doc, text, pass.from, pass.to)) {
      if (!isFound(step)) {
        yield step;
        continue;
      }
      if (pass.cycled && ranges.some((r) => r.from == step.from)) continue;
      if (fullWord) {
        const at = state.wordAt(step.from);
        if (!at || at.from != step.from || at.to != step.to) continue;
      }
      return step;
    }
  }
  return null;
}

/** The component's Ctrl+D: the word at an empty cursor, else the next occurrence of the selection added. */
export function selectNextOccurrence(view: EditorView): boolean {
  const { state } = view;
  const { ranges } = state.selection;
  if (ranges.some((r) => r.from === r.to)) {
    const selection = EditorSelection.create(
      ranges.map((r) => state.wordAt(r.head) || EditorSelection.cursor(r.head)),
      state.selection.mainIndex,
    );
    if (selection.eq(state.selection)) return false;
    view.dispatch({ selection });
    return true;
  }
  const text = state.sliceDoc(ranges[0].from, ranges[0].to);
  if (ranges.some((r) => state.sliceDoc(r.from, r.to) != text)) return false;
  const key = `occurrence ${ranges.map((r) => `${r.from}-${r.to}`).join(',')}`;
  runSearch(view, key, 'Recherche', nextOccurrence(state, text), (found) => {
    if (!found) return;
    view.dispatch({
      selection: view.state.selection.addRange(EditorSelection.range(found.from, found.to), false),
      effects: EditorView.scrollIntoView(found.to),
    });
  });
  return true;
}

/** What replaces one match: the replace text, with `$&`, `$$` and `$1`… of a regular expression's groups. */
export function replacementOf(query: SearchQuery, match: RegExpExecArray | null | undefined): string {
  const text = unquoted(query, query.replace);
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

/** The component's "remplacer": the match at the selection replaced, the next one selected. */
export const replaceNext = withQuery((view, query) => {
  const state = view.state;
  if (state.readOnly) return false;
  const { from, to } = state.selection.main;
  const steps = (function* (): Generator<Reached, { next: Found | null; replaced: Found | null } | null> {
    const match = yield* nextMatch(state, query, from, from);
    if (!match) return null;
    if (!match.precise) return { next: yield* nextMatch(state, query, match.from, match.to), replaced: null };
    if (match.from == from && match.to == to)
      return { next: yield* nextMatch(state, query, match.from, match.to), replaced: match };
    return { next: match, replaced: null };
  })();
  runSearch(view, `replace ${from} ${to} ${queryKey(query)}`, 'Recherche', steps, (result) => {
    if (!result) return;
    const { next, replaced } = result;
    const effects = [];
    const changes = [];
    if (replaced) {
      changes.push({ from: replaced.from, to: replaced.to, insert: state.toText(replacementOf(query, replaced.match)) });
      effects.push(EditorView.announce.of(state.phrase('replaced match on line $', state.doc.lineAt(from).number) + '.'));
    }
    const changeSet = state.changes(changes);
    let selection;
    if (next) {
      selection = EditorSelection.single(next.from, next.to).map(changeSet);
      effects.push(announceMatch(view, next));
      effects.push(EditorView.scrollIntoView(selection.main));
    }
    view.dispatch({ changes: changeSet, selection, effects, userEvent: 'input.replace' });
  });
  return true;
});

/** A text built from stored lines and pieces, sharing the lines it takes whole. */
class LineBuilder {
  private text: Text | null = null;
  private lines: string[] = [];
  private open = '';
  private opened = false;
  longest = 0;

  /** Text without a line feed, continuing the open line. */
  put(piece: string): void {
    if (!piece) return;
    this.open = this.opened ? this.open + piece : piece;
    this.opened = true;
  }

  /** Text that may hold line feeds. */
  insert(piece: string): void {
    let start = 0;
    for (let end = piece.indexOf('\n'); end >= 0; end = piece.indexOf('\n', start)) {
      this.put(piece.slice(start, end));
      this.end();
      start = end + 1;
    }
    this.put(piece.slice(start));
  }

  /** Ends the open line. */
  end(): void {
    const line = this.opened ? this.open : '';
    if (line.length > this.longest) this.longest = line.length;
    this.lines.push(line);
    this.open = '';
    this.opened = false;
    if (this.lines.length >= 1 << 15) this.flush();
  }

  private flush(): void {
    if (!this.lines.length) return;
    const piece = Text.of(this.text ? ['', ...this.lines] : this.lines);
    this.text = this.text ? this.text.append(piece) : piece;
    this.lines = [];
  }

  finish(): Text {
    const line = this.open;
    if (line.length > this.longest) this.longest = line.length;
    this.lines.push(line);
    this.flush();
    return this.text!;
  }
}

/**
 * The text of `state` with every precise match of its query replaced, as the panel's "tout remplacer"
 * does: the lines without a match are the old text's own, the others built from their pieces; with the
 * count of matches, where the main cursor goes and the length of the longest line.
 */
export function* replacedText(
  state: EditorState,
  query: SearchQuery,
): Generator<Reached, { text: Text; count: number; head: number; longest: number }> {
  const doc = state.doc;
  const out = new LineBuilder();
  const lines = new Lines(doc, 0);
  const head = state.selection.main.head;
  let newHead = head;
  let copied = 0;
  let count = 0;
  const copy = (to: number) => {
    while (lines.end < to) {
      out.put(copied === lines.start ? lines.line : lines.line.slice(copied - lines.start));
      out.end();
      lines.next();
      copied = lines.start;
    }
    out.put(lines.line.slice(copied - lines.start, to - lines.start));
    copied = to;
  };
  for (const step of cursorSteps(state, query)) {
    if (!isFound(step)) {
      yield step;
      continue;
    }
    const { from, to, match, precise } = step;
    if (!precise) continue;
    const insert = replacementOf(query, match);
    copy(from);
    out.insert(insert);
    copied = to;
    while (lines.end < to) lines.next();
    count++;
    if (to <= head) newHead += insert.length - (to - from);
    else if (from < head) newHead = head + (newHead - head) - (head - from);
  }
  copy(doc.length);
  const text = out.finish();
  return { text, count, head: newHead, longest: out.longest };
}

/** `replacedText` between turns of the window; null when told to stop. */
export const replaceEveryMatch = (state: EditorState, query: SearchQuery, turn: Turn, sliceMs?: number) =>
  runSliced(replacedText(state, query), turn, sliceMs);

/**
 * "Tout remplacer": every precise match replaced in one step. On a document of millions of characters
 * the new text is built a slice at a time, the status bar telling how far it has come, and lands as one
 * change; Escape or "Annuler" stops it with nothing changed.
 */
export const replaceAll = withQuery((view, query) => {
  const state = view.state;
  if (state.readOnly) return false;
  const key = `replaceAll ${queryKey(query)}`;
  if (state.doc.length <= LARGE_SPAN) {
    runSearch(view, key, 'Recherche', collectChanges(state, query), (changes) => {
      if (!changes.length) return;
      view.dispatch({
        changes,
        effects: EditorView.announce.of(state.phrase('replaced $ matches', changes.length) + '.'),
        userEvent: 'input.replace.all',
      });
    });
    return true;
  }
  const texts = {
    cancelled: 'Remplacement annulé',
    changed: 'Remplacement abandonné : le document a changé pendant le travail.',
  };
  runSearch(
    view,
    key,
    'Remplacement',
    replacedText(state, query),
    (result) => {
      if (!result.count) return;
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
    },
    texts,
  );
  return true;
});

/** The changes of "tout remplacer" on an ordinary document, as the component makes them. */
function* collectChanges(
  state: EditorState,
  query: SearchQuery,
): Generator<Reached, { from: number; to: number; insert: string }[]> {
  const changes = [];
  for (const step of cursorSteps(state, query)) {
    if (!isFound(step)) yield step;
    else if (step.precise) changes.push({ from: step.from, to: step.to, insert: replacementOf(query, step.match) });
  }
  return changes;
}

/** The window the search commands report to. */
export function useWindow(ctx: WindowContext): void {
  windowContext = ctx;
}
