// The records and options of the bridge, shared by its parts and by the features that call it.
import type { Stat } from '../doc';
import type { Eol } from '../encoding';

export type TextError = { code: string; message: string; size?: number; ch?: string; line?: number };

/** A file's text as `read_text` answers, with what its reading found out. */
export interface Opened {
  text: string;
  encoding: string;
  bom: boolean;
  eol: Eol;
  mixed_eol: boolean;
  lossy: boolean;
  stat: Stat;
  readonly: boolean;
  /** Full path of the copy of the text a save cut short left beside the file, when there is one. */
  leftover?: string;
  /** The digest of a large UTF-8 file's bytes: its saves may send only their changes. */
  digest?: string;
  /** How many characters of a legacy text a save would write with other bytes than those read. */
  rewritten?: number;
}

export type MenuItem =
  | { type: 'command'; id: string; label: string; accel?: string; enabled?: boolean }
  | { type: 'check'; id: string; label: string; checked: boolean; accel?: string; enabled?: boolean }
  | { type: 'separator' }
  | { type: 'submenu'; id?: string; label: string; items: MenuItem[]; enabled?: boolean }
  | { type: 'cut' | 'copy' | 'paste' | 'select_all' | 'undo' | 'redo' };
export type Menu = { label: string; items: MenuItem[] }[];
export type FileFilter = { name: string; extensions: string[] };

/** A text too large to hold as one string, read piece by piece (the editor's document is one). */
export interface TextSource {
  readonly length: number;
  sliceString(from: number, to: number): string;
}

export interface CallOptions {
  /**
   * Told how far the call has come: after each slice of a large text, pulled or pushed (slices done of
   * the total), and whatever a long command reports itself (it gets the argument `progress`, the channel
   * its reports come back on).
   */
  progress?: (done: number, total: number) => void;
  /** Stops a call whose reply text is still being pulled: the slices left are dropped on both sides. */
  signal?: AbortSignal;
  /** Takes each pulled slice of the reply's text as it comes, instead of one joined string. */
  onSlice?: (slice: string) => void;
}

/** The rejection of a call stopped through its signal. */
export const cancelled: TextError = { code: 'cancelled', message: 'Annulé.' };
