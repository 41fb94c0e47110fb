// One editor component per document: the component's standard editing, the window's key bindings, the
// language and indentation slots, and each feature's own extension.
import { Compartment, EditorState, Prec, type Extension } from '@codemirror/state';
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
import { highlightSelectionMatches, searchKeymap } from '@codemirror/search';

interface Slots {
  lang: Compartment;
  indent: Compartment;
}

const slotsOf = new WeakMap<EditorView, Slots>();

export function indentFor(indent: { tabs: boolean; width: number }): Extension {
  const size = indent.width || 4;
  return [EditorState.tabSize.of(size), indentUnit.of(indent.tabs ? '\t' : ' '.repeat(size))];
}

export interface EditorOptions {
  text: string;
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
      highlightSelectionMatches(),
      keymap.of([...searchKeymap, ...historyKeymap, ...foldKeymap, ...defaultKeymap, indentWithTab]),
      slots.lang.of([]),
      slots.indent.of(indentFor(o.indent)),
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
