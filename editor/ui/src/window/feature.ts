// What a feature brings to a window, and the narrow context through which it acts on the window.
import type { Extension, Text } from '@codemirror/state';
import type { FunctionComponent } from 'preact';
import type { Doc } from '../doc';
import type { SpecFlags } from '../menu';
import type { Prefs } from '../prefs';
import type { DialogSpec } from './dialogs';
import type { CreateOptions } from './documents';

/** A piece of long work as the status bar shows it. */
export interface Work {
  /** The text to show, such as "Ouverture de « notes.txt » : 45 %". */
  show(text: string): void;
  end(): void;
}

export interface AppInfo {
  version: string;
  writer: boolean;
  platform: string;
}

/** What a command does; `arg` is what follows a row's prefix ("3" of "enc.3"), empty for an exact row. */
export type CommandRun = (ctx: WindowContext, arg: string) => void | Promise<unknown>;

/**
 * A command served by its exact identifier, or every identifier that starts with a prefix. A row marked
 * `inDialog` still acts while a dialog is shown: it works on the dialog's own fields.
 */
export type CommandRow = ({ id: string } | { prefix: string }) & { run: CommandRun; inDialog?: boolean };

/** The document fields a feature may change through the context; the rest belong to the window. */
export type DocChange = Partial<
  Pick<
    Doc,
    'path' | 'untitled' | 'encoding' | 'bom' | 'eol' | 'encodingForced' | 'missing' | 'stat' | 'source' | 'readonly' | 'banner'
  >
>;

export interface WindowContext {
  readonly docs: readonly Doc[];
  active(): Doc | null;
  readonly prefs: Readonly<Prefs>;
  readonly appInfo: Readonly<AppInfo>;
  /** Whether a modal dialog is shown. */
  modal(): boolean;

  ask(spec: DialogSpec): Promise<string>;
  inform(title: string, body: DialogSpec['body']): Promise<string>;
  showStatus(text: string): void;
  dispatch(id: string): void;
  /** Redraws the window after a feature's own state changed. */
  render(): void;

  createDoc(text: string | Text, options?: CreateOptions): Doc;
  /**
   * Long work on a whole document or file: once it has run for half a second the status bar shows the
   * text it last gave, until it ends; with `cancel`, a button and Escape stop it.
   */
  beginWork(cancel?: () => void): Work;
  /** Stops the latest long work that can be stopped; false when there is none. */
  cancelWork(): boolean;
  activate(doc: Doc): void;
  /** Removes a document without asking; a window never stays empty unless `replace` is false. */
  removeDoc(doc: Doc, replace?: boolean): void;
  /** Changes a document's record; the modified mark, the title and the view follow. */
  update(doc: Doc, change: DocChange): void;
  /** The text and save settings as they now stand become the saved state, after a save or a reload. */
  markSaved(doc: Doc, text: Doc['saved'], how: 'saved' | 'reloaded'): void;
  /** Follows the changes made from `text` on: a save in flight writes it, and the next save may send only them. */
  followChanges(doc: Doc, text: Doc['saved']): void;
  /** A language chosen by hand (auto false) stays; detection may replace only an automatic one. */
  setLanguage(doc: Doc, lang: string, auto: boolean): void;
  setIndent(doc: Doc, indent: Doc['indent']): void;
  /** Makes a normalised preferences record current and lets every feature apply it; `save` stores it too. */
  setPrefs(prefs: Prefs, save?: boolean): void;
  /** Builds the native menus again, with the flags every feature gives. */
  installMenus(): Promise<void>;
  setRecentMenu(paths: readonly string[]): void;

  /** Subscribes to a backend or shell event for the window's lifetime. */
  listen(event: string, handler: (payload: any) => void): void;
  /** Runs a function every `ms` milliseconds for the window's lifetime. */
  every(ms: number, fn: () => void): void;
  /** Runs a function when the window's page goes away. */
  onTeardown(fn: () => void): void;
  /** Tells every feature that the user gave up a document's unsaved changes ("Ne pas enregistrer"). */
  discarded(doc: Doc): void;
  /** Tells every feature that the window or the editor is about to close, before anything is asked. */
  closing(): void;
}

export interface Feature {
  name: string;
  commands?: CommandRow[];
  checkMarks?(ctx: WindowContext): Iterable<[string, boolean]>;
  menuFlags?(ctx: WindowContext): Partial<SpecFlags>;
  statusItems?: FunctionComponent<{ ctx: WindowContext }>[];
  /** One extension per document, placed in the document's editor when it is created. */
  editorExtension?(ctx: WindowContext, doc: Doc): Extension;
  /** After the application's information and the preferences are known; every feature's start runs at once. */
  onStart?(ctx: WindowContext): void | Promise<void>;
  /** Once the menus are installed: the first documents, the subscriptions. */
  onReady?(ctx: WindowContext): void | Promise<void>;
  onFocus?(ctx: WindowContext): void;
  onDocCreated?(ctx: WindowContext, doc: Doc): void;
  onActivated?(ctx: WindowContext, doc: Doc): void;
  onSaved?(ctx: WindowContext, doc: Doc): void;
  onDiscarded?(ctx: WindowContext, doc: Doc): void;
  onClosing?(ctx: WindowContext): void;
  onLanguage?(ctx: WindowContext, doc: Doc): void;
  /** `save` tells whether the change is the user's own, to be stored, or one received from another window. */
  onPrefs?(ctx: WindowContext, previous: Prefs, save: boolean): void;
  /** What the test surface shows of the state this feature keeps for a document, beside the window's fields. */
  snapshot?(doc: Doc): Record<string, unknown>;
  /** For the test surface: work the feature holds back until a pause has passed (a delayed save) runs now. */
  endPause?(): void;
  /** For the test surface: the checks the editors wait to run after the last change run now. */
  endCheckPause?(ctx: WindowContext): void;
}
