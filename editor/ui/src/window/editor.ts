// One editor component per document: the component's standard editing, the window's key bindings, the
// language and indentation slots, and each feature's own extension (the search keys and panel are the
// editing feature's). The standard editing is the editing core's: an editor made before the core has
// come draws its text without it, and takes it in its slots when it comes.
import { Compartment, EditorState, Prec, StateEffect, StateField, type Extension, type Text } from '@codemirror/state';
import {
  EditorView,
  crosshairCursor,
  drawSelection,
  dropCursor,
  highlightSpecialChars,
  keymap,
  rectangularSelection,
  runScopeHandlers,
  type KeyBinding,
  type ViewUpdate,
} from '@codemirror/view';
import { later } from './later';
import { cursorColumn } from './status';

export type EditingCore = typeof import('./editing');

/** The editing core, requested by the window as it starts. */
export const editingCore = later<EditingCore>(() => import('./editing'));

interface Slots {
  lang: Compartment;
  indent: Compartment;
  history: Compartment;
  input: Compartment;
  keys: Compartment;
}

const slotsOf = new WeakMap<EditorView, Slots>();
/** Each editor's indentation, which the core completes when it comes. */
const indentOf = new WeakMap<EditorView, { tabs: boolean; width: number }>();

export function indentFor(indent: { tabs: boolean; width: number }): Extension {
  const size = indent.width || 4;
  const core = editingCore.value;
  return [EditorState.tabSize.of(size), core ? core.indentUnit.of(indent.tabs ? '\t' : ' '.repeat(size)) : []];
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
  const slots: Slots = {
    lang: new Compartment(),
    indent: new Compartment(),
    history: new Compartment(),
    input: new Compartment(),
    keys: new Compartment(),
  };
  const core = editingCore.value;
  const state = EditorState.create({
    doc: o.text,
    extensions: [
      Prec.highest(keymap.of(o.bindings)),
      highlightSpecialChars(),
      slots.history.of(core ? core.editorParts.history() : []),
      drawSelection(),
      dropCursor(),
      EditorState.allowMultipleSelections.of(true),
      slots.input.of(core ? core.editorParts.input() : []),
      rectangularSelection(),
      crosshairCursor(),
      slots.keys.of(core ? core.editorParts.keys() : []),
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
  indentOf.set(view, o.indent);
  if (!core) holdUntilCore(view);
  return view;
}

// Until the core has come, what is typed into an editor waits, in order, and then lands exactly as it
// would have: through the editor's own keys, and into its history, so that undo covers it.

/** A key whose work is the browser's own (the clipboard's, a composition's): it goes through, or its paste waits. */
function browserKey(e: KeyboardEvent): boolean {
  if (e.isComposing || e.keyCode === 229 || e.key === 'Dead') return true;
  const mod = e.ctrlKey || e.metaKey;
  const key = e.key.toLowerCase();
  return (mod && !e.altKey && (key === 'c' || key === 'x' || key === 'v')) || (e.key === 'Insert' && (mod || e.shiftKey));
}

function holdUntilCore(view: EditorView): void {
  const held: (KeyboardEvent | { paste: string })[] = [];
  const inText = (e: Event) => e.target instanceof Node && view.contentDOM.contains(e.target);
  const onKey = (e: KeyboardEvent) => {
    if (!inText(e) || browserKey(e)) return;
    e.preventDefault();
    e.stopPropagation();
    held.push(e);
    // A fetch that failed is tried again by the next key.
    editingCore.load().catch((error) => console.error('édition', error));
  };
  const onPaste = (e: ClipboardEvent) => {
    if (!inText(e) || !e.clipboardData) return;
    e.preventDefault();
    e.stopPropagation();
    held.push({ paste: e.clipboardData.getData('text/plain') });
  };
  view.dom.addEventListener('keydown', onKey, true);
  view.dom.addEventListener('paste', onPaste, true);
  editingCore.whenLoaded((core) => {
    view.dom.removeEventListener('keydown', onKey, true);
    view.dom.removeEventListener('paste', onPaste, true);
    // A view destroyed meanwhile has nothing to take; its keys have nowhere to go.
    if (!view.dom.parentNode) return;
    const slots = slotsOf.get(view)!;
    view.dispatch({
      effects: [
        slots.history.reconfigure(core.editorParts.history()),
        slots.input.reconfigure(core.editorParts.input()),
        slots.keys.reconfigure(core.editorParts.keys()),
        slots.indent.reconfigure(indentFor(indentOf.get(view)!)),
      ],
    });
    for (const event of held) replay(view, event);
  });
}

function replay(view: EditorView, event: KeyboardEvent | { paste: string }): void {
  if ('paste' in event) {
    const data = new DataTransfer();
    data.setData('text/plain', event.paste);
    view.contentDOM.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    return;
  }
  if (runScopeHandlers(view, event, 'editor')) return;
  const printable = [...event.key].length === 1 && !event.ctrlKey && !event.metaKey && !event.altKey;
  if (!printable) return;
  const { from, to } = view.state.selection.main;
  const insert = () =>
    view.state.update(view.state.replaceSelection(event.key), { userEvent: 'input.type', scrollIntoView: true });
  if (!view.state.facet(EditorView.inputHandler).some((handler) => handler(view, from, to, event.key, insert)))
    view.dispatch(insert());
}

export function setLanguage(view: EditorView, support: Extension | null): void {
  view.dispatch({ effects: slotsOf.get(view)!.lang.reconfigure(support ?? []) });
}

export function setIndent(view: EditorView, indent: { tabs: boolean; width: number }): void {
  indentOf.set(view, indent);
  view.dispatch({ effects: slotsOf.get(view)!.indent.reconfigure(indentFor(indent)) });
}
