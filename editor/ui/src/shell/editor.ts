// One editor component per document, with its reconfigurable slots.
import { Compartment, EditorState, Prec, type Extension } from '@codemirror/state';
import {
  EditorView, crosshairCursor, drawSelection, dropCursor, highlightActiveLine, highlightActiveLineGutter,
  highlightSpecialChars, highlightTrailingWhitespace, highlightWhitespace, keymap, lineNumbers, rectangularSelection,
  type KeyBinding, type ViewUpdate,
} from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';
import {
  bracketMatching, defaultHighlightStyle, foldGutter, foldKeymap, indentOnInput, indentUnit, syntaxHighlighting,
} from '@codemirror/language';
import { highlightSelectionMatches, search, searchKeymap } from '@codemirror/search';
import { oneDark } from '@codemirror/theme-one-dark';
import { editorFontFamily, editorFontSize, type Prefs } from '../prefs';
import { phrases } from './phrases';

export interface Slots {
  lang: Compartment;
  theme: Compartment;
  font: Compartment;
  wrap: Compartment;
  indent: Compartment;
  remarks: Compartment;
  lineNumbers: Compartment;
  highlightLine: Compartment;
  whitespace: Compartment;
}

export interface Look {
  prefs: Prefs;
  dark: boolean;
}

const slotsOf = new WeakMap<EditorView, Slots>();

const gutterRule = { '.cm-gutters': { borderRight: '1px solid var(--border)' } };

const lightTheme = [
  EditorView.theme({
    '&': { backgroundColor: 'var(--editor-bg)', color: 'var(--editor-fg)' },
    '.cm-gutters': { backgroundColor: 'var(--gutter-bg)', color: 'var(--gutter-fg)', ...gutterRule['.cm-gutters'] },
    '.cm-activeLine, .cm-activeLineGutter': { backgroundColor: 'var(--active-line)' },
  }),
  syntaxHighlighting(defaultHighlightStyle, { fallback: true }),
];
const darkTheme = [oneDark, EditorView.theme(gutterRule, { dark: true })];

export const themeFor = (dark: boolean): Extension => (dark ? darkTheme : lightTheme);

export function fontFor(prefs: Prefs): Extension {
  const family = editorFontFamily(prefs.fontFamily);
  return EditorView.theme({
    '&': { fontSize: `${editorFontSize(prefs)}px` },
    '.cm-content, .cm-gutters, .cm-panels input': { fontFamily: family },
    '.cm-scroller': { fontFamily: family, lineHeight: '1.45' },
  });
}

export function indentFor(indent: { tabs: boolean; width: number }): Extension {
  const size = indent.width || 4;
  return [EditorState.tabSize.of(size), indentUnit.of(indent.tabs ? '\t' : ' '.repeat(size))];
}

const lineNumbersFor = (on: boolean) => (on ? [lineNumbers(), foldGutter()] : []);
const highlightLineFor = (on: boolean) => (on ? [highlightActiveLine(), highlightActiveLineGutter()] : []);
const whitespaceFor = (on: boolean) => (on ? [highlightWhitespace(), highlightTrailingWhitespace()] : []);
const wrapFor = (on: boolean) => (on ? EditorView.lineWrapping : []);

export interface EditorOptions {
  text: string;
  parent: HTMLElement;
  look: Look;
  indent: { tabs: boolean; width: number };
  bindings: readonly KeyBinding[];
  onUpdate: (update: ViewUpdate) => void;
}

export function createEditor(o: EditorOptions): EditorView {
  const slots: Slots = {
    lang: new Compartment(),
    theme: new Compartment(),
    font: new Compartment(),
    wrap: new Compartment(),
    indent: new Compartment(),
    remarks: new Compartment(),
    lineNumbers: new Compartment(),
    highlightLine: new Compartment(),
    whitespace: new Compartment(),
  };
  const p = o.look.prefs;
  const state = EditorState.create({
    doc: o.text,
    extensions: [
      EditorState.phrases.of(phrases),
      Prec.highest(keymap.of(o.bindings)),
      slots.lineNumbers.of(lineNumbersFor(p.lineNumbers)),
      slots.highlightLine.of(highlightLineFor(p.highlightLine)),
      slots.whitespace.of(whitespaceFor(p.showWhitespace)),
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
      search({ top: true }),
      keymap.of([...searchKeymap, ...historyKeymap, ...foldKeymap, ...defaultKeymap, indentWithTab]),
      slots.lang.of([]),
      slots.theme.of(themeFor(o.look.dark)),
      slots.font.of(fontFor(p)),
      slots.wrap.of(wrapFor(p.wrap)),
      slots.indent.of(indentFor(o.indent)),
      slots.remarks.of([]),
      EditorView.updateListener.of(o.onUpdate),
      EditorView.contentAttributes.of({ spellcheck: 'false', autocorrect: 'off', autocapitalize: 'off' }),
    ],
  });
  const view = new EditorView({ state, parent: o.parent });
  slotsOf.set(view, slots);
  return view;
}

export function slots(view: EditorView): Slots {
  return slotsOf.get(view)!;
}

/** Theme, font, wrapping, line numbers, current-line highlight and whitespace, in one step. */
export function applyLook(view: EditorView, look: Look): void {
  const s = slots(view);
  const p = look.prefs;
  view.dispatch({
    effects: [
      s.theme.reconfigure(themeFor(look.dark)),
      s.font.reconfigure(fontFor(p)),
      s.wrap.reconfigure(wrapFor(p.wrap)),
      s.lineNumbers.reconfigure(lineNumbersFor(p.lineNumbers)),
      s.highlightLine.reconfigure(highlightLineFor(p.highlightLine)),
      s.whitespace.reconfigure(whitespaceFor(p.showWhitespace)),
    ],
  });
}

export function setLanguage(view: EditorView, support: Extension | null): void {
  view.dispatch({ effects: slots(view).lang.reconfigure(support ?? []) });
}

export function setIndent(view: EditorView, indent: { tabs: boolean; width: number }): void {
  view.dispatch({ effects: slots(view).indent.reconfigure(indentFor(indent)) });
}
