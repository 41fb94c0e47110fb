// The document record of one tab and the values derived from it. Only the window changes a record.
import type { EditorView } from '@codemirror/view';
import type { Text } from '@codemirror/state';
import type { Eol } from '../encoding';
import type { ChangesSince } from './changes';

export { ChangesSince, FOLLOWED_INSERTS, insertedLength } from './changes';
export { LineCollector, StoredLines } from './lines';
import { StoredLines } from './lines';

export interface Stat {
  exists: boolean;
  mtime: number;
  size: number;
}

/**
 * The file a document's text was read from or saved to, with the digest of its bytes, while that text
 * stands: a later save may then send only the changes made since (`write_changes`).
 */
export interface Source {
  path: string;
  digest: string;
  text: Text;
}

/** The source a later save may start from: none without a digest or a path, the file then going whole. */
export function sourceOf(path: string | null | undefined, digest: string | null | undefined, text: Text): Source | null {
  return path && digest ? { path, digest, text } : null;
}

export type BannerKind = 'info' | 'warn' | 'changed' | 'deleted';

/** A button of a banner: the command it dispatches when pressed. */
export interface BannerButton {
  label: string;
  command: string;
}

export interface Banner {
  kind: BannerKind;
  text: string;
  /** Without buttons, a banner has one "×" that hides it. */
  buttons?: BannerButton[];
}

export interface Doc {
  readonly id: number;
  readonly path: string | null;
  readonly untitled: number;
  readonly view: EditorView;
  readonly host: HTMLElement;
  readonly encoding: string;
  readonly bom: boolean;
  readonly eol: Eol;
  readonly encodingForced: boolean;
  readonly lang: string;
  readonly langAuto: boolean;
  readonly indent: { readonly tabs: boolean; readonly width: number };
  readonly saved: Text;
  readonly savedMeta: string;
  readonly modified: boolean;
  readonly missing: boolean;
  readonly stat: Stat | null;
  readonly source: Source | null;
  /** Follows the changes made since the source's text and since a save in flight. */
  readonly changes: ChangesSince;
  readonly readonly: boolean;
  readonly banner: Banner | null;
}

/** One value for the three save settings; any change of one of them changes it. */
export function saveKey(d: Pick<Doc, 'encoding' | 'bom' | 'eol'>): string {
  return `${d.encoding}\u0000${d.bom ? 1 : 0}\u0000${d.eol}`;
}

export function isDirty(d: Pick<Doc, 'modified' | 'missing'>): boolean {
  return d.modified || d.missing;
}

/**
 * A path or file name as the user reads it. A byte of a file name that is not UTF-8 reaches the page as
 * U+F780 to U+F7FF (U+F700 + the byte) and is shown as `\xHH`; the path itself keeps that character.
 */
export function shownPath(path: string): string {
  return path.replace(/[\uF780-\uF7FF]/g, (c) => `\\x${(c.charCodeAt(0) - 0xf700).toString(16).toUpperCase()}`);
}

/** The name of a document's tab and title, as shown. */
export function displayName(d: Pick<Doc, 'path' | 'untitled'>): string {
  if (d.path) {
    const parts = d.path.split(/[/\\]/).filter((p) => p !== '');
    return shownPath(parts[parts.length - 1] ?? d.path);
  }
  return d.untitled <= 1 ? 'Sans titre' : `Sans titre ${d.untitled}`;
}

/** Everything before the last separator; the root alone when that separator comes first; "" without one. */
export function directory(path: string): string {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  if (cut < 0) return '';
  if (cut === 0) return path[0];
  return path.slice(0, cut);
}

export function joinPath(dir: string, name: string): string {
  if (!dir) return name;
  return /[/\\]$/.test(dir) ? dir + name : `${dir}/${name}`;
}

/** The smallest positive number no other open untitled document carries. */
export function nextUntitled(used: Iterable<number>): number {
  const taken = new Set(used);
  let n = 1;
  while (taken.has(n)) n++;
  return n;
}

/** Whether the text or the save settings differ from what was last read or saved. */
export function computeModified(d: Pick<Doc, 'saved' | 'savedMeta' | 'encoding' | 'bom' | 'eol'>, text: Text): boolean {
  if (saveKey(d) !== d.savedMeta) return true;
  return !sameText(text, d.saved);
}

/**
 * Whether two texts hold the same lines. Leaves they share are passed over whole, so that a text undone
 * back to the one it came from (a replace-all undone: millions of lines, all shared) is told equal without
 * comparing every line.
 */
export function sameText(a: Text, b: Text): boolean {
  if (a === b) return true;
  if (a.length !== b.length || a.lines !== b.lines) return false;
  const x = new StoredLines(a, 0);
  const y = new StoredLines(b, 0);
  for (;;) {
    let more: boolean;
    if (x.index === 0 && y.index === 0 && x.leaf === y.leaf) {
      x.index = x.leaf.length - 1;
      y.index = y.leaf.length - 1;
    } else if (x.line !== y.line) return false;
    more = x.next();
    if (more !== y.next()) return false;
    if (!more) return true;
  }
}
