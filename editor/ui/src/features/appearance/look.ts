// The editor's look: theme, font, wrapping, line numbers, current-line highlight and whitespace.
import { Compartment, type Extension } from '@codemirror/state';
import {
  EditorView,
  highlightActiveLine,
  highlightActiveLineGutter,
  highlightTrailingWhitespace,
  highlightWhitespace,
  lineNumbers,
} from '@codemirror/view';
import { defaultHighlightStyle, foldGutter, syntaxHighlighting } from '@codemirror/language';
import { oneDark } from '@codemirror/theme-one-dark';
import { editorFontFamily, editorFontSize, type Prefs } from '../../prefs';

export interface Look {
  prefs: Prefs;
  dark: boolean;
}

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

function fontFor(prefs: Prefs): Extension {
  const family = editorFontFamily(prefs.fontFamily);
  return EditorView.theme({
    '&': { fontSize: `${editorFontSize(prefs)}px` },
    '.cm-content, .cm-gutters, .cm-panels input': { fontFamily: family },
    '.cm-scroller': { fontFamily: family, lineHeight: '1.45' },
  });
}

/** The look's slot, the same in every editor of the page. */
export const lookSlot = new Compartment();

export function lookExtension({ prefs: p, dark }: Look): Extension {
  return [
    p.lineNumbers ? [lineNumbers(), foldGutter()] : [],
    p.highlightLine ? [highlightActiveLine(), highlightActiveLineGutter()] : [],
    p.showWhitespace ? [highlightWhitespace(), highlightTrailingWhitespace()] : [],
    dark ? darkTheme : lightTheme,
    fontFor(p),
    p.wrap ? EditorView.lineWrapping : [],
  ];
}

/** Puts an editor in a look in one step. */
export function applyLook(view: EditorView, look: Look): void {
  view.dispatch({ effects: lookSlot.reconfigure(lookExtension(look)) });
}
