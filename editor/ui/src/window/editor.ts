// One editor component per document: the component's standard editing, the window's key bindings, the
// language and indentation slots, and each feature's own extension (the search keys and panel are the
// editing feature's).
import { Compartment, EditorState, Prec, StateEffect, StateField, type Extension, type Text } from '@codemirror/state';
import {
  EditorView,
  crosshairCursor,
  drawSelection,
  dropCursor,
  highlightSpecialChars,
  keymap,
  rectangularSelection,
  type KeyBinding,
  type ViewUpdate,
} from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';
import { bracketMatching, foldKeymap, indentOnInput, indentUnit } from '@codemirror/language';
import { cursorColumn } from './status';

interface Slots {
  lang: Compartment;
  indent: Compartment;
}

const slotsOf = new WeakMap<EditorView, Slots>();

export function indentFor(indent: { tabs: boolean; width: number }): Extension {
  const size = indent.width || 4;
  return [EditorState.tabSize.of(size), indentUnit.of(indent.tabs ? '\t' : ' '.repeat(size))];
}

// A line longer than this wraps whatever the preference says. Unwrapped, such a line is millions of
// pixels wide: the component draws only the part of it around the view, between placeholders sized by
// an estimated character width, and past two million pixels it caps those placeholders, so that the
// place shown for a position and the position a click finds part by thousands of characters.
export const WRAP_FORCED = 100_000;

// The component draws only the part of a long line around the view. When the caret moves to the edge
// of a hidden part (Ctrl+Home, Ctrl+End) and a key comes before the line is drawn again, the browser
// puts the character into the first shown text past that part, thousands of characters away from the
// caret. A typed character always goes where the caret is.
const typeAtCaret = EditorView.inputHandler.of((view, from, to, text) => {
  const { ranges, main } = view.state.selection;
  if (view.composing || ranges.length > 1 || !main.empty || from !== to || from === main.head) return false;
  view.dispatch({
    changes: { from: main.head, insert: text },
    selection: { anchor: main.head + text.length },
    userEvent: 'input.type',
    scrollIntoView: true,
  });
  return true;
});

/**
 * Whether a line touching `from`..`to` is wider than `WRAP_FORCED`. The text's tree is walked rather than
 * its lines: a part of the tree holds whole lines, so a part too short for such a line is passed over,
 * and the new text of a replace-all or its undo is looked at in a few thousand steps, not millions.
 */
export function hasWideLine(doc: Text, from: number, to: number): boolean {
  if (doc.length - (doc.lines - 1) <= WRAP_FORCED) return false;
  if (!doc.children) {
    for (const line of doc.iterLines(doc.lineAt(from).number, doc.lineAt(to).number + 1))
      if (line.length > WRAP_FORCED) return true;
    return false;
  }
  // Between two parts stands the line break that ends the last line of the first.
  let pos = 0;
  for (const part of doc.children) {
    const end = pos + part.length;
    if (end >= from && pos <= to && hasWideLine(part, Math.max(0, from - pos), Math.min(part.length, to - pos))) return true;
    pos = end + 1;
  }
  return false;
}

/**
 * Told by a transaction that replaces millions of lines whether its new text has a line wider than
 * `WRAP_FORCED`, when the work that built that text already knows: saves a walk of every line.
 */
export const wideKnown = StateEffect.define<boolean>();

/** Whether the document holds a line too wide to show unwrapped; once true it stays so. */
const wideLine = StateField.define<boolean>({
  create: (state) => hasWideLine(state.doc, 0, state.doc.length),
  update(wide, tr) {
    if (wide || !tr.docChanged) return wide;
    for (const e of tr.effects) if (e.is(wideKnown)) return e.value;
    tr.changes.iterChangedRanges((_fromA, _toA, fromB, toB) => {
      wide ||= hasWideLine(tr.newDoc, fromB, toB);
    });
    return wide;
  },
  provide: (field) =>
    EditorView.contentAttributes.from(field, (wide): Record<string, string> => (wide ? { class: 'cm-lineWrapping' } : {})),
});

export interface EditorOptions {
  text: string | Text;
  /** Whether the text has a line longer than `WRAP_FORCED`, when already known: saves a walk of every line. */
  wide?: boolean;
  parent: HTMLElement;
  indent: { tabs: boolean; width: number };
  bindings: readonly KeyBinding[];
  /** The features' extensions, in the order the features were composed. */
  extensions: Extension[];
  onUpdate: (update: ViewUpdate) => void;
}

export function createEditor(o: EditorOptions): EditorView {
  const slots: Slots = { lang: new Compartment(), indent: new Compartment() };
  const state = EditorState.create({
    doc: o.text,
    extensions: [
      Prec.highest(keymap.of(o.bindings)),
      highlightSpecialChars(),
      history(),
      drawSelection(),
      dropCursor(),
      EditorState.allowMultipleSelections.of(true),
      indentOnInput(),
      bracketMatching(),
      rectangularSelection(),
      crosshairCursor(),
      keymap.of([...historyKeymap, ...foldKeymap, ...defaultKeymap, indentWithTab]),
      slots.lang.of([]),
      slots.indent.of(indentFor(o.indent)),
      o.wide === undefined ? wideLine : wideLine.init(() => o.wide!),
      typeAtCaret,
      cursorColumn,
      o.extensions,
      EditorView.updateListener.of(o.onUpdate),
      EditorView.contentAttributes.of({ spellcheck: 'false', autocorrect: 'off', autocapitalize: 'off', 'aria-label': 'Texte' }),
    ],
  });
  const view = new EditorView({ state, parent: o.parent });
  slotsOf.set(view, slots);
  return view;
}

export function setLanguage(view: EditorView, support: Extension | null): void {
  view.dispatch({ effects: slotsOf.get(view)!.lang.reconfigure(support ?? []) });
}

export function setIndent(view: EditorView, indent: { tabs: boolean; width: number }): void {
  view.dispatch({ effects: slotsOf.get(view)!.indent.reconfigure(indentFor(indent)) });
}
