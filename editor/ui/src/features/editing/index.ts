// The editor component's own editing commands, search and go-to-line, in French; the text
// transformations and the information dialogs.
import { EditorState, Prec } from '@codemirror/state';
import { EditorView, ViewPlugin, keymap } from '@codemirror/view';
import { copyLineDown, deleteLine, moveLineDown, moveLineUp, redo, selectAll, toggleComment, undo } from '@codemirror/commands';
import { findNext, findPrevious, getSearchQuery, gotoLine, search } from '@codemirror/search';
import type { Doc } from '../../doc';
import { WRAP_FORCED, onActiveDoc, wideKnown, type CommandRow, type Feature, type WindowContext } from '../../window';
import { showAbout, showLicenses, showStatistics } from './information';
import { phrases } from './phrases';
import { find, replace, replaceEveryMatch, selectAllMatches, type Turn } from './search';
import * as text from './transform';
import './editing.css';

/** Undo, redo and select-all act on a page field that has the focus (search panel, dialog), else on the editor. */
function fieldOrEditor(fieldCommand: string, editorCommand: (view: EditorView) => boolean) {
  return (ctx: WindowContext) => {
    const focused = document.activeElement;
    if (focused instanceof HTMLTextAreaElement || (focused instanceof HTMLInputElement && focused.type !== 'checkbox')) {
      document.execCommand(fieldCommand);
      return;
    }
    const doc = ctx.active();
    if (doc) editorCommand(doc.view);
  };
}

/** A command of the editor component, applied to the active document. */
const onView = (command: (view: EditorView) => unknown) => onActiveDoc((_ctx, doc) => void command(doc.view));

/** The document's indentation width, or the preferred one when the document has none. */
const widthOf = (ctx: WindowContext, doc: Doc) => doc.indent.width || ctx.prefs.indentWidth;

/**
 * A transformation of the "Transformer" submenu on a document. A span of millions of characters is
 * transformed a block at a time, the status bar telling how far it has come, and lands in one step.
 */
async function transformDoc(ctx: WindowContext, doc: Doc, scope: text.Scope, transform: (s: string) => string): Promise<void> {
  if (!text.largeSpan(doc.view.state, scope)) {
    text.transformCommand(scope, transform)(doc.view);
    return;
  }
  const work = ctx.beginWork();
  work.show('Transformation…');
  try {
    const pause: text.Pause = (done) => {
      work.show(`Transformation : ${Math.floor(done * 100)} %`);
      return new Promise((resolve) => setTimeout(resolve, 0));
    };
    if (!(await text.transformLargeSpan(doc.view, scope, transform, pause)))
      ctx.showStatus('Transformation abandonnée : le document a changé pendant le travail.');
  } finally {
    work.end();
  }
}

/** A leading-whitespace conversion, after which the document indents the new way. */
const reindent = (tabs: boolean, convert: (width: number) => (text: string) => string) =>
  onActiveDoc(async (ctx, doc) => {
    const width = widthOf(ctx, doc);
    await transformDoc(ctx, doc, 'lines', convert(width));
    if (ctx.docs.includes(doc)) ctx.setIndent(doc, { tabs, width });
  });

const transformRow = (id: string, scope: text.Scope, transform: (s: string) => string): CommandRow => ({
  id,
  run: onActiveDoc((ctx, doc) => transformDoc(ctx, doc, scope, transform)),
});

const replacing = new WeakSet<EditorView>();

/**
 * "Tout remplacer" on a document of millions of characters: the matches are replaced a window of lines
 * at a time, the status bar telling how far it has come, and the new text lands in one step. Escape or
 * "Annuler" stops it with nothing changed. False, for the panel's own command, on a smaller document.
 */
function replaceAllLarge(ctx: WindowContext, view: EditorView): boolean {
  const state = view.state;
  const query = getSearchQuery(state);
  if (state.doc.length <= text.LARGE_SPAN || !query.valid || state.readOnly) return false;
  if (replacing.has(view)) return true;
  replacing.add(view);
  let stopped = false;
  const work = ctx.beginWork(() => (stopped = true));
  work.show('Remplacement…');
  const turn: Turn = async (done) => {
    work.show(`Remplacement : ${Math.floor(done * 100)} %`);
    await new Promise((resolve) => setTimeout(resolve, 0));
    return !stopped;
  };
  void replaceEveryMatch(state, query, turn)
    .then((result) => {
      if (!result) ctx.showStatus('Remplacement annulé');
      if (!result || !result.count) return;
      if (view.state.doc !== state.doc) {
        ctx.showStatus('Remplacement abandonné : le document a changé pendant le travail.');
        return;
      }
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
    })
    .finally(() => {
      replacing.delete(view);
      work.end();
    });
  return true;
}

/** The panel's "tout remplacer" button and Ctrl+Alt+Entrée go to `replaceAllLarge` first. */
const largeReplaceAll = (ctx: WindowContext) => [
  Prec.highest(keymap.of([{ key: 'Mod-Alt-Enter', scope: 'editor search-panel', run: (view) => replaceAllLarge(ctx, view) }])),
  ViewPlugin.define((view) => {
    const onClick = (e: MouseEvent) => {
      if (!(e.target instanceof Element) || !e.target.closest('.cm-search button[name=replaceAll]')) return;
      if (!replaceAllLarge(ctx, view)) return;
      e.preventDefault();
      e.stopPropagation();
    };
    view.dom.addEventListener('click', onClick, true);
    return { destroy: () => view.dom.removeEventListener('click', onClick, true) };
  }),
];

export function editing(): Feature {
  const commands: CommandRow[] = [
    { id: 'undo', run: fieldOrEditor('undo', undo), inDialog: true },
    { id: 'redo', run: fieldOrEditor('redo', redo), inDialog: true },
    { id: 'selectAll', run: fieldOrEditor('selectAll', selectAll), inDialog: true },
    { id: 'duplicateLine', run: onView(copyLineDown) },
    { id: 'deleteLine', run: onView(deleteLine) },
    { id: 'moveLineUp', run: onView(moveLineUp) },
    { id: 'moveLineDown', run: onView(moveLineDown) },
    { id: 'toggleComment', run: onView(toggleComment) },
    transformRow('upper', 'word', text.upper),
    transformRow('lower', 'word', text.lower),
    transformRow('sortAsc', 'lines', text.sortAsc),
    transformRow('sortDesc', 'lines', text.sortDesc),
    transformRow('trimTrailing', 'lines', text.trimTrailing),
    { id: 'tabsToSpaces', run: reindent(false, text.tabsToSpaces) },
    { id: 'spacesToTabs', run: reindent(true, text.spacesToTabs) },
    { id: 'find', run: onView(find) },
    { id: 'replace', run: onView(replace) },
    { id: 'findNext', run: onView(findNext) },
    { id: 'findPrev', run: onView(findPrevious) },
    { id: 'selectAllMatches', run: onView(selectAllMatches) },
    { id: 'gotoLine', run: onView(gotoLine) },
    { id: 'stats', run: onActiveDoc(showStatistics) },
    { id: 'about', run: showAbout },
    { id: 'licenses', run: showLicenses },
  ];
  return {
    name: 'editing',
    commands,
    editorExtension: (ctx) => [EditorState.phrases.of(phrases), search({ top: true }), largeReplaceAll(ctx)],
  };
}
