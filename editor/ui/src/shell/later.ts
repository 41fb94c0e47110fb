// Hooks that the status-bar choosers, preferences, external changes, grammar remarks, printing and the
// text transformations and information dialogs plug into. Until those land, each does nothing.
import type { Doc } from '../doc';
import type { Prefs } from '../prefs';
import type { Win } from './window';

export type Chooser = 'lang' | 'indent' | 'encoding' | 'eol';

export const later = {
  /** Compares every document's file with its last known state (every 2000 ms and on focus). */
  poll(_win: Win): void {},
  /** Decides a document's grammar-checking mode and fills its remarks slot. */
  decideSpell(_win: Win, _doc: Doc): void {},
  /** Opens a status-bar chooser at a button's left edge; closes the open one. */
  openChooser(_win: Win, _kind: Chooser, _left: number): void {},
  closeChooser(_win: Win): void {},
  /** Indentation and grammar effects of a preferences change, and the delayed save. */
  prefsApplied(_win: Win, _previous: Prefs, _save: boolean): void {},
  /** Save encoding, reopening, line endings and indentation of a document. */
  encoding(_win: Win, _doc: Doc, _row: number): void {},
  reopen(_win: Win, _doc: Doc, _row: number): void {},
  eol(_win: Win, _doc: Doc, _id: string): void {},
  indent(_win: Win, _doc: Doc, _command: string): void {},
  /** Preference commands: view switches, theme, zoom, the preferences dialog. */
  prefs(_win: Win, _command: string): void {},
  reload(_win: Win, _doc: Doc): void {},
  print(_win: Win, _doc: Doc): void {},
  grammar(_win: Win, _command: string): void {},
  /** Text transformations, statistics, About and Licences. */
  editing(_win: Win, _doc: Doc | null, _command: string): void {},
};
