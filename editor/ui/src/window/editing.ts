// The editing core: what an editor needs beyond drawing its text (history, the component's keys,
// indentation on input, bracket matching, folding, syntax highlighting and the editing commands). The
// first frame is drawn without it; it is fetched at once at start-up, in a chunk of its own, and each
// editor takes it through its slots when it comes.
import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';
import { bracketMatching, foldKeymap, indentOnInput } from '@codemirror/language';
import { keymap } from '@codemirror/view';

export {
  copyLineDown,
  deleteLine,
  isolateHistory,
  moveLineDown,
  moveLineUp,
  redo,
  selectAll,
  toggleComment,
  undo,
} from '@codemirror/commands';
export { defaultHighlightStyle, foldGutter, indentUnit, syntaxHighlighting } from '@codemirror/language';

/** What the core puts in each of an editor's slots, in the order of the editor's extensions. */
export const editorParts = {
  history: () => history(),
  input: () => [indentOnInput(), bracketMatching()],
  keys: () => keymap.of([...historyKeymap, ...foldKeymap, ...defaultKeymap, indentWithTab]),
};
