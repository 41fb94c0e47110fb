// The editor's look: theme, font, wrapping, line numbers, current-line highlight and whitespace.
import { Compartment, type Extension } from '@codemirror/state';
import {
  EditorView,
  GutterMarker,
  gutter,
  highlightActiveLine,
  highlightActiveLineGutter,
  highlightTrailingWhitespace,
  highlightWhitespace,
  lineNumbers,
} from '@codemirror/view';
import { editorFontFamily, editorFontSize, type Prefs } from '../../prefs';
import { editingCore, later } from '../../window';

export interface Look {
  prefs: Prefs;
  dark: boolean;
}

const gutterRule = { '.cm-gutters': { borderRight: '1px solid var(--border)' } };

const lightColours = EditorView.theme({
  '&': { backgroundColor: 'var(--editor-bg)', color: 'var(--editor-fg)' },
  '.cm-gutters': { backgroundColor: 'var(--gutter-bg)', color: 'var(--gutter-fg)', ...gutterRule['.cm-gutters'] },
  '.cm-activeLine, .cm-activeLineGutter': { backgroundColor: 'var(--active-line)' },
});
const darkGutter = EditorView.theme(gutterRule, { dark: true });

// The highlighting and the fold gutter are the editing core's. Before it has come, an empty gutter as
// wide as the fold gutter keeps its place, so that nothing moves when the fold gutter takes it.
let highlighting: Extension | null = null;
function lightTheme(): Extension {
  const core = editingCore.value;
  if (!core) return lightColours;
  highlighting ??= core.syntaxHighlighting(core.defaultHighlightStyle, { fallback: true });
  return [lightColours, highlighting];
}

class FoldSpacer extends GutterMarker {
  toDOM(): Node {
    const span = document.createElement('span');
    span.textContent = '›';
    return span;
  }
}
const foldSpace = [
  gutter({ class: 'cm-foldGutter', initialSpacer: () => new FoldSpacer() }),
  EditorView.baseTheme({ '.cm-foldGutter span': { padding: '0 1px' } }),
];
const foldGutter = () => editingCore.value?.foldGutter() ?? foldSpace;

// The dark theme comes the first time a window is dark, before its editors take the look, or once the
// window has started.
const darkTheme = later(() =>
  import('@codemirror/theme-one-dark').then(
    (m) => m.oneDark,
    (error): Extension => {
      // A theme that fails to come leaves the dark look without its colours.
      console.error('apparence', error);
      return [];
    },
  ),
);

/** Whether the dark theme can be applied without waiting. */
export const darkReady = () => darkTheme.value !== null;

export const loadDark = (): Promise<unknown> => darkTheme.load();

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
    dark ? [darkTheme.value ?? [], darkGutter] : lightTheme(),
    fontFor(p),
    p.wrap ? EditorView.lineWrapping : [],
  ];
}

/** Puts an editor in a look in one step. */
export function applyLook(view: EditorView, look: Look): void {
  view.dispatch({ effects: lookSlot.reconfigure(lookExtension(look)) });
}
